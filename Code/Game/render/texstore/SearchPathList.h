// SearchPathList: the directories along which the texture and model managers
// look names up, each counted by how often it was added, and an optional
// default extension tried with every name.
//
// Rules:
// - 48 slots; a 49th distinct path is refused with its message.
// - Adding compares paths with case, removing without: a path added twice
//   in different case takes two slots, and one removal lowers both.
// - FindFile never writes more than outSize bytes: a candidate that does not
//   fit is not tried, and a name that does not fit gives null with an empty
//   out.
// - No lock: the main thread, or the loading thread under its job lock.
#pragma once

#include <cstdint>

#include "Kiln/cOwnedArray.h"

class SearchPathList {
 public:
  static constexpr int32_t kSlotCount = 48;
  // What every caller gives FindFile to write into.
  static constexpr int32_t kPathBytes = 256;

  SearchPathList() = default;
  ~SearchPathList();
  SearchPathList(const SearchPathList&) = delete;
  SearchPathList& operator=(const SearchPathList&) = delete;

  // A copy; null removes the extension.
  void SetDefaultExtension(const char* extension);
  // Frees every slot; the extension stays.
  void Clear();
  void AddPath(const char* path);
  void RemovePath(const char* path);
  // A name with a directory is tried as it stands, a bare name under each
  // slot in turn, each with the default extension; out receives the first
  // that exists (without the extension unless keepExtension) and is
  // returned. Null when none exists (out then holds the bare name, or the
  // name and extension for a name with a directory).
  char* FindFile(const char* name, char* out, int32_t outSize, bool keepExtension) const;

  const char* GetPath(int32_t slot) const { return slot >= 0 && slot < kSlotCount ? mSlots[slot].mpText : nullptr; }
  int32_t GetReferences(int32_t slot) const { return slot >= 0 && slot < kSlotCount ? mSlots[slot].mReferences : 0; }

 private:
  struct Slot {
    char* mpText = nullptr;
    int32_t mReferences = 0;
  };

  Slot mSlots[kSlotCount];
  cOwnedArray<char> mpExtension;
};

// A heap copy of text (null for null, or when memory runs out); the caller
// frees it with delete[].
char* CopyText(const char* text);
// The managers' name match: equal without regard to case (strcomparei),
// with ASCII folded in place and only the rest of a name that leaves ASCII
// handed to the full UTF-8 compare.
bool NamesMatch(const char* a, const char* b);
// A hash of the name that names matching by NamesMatch share (over the
// code points folded to lower case), so that a walk compares texts only
// where the hashes agree.
uint32_t NameHash(const char* name);
