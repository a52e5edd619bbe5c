// SmasherDefs: reading "Settings/Smashers.xml" and the lookup by name.
#include "world/SmasherDefs.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"

namespace {

constexpr const char* kDefaultsElement = "SmasherDefaults";
constexpr const char* kElement = "Smasher";
constexpr int kKeyTextBytes = 256;

// Names are turned into ids once, while the XML is read, so a lookup installed after a load
// changes nothing in the definitions already held.
SmasherNameLookup gpTextLookup = nullptr;
SmasherNameLookup gpCueLookup = nullptr;

int32_t Lookup(SmasherNameLookup lookup, const char* name) { return lookup != nullptr ? lookup(name) : -1; }

struct FlagKey {
  const char* mpKey;
  uint32_t mBit;
  bool mbSetUnlessNo;  // false: set only by 'y' or 'Y'
};

// Adding a flag takes one row here and a bit of its own in SmasherFlag; the loop in ReadDef needs
// no change.
constexpr FlagKey kFlagKeys[] = {
    {"PlaySound", kSmasherPlaySound, false},
    {"AllowRespawn", kSmasherAllowRespawn, false},
    {"SmashWithRagdollOnly", kSmasherSmashWithRagdollOnly, false},
    {"ForceBox", kSmasherForceBox, false},
    {"NoCentralSphere", kSmasherNoCentralSphere, false},
    {"BlockCamera", kSmasherBlockCamera, false},
    {"UseCollision", kSmasherUseCollision, true},
    {"CrashPlayer", kSmasherCrashPlayer, true},
};

bool ReadFloat(cSerialiser& s, const char* key, float& value) {
  return s.Serialise(key, &value, -cSerialiser::kFloatLimit, cSerialiser::kFloatLimit);
}

// Writes over whatever def already holds, so the caller must fill it first. LoadFromStream uses it
// on the table's defaults and then on each type's copy of them.
void ReadDef(cSerialiser& s, SmasherDef& def) {
  ReadFloat(s, "SmashSpeed", def.mSmashSpeed);
  ReadFloat(s, "SmashDuration", def.mSmashDuration);
  ReadFloat(s, "RespawnDelay", def.mRespawnDelay);
  ReadFloat(s, "ExplosionSpeed", def.mExplosionSpeed);
  ReadFloat(s, "CentralSphereScale", def.mCentralSphereScale);
  s.Serialise("Score", &def.mScore, INT32_MIN, INT32_MAX);
  char text[kKeyTextBytes];
  if (s.SerialiseText("ScoreText", text, sizeof text)) {
    // With no lookup installed the -1 is stored as 0xFFFF, the same value the built-in defaults
    // use for no text.
    def.mScoreText = static_cast<uint16_t>(Lookup(gpTextLookup, text) & 0xFFFF);
  }
  if (s.SerialiseText("SoundName", text, sizeof text)) def.mSound = Lookup(gpCueLookup, text);
  if (s.SerialiseText("SmashSoundShardType", text, sizeof text)) def.mShardSound = Lookup(gpCueLookup, text);
  for (const FlagKey& flag : kFlagKeys) {
    if (!s.SerialiseText(flag.mpKey, text, sizeof text)) continue;
    // For example, "true" sets UseCollision, as it does not start with n, but clears PlaySound, as
    // it does not start with y.
    const bool set = flag.mbSetUnlessNo ? (text[0] != 'n' && text[0] != 'N') : (text[0] == 'y' || text[0] == 'Y');
    def.mFlags = set ? def.mFlags | flag.mBit : def.mFlags & ~flag.mBit;
  }
}

}  // namespace

// The values follow the member order of SmasherDef, so a reordered or inserted field must be
// matched here. The flags come to 0x40 | 0x80 = 0xC0.
const SmasherDef kDefaultSmasherDef{0.0f, 0.0f,   0.0f, 0.0f, 0.0f,
                                    0,    0xFFFF, -1,   -1,   kSmasherUseCollision | kSmasherCrashPlayer};

void SetSmasherTextLookup(SmasherNameLookup lookup) { gpTextLookup = lookup; }
void SetSmasherCueLookup(SmasherNameLookup lookup) { gpCueLookup = lookup; }

SmasherDefs::SmasherDefs(const char* fileName) { Load(fileName); }

SmasherDefs::~SmasherDefs() { Clear(); }

// Also puts the built-in defaults back, so Find after a failed open still gives usable values.
// Pointers from GetRecord end here.
void SmasherDefs::Clear() {
  mpRecords.Reset();
  mCount = 0;
  mDefaults = kDefaultSmasherDef;
}

bool SmasherDefs::Load(const char* fileName) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr && fileName != nullptr ? files->Open(fileName, kOpenRead, 0) : nullptr;
  if (stream == nullptr) {
    Clear();
    DebugPrintf("Failed to open smashers file '%s'\n", fileName != nullptr ? fileName : "");
    return false;
  }
  return LoadFromStream(stream);
}

// The old table is dropped before anything is read, so a failed load does not keep the earlier
// definitions.
bool SmasherDefs::LoadFromStream(cStream* stream) {
  Clear();
  cXMLSerialiser s(stream, cSerialiser::TextLog, 1.0f);
  if (!s.Open()) return false;
  const int count = s.CountChildren(kElement);
  if (count > 0) {
    mpRecords.Reset(new (std::nothrow) Record[static_cast<size_t>(count)]());
    if (mpRecords == nullptr) {
      DebugPrintf("No memory for %d smasher definitions\n", count);
      s.Close();
      return false;
    }
  }
  // The defaults must be complete before the loop below, because each record starts as a copy of
  // them.
  if (s.BeginObject(kDefaultsElement, cSerialiser::kObjectPlain)) {
    ReadDef(s, mDefaults);
    s.EndObject(kDefaultsElement);
  }
  if (count > 0 && s.BeginObject(kElement, cSerialiser::kObjectPlain)) {
    // A type names only what differs from the defaults.
    const uint32_t mask = s.GetReportMask();
    s.SetReportMask(mask | cSerialiser::kSeverityMissing);
    for (int32_t i = 0; i < count; ++i) {
      // BeginObject already stands on the first element, so three elements need only two moves.
      if (i > 0 && !s.NextSibling(kElement)) break;
      Record& record = mpRecords[i];
      record.mDef = mDefaults;
      ReadDef(s, record.mDef);
      s.Serialise("Name", record.mName);
      // Counts only records that were read: if the move to the fourth of five fails, mCount stays
      // 3 and Find never looks at the rest.
      mCount = i + 1;
    }
    s.SetReportMask(mask);
    s.EndObject(kElement);
  }
  s.Close();
  return true;
}

// Searches in file order, so the first of two equal names wins. The result is a copy and outlives
// a later Clear or Load.
void SmasherDefs::Find(const char* name, SmasherDef& out) const {
  if (name != nullptr) {
    for (int32_t i = 0; i < mCount; ++i) {
      if (strcomparei(mpRecords[i].mName, name) == 0) {
        out = mpRecords[i].mDef;
        return;
      }
    }
  }
  out = mDefaults;
}
