// The allocation trace of one heap: every Allocate and Free (size, placement,
// alignment, thread, the block's place in the heap's block) and the marks
// the host sets (frames, a level load's begin and end), kept in memory from
// the platform and written to a host file when recording ends. The heap
// benchmark replays such a file through the heap and through malloc.
//
// Rules:
// - One recording at a time, of one heap. Recording costs the heap one test
//   of a global per operation while it is off; placement never changes.
// - The recorder's memory is the platform's, not the heap's, so recording
//   adds no event of its own. When the buffer is full, later events are
//   dropped and the file says how many.
// - The thread of an event is 0 for the thread that started the recording,
//   1 for any other.
// - The file: the 8-byte tag "ZXHEAPT1", a 32-bit event count, a 32-bit
//   dropped count, then the events of 12 bytes each, little-endian, as
//   HeapTrace::Event lays them out.
#pragma once

#include <cstddef>
#include <cstdint>

class HeapInterface;

namespace HeapTrace {

enum Kind : uint8_t {
  kAllocate = 1,   // mSize bytes asked; mOffset the data address (0: failed)
  kFree = 2,       // mOffset the data address given back
  kFrame = 3,      // a host frame begins
  kLoadBegin = 4,  // a load behind the loading screen begins
  kLoadEnd = 5,
  kPushHeap = 6,
  kPopHeap = 7,
};

struct Event {
  uint8_t mKind;
  uint8_t mThread;
  uint8_t mPlacement;   // HeapPlacement of an allocation
  uint8_t mAlignShift;  // alignment = 1 << mAlignShift
  uint32_t mSize;
  uint32_t mOffset;  // from the start of the heap's block
};
static_assert(sizeof(Event) == 12);

constexpr char kFileTag[8] = {'Z', 'X', 'H', 'E', 'A', 'P', 'T', '1'};
constexpr uint32_t kHeaderBytes = 16;

// Starts recording the heap's operations into room for `capacity` events.
// False (with a message) when one runs already or the platform has no memory.
bool Start(HeapInterface* heap, uint32_t capacity);
bool IsRecording();
// Stops recording and writes the events to the host file (an atomic
// replacement); false with a message when it could not be written. The
// memory is released in every case.
bool Finish(const char* hostPath);
// Stops recording and drops the events.
void Cancel();
uint32_t GetEventCount();
const Event* GetEvents();

void Mark(Kind kind);

// The heap's calls; cheap enough while off to sit on every operation.
extern HeapInterface* gpRecorded;
// Offsets from the start of the heap's block; 0 for a failed allocation.
void NoteAllocate(int32_t placement, uint32_t alignment, size_t size, uint32_t offset);
void NoteFree(uint32_t offset);
void NoteHeap(Kind kind);

}  // namespace HeapTrace
