// The heap's allocation trace (see HeapTrace.h).
#include "Kiln/HeapTrace.h"

#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/HeapInterface.h"
#include "Platform/Files.h"
#include "Platform/System.h"

namespace HeapTrace {

HeapInterface* gpRecorded = nullptr;

namespace {

Event* sEvents = nullptr;
uint32_t sCapacity = 0;
uint32_t sCount = 0;
uint32_t sDropped = 0;
// Recording happens under the heap's mutex, so the buffer needs no lock of
// its own; the thread flag says which thread started it.
thread_local bool tStarter = false;

uint8_t Shift(uint32_t alignment) {
  uint8_t shift = 0;
  while (shift < 31 && (uint32_t(1) << shift) < alignment) ++shift;
  return shift;
}

void Push(const Event& event) {
  if (sCount < sCapacity) {
    sEvents[sCount++] = event;
  } else {
    ++sDropped;
  }
}

void Release() {
  gpRecorded = nullptr;
  if (sEvents != nullptr) Platform::FreeProcessBlock(sEvents);
  sEvents = nullptr;
  sCapacity = sCount = sDropped = 0;
  tStarter = false;
}

void PutWord(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool WriteAll(Platform::FileHandle file, const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (bytes > 0) {
    const uint32_t chunk = bytes > (1u << 24) ? (1u << 24) : static_cast<uint32_t>(bytes);
    uint32_t written = 0;
    if (!Platform::WriteFile(file, p, chunk, &written) || written != chunk) return false;
    p += chunk;
    bytes -= chunk;
  }
  return true;
}

}  // namespace

bool Start(HeapInterface* heap, uint32_t capacity) {
  if (gpRecorded != nullptr || heap == nullptr || capacity == 0) {
    DebugPrintf("HeapTrace: %s; nothing recorded\n", gpRecorded != nullptr ? "a recording runs already" : "no heap");
    return false;
  }
  sEvents = static_cast<Event*>(Platform::AllocateProcessBlock(size_t(capacity) * sizeof(Event)));
  if (sEvents == nullptr) {
    DebugPrintf("HeapTrace: no memory for %u events; nothing recorded\n", capacity);
    return false;
  }
  sCapacity = capacity;
  sCount = sDropped = 0;
  tStarter = true;
  gpRecorded = heap;
  return true;
}

bool IsRecording() { return gpRecorded != nullptr; }
uint32_t GetEventCount() { return sCount; }
const Event* GetEvents() { return sEvents; }

void Cancel() { Release(); }

bool Finish(const char* hostPath) {
  if (gpRecorded == nullptr) return false;
  // Writing allocates from the heap: those are not part of the trace.
  gpRecorded = nullptr;
  uint8_t header[kHeaderBytes];
  std::memcpy(header, kFileTag, sizeof kFileTag);
  PutWord(header + 8, sCount);
  PutWord(header + 12, sDropped);
  bool ok = false;
  if (const Platform::FileHandle file = Platform::OpenHostReplacement(hostPath)) {
    ok = WriteAll(file, header, sizeof header);
    // The events are written as they lie: the file is little-endian, as
    // every machine the program runs on.
    ok = ok && WriteAll(file, sEvents, size_t(sCount) * sizeof(Event));
    if (ok) {
      ok = Platform::CommitFile(file);
    } else {
      Platform::CloseFile(file);
    }
  }
  if (ok) {
    DebugPrintf("HeapTrace: %u events written to %s%s\n", sCount, hostPath, sDropped != 0 ? " (some dropped)" : "");
  } else {
    DebugPrintf("HeapTrace: the trace could not be written to %s (error %u)\n", hostPath, Platform::LastFileError());
  }
  Release();
  return ok;
}

void Mark(Kind kind) {
  if (gpRecorded == nullptr) return;
  // Marks come from the host between heap operations; the heap's bracket
  // keeps them in order with the other thread's events.
  gpRecorded->PushPlacement(gpRecorded->GetPlacement());
  Push({kind, static_cast<uint8_t>(tStarter ? 0 : 1), 0, 0, 0, 0});
  gpRecorded->PopPlacement();
}

void NoteAllocate(int32_t placement, uint32_t alignment, size_t size, uint32_t offset) {
  Push({kAllocate, static_cast<uint8_t>(tStarter ? 0 : 1), static_cast<uint8_t>(placement), Shift(alignment),
        static_cast<uint32_t>(size), offset});
}

void NoteFree(uint32_t offset) { Push({kFree, static_cast<uint8_t>(tStarter ? 0 : 1), 0, 0, 0, offset}); }

void NoteHeap(Kind kind) { Push({kind, static_cast<uint8_t>(tStarter ? 0 : 1), 0, 0, 0, 0}); }

}  // namespace HeapTrace
