// The names of the text strings, in string-id order (see StringNames.cpp).
#pragma once

#include <cstdint>

constexpr int32_t kStringNameCount = 1940;
extern const char* const kStringNames[kStringNameCount];
