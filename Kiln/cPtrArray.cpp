// cPtrArray (see cPtrArray.h).
#include "Kiln/cPtrArray.h"

#include <cstddef>
#include <new>

cPtrArray::cPtrArray(int n) {
  if (n <= 0 || static_cast<uint32_t>(n) > kCountMask) return;
  // Cleared, although the owners fill every element: a stray read then
  // finds null instead of garbage.
  mpElements = new (std::nothrow) void*[static_cast<size_t>(n)]();
  if (mpElements != nullptr) mCountWord |= static_cast<uint32_t>(n);
}

cPtrArray::~cPtrArray() {
  if ((mCountWord & kOwnsStorage) != 0) delete[] mpElements;
}
