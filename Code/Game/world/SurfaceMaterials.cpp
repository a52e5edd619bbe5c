// SurfaceMaterials: reading "Settings/Materials.xml" and the lookups.
#include "world/SurfaceMaterials.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Kiln/strformat.h"
#include "anim/AnimHooks.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"

namespace {

// Reads the surface materials from XML into three parallel arrays, for physics, bumps and effects,
// and looks entries up by material number. Loading clears the table, reads a Default element, lays
// each numbered material over a copy of it and then publishes the result, even when reading
// failed. Publishing hands the physics arrays and the blood hook to other systems, which share one
// current table: the last one published. Clear must therefore withdraw the table before it frees
// the arrays.
constexpr PackedColour kWhite{0xFFFFFFFFu};

// ReadEnum turns a position in these lists into a value, so their order must follow the enums: the
// NONE entry comes first and means -1, and the null ends the search.
constexpr const char* kOverlayNames[] = {
    "WHEELOVERLAY_TYPE_NONE", "WHEELOVERLAY_TYPE_TARMAC", "WHEELOVERLAY_TYPE_DIRT", "WHEELOVERLAY_TYPE_MUD",
    "WHEELOVERLAY_TYPE_WET",  "WHEELOVERLAY_TYPE_GRASS",  "WHEELOVERLAY_TYPE_SNOW", nullptr};
constexpr const char* kDustNames[] = {"WHEELDUST_TYPE_NONE", "WHEELDUST_TYPE_DIRT", "WHEELDUST_TYPE_SAND",
                                      "WHEELDUST_TYPE_SNOW", nullptr};
constexpr const char* kParticleNames[] = {
    "WHEELPARTICLE_TYPE_NONE",  "WHEELPARTICLE_TYPE_DIRT",   "WHEELPARTICLE_TYPE_GRAVEL",
    "WHEELPARTICLE_TYPE_SNOW",  "WHEELPARTICLE_TYPE_WATER",  "WHEELPARTICLE_TYPE_SAND",
    "WHEELPARTICLE_TYPE_GRASS", "WHEELPARTICLE_TYPE_TARMAC", nullptr};
constexpr const char* kSparkNames[] = {"SPARK_TYPE_NONE", "SPARK_TYPE_SPARK", nullptr};
constexpr const char* kBloodNames[] = {"BLOOD_TYPE_NONE", "BLOOD_TYPE_NORMAL", nullptr};
constexpr const char* kSkidNames[] = {"WHEELSKID_TYPE_NONE", "WHEELSKID_TYPE_DIRT", "WHEELSKID_TYPE_TARMAC",
                                      "WHEELSKID_TYPE_GRAVEL", nullptr};
constexpr const char* kSprayNames[] = {"WHEELSPRAY_TYPE_NONE", "WHEELSPRAY_TYPE_WATER", "WHEELSPRAY_TYPE_MUD",
                                       "WHEELSPRAY_TYPE_SNOW", nullptr};

constexpr int kEnumTextBytes = 64;

// The table whose blood the animation's blood trails read.
const SurfaceMaterials* gpBloodTable = nullptr;

bool BloodOf(uint32_t material, BloodSurface* out) {
  // With no table published the caller gets false and its output is left untouched.
  if (gpBloodTable == nullptr) return false;
  const SurfaceEffects& fx = gpBloodTable->GetEffects(material);
  out->mType = fx.mBloodType;
  out->mColour.SetFromPacked(fx.mBloodColour);
  return true;
}
constexpr int kElementNameBytes = 32;

bool ReadFloat(cSerialiser& s, const char* key, float& value) {
  return s.Serialise(key, &value, -cSerialiser::kFloatLimit, cSerialiser::kFloatLimit);
}

// The names list value -1, 0, 1, ... in order. True when the key is there
// (whether or not its text names a value); an unknown text keeps the value.
bool ReadEnum(cSerialiser& s, const char* key, const char* const* names, int32_t& value) {
  char text[kEnumTextBytes];
  if (!s.SerialiseText(key, text, sizeof text)) return false;
  for (int32_t i = 0; names[i] != nullptr; ++i) {
    if (strcompare(text, names[i]) == 0) {
      // "SPARK_TYPE_SPARK" is at index 1 and gives 0; the NONE name at index 0 gives -1.
      value = i - 1;
      break;
    }
  }
  return true;
}

// The colour changes only when all four components are there.
void ReadColour(cSerialiser& s, const char* a, const char* r, const char* g, const char* b, PackedColour& colour) {
  float ca = 0.0f, cr = 0.0f, cg = 0.0f, cb = 0.0f;
  // All four reads run before the test, so one missing component does not keep the others from
  // being read.
  const bool hasA = ReadFloat(s, a, ca);
  const bool hasR = ReadFloat(s, r, cr);
  const bool hasG = ReadFloat(s, g, cg);
  const bool hasB = ReadFloat(s, b, cb);
  if (hasA && hasR && hasG && hasB) colour = PackedColour(ca, cr, cg, cb);
}

// Enters a child element; the caller leaves it.
bool Enter(cSerialiser& s, const char* name) { return s.BeginObject(name, cSerialiser::kObjectPlain); }

// Reads the current element over one entry.
void ReadMaterial(cSerialiser& s, SurfaceMaterialProperties& physical, SurfaceBumpProperties& bump,
                  SurfaceEffects& fx) {
  if (Enter(s, "Bump")) {
    ReadFloat(s, "Amplitude", bump.mAmplitude);
    ReadFloat(s, "WaveLength", bump.mWaveLength);
    s.EndObject("Bump");
  }
  if (Enter(s, "Physical")) {
    // The locals start with the inherited values, so a missing key keeps what Default gave. The
    // entry is then rebuilt as a whole, with its fourth member set to 0.
    float friction = physical.mFriction;
    float hardness = physical.mHardness;
    float damping = physical.mDamping;
    ReadFloat(s, "Damping", damping);
    ReadFloat(s, "Hardness", hardness);
    ReadFloat(s, "Friction", friction);
    physical = SurfaceMaterialProperties{friction, hardness, damping, 0.0f};
    s.EndObject("Physical");
  }
  ReadEnum(s, "WheelOverlayType", kOverlayNames, fx.mWheelOverlayType);
  if (Enter(s, "WheelDust")) {
    // The details are read only when this element has its own Type key and the resulting type is
    // not none. A material that gives Prob without Type keeps the inherited probability. The other
    // effects with a type follow the same rule.
    if (ReadEnum(s, "Type", kDustNames, fx.mWheelDustType) && fx.mWheelDustType != -1) {
      ReadFloat(s, "Prob", fx.mWheelDustProb);
    }
    s.EndObject("WheelDust");
  }
  if (Enter(s, "WheelParticle")) {
    if (ReadEnum(s, "Type", kParticleNames, fx.mWheelParticleType) && fx.mWheelParticleType != -1) {
      ReadFloat(s, "DustProb", fx.mWheelParticleDustProb);
    }
    s.EndObject("WheelParticle");
  }
  if (Enter(s, "SparkEffect")) {
    ReadEnum(s, "Type", kSparkNames, fx.mSparkType);
    s.EndObject("SparkEffect");
  }
  if (Enter(s, "BloodEffect")) {
    if (ReadEnum(s, "Type", kBloodNames, fx.mBloodType) && fx.mBloodType != -1) {
      ReadColour(s, "ColorA", "ColorR", "ColorG", "ColorB", fx.mBloodColour);
    }
    s.EndObject("BloodEffect");
  }
  if (Enter(s, "DirtSpray")) {
    ReadFloat(s, "Prob", fx.mDirtSprayProb);
    for (int i = 0; i < 4; ++i) {
      // The longest name, such as "ColorA_3", takes 9 bytes with its terminator.
      char a[16], r[16], g[16], b[16];
      strnformat(a, sizeof a, "ColorA_%d", i);
      strnformat(r, sizeof r, "ColorR_%d", i);
      strnformat(g, sizeof g, "ColorG_%d", i);
      strnformat(b, sizeof b, "ColorB_%d", i);
      ReadColour(s, a, r, g, b, fx.mDirtSprayColours[i]);
    }
    s.EndObject("DirtSpray");
  }
  if (Enter(s, "Skidding")) {
    if (ReadEnum(s, "Type", kSkidNames, fx.mSkidType) && fx.mSkidType != -1) {
      ReadFloat(s, "Prob", fx.mSkidProb);
      ReadColour(s, "ColorA", "ColorR", "ColorG", "ColorB", fx.mSkidColour);
      // The field is an integer flag, so it is read through a bool and stored as exactly 0 or 1.
      // Without the key it keeps its inherited value.
      bool always = fx.mbSkidAlways != 0;
      if (s.Serialise("Always", &always)) fx.mbSkidAlways = always ? 1u : 0u;
      ReadFloat(s, "Jitter", fx.mSkidJitter);
    }
    s.EndObject("Skidding");
  }
  if (Enter(s, "WheelSpray")) {
    if (ReadEnum(s, "Type", kSprayNames, fx.mSprayType) && fx.mSprayType != -1) {
      ReadColour(s, "ColorA", "ColorR", "ColorG", "ColorB", fx.mSprayColour);
      ReadFloat(s, "Vel", fx.mSprayVel);
      ReadFloat(s, "VelRand", fx.mSprayVelRand);
    }
    s.EndObject("WheelSpray");
  }
}

}  // namespace

