// cMemoryBlock: a block handed out by the whole-file reads. It either owns
// its memory (freed with the array form of delete when the block is deleted)
// or views memory that someone else owns. The receiver deletes the block.
//
// Rules:
// - Read copies from the cursor and never past the end of the data.
#pragma once

#include <cstdint>

class cMemoryBlock {
 public:
  // A block over [base + offset, base + offset + size); owns says whether
  // deleting the block frees base (array delete).
  cMemoryBlock(char* base, uint32_t offset, uint32_t size, bool owns);
  ~cMemoryBlock();
  cMemoryBlock(const cMemoryBlock&) = delete;
  cMemoryBlock& operator=(const cMemoryBlock&) = delete;

  // Copies up to count bytes from the cursor into destination and advances
  // the cursor; returns the bytes copied (fewer at the end of the data).
  uint32_t Read(void* destination, uint32_t count);

  char* GetData() const { return mpData; }
  uint32_t GetSize() const { return mSize; }
  bool OwnsData() const { return mbOwns; }
  char* GetCursor() const { return mpCursor; }
  // Hands the memory over: the block no longer frees it.
  char* Detach();

 private:
  char* mpBase;
  char* mpData;
  uint32_t mSize;
  bool mbOwns;
  char* mpCursor;
};
