// SurfacePhysics: the published physical records of the surfaces and their
// lookups.
#include "physics/collision/SurfacePhysics.h"

#include <cmath>

#include "Kiln/DebugOutput.h"

namespace {

// Holds pointers to the published surface tables and answers lookups from them, falling back to
// neutral records. A count above 0 implies a non-null record pointer, which is why the lookups
// test the count first. The two scales are stored apart from the records, so a lookup returns
// unscaled values and the caller applies the scale.
const SurfaceMaterialProperties* gpRecords = nullptr;
const SurfaceBumpProperties* gpBumps = nullptr;
int32_t gCount = 0;
float gFrictionScale = 1.0f;
float gDampingScale = 1.0f;

bool IsFinite(float x) { return std::isfinite(x); }

}  // namespace

bool PublishSurfacePhysics(const SurfaceMaterialProperties* records, const SurfaceBumpProperties* bumps,
                           int32_t count) {
  if (records == nullptr || count <= 0) {
    gpRecords = nullptr;
    gpBumps = nullptr;
    gCount = 0;
    return true;
  }
  // A NaN friction would spread into every impulse of every body touching it.
  for (int32_t i = 0; i < count; ++i) {
    // The whole table is checked before a global changes, so a refusal leaves the previous table
    // in use. When bumps is given it must hold count entries too.
    const SurfaceMaterialProperties& r = records[i];
    bool finite = IsFinite(r.mFriction) && IsFinite(r.mHardness) && IsFinite(r.mDamping) && IsFinite(r.mSpare);
    if (bumps != nullptr) finite = finite && IsFinite(bumps[i].mAmplitude) && IsFinite(bumps[i].mWaveLength);
    if (!finite) {
      DebugPrintf("Surface material %d has a non-finite value; the table is not used\n", static_cast<int>(i));
      return false;
    }
  }
  gpRecords = records;
  gpBumps = bumps;
  gCount = count;
  return true;
}

bool SetSurfaceMaterialScales(float frictionScale, float dampingScale) {
  // Both values are tested before either is stored, so the pair changes together or not at all.
  if (!IsFinite(frictionScale) || !IsFinite(dampingScale)) {
    DebugPrintf("Surface material scales must be finite\n");
    return false;
  }
  gFrictionScale = frictionScale;
  gDampingScale = dampingScale;
  return true;
}

const SurfaceMaterialProperties& GetSurfaceMaterial(uint32_t index) {
  if (gCount == 0) return kDefaultSurfaceMaterial;
  // With 12 records, index 40 reads record 0.
  return gpRecords[index < static_cast<uint32_t>(gCount) ? index : 0];
}

const SurfaceBumpProperties& GetSurfaceBump(uint32_t index) {
  // Records can be published without bumps, so a positive count is not enough here.
  if (gCount == 0 || gpBumps == nullptr) return kDefaultSurfaceBump;
  return gpBumps[index < static_cast<uint32_t>(gCount) ? index : 0];
}

float GetSurfaceFrictionScale() { return gFrictionScale; }
float GetSurfaceDampingScale() { return gDampingScale; }

float SurfaceBump::Height1D(uint32_t bump, float x) {
  const SurfaceBumpProperties& entry = GetSurfaceBump(bump);
  if (entry.mAmplitude == 0.0f || entry.mWaveLength == 0.0f) return 0.0f;
  constexpr float kTwoPi = 6.2831853f;
  // The wave peaks at x = 0: amplitude 0.02 and wavelength 0.5 give -0.02 at x = 0.25.
  return entry.mAmplitude * std::cos(kTwoPi * x / entry.mWaveLength);
}
