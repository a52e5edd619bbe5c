// SurfaceMaterials: the surface material table of a level, read from
// "Settings/Materials.xml", turning the material id of a collision
// triangle into the surface's physical behaviour (published to the physics
// code) and into the effects that wheels, crashes and bodies make on it.
//
// The file: the root's NumMaterials; one element Default with the full set
// of keys; elements Material0, Material1, ... with any subset. Each entry
// starts from Default and its own element overrides what it holds. Within
// an element: the key WheelOverlayType and the child elements Bump,
// Physical, WheelDust, WheelParticle, SparkEffect, BloodEffect, DirtSpray,
// Skidding and WheelSpray.
//
// Rules:
// - NumMaterials is clamped to 0 .. kMaxMaterials (ids come from a byte).
// - An absent key keeps the value; an enum text that names none of its
//   values keeps the value; a colour changes only when all four of its
//   components are present; keys that depend on a Type are read only when
//   the element has a Type key and the type is then not NONE (-1).
// - Lookups of an id at or past the count read entry 0; an empty table
//   reads the neutral record.
// - The table publishes its physical and bump records to the physics code
//   when it loads and withdraws them when it is destroyed or reloaded.
// - Main thread only; made at the start of each level load.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "physics/collision/SurfacePhysics.h"

class cStream;
class cSerialiser;

inline constexpr const char* kMaterialsFileName = "Settings/Materials.xml";

// Enum values of the effect records (-1 is NONE in each).
enum WheelOverlayType : int32_t {
  kWheelOverlayNone = -1,
  kWheelOverlayTarmac = 0,
  kWheelOverlayDirt = 1,
  kWheelOverlayMud = 2,
  kWheelOverlayWet = 3,
  kWheelOverlayGrass = 4,
  kWheelOverlaySnow = 5,
};
enum WheelDustType : int32_t { kWheelDustNone = -1, kWheelDustDirt = 0, kWheelDustSand = 1, kWheelDustSnow = 2 };
enum WheelParticleType : int32_t {
  kWheelParticleNone = -1,
  kWheelParticleDirt = 0,
  kWheelParticleGravel = 1,
  kWheelParticleSnow = 2,
  kWheelParticleWater = 3,
  kWheelParticleSand = 4,
  kWheelParticleGrass = 5,
  kWheelParticleTarmac = 6,
};
enum SparkType : int32_t { kSparkNone = -1, kSparkSpark = 0 };
enum BloodType : int32_t { kBloodNone = -1, kBloodNormal = 0 };
enum WheelSkidType : int32_t { kWheelSkidNone = -1, kWheelSkidDirt = 0, kWheelSkidTarmac = 1, kWheelSkidGravel = 2 };
enum WheelSprayType : int32_t { kWheelSprayNone = -1, kWheelSprayWater = 0, kWheelSprayMud = 1, kWheelSpraySnow = 2 };

// What wheels, crashes and bodies produce on a surface. Colours are packed
// alpha, red, green, blue.
struct SurfaceEffects {
  int32_t mWheelOverlayType;
  int32_t mWheelDustType;
  float mWheelDustProb;
  int32_t mWheelParticleType;
  float mWheelParticleDustProb;
  float mDirtSprayProb;
  PackedColour mDirtSprayColours[4];
  int32_t mSparkType;
  int32_t mBloodType;
  PackedColour mBloodColour;
  int32_t mSkidType;
  float mSkidProb;
  PackedColour mSkidColour;
  uint32_t mbSkidAlways;
  float mSkidJitter;
  int32_t mSprayType;
  PackedColour mSprayColour;
  float mSprayVel;
  float mSprayVelRand;
};

// The values of keys that neither Default nor a material's element holds:
// no effects, the physics' neutral surface, white opaque colours.
extern const SurfaceEffects kDefaultSurfaceEffects;

class SurfaceMaterials {
 public:
  static constexpr int32_t kMaxMaterials = 256;

  // An empty table.
  SurfaceMaterials() = default;
  // Reads the file (an empty table when it cannot be read) and publishes it.
  explicit SurfaceMaterials(const char* fileName);
  // Frees the arrays, sets the count to 0 and withdraws the published table.
  ~SurfaceMaterials();
  SurfaceMaterials(const SurfaceMaterials&) = delete;
  SurfaceMaterials& operator=(const SurfaceMaterials&) = delete;

  // Replaces the table with the file's and publishes it. False (and an
  // empty table) when the file cannot be opened or is not a settings file.
  bool Load(const char* fileName);
  // The same from an open stream, which the load closes.
  bool LoadFromStream(cStream* stream);
  void Clear();

  int32_t GetCount() const { return mCount; }
  const SurfaceMaterialProperties& GetPhysical(uint32_t id) const;
  const SurfaceBumpProperties& GetBump(uint32_t id) const;
  const SurfaceEffects& GetEffects(uint32_t id) const;

 private:
  bool Read(cSerialiser& serialiser);
  void Publish() const;

  int32_t mCount = 0;
  SurfaceMaterialProperties* mpPhysical = nullptr;
  SurfaceBumpProperties* mpBumps = nullptr;
  SurfaceEffects* mpEffects = nullptr;
};

// The effects of a material of the published table (the one a level
// loaded), or null when no table is published or it is empty.
const SurfaceEffects* GetPublishedSurfaceEffects(uint32_t material);
