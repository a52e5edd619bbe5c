// The core library's memory primitives: copy, overlapping copy, compare, byte
// fill and a 32-bit pattern fill.
//
// Rules:
// - Byte counts are signed; a count of 0 or less does nothing.
// - They live in namespace Kiln because their names are the C runtime's.
// - `memcpy` needs areas that do not overlap; `memmove` allows overlap.
// - `memcmp` returns the difference of the first unequal bytes (unsigned),
//   not only its sign.
// - `memfill32` lines the pattern up with 4-byte address boundaries: the byte
//   at address a receives byte (a mod 4) of the little-endian pattern.
#pragma once

#include <cstdint>

namespace Kiln {

void* memcpy(void* dest, const void* source, int bytes);
void* memmove(void* dest, const void* source, int bytes);
int memcmp(const void* a, const void* b, int bytes);
void* memset(void* dest, int value, int bytes);
void* memfill32(void* dest, uint32_t pattern, int bytes);

}  // namespace Kiln
