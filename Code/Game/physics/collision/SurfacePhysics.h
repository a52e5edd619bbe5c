// SurfacePhysics: the physical values of the surface materials, as the
// contact code reads them.
//
// The level world's surface material table (world/SurfaceMaterials) reads
// them from its settings file and publishes the physical and bump records
// here; physics never includes world
// code. Until a table is published (and for a table with no entries) every
// index reads the neutral record below. An index past the published count
// reads entry 0. Main thread only; the published arrays stay the publisher's
// and must live until another table (or none) is published.
#pragma once

#include <cstdint>

// Friction and restitution factors of a surface, its damping for vehicle
// wheels, and a fourth value the table always leaves 0.
struct SurfaceMaterialProperties {
  float mFriction;
  float mHardness;
  float mDamping;
  float mSpare;
};

// A surface's bump wave: amplitude (world units) and wavelength (world units).
struct SurfaceBumpProperties {
  float mAmplitude;
  float mWaveLength;
};

// The record every index reads while no table is published.
inline constexpr SurfaceMaterialProperties kDefaultSurfaceMaterial{1.0f, 1.0f, 1.0f, 0.0f};
inline constexpr SurfaceBumpProperties kDefaultSurfaceBump{0.0f, 0.0f};

// Publishes count records (bumps may be null). A table holding a non-finite
// value is refused with a message and the previous table stays; null records
// or a count of 0 publish the empty table. Returns whether it was published.
bool PublishSurfacePhysics(const SurfaceMaterialProperties* records, const SurfaceBumpProperties* bumps, int32_t count);
// The two global scales (1.0 until set); non-finite values are refused.
bool SetSurfaceMaterialScales(float frictionScale, float dampingScale);

const SurfaceMaterialProperties& GetSurfaceMaterial(uint32_t index);
const SurfaceBumpProperties& GetSurfaceBump(uint32_t index);
float GetSurfaceFrictionScale();
float GetSurfaceDampingScale();

struct SurfaceBump {
  // The height of bump entry `bump` at x (world units along the surface):
  // A × cos(2π x / L), or 0 when A is 0. A wavelength of 0 gives a flat
  // surface rather than a division by zero.
  static float Height1D(uint32_t bump, float x);
};
