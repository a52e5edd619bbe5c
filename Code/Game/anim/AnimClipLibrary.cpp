// The clip library: loading requests, unloading, and writing frames into
// poses.
#include "anim/AnimClipLibrary.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/SkeletonPose.h"
#include "core/files/Files.h"

namespace {

// Keeps decoded clips in a fixed table of slots and copies single key frames out of them into
// poses. The file path and the memory path share one order: refuse a bad id or a slot already
// loaded, replace what the slot holds, read the mask, decode, and set the loaded flag last.
// GetLoadedClip tests that flag, so a half-made clip is never sampled. Both sampling calls end in
// Sample, while FrameAtTime and TimeOfFrame turn seconds into frames and back by walking the
// durations.
AnimClipLibrary* gpLibrary = nullptr;
UnloadNamedClipsHook gUnloadNamedClips = nullptr;

// The tail must be four characters long. The length test comes first so that the comparison cannot
// start before the text; case counts, so "RUN.BAC" does not end with ".bac".
bool EndsWith(const char* text, size_t length, const char* tail) {
  return length >= 4 && std::memcmp(text + length - 4, tail, 4) == 0;
}

// The whole file, or null; the caller frees it with delete[].
char* ReadWhole(const char* path, uint32_t* size) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr ? files->Open(path, kOpenRead, 0) : nullptr;
  return stream != nullptr ? LoadWholeFile(stream, size, false, 0, 0) : nullptr;
}

}  // namespace

void SetUnloadNamedClipsHook(UnloadNamedClipsHook hook) { gUnloadNamedClips = hook; }

AnimClipLibrary::~AnimClipLibrary() {
  for (AnimClip*& clip : mpSlots) {
    delete clip;
    clip = nullptr;
  }
}

AnimClipLibrary* AnimClipLibrary::Create() {
  // When memory runs out the pointer stays null, so the next call tries again.
  if (gpLibrary == nullptr) gpLibrary = new (std::nothrow) AnimClipLibrary;
  return gpLibrary;
}

AnimClipLibrary* AnimClipLibrary::Instance() { return gpLibrary; }

void AnimClipLibrary::Destroy() {
  delete gpLibrary;
  gpLibrary = nullptr;
}

int32_t AnimClipLibrary::LoadClip(uint32_t clipId, const char* fileName) {
  ClipRequest request;
  request.mClipId = clipId;
  std::memset(request.mFileName, 0, sizeof(request.mFileName));
  // The last byte stays zero: a longer name is cut, never left unterminated.
  if (fileName != nullptr) std::strncpy(request.mFileName, fileName, sizeof(request.mFileName) - 1);
  return LoadClips(&request, 1);
}

int32_t AnimClipLibrary::LoadClips(const ClipRequest* requests, int32_t count) {
  int32_t loaded = 0;
  // A null list counts as empty, and a refused request skips only itself; the rest of the list
  // still loads.
  for (int32_t r = 0; r < count && requests != nullptr; ++r) {
    const ClipRequest& request = requests[r];
    // The name may fill its 128 bytes without a terminator.
    char name[sizeof(request.mFileName) + 1];
    std::memcpy(name, request.mFileName, sizeof(request.mFileName));
    name[sizeof(request.mFileName)] = '\0';
    if (request.mClipId >= static_cast<uint32_t>(kSlotCount)) {
      DebugPrintf("Animation clip id %u for '%s' is not below %d\n", request.mClipId, name, kSlotCount);
      continue;
    }
    AnimClip*& slot = mpSlots[request.mClipId];
    // A clip left behind by a failed load is not flagged, so it passes here and is replaced below.
    if (slot != nullptr && slot->IsLoaded()) {
      DebugPrintf("WARNING: Animation clip '%s' is already loaded\n", name);
      continue;
    }
    const size_t length = std::strlen(name);
    // This test also proves that the name has at least four characters, which LoadMask needs when
    // it overwrites the last four.
    if (!EndsWith(name, length, ".bac") && !EndsWith(name, length, ".bal")) {
      DebugPrintf("Animation clip '%s' does not have valid file extension\n", name);
      continue;
    }
    delete slot;
    slot = new (std::nothrow) AnimClip;
    if (slot == nullptr) {
      DebugPrintf("Failed to load animation '%s'\n", name);
      continue;
    }
    // The mask's outcome does not affect the load: a clip whose mask is refused is still decoded
    // and used without one.
    LoadMask(*slot, name);
    uint32_t size = 0;
    char* data = ReadWhole(name, &size);
    const bool decoded = data != nullptr && DecodeClip(*slot, data, size, name);
    delete[] data;
    // The unflagged clip stays in its slot, where GetSlot still returns it but GetLoadedClip does
    // not.
    if (!decoded) {
      DebugPrintf("Failed to load animation '%s'\n", name);
      continue;
    }
    // Added with OR, because ParseClipMask may already have set the has-mask flag.
    slot->mFlags |= AnimClip::kFlagLoaded;
    ++loaded;
  }
  return loaded;
}

