// cGenStringArray (see cGenStringArray.h).
#include "Kiln/cGenStringArray.h"

#include <cstddef>
#include <new>

cGenStringArray::~cGenStringArray() { mpElements.Reset(); }

bool cGenStringArray::Resize(int n) {
  mpElements.Reset();
  // Done before the early returns, so a refused or failed resize counts as empty. The mask leaves
  // the two flag bits untouched.
  mCountWord &= ~kCountMask;
  if (n < 0 || static_cast<uint32_t>(n) > kCountMask) return false;
  if (n == 0) return true;
  mpElements.Reset(new (std::nothrow) cGenString[static_cast<size_t>(n)]);
  if (mpElements == nullptr) return false;
  mCountWord |= static_cast<uint32_t>(n);
  return true;
}
