// SpeechStreamIndex: the game sound system's loaded speech stream index (see
// StreamIndex.h for the file): which entry of the speech bank holds the line
// of a name.
//
// Rules: main thread only. The table is owned here and replaced whole by
// Load; a file that cannot be read or is refused leaves no entries, so no
// line is found (said once per load).
#pragma once

#include <cstdint>

#include "audio/StreamIndex.h"

class SpeechStreamIndex {
 public:
  SpeechStreamIndex() = default;
  ~SpeechStreamIndex() { Free(); }
  SpeechStreamIndex(const SpeechStreamIndex&) = delete;
  SpeechStreamIndex& operator=(const SpeechStreamIndex&) = delete;

  // Reads the file by its content name.
  void Load(const char* name);
  // The entry of the name's hash, or -1.
  int32_t Find(uint32_t nameHash) const { return FindStreamIndexEntry(mpStreamIndex, mNumStreamIndex, nameHash); }
  int32_t Count() const { return mNumStreamIndex; }

 private:
  void Free();

  StreamIndexEntry* mpStreamIndex = nullptr;
  int32_t mNumStreamIndex = 0;
};
