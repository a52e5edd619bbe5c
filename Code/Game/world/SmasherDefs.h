// SmasherDefs: the parameters of the smashable object types, read from
// "Settings/Smashers.xml": one SmasherDefaults element and any number of
// Smasher elements, each with a Name and any subset of the SmasherDef keys,
// over a copy of the defaults.
//
// Rules:
// - The flag keys are texts of which only the first character counts:
//   PlaySound, AllowRespawn, SmashWithRagdollOnly, ForceBox,
//   NoCentralSphere and BlockCamera are set by 'y' or 'Y' and cleared by
//   anything else; UseCollision and CrashPlayer are cleared by 'n' or 'N'
//   and set by anything else. An absent key leaves its bit or field as it
//   was.
// - ScoreText is looked up in the string table (its low 16 bits stored),
//   SoundName and SmashSoundShardType in the sound cue database, through
//   the lookups installed below; what a lookup returns for an unknown name
//   is stored as it is.
// - Names are found without regard to case; an unknown name gives the
//   defaults. A file that cannot be read gives an empty table.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cOwnedArray.h"

class cStream;
class cSerialiser;

inline constexpr const char* kSmashersFileName = "Settings/Smashers.xml";

// Flag bits of SmasherDef::mFlags.
enum SmasherFlag : uint32_t {
  kSmasherPlaySound = 0x01,
  kSmasherAllowRespawn = 0x02,
  kSmasherSmashWithRagdollOnly = 0x04,
  kSmasherForceBox = 0x08,
  kSmasherNoCentralSphere = 0x10,
  kSmasherBlockCamera = 0x20,
  kSmasherUseCollision = 0x40,
  kSmasherCrashPlayer = 0x80,
};

struct SmasherDef {
  float mSmashSpeed;
  float mSmashDuration;
  float mRespawnDelay;  // seconds
  float mExplosionSpeed;
  float mCentralSphereScale;
  int32_t mScore;
  uint16_t mScoreText;  // string id
  int32_t mSound;       // cue id
  int32_t mShardSound;  // cue id
  uint32_t mFlags;
};

// The values of keys that SmasherDefaults does not hold: zeros, no texts or
// cues (-1), and the two "unless no" flags set.
extern const SmasherDef kDefaultSmasherDef;

// The name lookups of the other subsystems: the string table's index of a
// text name and the sound cue database's id of a cue name. Installed by
// those subsystems; while none is installed a lookup gives -1.
using SmasherNameLookup = int32_t (*)(const char* name);
void SetSmasherTextLookup(SmasherNameLookup lookup);
void SetSmasherCueLookup(SmasherNameLookup lookup);

class SmasherDefs {
 public:
  static constexpr int kNameBytes = 64;

  struct Record {
    char mName[kNameBytes];
    SmasherDef mDef;
  };

  SmasherDefs() = default;
  // Reads the file (an empty table when it cannot be read).
  explicit SmasherDefs(const char* fileName);
  ~SmasherDefs();
  SmasherDefs(const SmasherDefs&) = delete;
  SmasherDefs& operator=(const SmasherDefs&) = delete;

  bool Load(const char* fileName);
  // The same from an open stream, which the load closes.
  bool LoadFromStream(cStream* stream);
  void Clear();

  int32_t GetCount() const { return mCount; }
  const SmasherDef& GetDefaults() const { return mDefaults; }
  const Record* GetRecord(int32_t index) const { return index >= 0 && index < mCount ? &mpRecords[index] : nullptr; }
  // Copies the first type of that name (any case), or the defaults, into out.
  void Find(const char* name, SmasherDef& out) const;

 private:
  int32_t mCount = 0;
  SmasherDef mDefaults = kDefaultSmasherDef;
  cOwnedArray<Record> mpRecords;
};
