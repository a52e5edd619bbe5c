// BoneMask: allocation, copy and merge of bone selections.
#include "anim/BoneMask.h"

#include <cstring>
#include <new>

#include "anim/AnimChannel.h"

bool BoneMask::Init(int32_t count) {
  Free();
  if (count < 0) return false;
  // The spare byte lies beyond mCount; SetAll, CopyFrom and Merge do not touch it.
  mpBytes.Reset(new (std::nothrow) uint8_t[static_cast<size_t>(count) + 1]);
  if (mpBytes == nullptr) return false;
  // The count must be set before SetAll, which fills mCount bytes.
  mCount = count;
  SetAll(1);
  return true;
}

void BoneMask::Free() {
  mpBytes.Reset();
  mCount = 0;
}

void BoneMask::SetAll(uint8_t value) {
  if (mpBytes != nullptr) std::memset(mpBytes.Get(), value, static_cast<size_t>(mCount));
}

void BoneMask::CopyFrom(const BoneMask& other) {
  if (&other == this || other.mpBytes == nullptr) return;
  if (mpBytes == nullptr && !Init(other.mCount)) return;
  const int32_t n = mCount < other.mCount ? mCount : other.mCount;
  std::memcpy(mpBytes.Get(), other.mpBytes.Get(), static_cast<size_t>(n));
}

void BoneMask::Merge(const BoneMask& other) {
  // A mask without storage has a count of 0, so the loop never reaches its null bytes.
  const int32_t n = mCount < other.mCount ? mCount : other.mCount;
  for (int32_t i = 0; i < n; ++i) mpBytes[i] |= other.mpBytes[i];
}

void BoneMask::SetChannelMask(AnimChannel& channel) const {
  if ((channel.mFlags & kChannelOwnMask) == 0) {
    channel.mFlags |= kChannelOwnMask;
    // Bytes left set in the mask would survive the OR in Merge and select bones nobody asked for,
    // so the first use clears them. Later calls add to the selection.
    channel.mMask.SetAll(0);
  }
  channel.mMask.Merge(*this);
}
