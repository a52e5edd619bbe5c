// KeyValueTable: a linear table of (key, value) pairs; the serialisers keep
// their enumeration names and the variant its type names in such tables.
//
// Rules: the table does not own its pairs (usually a static array); lookups
// walk the pairs in order, so the first pair with a key wins.
#pragma once

#include <cstdint>

struct KeyValuePair {
  int32_t mKey;
  const char* mpValue;
};

struct KeyValueTable {
  const KeyValuePair* mpPairs = nullptr;
  int mCount = 0;

  // The first pair whose key equals key, or null.
  const KeyValuePair* Find(int32_t key) const;
};
