// cMemoryBlock (see cMemoryBlock.h).
#include "core/files/cMemoryBlock.h"

#include <cstring>

// Keeps the allocation's base apart from the data start, so a block can expose data at an offset
// and still free the right pointer.
cMemoryBlock::cMemoryBlock(char* base, uint32_t offset, uint32_t size, bool owns)
    : mpBase(base), mpData(base + offset), mSize(size), mbOwns(owns), mpCursor(base + offset) {}

cMemoryBlock::~cMemoryBlock() {
  if (mbOwns) delete[] mpBase;
}

uint32_t cMemoryBlock::Read(void* destination, uint32_t count) {
  const uint32_t left = static_cast<uint32_t>(mpData + mSize - mpCursor);
  if (count > left) count = left;
  if (count > 0) std::memcpy(destination, mpCursor, count);
  mpCursor += count;
  return count;
}

char* cMemoryBlock::Detach() {
  // The base is returned, not the data start, since delete[] needs it.
  mbOwns = false;
  return mpBase;
}
