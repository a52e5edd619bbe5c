// Word access to the fixed-size state records the wheels save and restore:
// value i is the four bytes at 4 × i, copied in and out so that a record
// needs no alignment.
//
// Rules: only four-byte values (floats, 32-bit integers and flags); the
// caller keeps the index inside its record. Internal to the physics folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

template <typename T>
void PutRecordWord(uint8_t* record, size_t index, T value) {
  static_assert(sizeof(T) == 4);
  std::memcpy(record + 4 * index, &value, 4);
}

template <typename T>
T GetRecordWord(const uint8_t* record, size_t index) {
  static_assert(sizeof(T) == 4);
  T value;
  std::memcpy(&value, record + 4 * index, 4);
  return value;
}
