// Debug switch defaults.
#include "core/shell/DebugSwitches.h"

#include "Kiln/HeapInterface.h"

namespace {

// Keeps the one switch set that callers read and write through a reference; a reset assigns into
// it, so references stay valid.
DebugSwitches gDebugSwitches;

}  // namespace

DebugSwitches& GetDebugSwitches() { return gDebugSwitches; }

void ResetDebugSwitches() { gDebugSwitches = DebugSwitches{}; }

void DebugLowestMemoryCheck(int32_t on) {
  gDebugSwitches.mDebugLowestMemoryCheck = on;
  if (HeapInterface* heap = HeapInterface::Existing()) heap->SetLowWaterCheck(on != 0);
}
