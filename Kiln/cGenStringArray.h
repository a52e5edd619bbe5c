// cGenStringArray: a counted array of growable strings, the result of
// cGenString::Split.
//
// Rules:
// - The count word keeps the count in its low 30 bits and two flag bits
//   (kFlagBits) set on construction.
// - Resize destroys every element and makes n empty strings; indexes are the
//   caller's to check against Count().
#pragma once

#include <cstdint>

#include "Kiln/cGenString.h"
#include "Kiln/cOwnedArray.h"

class cGenStringArray {
 public:
  static constexpr uint32_t kCountMask = 0x3FFFFFFFu;
  static constexpr uint32_t kFlagBits = 0xC0000000u;

  cGenStringArray() = default;
  virtual ~cGenStringArray();
  cGenStringArray(const cGenStringArray&) = delete;
  cGenStringArray& operator=(const cGenStringArray&) = delete;

  // False (and empty) when n is negative, too large or memory runs out.
  bool Resize(int n);
  int Count() const { return static_cast<int>(mCountWord & kCountMask); }
  cGenString& operator[](int index) { return mpElements[index]; }
  const cGenString& operator[](int index) const { return mpElements[index]; }

 private:
  uint32_t mCountWord = kFlagBits;
  cOwnedArray<cGenString> mpElements;
};
