// cOwnedArray: an array the game heap owns, in place of a raw pointer and a
// hand-written delete[] at each release. The owner frees it on Reset, on a
// move over it and on destruction; it reads as the pointer it holds through
// Get and indexing.
//
// Rules:
// - Only arrays made by new[] are handed to it (Reset takes ownership).
// - Not copyable: one owner at a time; Take hands the array on unfreed.
// - Holds no count: the owner keeps its own, as before.
#pragma once

#include <cstddef>
#include <new>

template <typename T>
class cOwnedArray {
 public:
  cOwnedArray() = default;
  explicit cOwnedArray(T* adopted) : mpElements(adopted) {}
  ~cOwnedArray() { delete[] mpElements; }
  cOwnedArray(const cOwnedArray&) = delete;
  cOwnedArray& operator=(const cOwnedArray&) = delete;
  cOwnedArray(cOwnedArray&& other) noexcept : mpElements(other.Take()) {}
  cOwnedArray& operator=(cOwnedArray&& other) noexcept {
    if (this != &other) Reset(other.Take());
    return *this;
  }

  // Frees the array held and takes `adopted` (none: the owner is empty).
  void Reset(T* adopted = nullptr) {
    T* old = mpElements;
    mpElements = adopted;
    delete[] old;
  }
  // n value-initialised elements in place of the array held; false (and
  // empty) when the heap has no room.
  bool Allocate(size_t count) {
    Reset(new (std::nothrow) T[count]());
    return mpElements != nullptr;
  }
  // Hands the array on; the owner is empty and frees nothing.
  T* Take() {
    T* taken = mpElements;
    mpElements = nullptr;
    return taken;
  }

  T* Get() const { return mpElements; }
  T& operator[](size_t index) const { return mpElements[index]; }
  explicit operator bool() const { return mpElements != nullptr; }
  friend bool operator==(const cOwnedArray& array, std::nullptr_t) { return array.mpElements == nullptr; }

 private:
  T* mpElements = nullptr;
};
