// SoundCueDatabase: reading "Settings/Sound.xml" and finding cues (see
// SoundCueDatabase.h).
#include "audio/SoundCueDatabase.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/HashName.h"
#include "Kiln/strformat.h"
#include "audio/SoundLookupTable.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"

namespace {

// Loads the sound cues from XML into an array of separately allocated records and finds them by
// index, name or hash. LoadFromStream counts the cue elements, allocates the pointer array once,
// then walks the elements again while ReadCue fills each record and resolves its samples through
// the lookup table. A cue's index is its place in that array. One global instance is shared
// through Create, Get and Destroy. Each load clears the old cues first, so a pointer from GetCue
// must not be kept across it.
constexpr const char* kCuesElement = "SoundCues";
constexpr const char* kCueElement = "Cue";
constexpr float kSemitoneExponent = 0.02508529f;

SoundCueDatabase* gpDatabase = nullptr;

void ReadFloat(cSerialiser& s, const char* key, float* value) {
  s.Serialise(key, value, -cSerialiser::kFloatLimit, cSerialiser::kFloatLimit);
}

// The limits span the whole int32_t range, so no range is imposed on the file's value here.
void ReadInt(cSerialiser& s, const char* key, int32_t* value) { s.Serialise(key, value, INT32_MIN, INT32_MAX); }

// The hash of a text key's first 64 characters; false when the key is absent.
bool ReadNameHash(cSerialiser& s, const char* key, uint32_t* hash) {
  char* text = nullptr;
  const bool found = s.Serialise(key, &text);
  if (found) *hash = HashName(text != nullptr ? text : "", SoundCue::kNameCharacters);
  // The text buffer belongs to this function once read. Deleting null does nothing, so an absent
  // key needs no separate path.
  delete[] text;
  return found;
}

// NumberOfSounds has to be read before the sound names, because it sizes the arrays they go into.
void ReadCue(cSerialiser& s, SoundCue& cue, SoundLookupTable* table) {
  ReadNameHash(s, "CueName", &cue.mCueNameHash);
  ReadInt(s, "Type", &cue.mType);
  ReadInt(s, "NumberOfSounds", &cue.mNumberOfSounds);
  // The count keeps the file's value even when the arrays are missing, so users of a cue must ask
  // HasSamples before they trust mNumberOfSounds.
  if (cue.mNumberOfSounds <= 0 || !cue.AllocateSounds(cue.mNumberOfSounds)) {
    cue.mHasNoSamples = 1;
  } else {
    char key[32];
    // The file numbers sounds from 1 and the arrays from 0: SoundName1 fills entry 0. A missing
    // name keeps the 0xFFFFFFFF that AllocateSounds wrote.
    for (int32_t i = 1; i <= cue.mNumberOfSounds; ++i) {
      strnformat(key, sizeof key, "SoundName%d", static_cast<int>(i));
      ReadNameHash(s, key, &cue.mpSoundNameHashes[i - 1]);
    }
  }
  ReadFloat(s, "Volume", &cue.mVolume);
  ReadFloat(s, "MinAudDist", &cue.mMinAudDist);
  ReadFloat(s, "MaxAudDist", &cue.mMaxAudDist);
  ReadInt(s, "IsLooping", &cue.mIsLooping);
  ReadInt(s, "IsGlobal", &cue.mIsGlobal);
  ReadInt(s, "IsRandom", &cue.mIsRandom);
  ReadInt(s, "Is3D", &cue.mIs3D);
  ReadInt(s, "IsStereo", &cue.mIsStereo);
  ReadInt(s, "IsEnvelope", &cue.mIsEnvelope);
  ReadInt(s, "IsSentance", &cue.mIsSentance);
  ReadFloat(s, "ReverbLevel", &cue.mReverbLevel);
  ReadFloat(s, "FadeVol", &cue.mFadeVol);
  ReadFloat(s, "MinRandom", &cue.mMinRandom);
  ReadFloat(s, "MaxRandom", &cue.mMaxRandom);
  ReadFloat(s, "MinLenRandom", &cue.mMinLenRandom);
  ReadFloat(s, "MaxLenRandom", &cue.mMaxLenRandom);
  ReadFloat(s, "FadeOutTimeMod", &cue.mFadeOutTimeMod);
  ReadFloat(s, "FadeInTimeMod", &cue.mFadeInTimeMod);
  ReadFloat(s, "FadeToV2TimeMod", &cue.mFadeToV2TimeMod);
  ReadFloat(s, "LFO1RateMod", &cue.mLFORateMod[0]);
  ReadFloat(s, "LFO2RateMod", &cue.mLFORateMod[1]);
  ReadFloat(s, "LFO3RateMod", &cue.mLFORateMod[2]);
  ReadFloat(s, "LFO1AmplitudeMod", &cue.mLFOAmplitudeMod[0]);
  ReadFloat(s, "LFO2AmplitudeMod", &cue.mLFOAmplitudeMod[1]);
  ReadFloat(s, "LFO3AmplitudeMod", &cue.mLFOAmplitudeMod[2]);
  ReadInt(s, "LFO1Type", &cue.mLFOType[0]);
  ReadInt(s, "LFO2Type", &cue.mLFOType[1]);
  ReadInt(s, "LFO3Type", &cue.mLFOType[2]);
  ReadInt(s, "SlowMo", &cue.mSlowMo);
  ReadFloat(s, "FadeInStartPoint", &cue.mFadeInStartPoint);
  ReadFloat(s, "FadeInEndPoint", &cue.mFadeInEndPoint);
  ReadFloat(s, "FadeOutStartPoint", &cue.mFadeOutStartPoint);
  ReadFloat(s, "FadeOutEndPoint", &cue.mFadeOutEndPoint);
  ReadFloat(s, "FadeInStartPitch", &cue.mFadeInStartPitch);
  ReadFloat(s, "FadeInEndPitch", &cue.mFadeInEndPitch);
  ReadFloat(s, "FadeOutStartPitch", &cue.mFadeOutStartPitch);
  ReadFloat(s, "FadeOutEndPitch", &cue.mFadeOutEndPitch);
  ReadInt(s, "CodeCrossFade", &cue.mCodeCrossFade);
  ReadFloat(s, "SampleOverLap", &cue.mSampleOverLap);
  ReadFloat(s, "SampleLength", &cue.mSampleLength);
  // A pitch the file leaves out is converted too: 0 semitones, ratio 1.0.
  cue.mFadeInStartPitch = SemitonesToPitch(cue.mFadeInStartPitch);
  cue.mFadeInEndPitch = SemitonesToPitch(cue.mFadeInEndPitch);
  cue.mFadeOutStartPitch = SemitonesToPitch(cue.mFadeOutStartPitch);
  cue.mFadeOutEndPitch = SemitonesToPitch(cue.mFadeOutEndPitch);
  // A cue refused for too many sounds still has a positive count here, so the loop below must not
  // run without the arrays.
  if (!cue.HasSamples()) return;
  for (int32_t i = 0; i < cue.mNumberOfSounds; ++i) {
    if (table != nullptr) {
      table->Find(cue.mpSoundNameHashes[i], &cue.mpBankIds[i], &cue.mpSampleIndices[i]);
    } else {
      cue.mpBankIds[i] = 0;
      cue.mpSampleIndices[i] = 0;
    }
  }
}

}  // namespace

