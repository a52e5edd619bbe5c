// One animation clip: key frames of every bone as indexes into pools of
// distinct rotations and positions, a duration per frame, timed events, and
// the optional bone mask of its ".msk" file. Decoded from "BAC 2.03" files
// (".bac" and ".bal" alike) and owned by a slot of the clip library.
//
// Rules:
// - A decoded clip has at least one bone and one frame; every index of its
//   tables is below its pool's count and every event points inside the
//   event words, so sampling never leaves the clip's memory. Durations are
//   finite and not negative, and so is their sum; pool values are finite.
// - The file is checked whole (counts against its size, padding included)
//   before the clip is filled; a refused file leaves the clip empty.
// - An index width other than 8, 16 or 32 leaves that table unread (and,
//   for the position table, the reading position where it is); its entries
//   then all read as index 0.
// - Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kiln/cOwnedArray.h"
#include "Kiln/cQuat.h"
#include "Kiln/cVector.h"
#include "anim/BoneMask.h"

struct ClipEvent {
  float mTime;              // seconds from the start of the clip
  int32_t mValue;           // the file's 16-bit value, sign-extended
  const uint32_t* mpWords;  // the event word at the file's word index
};

struct AnimClip {
  enum : uint8_t { kFlagLoaded = 1, kFlagHasMask = 4 };

  AnimClip() = default;
  ~AnimClip() {
    FreeData();
    FreeMask();
  }
  AnimClip(const AnimClip&) = delete;
  AnimClip& operator=(const AnimClip&) = delete;

  bool IsLoaded() const { return (mFlags & kFlagLoaded) != 0; }
  bool HasMask() const { return (mFlags & kFlagHasMask) != 0; }
  int32_t GetFrameCount() const { return mFrameCount; }
  // Seconds; 0 for a frame outside the clip.
  float GetDuration(int32_t frame) const { return frame >= 0 && frame < mFrameCount ? mpDurations[frame] : 0.0f; }
  uint32_t RotationIndex(int32_t frame, int32_t bone) const {
    return ReadIndex(mpRotationIndices, mRotationIndexWidth, frame * mBoneCount + bone);
  }
  uint32_t PositionIndex(int32_t frame, int32_t bone) const {
    return ReadIndex(mpPositionIndices, mPositionIndexWidth, frame * mBoneCount + bone);
  }

  // Frees the decoded data (the clip is then empty and not loaded); the mask
  // fields stay.
  void FreeData();
  void FreeMask();

  uint8_t* mpData = nullptr;  // rotation pool, position pool, rotation and position index tables
  uint32_t mDataBytes = 0;
  cQuat* mpRotations = nullptr;
  cVector3* mpPositions = nullptr;
  const uint8_t* mpRotationIndices = nullptr;  // null for an unread table
  const uint8_t* mpPositionIndices = nullptr;
  float* mpDurations = nullptr;
  float mLength = 0.0f;  // seconds, the sum of the durations
  uint8_t mFlags = 0;
  uint8_t mBoneCount = 0;
  int16_t mFrameCount = 0;
  uint32_t mPositionCount = 0;
  uint32_t mRotationCount = 0;
  uint8_t mPositionIndexWidth = 0;
  uint8_t mRotationIndexWidth = 0;
  int32_t mEventCount = 0;
  ClipEvent* mpEvents = nullptr;
  int32_t mEventWordCount = 0;
  uint32_t* mpEventWords = nullptr;
  // From the ".msk" file.
  int16_t mMaskedBoneCount = 0;
  cOwnedArray<uint16_t> mpMaskedBones;
  BoneMask mScratchMask;
  BoneMask mClipMask;

 private:
  static uint32_t ReadIndex(const uint8_t* table, uint8_t width, int32_t entry) {
    if (table == nullptr) return 0;
    switch (width) {
      case 8: return table[entry];
      case 16: return reinterpret_cast<const uint16_t*>(table)[entry];
      case 32: return reinterpret_cast<const uint32_t*>(table)[entry];
      default: return 0;
    }
  }
};

// Decodes a whole "BAC 2.03" file into an empty clip (FreeData first); the
// loaded flag is the caller's. False, with a message, when the file is not a
// whole clip.
bool DecodeClip(AnimClip& clip, const void* data, size_t size, const char* name);

// Reads a whole ".msk" text into the clip's mask fields and sets its
// has-mask flag. False, with a message, when the text is not a whole mask
// (the clip is then left without a mask).
bool ParseClipMask(AnimClip& clip, const char* text, size_t size, const char* name);
