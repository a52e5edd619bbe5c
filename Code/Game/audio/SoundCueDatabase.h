// SoundCueDatabase: every sound cue of "Settings/Sound.xml", in file order. A
// cue is the named description of one game sound: its samples (variants),
// resolved to a bank id and a sample index through the sound lookup table,
// its volume and distances, and how it behaves in time. The rest of the
// audio code names a cue by its index in file order (-1: none).
//
// Rules:
// - Main thread only. One database, made by Create at start-up and freed by
//   Destroy; the game loads it once and reloads it only at a script's asking.
// - Cue indices stay valid until the next Clear or Load; stored indices are
//   never re-resolved.
// - A cue's three sample arrays exist exactly when it has samples, with
//   mNumberOfSounds entries each. More than kMaxSounds samples, or arrays the
//   heap cannot give, leave the cue without samples (reported), so no caller
//   ever indexes a missing array.
// - Names are found by their case-insensitive hash; the first cue with an
//   equal hash wins. Cue and sample names count their first 64 characters.
#pragma once

#include <cstdint>

#include "Kiln/cOwnedArray.h"

class cStream;
class SoundLookupTable;

inline constexpr const char* kSoundCueFileName = "Settings/Sound.xml";

// The name hash of cues, samples and stream lines: HashName, which matches
// letters regardless of case.
uint32_t HashCueName(const char* text);

// 10^(semitones × 0.02508529), close to 2^(semitones / 12): a pitch ratio.
float SemitonesToPitch(float semitones);

struct SoundCue {
  // The most samples one cue may name; a file asking for more gets a cue
  // without samples (a sentence uses three, a one-shot a handful).
  static constexpr int32_t kMaxSounds = 256;
  // Characters of a cue or sample name that count.
  static constexpr int32_t kNameCharacters = 64;

  SoundCue() = default;
  ~SoundCue();
  SoundCue(const SoundCue&) = delete;
  SoundCue& operator=(const SoundCue&) = delete;

  // The collection its one-shots play on: 0 the listener's, else the world's.
  int32_t mType = 0;
  int32_t mNumberOfSounds = 0;
  uint32_t* mpSoundNameHashes = nullptr;
  int32_t* mpBankIds = nullptr;
  int32_t* mpSampleIndices = nullptr;
  float mVolume = 1.0f;
  float mMinAudDist = 5.0f;   // world units
  float mMaxAudDist = 75.0f;  // world units
  int32_t mIsLooping = 0;
  int32_t mIsRandom = 0;
  int32_t mIsGlobal = 0;
  int32_t mIs3D = 0;
  int32_t mIsStereo = 0;
  int32_t mIsSentance = 0;
  int32_t mIsEnvelope = 0;
  float mMinRandom = 1.0f;     // seconds
  float mMaxRandom = 5.0f;     // seconds
  float mMinLenRandom = 1.0f;  // seconds
  float mMaxLenRandom = 5.0f;  // seconds
  float mFadeVol = 0.5f;
  float mReverbLevel = 0.0f;
  int32_t mCodeCrossFade = 0;
  float mSampleOverLap = 0.2f;                // seconds
  float mSampleLength = 1.0f;                 // seconds
  float mFadeOutTimeMod = 2.0f;               // per second
  float mFadeInTimeMod = 2.0f;                // per second
  float mFadeToV2TimeMod = 2.0f;              // per second
  float mLFORateMod[3] = {0.0f, 0.0f, 0.0f};  // radians per second
  float mLFOAmplitudeMod[3] = {0.2f, 0.2f, 0.2f};
  int32_t mLFOType[3] = {0, 0, 0};  // 0 volume, 1 pitch, else pan
  // The cue's pitch follows the slow-motion sample pitch factor.
  int32_t mSlowMo = 1;
  float mFadeInStartPoint = 0.0f;
  float mFadeInEndPoint = 0.0f;
  float mFadeOutStartPoint = 0.0f;
  float mFadeOutEndPoint = 0.0f;
  // Pitch ratios (semitones in the file).
  float mFadeInStartPitch = 0.0f;
  float mFadeInEndPitch = 0.0f;
  float mFadeOutStartPitch = 0.0f;
  float mFadeOutEndPitch = 0.0f;
  int32_t mHasNoSamples = 0;
  uint32_t mCueNameHash = 0;

  bool HasSamples() const { return mHasNoSamples == 0 && mpBankIds != nullptr; }
  // Allocates the three arrays filled with -1 for n samples; false (with a
  // message, the cue left without samples) when n is above kMaxSounds or the
  // heap has no room.
  bool AllocateSounds(int32_t n);
  void FreeSounds();
};

class SoundCueDatabase {
 public:
  // The one database: Create makes it empty (kept when it exists), Destroy
  // clears and frees it, Get returns it or null.
  static SoundCueDatabase* Create();
  static void Destroy();
  static SoundCueDatabase* Get();

  SoundCueDatabase() = default;
  ~SoundCueDatabase() { Clear(); }
  SoundCueDatabase(const SoundCueDatabase&) = delete;
  SoundCueDatabase& operator=(const SoundCueDatabase&) = delete;

  // Reads "Settings/Sound.xml", resolving sample names through the lookup
  // table (null: every sample resolves to bank 0, sample 0). A file that
  // cannot be opened leaves the database empty.
  void Load(SoundLookupTable* table);
  // The same from an open stream (closed by the load) and a lookup table
  // (null: every sample resolves to bank 0, sample 0).
  void LoadFromStream(cStream* stream, SoundLookupTable* table);
  void Clear();

  int32_t GetCount() const { return mCount; }
  // Null for an index outside 0..count-1.
  const SoundCue* GetCue(int32_t index) const;
  // The first cue of that name (any case), or -1; null names none.
  int32_t FindCue(const char* name) const;
  int32_t FindCueByHash(uint32_t hash) const;

 private:
  cOwnedArray<SoundCue*> mppCues;
  int32_t mCount = 0;
};

// The cue index of a name in the database, -1 without a database: the form
// handed to lookups of other libraries.
int32_t FindSoundCue(const char* name);