uint32_t HashCueName(const char* text) { return HashName(text); }

// 12 semitones give 10^0.30102, about 2.0 (an octave up), 0 give exactly 1.0 and -12 about 0.5.
float SemitonesToPitch(float semitones) { return std::pow(10.0f, semitones * kSemitoneExponent); }

// ---- SoundCue ---------------------------------------------------------------------------

SoundCue::~SoundCue() { FreeSounds(); }

// Expects n above 0, which ReadCue checks first; a negative n would turn into a huge size_t. Old
// arrays are freed first, so a repeated call does not leak.
bool SoundCue::AllocateSounds(int32_t n) {
  FreeSounds();
  if (n > kMaxSounds) {
    DebugPrintf("SoundCue - %d sounds refused (at most %d); the cue has no samples\n", static_cast<int>(n),
                static_cast<int>(kMaxSounds));
    return false;
  }
  const size_t count = static_cast<size_t>(n);
  mpSoundNameHashes = new (std::nothrow) uint32_t[count];
  mpBankIds = new (std::nothrow) int32_t[count];
  mpSampleIndices = new (std::nothrow) int32_t[count];
  // It is all three arrays or none. HasSamples tests only mpBankIds and relies on this.
  if (mpSoundNameHashes == nullptr || mpBankIds == nullptr || mpSampleIndices == nullptr) {
    FreeSounds();
    DebugPrintf("SoundCue - no memory for %d sounds; the cue has no samples\n", static_cast<int>(n));
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    mpSoundNameHashes[i] = 0xFFFFFFFFu;
    mpBankIds[i] = -1;
    mpSampleIndices[i] = -1;
  }
  return true;
}

