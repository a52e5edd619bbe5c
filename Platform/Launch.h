// Launch data stand-in: what the development host handed the console when it
// started the program. Here the program's own arguments are that command
// line: main records them once, and the game asks for them as launch data.
//
// Rules:
// - The arguments are joined with single blanks (an argument that holds a
//   blank therefore becomes two words, as on the console). Text beyond
//   kLaunchDataBytes - 1 bytes is dropped; the data is always zero-terminated.
// - No arguments means no launch data: GetLaunchInfo fails with
//   kErrorNotFound, as it does on a console started from its own menu.
// - Set once at start-up on the main thread; read on the main thread.
#pragma once

#include <cstdint>

namespace Platform {

constexpr uint32_t kLaunchDataBytes = 3072;
// Launch data kind of a command line given by the development host.
constexpr uint32_t kLaunchDataCommandLine = 3;
// GetLaunchInfo's result when the program was started without launch data.
constexpr uint32_t kErrorNotFound = 1168;

// Records arguments[0 .. count) as the launch command line (the program name
// is not among them). count 0 forgets any earlier launch data.
void SetLaunchArguments(int count, const char* const* arguments);

// Fills *kind and the kLaunchDataBytes bytes of data. Returns kErrorSuccess
// (0), or kErrorNotFound when there is no launch data (kind and data then
// untouched).
uint32_t GetLaunchInfo(uint32_t* kind, char* data);

}  // namespace Platform
