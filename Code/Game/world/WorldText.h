// Small text helpers of the world objects: file and point names formatted
// into fixed buffers, refused (with no text) when they would not fit.
#pragma once

#include <cstdint>

inline constexpr int32_t kWorldPathBytes = 256;
inline constexpr int32_t kWorldPointNameBytes = 32;

// strformat into out (bytes long); false, with an empty out, when the text
// would not fit.
bool FormatWorldName(char* out, int32_t bytes, const char* format, ...) __attribute__((format(printf, 3, 4)));
