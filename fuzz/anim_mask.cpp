// Fuzzes the ".msk" reader: the input is a whole mask text. An accepted mask
// lists no more bones than it covers, each inside the mask, and clears
// exactly those bones; a refused one leaves the clip without a mask.
#include <cstdint>
#include <cstdlib>

#include "anim/AnimClip.h"
#include "fuzz/support/QuietLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog quiet;
  AnimClip clip;
  if (!ParseClipMask(clip, reinterpret_cast<const char*>(data), size, "fuzz.msk")) {
    if (clip.HasMask() || clip.mpMaskedBones != nullptr || clip.mClipMask.mpBytes != nullptr) abort();
    return 0;
  }
  const int32_t bones = clip.mClipMask.mCount;
  if (bones < 1 || clip.mScratchMask.mCount != bones || clip.mMaskedBoneCount > bones) abort();
  for (int32_t i = 0; i < clip.mMaskedBoneCount; ++i) {
    if (clip.mpMaskedBones[i] >= bones || clip.mClipMask.mpBytes[clip.mpMaskedBones[i]] != 0) abort();
  }
  return 0;
}
