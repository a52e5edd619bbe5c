// Skeletons: bone count, mirror partners, parents and bone groups, read from
// ".skel" text files into the five slots of the skeleton library. The slot
// number is the skeleton kind every animation controller picks.
//
// Rules:
// - Bone 0 is the root (parent −1); a bone without a mirror line is its own
//   partner. Counts are bounded (kMaxBones, kMaxGroups) and every index a
//   file gives is checked against its table; a file that breaks either, or
//   whose parent table has a cycle, is refused and the slot keeps what it
//   held.
// - A file that never reaches its counts leaves the slot empty (null).
// - The reader works on the whole file in memory (ParseSkeleton), shared by
//   the file path and the fuzz target; the file buffer and the working table
//   come from the top of the heap.
// - Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "anim/BoneMask.h"

class Skeleton {
 public:
  // Clip bone counts are one byte, so no skeleton needs more bones.
  static constexpr int32_t kMaxBones = 255;
  static constexpr int32_t kMaxGroups = 64;

  Skeleton() = default;
  ~Skeleton() { Clear(); }
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;

  // Clears a skeleton that has bones, then sizes the tables: mirror i → i,
  // parents all −1, no group masks. False (an empty skeleton) for counts
  // out of range or without memory.
  bool Init(int32_t bones, int32_t groups);
  // The group's mask: the listed bones set, the others clear. Bones out of
  // range are skipped; false for a group out of range or without memory.
  bool SetGroup(int32_t group, int32_t count, const int32_t* bones);
  // Copy bone-count entries.
  void SetMirrorTable(const uint32_t* table);
  void SetParentTable(const int32_t* table);
  void Clear();

  int32_t mBoneCount = 0;
  int32_t mGroupCount = 0;
  uint32_t* mpMirror = nullptr;    // the mirror partner of every bone
  int32_t* mpParents = nullptr;    // the parent of every bone, −1 for the root
  BoneMask** mppGroups = nullptr;  // one mask per group, null until set
};

enum class SkelParseResult { kLoaded, kNoCounts, kRefused };

// Reads a whole ".skel" text. kLoaded: *out is a new skeleton (the caller's).
// kNoCounts: the text never gave its counts (*out null). kRefused: the text
// broke a bound or an index (with a message naming the line; *out null).
SkelParseResult ParseSkeleton(const char* text, size_t size, const char* name, Skeleton** out);

class SkeletonLibrary {
 public:
  static constexpr int32_t kSlotCount = 5;
  // The skeleton of every kind, loaded in slot order at start-up.
  static const char* const kSkeletonFiles[kSlotCount];

  SkeletonLibrary() = default;
  ~SkeletonLibrary();
  SkeletonLibrary(const SkeletonLibrary&) = delete;
  SkeletonLibrary& operator=(const SkeletonLibrary&) = delete;

  // The global library with five empty slots (made once; later calls return
  // it); Instance is null until then.
  static SkeletonLibrary* Create();
  static SkeletonLibrary* Instance();
  static void Destroy();

  // Reads "name" (".skel" appended unless it ends so) into the slot. True
  // when the slot received a skeleton.
  bool LoadSkeleton(int32_t slot, const char* name);
  bool LoadSkelFile(int32_t slot, const char* name) { return LoadSkeleton(slot, name); }
  // The same from a file already in memory.
  bool LoadSkeletonFromMemory(int32_t slot, const void* data, size_t size, const char* name);

  Skeleton* GetSkeleton(int32_t slot) const { return slot >= 0 && slot < kSlotCount ? mpSlots[slot] : nullptr; }

  int32_t mSlotCount = kSlotCount;
  Skeleton* mpSlots[kSlotCount] = {};
};