// The starting point before the file's Default element is read, and the answer of GetEffects while
// the table is empty.
const SurfaceEffects kDefaultSurfaceEffects{
    .mWheelOverlayType = kWheelOverlayNone,
    .mWheelDustType = kWheelDustNone,
    .mWheelDustProb = 0.0f,
    .mWheelParticleType = kWheelParticleNone,
    .mWheelParticleDustProb = 0.0f,
    .mDirtSprayProb = 0.0f,
    .mDirtSprayColours = {kWhite, kWhite, kWhite, kWhite},
    .mSparkType = kSparkNone,
    .mBloodType = kBloodNone,
    .mBloodColour = kWhite,
    .mSkidType = kWheelSkidNone,
    .mSkidProb = 0.0f,
    .mSkidColour = kWhite,
    .mbSkidAlways = 0,
    .mSkidJitter = 0.0f,
    .mSprayType = kWheelSprayNone,
    .mSprayColour = kWhite,
    .mSprayVel = 0.0f,
    .mSprayVelRand = 0.0f,
};

SurfaceMaterials::SurfaceMaterials(const char* fileName) { Load(fileName); }

SurfaceMaterials::~SurfaceMaterials() { Clear(); }

void SurfaceMaterials::Clear() {
  // The physics code must not keep reading arrays about to be freed.
  if (mCount > 0 && &GetSurfaceMaterial(0) == &mpPhysical[0]) PublishSurfacePhysics(nullptr, nullptr, 0);
  // Only the table that was published last takes the blood hook down; clearing another one leaves
  // it in place.
  if (gpBloodTable == this) {
    SetBloodSurfaceHook(nullptr);
    gpBloodTable = nullptr;
  }
  // Read calls Clear after a partly failed allocation too, when some of these are null, which
  // delete[] accepts.
  delete[] mpPhysical;
  delete[] mpBumps;
  delete[] mpEffects;
  mpPhysical = nullptr;
  mpBumps = nullptr;
  mpEffects = nullptr;
  // A count of 0 sends the lookups to the built-in defaults, so they never touch the null arrays.
  mCount = 0;
}

