// The drivers the family emitters share, parameterised by family (local to
// the wing).
#pragma once

#include <cstdint>

#include "Kiln/cRandom.h"
#include "particles/EffectEmitter.h"

class cBlinkHalo;

namespace FamilyDrivers {

// The generator of one user, named by a tag type: never reseeded, one per
// thread (vehicles of a test thread never move the game's).
template <typename Tag>
cRandom& OwnRandom() {
  thread_local cRandom sRandom;
  return sRandom;
}

// Wheel dust from one random wheel of wheelCount; the motorbike's skid
// velocity factor, low threshold and forward offset differ.
void WheelDust(EffectEmitter& e, cRandom& random, int32_t wheelCount, bool bike);
void ContactEffects(EffectEmitter& e, cRandom& random, float seconds);
// One exhaust test for both outlets; returns true when a puff was emitted
// (velocity and scale out).
bool Exhaust(EffectEmitter& e, cRandom& random, int32_t outlets, cVector3& velocity, float& scale);
// Fire from every qualifying wheel from firstWheel on.
void FireTrail(EffectEmitter& e, cRandom& random, int32_t firstWheel);
// Roost spray from the rear wheels (from index 2).
void Roost(EffectEmitter& e, cRandom& random);
// Halo i at its outlet, facing back along the body.
void PlaceHalo(cBlinkHalo* halo, const EmitterVehicle& v, int32_t outlet);
// The car and kart crash timer on the model's crash state.
void ModelCrash(EffectEmitter& e, float seconds);

}  // namespace FamilyDrivers
