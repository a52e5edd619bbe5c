// LevelBytes: the little-endian byte buffer the level-file writers build
// their files in, and the save of a finished buffer through the file layer
// (so a file is replaced whole or not at all).
//
// Rules:
// - Values are appended in file order, little-endian, floats as IEEE
//   single; names are written zero-padded into fixed fields and cut to
//   leave the terminator.
// - Writers only write: checking a file is the reader's job, so a writer
//   may build a bad file on purpose (tests of the readers do).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class LevelBytes {
 public:
  void U8(uint8_t value) { mBytes.push_back(value); }
  void U32(uint32_t value);
  void F32(float value);
  void Floats(const float* values, size_t count);
  // A name in a field of `width` bytes, zero-padded, cut at width - 1.
  void Name(const char* text, size_t width);
  void Bytes(const void* data, size_t count);
  void Zeros(size_t count) { mBytes.insert(mBytes.end(), count, 0); }
  // Overwrites four bytes at `at` (a count or offset known only later).
  void PatchU32(size_t at, uint32_t value);

  size_t Size() const { return mBytes.size(); }
  const uint8_t* Data() const { return mBytes.data(); }
  const std::vector<uint8_t>& Vector() const { return mBytes; }

 private:
  std::vector<uint8_t> mBytes;
};

// Writes the bytes as the file at `path` (a file-layer name, e.g. "D:\..."
// or "MEM|..."); false, with nothing replaced, when it cannot.
bool SaveLevelFile(const char* path, const LevelBytes& bytes);
