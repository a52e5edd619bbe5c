// SoundLookupTable: sample names to banks and samples (see SoundLookupTable.h).
#include "audio/SoundLookupTable.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/HashName.h"
#include "Kiln/Utf8.h"

// Holds a flat array of named samples and finds them by hash with a linear search. Create sizes
// the array, AddElement fills it in order, and InitData hashes the names, which the first Find
// does by itself if nobody has. A refused or failed Create leaves capacity 0, so later AddElement
// calls do nothing and lookups give the defaults.
void SoundLookupTable::Create(int32_t n) {
  Clear();
  if (n <= 0) return;
  if (n > kMaxElements) {
    DebugPrintf("SoundLookupTable::Create - %d elements refused (at most %d); the table stays empty\n", n,
                kMaxElements);
    return;
  }
  mpElements.Reset(new (std::nothrow) SoundLookupElement[static_cast<size_t>(n)]);
  if (mpElements == nullptr) {
    DebugPrintf("SoundLookupTable::Create - no memory for %d elements; the table stays empty\n", n);
    return;
  }
  mCapacity = n;
}

void SoundLookupTable::AddElement(const char* name, int32_t bank, int32_t sample) {
  if (mCount >= mCapacity) return;
  SoundLookupElement& element = mpElements[mCount++];
  element.mBankId = bank;
  element.mSampleIndex = sample;
  strncopyz(element.mName, name != nullptr ? name : "", SoundLookupElement::kNameBytes - 1);
}

void SoundLookupTable::InitData() {
  // The hash is taken from the stored name, so a name that was cut short is found only by the hash
  // of its shortened form.
  for (int32_t i = 0; i < mCount; ++i) mpElements[i].mNameHash = HashName(mpElements[i].mName);
  mHashed = 1;
}

bool SoundLookupTable::Find(uint32_t hash, int32_t* bank, int32_t* sample) {
  if (mHashed == 0) InitData();
  for (int32_t i = 0; i < mCount; ++i) {
    if (mpElements[i].mNameHash == hash) {
      *bank = mpElements[i].mBankId;
      *sample = mpElements[i].mSampleIndex;
      return true;
    }
  }
  *bank = mDefaultBank;
  *sample = mDefaultSample;
  return false;
}

bool SoundLookupTable::FindByName(const char* name, int32_t* bank, int32_t* sample) {
  return Find(HashName(name), bank, sample);
}

void SoundLookupTable::Clear() {
  mpElements.Reset();
  // Zero capacity and count keep AddElement and Find away from the freed array.
  mCapacity = 0;
  mCount = 0;
}
