// Locator lights: the named points of a model (ModelLocator records) that
// mark lamps, sirens, traffic lights and flash bulbs become halos by the
// prefix of their names. Smashers use it for their intact model's
// locators, the level world for those of its world models.
//
// Rules:
// - The first kind in table order whose name the locator's name begins
//   with wins (LIGHTPHOTO before LIGHT, LAMPFLICKER before LAMP,
//   POLICEHEADLIGHT before HEADLIGHT); a name matching none makes nothing.
// - The caller owns the halos: each is registered with the halo manager and
//   appended to the caller's array, never past its capacity (a locator that
//   needs more halos than fit gets as many as fit, with a message).
// - Names are read within their 64 bytes, terminated or not.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

class cHalo;
struct HaloDesc;
namespace rom {
struct Box;
}

// A model's named point as a light reads it, in world space.
struct ModelLocator {
  static constexpr int32_t kNameBytes = 64;

  char mName[kNameBytes];
  cVector3 mPosition;
  cVector3 mSize;   // only the photo-flash kind reads it
  cMatrix33 mAxes;  // the third row faces the way the light shines
};
static_assert(sizeof(ModelLocator) == 124, "the model file's locator record");

// The model-file record brought into world space: position = (position ×
// the model's scale) × orientation + the owner's position; axes = axes ×
// orientation, scaled by the model's scale; name and size unchanged.
ModelLocator MakeWorldLocator(const rom::Box& record, float modelScale, const cMatrix33& ownerOrientation,
                              const cVector3& ownerPosition);

// The caller's halos: a fixed array and its count.
struct LocatorLightArray {
  cHalo** mpHalos;
  int32_t* mpCount;
  int32_t mCapacity;
};

// Creates the halos of the locator's kind, registers each with the halo
// manager and appends it to the array. Returns the number made.
int32_t CreateLocatorLight(const ModelLocator& locator, const LocatorLightArray& lights);

// The kind's halo settings at the locator and how many halos it makes (0
// when the name matches no kind). For tests and the level's lights.
int32_t DescribeLocatorLight(const ModelLocator& locator, HaloDesc* desc);