bool AnimClipLibrary::LoadClipFromMemory(uint32_t clipId, const char* fileName, const void* data, size_t size,
                                         const char* maskText, size_t maskSize) {
  if (fileName == nullptr) fileName = "";
  if (clipId >= static_cast<uint32_t>(kSlotCount)) {
    DebugPrintf("Animation clip id %u for '%s' is not below %d\n", clipId, fileName, kSlotCount);
    return false;
  }
  AnimClip*& slot = mpSlots[clipId];
  if (slot != nullptr && slot->IsLoaded()) {
    DebugPrintf("WARNING: Animation clip '%s' is already loaded\n", fileName);
    return false;
  }
  delete slot;
  slot = new (std::nothrow) AnimClip;
  if (slot == nullptr) return false;
  // The name serves only for messages here; its extension is not checked and no companion file is
  // looked up.
  if (maskText != nullptr && !ParseClipMask(*slot, maskText, maskSize, fileName))
    DebugPrintf("Failed to load mask '%s'\n", fileName);
  if (!DecodeClip(*slot, data, size, fileName)) {
    DebugPrintf("Failed to load animation '%s'\n", fileName);
    return false;
  }
  slot->mFlags |= AnimClip::kFlagLoaded;
  return true;
}

void AnimClipLibrary::LoadMask(AnimClip& clip, const char* fileName) {
  // The clip's name with ".msk" in place of its four-character extension.
  char path[sizeof(ClipRequest::mFileName) + 1];
  const size_t length = std::strlen(fileName);
  std::memcpy(path, fileName, length + 1);
  // "run.bac" becomes "run.msk"; the terminator copied above stays in place because both
  // extensions are four characters long.
  std::memcpy(path + length - 4, ".msk", 4);
  cFileSystemManager* files = cFileSystemManager::Instance();
  if (files == nullptr || !files->Exists(path)) return;  // a clip without a mask is normal
  uint32_t size = 0;
  char* text = ReadWhole(path, &size);
  if (text == nullptr || !ParseClipMask(clip, text, size, path)) DebugPrintf("Failed to load mask '%s'\n", path);
  delete[] text;
}

void AnimClipLibrary::FreeClip(uint32_t clipId) {
  if (clipId >= static_cast<uint32_t>(kSlotCount)) return;
  // The clip is deleted at once, so pointers taken from GetLoadedClip or GetSlot, and event word
  // pointers into the clip, end here.
  delete mpSlots[clipId];
  mpSlots[clipId] = nullptr;
}

void AnimClipLibrary::UnloadAll() {
  for (AnimClip*& clip : mpSlots) {
    delete clip;
    clip = nullptr;
  }
  if (gUnloadNamedClips != nullptr) gUnloadNamedClips();
}

void AnimClipLibrary::SampleFrame(int32_t clipId, int32_t frame, SkeletonPose& pose, const BoneMask* mask) {
  Sample(clipId, frame, pose, nullptr, mask);
}

