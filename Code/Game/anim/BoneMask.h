// A selection of bones: one byte per bone, nonzero meaning selected. Skeleton
// groups, clip masks and poses use it to say which bones an operation touches.
//
// Rules:
// - A mask owns its bytes; a new mask (Init) has every byte set.
// - CopyFrom and Merge never write past either mask's count: bones beyond
//   the shorter mask are left as they are.
// - Main thread only; nothing here allocates except Init and a CopyFrom into
//   a mask without storage.
#pragma once

#include <cstdint>

#include "Kiln/cOwnedArray.h"

struct AnimChannel;

struct BoneMask {
  BoneMask() = default;
  ~BoneMask() { Free(); }
  BoneMask(const BoneMask&) = delete;
  BoneMask& operator=(const BoneMask&) = delete;

  // count bytes, all set; false (an empty mask) when count is below 0 or
  // the memory is not there.
  bool Init(int32_t count);
  void Free();
  void SetAll(uint8_t value);
  // Copies other's bytes; a mask without storage first takes other's count.
  void CopyFrom(const BoneMask& other);
  // Byte i |= other's byte i for every bone both masks have.
  void Merge(const BoneMask& other);
  bool IsSelected(int32_t bone) const { return bone >= 0 && bone < mCount && mpBytes[bone] != 0; }
  // Makes these bones part of the channel's own selection: a channel
  // without flag 16 gets it and an empty mask first.
  void SetChannelMask(AnimChannel& channel) const;

  int32_t mCount = 0;
  cOwnedArray<uint8_t> mpBytes;
};
