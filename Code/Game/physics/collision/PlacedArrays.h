// The local, world and previous element arrays that the sphere set and the
// hull keep side by side (spheres for one, planes for the other).
//
// Rules:
// - Works on any volume with public mpLocal, mpWorld, mpPrevious (T*),
//   mCount (int32_t) and mbOwnsLocal (uint32_t).
// - World and previous arrays belong to the volume; the local one only when
//   owns-local is 1 (a borrowed local array is only dropped, never freed).
// - Allocation is refused, not thrown: a failed allocation leaves the volume
//   empty and returns false. New elements are value-initialised (zero).
// - Only for internal use by the volumes of this folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace PlacedArrays {

template <class Volume>
using Element = std::remove_pointer_t<decltype(Volume::mpLocal)>;

template <class T>
T* NewArray(int32_t count) {
  return new (std::nothrow) T[static_cast<size_t>(count)]();
}

template <class Volume>
void Free(Volume& v) {
  delete[] v.mpPrevious;
  delete[] v.mpWorld;
  if (v.mbOwnsLocal != 0) delete[] v.mpLocal;
  v.mpPrevious = nullptr;
  v.mpWorld = nullptr;
  v.mpLocal = nullptr;
  v.mCount = 0;
  v.mbOwnsLocal = 0;
}

// Resizes the world and previous arrays when the count changes (or they are
// missing); the count itself is the caller's to store.
template <class Volume>
bool ResizeWorld(Volume& v, int32_t count) {
  using T = Element<Volume>;
  if (v.mpWorld == nullptr || v.mCount != count) {
    delete[] v.mpWorld;
    v.mpWorld = NewArray<T>(count);
  }
  if (v.mpPrevious == nullptr || v.mCount != count) {
    delete[] v.mpPrevious;
    v.mpPrevious = NewArray<T>(count);
  }
  return v.mpWorld != nullptr && v.mpPrevious != nullptr;
}

// Sizes the three arrays with an owned local one; count 0 releases the local
// array (the world arrays stay until Free).
template <class Volume>
bool Allocate(Volume& v, int32_t count) {
  if (count <= 0) {
    if (v.mbOwnsLocal != 0) delete[] v.mpLocal;
    v.mpLocal = nullptr;
    v.mCount = 0;
    v.mbOwnsLocal = 0;
    return true;
  }
  if (v.mpLocal == nullptr || v.mCount != count || v.mbOwnsLocal == 0) {
    if (v.mbOwnsLocal != 0) delete[] v.mpLocal;  // a borrowed array is only dropped
    v.mpLocal = NewArray<Element<Volume>>(count);
  }
  const bool worldOk = ResizeWorld(v, count);
  v.mbOwnsLocal = 1;
  v.mCount = count;
  if (v.mpLocal == nullptr || !worldOk) {
    Free(v);
    return false;
  }
  return true;
}

template <class Volume>
bool Copy(Volume& v, const Element<Volume>* items, int32_t count) {
  if (!Allocate(v, count)) return false;
  for (int32_t i = 0; i < v.mCount; ++i) v.mpLocal[i] = items[i];
  return true;
}

// Borrows items as the local array (owns-local 0).
template <class Volume>
bool Borrow(Volume& v, Element<Volume>* items, int32_t count) {
  if (v.mbOwnsLocal != 0) delete[] v.mpLocal;
  v.mpLocal = items;
  v.mbOwnsLocal = 0;
  if (count <= 0 || items == nullptr) {
    v.mpLocal = nullptr;
    v.mCount = 0;
    return true;
  }
  const bool worldOk = ResizeWorld(v, count);
  v.mCount = count;
  if (!worldOk) {
    Free(v);
    return false;
  }
  return true;
}

// The world placement becomes the previous one without copying.
template <class Volume>
void SwapWorldAndPrevious(Volume& v) {
  Element<Volume>* old = v.mpPrevious;
  v.mpPrevious = v.mpWorld;
  v.mpWorld = old;
}

}  // namespace PlacedArrays
