// SoundWorldRecord: what the sound set-up scripts give the level's world
// ambience (Sound.SetupSoundWorld) and its random one-shots
// (Sound.AddSoundWorldOneShot), looked up in the sample lookup table. The
// game sound system keeps it; nothing plays it yet.
//
// Rules:
// - The ambience's sample names are the base name with the suffixes "1" up
//   to the count; suffixes past kKnownSuffixes are all "0". Nothing changes
//   unless the "1" name is found.
// - The one-shot list holds at most kMaxOneShots entries; later ones are
//   refused, said once.
// - Main thread only.
#pragma once

#include <cstdint>

struct SoundWorldOneShot {
  float mPeriod = 0.0f;  // seconds
  int32_t mBank = -1;
  int32_t mSample = -1;
  float mTimer = 0.0f;  // seconds to the first play, in [0, period)
};

struct SoundWorldRecord {
  static constexpr int32_t kKnownSuffixes = 21;
  static constexpr int32_t kMaxOneShots = 32;
  // A base name longer than this (less the suffix) is refused.
  static constexpr int32_t kNameBytes = 64;

  int32_t mbSetUp = 0;  // a SetupSoundWorld found its first sample
  int32_t mbEnabled = 0;
  int32_t mFound = 0;  // samples found among the names
  int32_t mFirstBank = -1;
  int32_t mFirstSample = -1;
  float mValues[2] = {0.0f, 0.0f};
  SoundWorldOneShot mOneShots[kMaxOneShots];
  int32_t mOneShotCount = 0;
  int32_t mbFullSaid = 0;
};
