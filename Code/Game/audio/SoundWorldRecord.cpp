// GameSoundSystem: the world ambience record (see SoundWorldRecord.h).
#include "audio/SoundWorldRecord.h"

#include <cmath>
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/strformat.h"
#include "audio/GameSoundSystem.h"
#include "audio/SoundLookupTable.h"

namespace {

// The sample name of number i: the base with "1" to "21", else "0".
void SampleName(char* out, size_t bytes, const char* base, int32_t i) {
  const int32_t suffix = i >= 1 && i <= SoundWorldRecord::kKnownSuffixes ? i : 0;
  strnformat(out, bytes, "%s%d", base, static_cast<int>(suffix));
}

}  // namespace

// Counts how many of the numbered samples exist and keeps the bank and index of the first. The
// record is written only after the checks and the first lookup pass, so a refused call leaves an
// earlier set-up as it was.
bool GameSoundSystem::SetupSoundWorld(const char* name, bool enable, int32_t count, float first, float second) {
  // The 3 is two suffix digits and the terminator: with 64 bytes the longest base is 61
  // characters, and no sample name is cut short.
  if (name == nullptr || std::strlen(name) + 3 > static_cast<size_t>(SoundWorldRecord::kNameBytes)) {
    DebugPrintf("Sound: SetupSoundWorld refused: no name, or one of more than %d bytes\n",
                SoundWorldRecord::kNameBytes - 3);
    return false;
  }
  if (count < 1) {
    DebugPrintf("Sound: SetupSoundWorld refused: a count of %d samples\n", static_cast<int>(count));
    return false;
  }
  SoundLookupTable* table = mpLookupTable;
  char sample[SoundWorldRecord::kNameBytes];
  int32_t bank = -1, index = -1;
  SampleName(sample, sizeof sample, name, 1);
  // The first sample is required; the later ones are only counted, and their banks and indices are
  // dropped.
  if (table == nullptr || !table->FindByName(sample, &bank, &index)) return false;
  int32_t found = 1;
  // With a count of 25, known is 21: the loop tries 2 to 21 and the "0" sample, if found, adds the
  // other 4, so found reaches at most 25.
  const int32_t known = count < SoundWorldRecord::kKnownSuffixes ? count : SoundWorldRecord::kKnownSuffixes;
  for (int32_t i = 2; i <= known; ++i) {
    int32_t b = 0, s = 0;
    SampleName(sample, sizeof sample, name, i);
    if (table->FindByName(sample, &b, &s)) ++found;
  }
  // Every number past the known suffixes names the same "0" sample: one
  // lookup counts them all.
  if (count > SoundWorldRecord::kKnownSuffixes) {
    int32_t b = 0, s = 0;
    SampleName(sample, sizeof sample, name, 0);
    if (table->FindByName(sample, &b, &s)) found += count - SoundWorldRecord::kKnownSuffixes;
  }
  SoundWorldRecord& world = mSoundWorld;
  world.mbSetUp = 1;
  world.mbEnabled = enable ? 1 : 0;
  world.mFound = found;
  world.mFirstBank = bank;
  world.mFirstSample = index;
  world.mValues[0] = first;
  world.mValues[1] = second;
  return true;
}

bool GameSoundSystem::AddSoundWorldOneShot(float period, const char* name) {
  int32_t bank = -1, sample = -1;
  // The name is looked up before the room is checked, so an unknown name on a full list fails
  // without using up the one message.
  if (name == nullptr || mpLookupTable == nullptr || !mpLookupTable->FindByName(name, &bank, &sample)) return false;
  SoundWorldRecord& world = mSoundWorld;
  if (world.mOneShotCount >= SoundWorldRecord::kMaxOneShots) {
    if (world.mbFullSaid == 0)
      DebugPrintf("Sound: AddSoundWorldOneShot refused: the world holds %d one-shots\n",
                  SoundWorldRecord::kMaxOneShots);
    world.mbFullSaid = 1;
    return false;
  }
  SoundWorldOneShot& entry = world.mOneShots[world.mOneShotCount++];
  entry.mPeriod = period;
  entry.mBank = bank;
  entry.mSample = sample;
  // Float rounding can reach the period itself; the draw is within [0, p).
  const float timer = period > 0.0f && std::isfinite(period) ? mRandom.GetFloat(period) : 0.0f;
  // A zero, negative, infinite or NaN period draws nothing and the timer ends at 0; the entry is
  // still kept.
  entry.mTimer = timer < period ? timer : 0.0f;
  return true;
}