void SurfaceMaterials::Publish() const {
  // The array pointers are handed over as they are, so this table must outlive their use or be
  // cleared first. An empty table publishes null arrays and a count of 0.
  PublishSurfacePhysics(mpPhysical, mpBumps, mCount);
  gpBloodTable = this;
  SetBloodSurfaceHook(&BloodOf);
}

bool SurfaceMaterials::Load(const char* fileName) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr && fileName != nullptr ? files->Open(fileName, kOpenRead, 0) : nullptr;
  if (stream == nullptr) {
    // A file that cannot be opened still replaces the old contents: an empty table is published
    // and lookups give the defaults.
    Clear();
    Publish();
    DebugPrintf("Failed to open material file '%s'\n", fileName != nullptr ? fileName : "");
    return false;
  }
  return LoadFromStream(stream);
}

bool SurfaceMaterials::LoadFromStream(cStream* stream) {
  Clear();
  bool loaded = false;
  {
    cXMLSerialiser serialiser(stream, cSerialiser::TextLog, 1.0f);
    if (serialiser.Open()) {
      loaded = Read(serialiser);
      serialiser.Close();
    }
  }
  // Runs after the serialiser has gone out of scope, and whether or not the read succeeded,
  // because Clear above has already withdrawn the old arrays.
  Publish();
  return loaded;
}

