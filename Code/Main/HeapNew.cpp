// The global allocation calls of the game: every operator new and delete,
// plain, array, sized, aligned and non-throwing, goes to the own heap.
//
// Rules:
// - Linked into the game executable and into the benchmark that loads XML
//   on the game's heap; test binaries keep the C++ runtime's allocator and
//   build heaps of their own.
// - A failed allocation returns null, never throws: the program is built with
//   -fcheck-new, so a new-expression that gets null constructs nothing.
// - Blocks are tagged "UNKNOWN FILE", line -1, like every untagged allocation.
#include <cstddef>
#include <cstdint>
#include <new>

#include "Kiln/HeapInterface.h"
#include "Platform/System.h"

namespace {

constexpr const char* kUnknownFile = "UNKNOWN FILE";
// The heap bytes whose pages come in with the block at once rather than one
// fault at a time: the bottom, where the heap keeps its own objects and
// start-up its first long-lived ones. The rest of the block is left to its
// first touch: start-up on the demo content writes only about 4 MiB of the
// 20, scattered (a pool reserved at the bottom stays mostly untouched), so
// bringing in the whole block took the peak resident set from about 21 MiB
// to 37 MiB, past the 32 MiB start-up may use, for more time, not less.
constexpr std::size_t kStartupHeapBytes = std::size_t(1) << 20;

// The game's heap; the first call (a static constructor's new, before main)
// makes it.
HeapInterface* GameHeap() {
  if (HeapInterface* heap = HeapInterface::Existing()) return heap;
  Platform::SetProcessBlockPrefault(kStartupHeapBytes);
  return HeapInterface::Instance();
}

void* HeapNew(std::size_t size) {
  HeapInterface* heap = GameHeap();
  if (!heap) return nullptr;
  heap->SetSourceFile(kUnknownFile);
  heap->SetSourceLine(-1);
  return heap->Allocate(size);
}

void* HeapNewAligned(std::size_t size, std::align_val_t alignment) {
  const std::size_t bytes = static_cast<std::size_t>(alignment);
  if (bytes <= HeapInterface::kDefaultAlignment) return HeapNew(size);
  if (bytes > HeapInterface::kMaxAlignment) return nullptr;
  HeapInterface* heap = GameHeap();
  if (!heap) return nullptr;
  heap->SetSourceFile(kUnknownFile);
  heap->SetSourceLine(-1);
  heap->SetNextAllocation(heap->GetPlacement(), static_cast<uint32_t>(bytes));
  return heap->Allocate(size);
}

void HeapDelete(void* pointer) {
  HeapInterface* heap = HeapInterface::Instance();
  if (!heap) return;
  heap->SetSourceFile(kUnknownFile);
  heap->SetSourceLine(-1);
  heap->Free(pointer);
}

}  // namespace

void* operator new(std::size_t size) { return HeapNew(size); }
void* operator new[](std::size_t size) { return HeapNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return HeapNew(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return HeapNew(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return HeapNewAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return HeapNewAligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return HeapNewAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return HeapNewAligned(size, alignment);
}

void operator delete(void* pointer) noexcept { HeapDelete(pointer); }
void operator delete[](void* pointer) noexcept { HeapDelete(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { HeapDelete(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { HeapDelete(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { HeapDelete(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { HeapDelete(pointer); }
void operator delete(void* pointer, std::align_val_t) noexcept { HeapDelete(pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { HeapDelete(pointer); }
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept { HeapDelete(pointer); }
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept { HeapDelete(pointer); }
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { HeapDelete(pointer); }
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { HeapDelete(pointer); }
