// The case-insensitive 32-bit name hash shared by every subsystem (map
// entities, sound cues and samples, streams, levels, objectives, profiles,
// string names).
//
// Rules: start at 0 with weight 2; for each byte c, hash = rotate-left-1(hash
// + (c AND 0xDF) × weight), then the weight grows by one. Clearing bit 5 makes
// letters match regardless of case (and folds some punctuation onto other
// characters); the empty text and a null pointer hash to 0.
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t HashName(const char* text);
// The first length bytes only (stops early at a zero byte).
uint32_t HashName(const char* text, size_t length);
