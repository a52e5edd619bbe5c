// EffectEmitterATV, EffectEmitterCar and EffectEmitterKart: the drivers in
// each family's order, each family with its own generator.
#include "Kiln/DebugOutput.h"
#include "worldfx/halos/Halos.h"
#include "worldfx/vehiclefx/FamilyDrivers.h"
#include "worldfx/vehiclefx/VehicleEmitters.h"

using FamilyDrivers::OwnRandom;

// ---- ATV ----

void EffectEmitterATV::Update(float seconds, uint32_t stop) {
  // Set before the stop test, so the fade follows the camera on stopped frames too.
  mDistanceFade = DistanceFade(mpVehicle->mCameraDistance);
  if (stop != 0) {
    StopAll();
    return;
  }
  UpdateWheelDust(seconds);
  UpdateContactEffects(seconds);
  UpdateExhaust(seconds);
  UpdateFireTrail(seconds);
  UpdateRoost(seconds);
}
void EffectEmitterATV::UpdateWheelDust(float) {
  // Picks among four wheels, with the non-bike slip weights and no shift of the dust along the
  // vehicle.
  FamilyDrivers::WheelDust(*this, OwnRandom<EffectEmitterATV>(), 4, false);
}
void EffectEmitterATV::UpdateContactEffects(float seconds) {
  FamilyDrivers::ContactEffects(*this, OwnRandom<EffectEmitterATV>(), seconds);
}
void EffectEmitterATV::UpdateExhaust(float) {
  // Exhaust needs somewhere to put its results, but this family records no replay samples, so both
  // are dropped. They hold no value when the chance fails and must not be read here.
  cVector3 velocity;
  float scale;
  FamilyDrivers::Exhaust(*this, OwnRandom<EffectEmitterATV>(), 2, velocity, scale);
}
// The trail starts at wheel 2, so wheels 0 and 1 leave no fire.
void EffectEmitterATV::UpdateFireTrail(float) { FamilyDrivers::FireTrail(*this, OwnRandom<EffectEmitterATV>(), 2); }
void EffectEmitterATV::UpdateRoost(float) { FamilyDrivers::Roost(*this, OwnRandom<EffectEmitterATV>()); }

// ---- Car ----

void EffectEmitterCar::Load() { mHalos.Make(2); }

void EffectEmitterCar::Update(float seconds, uint32_t stop) {
  mDistanceFade = DistanceFade(mpVehicle->mCameraDistance);
  if (stop != 0) {
    StopAll();
    return;
  }
  UpdateCrashEffects(seconds);
  // Only the flame depends on the exhaust flag. UpdateNitroHalos runs either way, so the halos
  // still go out when turbo ends.
  if (mpVehicle->mbHasExhaust != 0) UpdateNitroFlame(seconds);
  UpdateNitroHalos(seconds);
  UpdateRoost(seconds);
}

void EffectEmitterCar::UpdateCrashEffects(float seconds) { FamilyDrivers::ModelCrash(*this, seconds); }

void EffectEmitterCar::UpdateNitroFlame(float) {
  const EmitterVehicle& v = *mpVehicle;
  // Leaves the halos as they are; switching them off is the job of UpdateNitroHalos, which Update
  // calls next.
  if (v.mbTurbo == 0) return;
  const float rate = ExhaustRate(v.mSpeed, v.mRevs, v.mMaxRevs, v.mThrottle);
  // The emitter knows two outlets: a car naming more uses the first two.
  if (v.mOutletCount > kOutlets && !mbSaidOutlets) {
    DebugPrintf("EffectEmitterCar: %d exhaust outlets named; the first %d are used\n", static_cast<int>(v.mOutletCount),
                static_cast<int>(kOutlets));
    // Keeps the message to once per emitter, as this point is reached on every turbo frame.
    mbSaidOutlets = true;
  }
  for (int32_t i = 0; i < v.OutletsHeld(); ++i) {
    FamilyDrivers::PlaceHalo(mHalos.Get(i), v, i);
    UpdateNitro(i, &v.mOrientation, 1);
    // Each outlet makes its own draw, so one may fire while the other does not, unlike the bike,
    // where one draw serves both.
    if (OwnRandom<EffectEmitterCar>().GetFloat(1.0f) < mDistanceFade * rate) UpdateNitro(i, &v.mOrientation, 0);
  }
}

void EffectEmitterCar::UpdateNitroHalos(float) {
  if (mpVehicle->mbTurbo == 0) mHalos.Disable();
}

void EffectEmitterCar::UpdateRoost(float) { FamilyDrivers::Roost(*this, OwnRandom<EffectEmitterCar>()); }

// ---- Kart ----

void EffectEmitterKart::Load() { mHalos.Make(2); }

// The flame driver comes before the exhaust driver, which turns the halos off without turbo. The
// order of the drivers also fixes the order in which they draw from the kart's generator, so
// moving one changes the random results of the others.
void EffectEmitterKart::Update(float seconds, uint32_t stop) {
  mDistanceFade = DistanceFade(mpVehicle->mCameraDistance);
  if (stop != 0) {
    StopAll();
    return;
  }
  UpdateNitroFlame(seconds);
  UpdateWheelDust(seconds);
  UpdateContactEffects(seconds);
  UpdateExhaust(seconds);
  UpdateFireTrail(seconds);
  UpdateRoost(seconds);
  UpdateCrashEffects(seconds);
}

void EffectEmitterKart::UpdateCrashEffects(float seconds) { FamilyDrivers::ModelCrash(*this, seconds); }
void EffectEmitterKart::UpdateWheelDust(float) {
  FamilyDrivers::WheelDust(*this, OwnRandom<EffectEmitterKart>(), 4, false);
}
void EffectEmitterKart::UpdateContactEffects(float seconds) {
  FamilyDrivers::ContactEffects(*this, OwnRandom<EffectEmitterKart>(), seconds);
}
void EffectEmitterKart::UpdateExhaust(float) {
  cVector3 velocity;
  float scale;
  FamilyDrivers::Exhaust(*this, OwnRandom<EffectEmitterKart>(), 2, velocity, scale);
  // Exhaust runs with or without turbo here, unlike on the bike, so only the halos depend on the
  // flag. UpdateNitroFlame returns early without turbo, which makes this the place where they go
  // out.
  if (mpVehicle->mbTurbo == 0) mHalos.Disable();
}
void EffectEmitterKart::UpdateFireTrail(float) { FamilyDrivers::FireTrail(*this, OwnRandom<EffectEmitterKart>(), 2); }
void EffectEmitterKart::UpdateRoost(float) { FamilyDrivers::Roost(*this, OwnRandom<EffectEmitterKart>()); }

void EffectEmitterKart::UpdateNitroFlame(float) {
  const EmitterVehicle& v = *mpVehicle;
  if (v.mbTurbo == 0) return;
  // The rate is worked out once for the frame, while the chance is drawn anew for each outlet.
  // PlaceHalo accepts a null halo, so an outlet whose halo could not be made still gets its flame.
  const float rate = ExhaustRate(v.mSpeed, v.mRevs, v.mMaxRevs, v.mThrottle);
  for (int32_t i = 0; i < kOutlets; ++i) {
    FamilyDrivers::PlaceHalo(mHalos.Get(i), v, i);
    UpdateNitro(i, &v.mOrientation, 1);
    if (OwnRandom<EffectEmitterKart>().GetFloat(1.0f) < mDistanceFade * rate) UpdateNitro(i, &v.mOrientation, 0);
  }
}
