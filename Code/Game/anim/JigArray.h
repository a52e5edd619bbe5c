// A growable array of pointers for the light physics system's registries:
// appended in order, erased keeping the order of the rest, doubled when
// full. Growth happens only when something registers, never while stepping.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

template <typename T>
class JigArray {
 public:
  JigArray() = default;
  ~JigArray() { delete[] mpItems; }
  JigArray(const JigArray&) = delete;
  JigArray& operator=(const JigArray&) = delete;

  // Room for at least n items; false without memory (the array is unchanged).
  bool Reserve(int32_t n) {
    if (n <= mCapacity) return true;
    T* items = new (std::nothrow) T[static_cast<size_t>(n)];
    if (items == nullptr) return false;
    if (mCount > 0) std::memcpy(items, mpItems, static_cast<size_t>(mCount) * sizeof(T));
    delete[] mpItems;
    mpItems = items;
    mCapacity = n;
    return true;
  }
  bool Append(T item) {
    if (mCount == mCapacity && !Reserve(mCapacity > 0 ? mCapacity * 2 : 8)) return false;
    mpItems[mCount++] = item;
    return true;
  }
  // Removes the first match; false when there is none.
  bool EraseFirst(T item) {
    for (int32_t i = 0; i < mCount; ++i) {
      if (mpItems[i] != item) continue;
      std::memmove(mpItems + i, mpItems + i + 1, static_cast<size_t>(mCount - i - 1) * sizeof(T));
      --mCount;
      return true;
    }
    return false;
  }
  void Clear() { mCount = 0; }

  int32_t Count() const { return mCount; }
  int32_t Capacity() const { return mCapacity; }
  T& operator[](int32_t i) { return mpItems[i]; }
  const T& operator[](int32_t i) const { return mpItems[i]; }
  T* begin() { return mpItems; }
  T* end() { return mpItems + mCount; }

 private:
  T* mpItems = nullptr;
  int32_t mCount = 0;
  int32_t mCapacity = 0;
};
