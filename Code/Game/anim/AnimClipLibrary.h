// The clip library: 260 clip slots addressed by clip id, filled from ".bac"
// and ".bal" files (with their optional ".msk" masks), and the frame
// operations every channel samples clips with.
//
// Rules:
// - A slot is empty, holds a clip that failed to load (not flagged loaded)
//   or holds a loaded clip. Only loaded clips are sampled; a frame
//   operation on anything else writes nothing.
// - Ids at or above kSlotCount are refused with a message.
// - Sampling writes only the bones the pose and the clip share, and only
//   those the selection (widened by the clip's own mask) picks.
// - Nothing counts references: a clip is unloaded only when no channel
//   plays it. UnloadAll also drops the animation sets' named clips through
//   a hook that the animation sets install.
// - Main thread only; the frame operations allocate nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "anim/AnimClip.h"

class SkeletonPose;

struct ClipRequest {
  uint32_t mClipId;
  char mFileName[128];  // zero-terminated
};
static_assert(sizeof(ClipRequest) == 132);

// Called by UnloadAll after every slot is empty.
using UnloadNamedClipsHook = void (*)();
void SetUnloadNamedClipsHook(UnloadNamedClipsHook hook);

class AnimClipLibrary {
 public:
  static constexpr int32_t kSlotCount = 260;

  AnimClipLibrary() = default;
  ~AnimClipLibrary();
  AnimClipLibrary(const AnimClipLibrary&) = delete;
  AnimClipLibrary& operator=(const AnimClipLibrary&) = delete;

  // The global library (made once; later calls return it); Instance is null
  // until then.
  static AnimClipLibrary* Create();
  static AnimClipLibrary* Instance();
  static void Destroy();

  void LoadClipList(const ClipRequest* requests, int32_t count) { LoadClips(requests, count); }
  // 1 when the clip loaded, else 0.
  int32_t LoadClip(uint32_t clipId, const char* fileName);
  // The number of clips loaded.
  int32_t LoadClips(const ClipRequest* requests, int32_t count);
  // Loads a clip file already in memory into the slot, as LoadClips does
  // with a file it has read (mask: the ".msk" text, or null for none).
  bool LoadClipFromMemory(uint32_t clipId, const char* fileName, const void* data, size_t size,
                          const char* maskText = nullptr, size_t maskSize = 0);
  void UnloadClip(uint32_t clipId) { FreeClip(clipId); }
  void FreeClip(uint32_t clipId);
  void UnloadAll();

  // The slot's clip when it is loaded, else null.
  AnimClip* GetLoadedClip(int32_t clipId) const {
    if (clipId < 0 || clipId >= kSlotCount || mpSlots[clipId] == nullptr) return nullptr;
    return mpSlots[clipId]->IsLoaded() ? mpSlots[clipId] : nullptr;
  }
  AnimClip* GetSlot(int32_t clipId) const { return clipId >= 0 && clipId < kSlotCount ? mpSlots[clipId] : nullptr; }

  // Writes frame f of the clip into the pose for the selected bones (the
  // mask given, or the pose's own).
  void SampleFrame(int32_t clipId, int32_t frame, SkeletonPose& pose, const BoneMask* mask);
  // The same, pose bone i taking clip bone remap[i]; remap has the pose's
  // bone count (the skeleton's mirror table).
  void SampleFrameRemapped(int32_t clipId, int32_t frame, SkeletonPose& pose, const uint32_t* remap,
                           const BoneMask* mask);
  // The frame interval that holds the time (seconds) and the time already
  // spent in it. The walk stops at the last interval, so the frame is at
  // most frame count − 2 (0 for a one-frame clip); −1 for an unloaded clip.
  int32_t FrameAtTime(int32_t clipId, float time, float* timeIntoFrame) const;
  // The start time of a key frame (seconds): the sum of the durations of the
  // frames before it, the frame clamped into the clip; 0 for an unloaded
  // clip.
  float TimeOfFrame(int32_t clipId, int32_t frame) const;

  int32_t mSlotCount = kSlotCount;
  AnimClip* mpSlots[kSlotCount] = {};

 private:
  // The ".msk" companion of the clip file, when it exists.
  void LoadMask(AnimClip& clip, const char* fileName);
  void Sample(int32_t clipId, int32_t frame, SkeletonPose& pose, const uint32_t* remap, const BoneMask* mask);
};
