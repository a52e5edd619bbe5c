// Fuzzes the ".skel" reader: the input is a whole skeleton text. A skeleton
// the reader accepts must have bounded counts, every mirror partner and
// parent inside its tables, and parent chains that reach the root.
#include <cstdint>
#include <cstdlib>

#include "anim/Skeleton.h"
#include "fuzz/support/QuietLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog quiet;
  Skeleton* skeleton = nullptr;
  const SkelParseResult result = ParseSkeleton(reinterpret_cast<const char*>(data), size, "fuzz.skel", &skeleton);
  if (result != SkelParseResult::kLoaded) {
    if (skeleton != nullptr) abort();
    return 0;
  }
  const int32_t bones = skeleton->mBoneCount;
  if (bones < 1 || bones > Skeleton::kMaxBones || skeleton->mGroupCount > Skeleton::kMaxGroups) abort();
  if (skeleton->mpParents[0] != -1) abort();
  for (int32_t i = 0; i < bones; ++i) {
    if (skeleton->mpMirror[i] >= static_cast<uint32_t>(bones)) abort();
    int32_t bone = i;
    for (int32_t steps = 0; bone >= 0; ++steps) {
      if (steps > bones || bone >= bones) abort();
      bone = skeleton->mpParents[bone];
    }
  }
  for (int32_t g = 0; g < skeleton->mGroupCount; ++g)
    if (skeleton->mppGroups[g] != nullptr && skeleton->mppGroups[g]->mCount != bones) abort();
  delete skeleton;
  return 0;
}
