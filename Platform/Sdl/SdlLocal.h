// What the parts of the windowed host share among themselves (never included
// outside Platform/Sdl): the one-line report and the host thread's wake-up.
#pragma once

namespace Platform::SdlLocal {

// One line on the debug output, formatted.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Makes the host thread run its next pass now rather than at its next tick.
void WakeHostThread();

}  // namespace Platform::SdlLocal