void AnimClipLibrary::SampleFrameRemapped(int32_t clipId, int32_t frame, SkeletonPose& pose, const uint32_t* remap,
                                          const BoneMask* mask) {
  Sample(clipId, frame, pose, remap, mask);
}

void AnimClipLibrary::Sample(int32_t clipId, int32_t frame, SkeletonPose& pose, const uint32_t* remap,
                             const BoneMask* mask) {
  AnimClip* clip = GetLoadedClip(clipId);
  // A frame outside the clip is not clamped; the pose keeps what it had.
  if (clip == nullptr || frame < 0 || frame >= clip->mFrameCount) return;
  const BoneMask* selection = mask != nullptr ? mask : &pose.mMask;
  // With a clip mask: bones the mask file does not list are always written,
  // listed ones only where the caller selects them.
  bool writeBeyond = false;
  if (clip->HasMask()) {
    // The merge is done in the scratch mask so that one caller's selection does not stay in the
    // clip's own mask for the next sample.
    clip->mScratchMask.CopyFrom(clip->mClipMask);
    clip->mScratchMask.Merge(*selection);
    selection = &clip->mScratchMask;
    writeBeyond = true;  // bones past the mask file's count are not listed
  }
  const int32_t bones = clip->mBoneCount;
  const int32_t n = pose.mBoneCount;
  for (int32_t i = 0; i < n; ++i) {
    // With a selection of 20 bones and a pose of 25, bones 20 to 24 are written only when the clip
    // has a mask.
    const bool selected = i < selection->mCount ? selection->mpBytes[i] != 0 : writeBeyond;
    if (!selected) continue;
    const uint32_t source = remap != nullptr ? remap[i] : static_cast<uint32_t>(i);
    // The unsigned comparison also drops a remap entry such as 0xFFFFFFFF; a dropped bone keeps
    // its earlier value.
    if (source >= static_cast<uint32_t>(bones)) continue;
    pose.mpRotations[i] = clip->mpRotations[clip->RotationIndex(frame, static_cast<int32_t>(source))];
    pose.mpPositions[i] = clip->mpPositions[clip->PositionIndex(frame, static_cast<int32_t>(source))];
  }
}

int32_t AnimClipLibrary::FrameAtTime(int32_t clipId, float time, float* timeIntoFrame) const {
  const AnimClip* clip = GetLoadedClip(clipId);
  if (clip == nullptr) {
    if (timeIntoFrame != nullptr) *timeIntoFrame = 0.0f;
    return -1;
  }
  // The last key frame starts no interval: with 5 frames the walk uses durations 0 to 3 at most.
  const int32_t last = clip->mFrameCount >= 2 ? clip->mFrameCount - 2 : 0;
  int32_t i = 0;
  // With four frames of 0.1 s and a time of 0.25, r goes 0.15, 0.05, -0.05 and i ends at 3, giving
  // frame 2 with 0.05 s spent. A time right on a boundary, such as 0.1, stays in the earlier
  // interval with its whole duration spent.
  float r = time;
  while (r > 0.000001f && i <= last) r -= clip->mpDurations[i++];
  float into = r;
  // Adds back the duration subtracted last. For a time past the end, the result can exceed that
  // frame's duration.
  if (i > 0) into = r + clip->mpDurations[i - 1];
  if (timeIntoFrame != nullptr) *timeIntoFrame = into;
  return i > 0 ? i - 1 : 0;
}

float AnimClipLibrary::TimeOfFrame(int32_t clipId, int32_t frame) const {
  const AnimClip* clip = GetLoadedClip(clipId);
  if (clip == nullptr) return 0.0f;
  // With four frames of 0.1 s, frame 9 becomes 3 and gives 0.3. A negative frame needs no clamp,
  // since the loop does not run and the sum is 0.
  if (frame > clip->mFrameCount - 1) frame = clip->mFrameCount - 1;
  float sum = 0.0f;
  for (int32_t i = 0; i < frame; ++i) sum += clip->mpDurations[i];
  return sum;
}
