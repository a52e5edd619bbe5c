// The speech stream index (see StreamIndex.h).
#include "audio/StreamIndex.h"

namespace {

constexpr size_t kEntryBytes = 8;
constexpr size_t kMaxEntries = 1u << 24;

uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool ParseStreamIndex(const uint8_t* bytes, size_t size, StreamIndexEntry** table, int32_t* count,
                      const char** reason) {
  *table = nullptr;
  *count = 0;
  const size_t n = bytes != nullptr ? size / kEntryBytes : 0;
  if (n == 0) return true;
  if (n > kMaxEntries) {
    *reason = "too many entries";
    return false;
  }
  for (size_t i = 1; i < n; ++i) {
    if (Read32(bytes + i * kEntryBytes + 4) <= Read32(bytes + (i - 1) * kEntryBytes + 4)) {
      *reason = "the hashes are not in ascending order";
      return false;
    }
  }
  StreamIndexEntry* entries = new StreamIndexEntry[n];
  if (entries == nullptr) {
    *reason = "out of memory";
    return false;
  }
  for (size_t i = 0; i < n; ++i) entries[i] = {Read32(bytes + i * kEntryBytes), Read32(bytes + i * kEntryBytes + 4)};
  *table = entries;
  *count = int32_t(n);
  return true;
}

// A binary search without branches on the comparison: the range halves
// every step whatever the data, and both halves' middles are fetched ahead,
// which keeps a large table's cache misses overlapping.
int32_t FindStreamIndexEntry(const StreamIndexEntry* table, int32_t count, uint32_t hash) {
  if (table == nullptr || count <= 0) return -1;
  const StreamIndexEntry* base = table;
  int32_t n = count;
  while (n > 1) {
    const int32_t half = n / 2;
    __builtin_prefetch(base + half / 2);
    __builtin_prefetch(base + half + half / 2);
    base = base[half].mNameHash <= hash ? base + half : base;
    n -= half;
  }
  return base->mNameHash == hash ? int32_t(base->mEntry) : -1;
}

int32_t CompareStreamIndexEntries(const StreamIndexEntry* a, const StreamIndexEntry* b) {
  if (a->mNameHash < b->mNameHash) return -1;
  return a->mNameHash > b->mNameHash ? 1 : 0;
}