void SoundCue::FreeSounds() {
  delete[] mpSoundNameHashes;
  delete[] mpBankIds;
  delete[] mpSampleIndices;
  // With the pointers nulled, a second call, such as the destructor's, does nothing, and
  // HasSamples turns false.
  mpSoundNameHashes = nullptr;
  mpBankIds = nullptr;
  mpSampleIndices = nullptr;
}

// ---- SoundCueDatabase -------------------------------------------------------------------

SoundCueDatabase* SoundCueDatabase::Create() {
  // A second call returns the existing database with its cues untouched; after a failed allocation
  // the next call tries again.
  if (gpDatabase == nullptr) gpDatabase = new (std::nothrow) SoundCueDatabase();
  if (gpDatabase == nullptr) DebugPrintf("SoundCueDatabase::Create - no memory for the cue database\n");
  return gpDatabase;
}

void SoundCueDatabase::Destroy() {
  delete gpDatabase;
  // Nulling the pointer makes Get return null and lets Create build a new database later.
  gpDatabase = nullptr;
}

SoundCueDatabase* SoundCueDatabase::Get() { return gpDatabase; }

void SoundCueDatabase::Load(SoundLookupTable* table) {
  // Clearing before the open means a missing file leaves no cues rather than the old ones.
  Clear();
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr ? files->Open(kSoundCueFileName, kOpenRead, 0) : nullptr;
  if (stream == nullptr) {
    DebugPrintf("SoundCueDatabase::Load - cannot open %s; there are no sound cues\n", kSoundCueFileName);
    return;
  }
  LoadFromStream(stream, table);
}

void SoundCueDatabase::LoadFromStream(cStream* stream, SoundLookupTable* table) {
  Clear();
  cXMLSerialiser s(stream, cSerialiser::TextLog, 1.0f);
  if (!s.Open()) return;
  int32_t count = 0;
  // The first pass only counts, then leaves the element so that the second pass can enter it again
  // from the top.
  if (s.BeginObject(kCuesElement, cSerialiser::kObjectPlain)) {
    count = s.CountChildren(kCueElement);
    s.EndObject(kCuesElement);
  }
  if (count > 0) {
    // The trailing parentheses set every entry to null.
    mppCues.Reset(new (std::nothrow) SoundCue*[static_cast<size_t>(count)]());
    if (mppCues == nullptr) {
      DebugPrintf("SoundCueDatabase::Load - no memory for %d cues; there are no sound cues\n", count);
      s.Close();
      return;
    }
  }
  if (count > 0 && s.BeginObject(kCuesElement, cSerialiser::kObjectPlain)) {
    if (s.BeginObject(kCueElement, cSerialiser::kObjectPlain)) {
      for (int32_t i = 0; i < count; ++i) {
        // BeginObject has already entered the first cue, so only later ones need a step: three
        // cues take two calls of NextSibling.
        if (i > 0 && !s.NextSibling(kCueElement)) break;
        SoundCue* cue = new (std::nothrow) SoundCue();
        if (cue == nullptr) {
          DebugPrintf("SoundCueDatabase::Load - no memory for cue %d; the cues after it are left out\n", i);
          // Leaves only the loop; the elements and the serialiser are still closed below, and the
          // cues read so far remain.
          break;
        }
        // The cue is stored and counted before it is read, so Clear will free it. Entries below
        // mCount are never null, which FindCueByHash relies on.
        mppCues[i] = cue;
        mCount = i + 1;
        ReadCue(s, *cue, table);
      }
      s.EndObject(kCueElement);
    }
    s.EndObject(kCuesElement);
  }
  s.Close();
}

void SoundCueDatabase::Clear() {
  // The cues go first, because Reset drops the array that holds their pointers.
  for (int32_t i = 0; i < mCount; ++i) delete mppCues[i];
  mppCues.Reset();
  mCount = 0;
}

const SoundCue* SoundCueDatabase::GetCue(int32_t index) const {
  return index >= 0 && index < mCount ? mppCues[index] : nullptr;
}

int32_t SoundCueDatabase::FindCue(const char* name) const {
  if (name == nullptr) return -1;
  return FindCueByHash(HashCueName(name));
}

// A linear scan from the front, so the lowest index wins among equal hashes. Its cost grows with
// the number of cues; code that plays a cue often should keep the index.
int32_t SoundCueDatabase::FindCueByHash(uint32_t hash) const {
  for (int32_t i = 0; i < mCount; ++i) {
    if (mppCues[i]->mCueNameHash == hash) return i;
  }
  return -1;
}

// The caller cannot tell an unknown name from a missing database, as both give -1.
int32_t FindSoundCue(const char* name) {
  const SoundCueDatabase* database = SoundCueDatabase::Get();
  return database != nullptr ? database->FindCue(name) : -1;
}
