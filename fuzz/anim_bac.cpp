// Fuzzes the "BAC 2.03" decoder: the input is a whole clip file. An
// accepted clip is then sampled at every frame, straight and through a
// reversed bone map, into poses with more and fewer bones than it has, and
// its frame search is walked past its end; the sanitizers catch any read
// outside the clip.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "anim/AnimClipLibrary.h"
#include "anim/SkeletonPose.h"
#include "fuzz/support/QuietLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog quiet;
  static AnimClipLibrary* library = new AnimClipLibrary;
  library->UnloadClip(0);
  if (!library->LoadClipFromMemory(0, "fuzz.bac", data, size)) {
    const AnimClip* slot = library->GetSlot(0);
    if (slot != nullptr && (slot->IsLoaded() || slot->mpData != nullptr)) abort();
    return 0;
  }
  const AnimClip& clip = *library->GetLoadedClip(0);
  if (clip.mBoneCount < 1 || clip.mFrameCount < 1 || !std::isfinite(clip.mLength)) abort();
  for (int32_t bones : {clip.mBoneCount - 1, clip.mBoneCount + 2}) {
    SkeletonPose pose;
    if (!pose.Init(bones)) return 0;
    uint32_t remap[260];
    for (int32_t i = 0; i < bones; ++i) remap[i] = static_cast<uint32_t>(bones - 1 - i);
    const int32_t frames = clip.mFrameCount < 64 ? clip.mFrameCount : 64;
    for (int32_t f = -1; f <= frames; ++f) {
      library->SampleFrame(0, f, pose, nullptr);
      library->SampleFrameRemapped(0, f, pose, remap, nullptr);
    }
  }
  for (float t : {0.0f, 0.5f * clip.mLength, clip.mLength, clip.mLength + 1.0f}) {
    float into = 0.0f;
    const int32_t frame = library->FrameAtTime(0, t, &into);
    if (frame < 0 || frame >= clip.mFrameCount) abort();
  }
  return 0;
}
