// cPtrArray: a pointer array of fixed size, made once and never grown.
//
// Rules:
// - The count word keeps the element count in its low 30 bits; bit 31 means
//   the array owns its storage, and bits 30 and 31 are set on construction.
// - Elements start null. Indexes are the caller's to check against Count().
#pragma once

#include <cstdint>

// The size of the one global array the start-up makes.
constexpr int kGlobalPtrArraySize = 256;

class cPtrArray {
 public:
  static constexpr uint32_t kCountMask = 0x3FFFFFFFu;
  static constexpr uint32_t kOwnsStorage = 0x80000000u;
  static constexpr uint32_t kConstructedBits = 0xC0000000u;

  // n elements; an array that cannot get its storage (or a negative or too
  // large n) is empty.
  explicit cPtrArray(int n);
  virtual ~cPtrArray();
  cPtrArray(const cPtrArray&) = delete;
  cPtrArray& operator=(const cPtrArray&) = delete;

  int Count() const { return static_cast<int>(mCountWord & kCountMask); }
  void*& operator[](int index) { return mpElements[index]; }
  void* operator[](int index) const { return mpElements[index]; }

 private:
  uint32_t mCountWord = kConstructedBits;
  void** mpElements = nullptr;
};
