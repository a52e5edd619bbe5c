// Small text helpers of the select pages: bounded copies of texts that come
// from files and the string table.
//
// Rules: local to this wing.
#pragma once

#include <cstddef>

// Copies text into dest (capacity bytes, terminator included), cut at a
// character boundary when it does not fit; a null text gives "". Returns
// whether the whole text fitted.
bool CopyTextBounded(char* dest, size_t capacity, const char* text);
