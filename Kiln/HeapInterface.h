// The own heap behind every allocation of the program.
//
// One block is taken from the platform on first use (Instance) and never
// returned. Inside it lives a stack of heaps: PushHeap starts a heap that
// takes over all free memory of the current one, PopHeap drops it and with it
// everything allocated since. Blocks are placed from the bottom of memory
// (long-lived objects, the default) or from the top (short-lived buffers such
// as whole files), with 16-byte alignment unless a caller pushes another.
//
// Rules:
// - A heap can be made over any block (Create), so tests and tools run heaps
//   of their own; Instance is the program's one heap over the platform block.
// - Every operation takes the heap's recursive mutex, whatever SetThreadSafe
//   asks: any thread may allocate at any time. A PushPlacement ... PopPlacement
//   or PushAlignment ... PopAlignment bracket holds the mutex for its whole
//   length, and SetNextAllocation holds it until the allocation it prepares,
//   so the placement stack is never shared between threads mid-bracket.
// - Free gives a block back to the heap named in its header, not to the
//   current heap, so a parent's block freed while a child heap is pushed is
//   not lost when the child is popped.
// - Misuse is refused with a message, never followed: a full placement or
//   alignment stack, popping its last entry, popping the root heap, a bad
//   alignment, freeing a pointer the heap did not hand out or freeing twice.
//   A failed allocation returns null without a message.
// - Each heap finds its free blocks through an index kept outside the heap
//   (heapinst.h), taken from the platform when the heap is made or pushed;
//   without it Create and PushHeap fail with a message and change nothing.
#pragma once

#include <cstddef>
#include <cstdint>

class HeapInstance;
struct MutexHolder;
namespace Platform {
struct Mutex;
}

// Where the next block goes.
enum HeapPlacement : int32_t {
  AllocFromTop = 0,
  AllocFromBottom = 1,
};

class HeapInterface {
 public:
  static constexpr uint32_t kPlatformBlockBytes = 0x1400000;  // 20 MiB
  static constexpr int32_t kStackEntries = 16;
  static constexpr uint32_t kDefaultAlignment = 16;
  static constexpr uint32_t kMaxAlignment = 0x40000000;
  static constexpr int32_t kZoneNameBytes = 256;
  static constexpr uint32_t kFlagMask = 0x7F;  // bits 0 to 6
  // Space left between the heap's own objects and its first region.
  static constexpr uint32_t kLayoutGapBytes = 128;

  // The program's heap: made over the platform block on the first call; null
  // (with one message) when the platform cannot supply the block.
  static HeapInterface* Instance();
  // The program's heap once Instance has built it, else null (tests, tools).
  static HeapInterface* Existing();

  // Makes a heap over [block, block + bytes): the interface and the root heap
  // are built at the start of the block, the first region fills the rest.
  // The block stays the caller's. Null (with a message) when the block is
  // missing or too small.
  static HeapInterface* Create(void* block, size_t bytes);
  // Undoes Create; the block may then be released by its owner.
  static void Destroy(HeapInterface* heap);

  // Heap stack.
  HeapInstance* PushHeap();
  void PopHeap();
  // PopHeap only when the pushed heap holds no block still in use (every
  // block handed out since the push was freed); false, with a message and
  // nothing changed, otherwise. Scripts pop through this: a pop under live
  // blocks would free memory their owners still use.
  bool PopHeapIfUnused();

  // Placement and alignment stacks.
  void SetNextAllocation(int32_t placement, uint32_t alignment);
  int32_t GetPlacement();
  void PushPlacement(int32_t placement);
  void PopPlacement();
  int32_t PushOppositePlacement();
  int32_t SetPlacement(int32_t placement);
  uint32_t GetAlignment();
  void PushAlignment(uint32_t alignment);
  void PopAlignment();
  uint32_t SetAlignment(uint32_t alignment);

  // Statistics of the current heap, in bytes.
  int32_t GetLargestFree();
  int32_t GetFreeMemory();
  int32_t GetUsedMemory();
  int32_t GetLowestFree();
  void SetLowWaterCheck(bool on);

  // size bytes of data at an aligned address, or null. A request of 0 bytes
  // gets a 16-byte block with a distinct address.
  void* Allocate(size_t size);
  // Null is ignored.
  void Free(void* pointer);

  // Records the mode the background loader asks for around its work. The
  // mutex is taken whatever the mode, so recording it is all there is to do.
  void SetThreadSafe(bool on);
  int32_t QueryOption(int32_t word);

  uint32_t SetFlags(uint32_t mask);
  void SetFlagBits(uint32_t bits);
  void ClearFlagBits(uint32_t bits);
  bool TestFlag(int32_t bit);

  // Tags of the next allocation (stored only).
  void SetSourceFile(const char* file);
  void SetSourceLine(int32_t line);

  // The name of the work under way; cut to fit 255 bytes (at a character
  // boundary). Null or "" clears it.
  void SetZoneName(const char* name);
  const char* GetZoneName();

  // Kept for their callers; they produce nothing.
  void DumpMemoryHeap(int32_t a, int32_t b);
  void DumpMemoryHeapToFile(int32_t a, int32_t b);
  void SelectHeap(int32_t selection);
  int32_t GetSelectedHeap();

  // Diagnostics and tests.
  HeapInstance* GetCurrentHeap() const { return mpCurrent; }
  HeapInstance* GetRootHeap() const { return mpRoot; }

 private:
  HeapInterface(HeapInstance* root, uint8_t* blockStart, uint8_t* blockEnd);
  ~HeapInterface();
  HeapInterface(const HeapInterface&) = delete;
  HeapInterface& operator=(const HeapInterface&) = delete;

  static HeapInterface* Build(void* block, size_t bytes);
  void MakeMutex();
  void Enter();
  void Leave();
  void* AllocateLocked(size_t size);
  // Notes whether the next Allocate is the common one: from the bottom at
  // 16-byte alignment, with no one-shot entries to undo and no low-water
  // measurement. Called after every change of those.
  void NoteAllocationMode();
  void FreeLocked(void* pointer);
  HeapInstance* FindHeap(uint32_t id) const;
  void PushEntry(int32_t* stack, int32_t& depth, int32_t& refused, int32_t value, const char* what);
  bool PopEntry(int32_t& depth, int32_t& refused, const char* what);
  static bool IsValidAlignment(uint32_t alignment);

  HeapInstance* mpRoot;
  HeapInstance* mpCurrent;
  uint32_t mNextHeapId = 1;  // the root is heap 0
  uint8_t* mpBlockStart;
  uint8_t* mpBlockEnd;

  int32_t mPlacementStack[kStackEntries];
  int32_t mPlacementDepth = 1;
  int32_t mRefusedPlacements = 0;  // refused pushes still to be popped
  int32_t mAlignmentStack[kStackEntries];
  int32_t mAlignmentDepth = 1;
  int32_t mRefusedAlignments = 0;

  const char* mpSourceFile = nullptr;
  int32_t mSourceLine = -1;
  char mZoneName[kZoneNameBytes] = {};
  uint32_t mFlags = 0;
  bool mbOneShot = false;
  MutexHolder* mpMutex = nullptr;
  Platform::Mutex* mpLock = nullptr;  // the holder's mutex, null while there is none
  bool mbThreadSafeRequested = false;
  bool mbLowWaterCheck = false;
  bool mbCommonAllocation = true;
  int32_t mLowestFree = -1;
};
