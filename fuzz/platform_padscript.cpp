// Loads arbitrary bytes as a pad script and plays it through in uneven steps,
// reading every port after each. Nothing may crash or read out of bounds.
#include <cstddef>
#include <cstdint>

#include "Platform/Pads.h"
#include "Platform/System.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Platform::SetDebugEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  Platform::ResetPads();
  if (Platform::LoadPadScript(reinterpret_cast<const char*>(data), size)) {
    for (int step = 0; step < 64 && !Platform::IsPadScriptDone(); ++step) {
      Platform::StepPadScript(0.05f * float(step % 7));
      for (int port = 0; port < Platform::kPadPorts; ++port) {
        Platform::PadState state;
        Platform::GetPadState(port, &state);
      }
      uint32_t inserted = 0, removed = 0;
      Platform::ReadPadChanges(&inserted, &removed);
    }
  }
  return 0;
}