bool SurfaceMaterials::Read(cSerialiser& s) {
  int32_t count = 0;
  // Without the key the count stays 0, and the table is empty but counts as loaded.
  s.Serialise("NumMaterials", &count, INT32_MIN, INT32_MAX);
  if (count < 0 || count > kMaxMaterials) {
    DebugPrintf("NumMaterials %d in '%s' is outside 0 to %d; clamped\n", static_cast<int>(count), s.GetFileName(),
                static_cast<int>(kMaxMaterials));
    // A count of -3 becomes 0, and one above the limit becomes kMaxMaterials. Later entries in the
    // file are then not read.
    count = count < 0 ? 0 : kMaxMaterials;
  }
  if (count == 0) return true;

  mpPhysical = new (std::nothrow) SurfaceMaterialProperties[static_cast<size_t>(count)];
  mpBumps = new (std::nothrow) SurfaceBumpProperties[static_cast<size_t>(count)];
  mpEffects = new (std::nothrow) SurfaceEffects[static_cast<size_t>(count)];
  if (mpPhysical == nullptr || mpBumps == nullptr || mpEffects == nullptr) {
    DebugPrintf("No memory for %d surface materials\n", static_cast<int>(count));
    Clear();
    return false;
  }
  // Set only once all three arrays exist, as the lookups and Clear take a count above 0 as proof
  // of that.
  mCount = count;

  // Every entry starts from Default; reading it once gives each the same.
  SurfaceMaterialProperties basePhysical = kDefaultSurfaceMaterial;
  SurfaceBumpProperties baseBump = kDefaultSurfaceBump;
  SurfaceEffects baseEffects = kDefaultSurfaceEffects;
  if (Enter(s, "Default")) {
    ReadMaterial(s, basePhysical, baseBump, baseEffects);
    s.EndObject("Default");
  }
  for (int32_t i = 0; i < count; ++i) {
    // Copied before the element is looked for, so a material missing from the file still gets the
    // Default values.
    mpPhysical[i] = basePhysical;
    mpBumps[i] = baseBump;
    mpEffects[i] = baseEffects;
    char name[kElementNameBytes];
    strnformat(name, sizeof name, "Material%d", static_cast<int>(i));
    if (!Enter(s, name)) continue;
    // A material names only what differs from Default: absent keys are
    // expected there and not reported.
    const uint32_t mask = s.GetReportMask();
    s.SetReportMask(mask | cSerialiser::kSeverityMissing);
    ReadMaterial(s, mpPhysical[i], mpBumps[i], mpEffects[i]);
    // The old mask returns before the next material, so that missing keys are silenced only inside
    // the elements that may leave them out.
    s.SetReportMask(mask);
    s.EndObject(name);
  }
  return true;
}

const SurfaceMaterialProperties& SurfaceMaterials::GetPhysical(uint32_t id) const {
  if (mCount == 0) return kDefaultSurfaceMaterial;
  // A number out of range falls back to entry 0: with 12 materials, 40 reads entry 0. The bump and
  // effect lookups do the same. The reference is good only until the table is cleared or loaded
  // again.
  return mpPhysical[id < static_cast<uint32_t>(mCount) ? id : 0];
}

const SurfaceBumpProperties& SurfaceMaterials::GetBump(uint32_t id) const {
  if (mCount == 0) return kDefaultSurfaceBump;
  return mpBumps[id < static_cast<uint32_t>(mCount) ? id : 0];
}

const SurfaceEffects& SurfaceMaterials::GetEffects(uint32_t id) const {
  if (mCount == 0) return kDefaultSurfaceEffects;
  return mpEffects[id < static_cast<uint32_t>(mCount) ? id : 0];
}

const SurfaceEffects* GetPublishedSurfaceEffects(uint32_t material) {
  // Unlike GetEffects, which answers with the defaults, this returns null for an empty table, so a
  // caller can tell that no materials are loaded.
  if (gpBloodTable == nullptr || gpBloodTable->GetCount() <= 0) return nullptr;
  return &gpBloodTable->GetEffects(material);
}
