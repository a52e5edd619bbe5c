// SoundLookupTable: sample names to a sample bank id and a sample index. The
// start-up script "scripts/soundlook.lua" creates it, adds every sample and
// then prepares it (InitData); the cue database resolves each cue's sample
// names through it.
//
// Rules:
// - Main thread only.
// - At most the capacity given to Create is held; further elements are
//   ignored. A capacity above kMaxElements is refused whole (reported).
// - Names keep their first 63 characters.
// - The hashed flag, once set, is never cleared: elements added after the
//   first lookup keep the hash -1 (found by no name) until InitData runs
//   again. Scripts create, add everything, then prepare.
// - A name not in the table gives the default bank and sample, 0 and 0.
#pragma once

#include <cstdint>

#include "Kiln/cOwnedArray.h"

struct SoundLookupElement {
  static constexpr int32_t kNameBytes = 64;

  char mName[kNameBytes] = {};
  int32_t mBankId = -1;
  int32_t mSampleIndex = -1;
  uint32_t mNameHash = 0xFFFFFFFFu;
};

class SoundLookupTable {
 public:
  // More samples than the demo and the game's banks hold together.
  static constexpr int32_t kMaxElements = 8192;

  SoundLookupTable() = default;
  ~SoundLookupTable() { Clear(); }
  SoundLookupTable(const SoundLookupTable&) = delete;
  SoundLookupTable& operator=(const SoundLookupTable&) = delete;

  // Replaces the elements with n new ones and a count of 0; a negative n
  // counts as 0.
  void Create(int32_t n);
  // Appends while the count is below the capacity; ignored when full.
  void AddElement(const char* name, int32_t bank, int32_t sample);
  // Computes the hash of every added element and sets the hashed flag.
  void InitData();
  // The first element with the hash gives its bank and sample (true); none
  // gives the defaults (false). Prepares the table first when it is not.
  bool Find(uint32_t hash, int32_t* bank, int32_t* sample);
  bool FindByName(const char* name, int32_t* bank, int32_t* sample);
  // Frees the elements; capacity and count 0 (the hashed flag stays).
  void Clear();

  int32_t GetCapacity() const { return mCapacity; }
  int32_t GetCount() const { return mCount; }
  bool IsHashed() const { return mHashed != 0; }
  const SoundLookupElement* GetElement(int32_t index) const {
    return index >= 0 && index < mCount ? &mpElements[index] : nullptr;
  }

 private:
  int32_t mCapacity = 0;
  int32_t mCount = 0;
  uint8_t mHashed = 0;
  int32_t mDefaultBank = 0;
  int32_t mDefaultSample = 0;
  cOwnedArray<SoundLookupElement> mpElements;
};
