// The speech stream index, "Sound\HashStream.bin": which entry of the speech
// wave bank holds the line of a name. The file has no header; each 8-byte
// entry (little-endian) holds the entry index and the name's HashCueName,
// sorted by hash in ascending unsigned order, each hash once. A remainder
// after the last whole entry is ignored.
//
// Rules: a table whose hashes are not strictly ascending is refused whole
// (a lookup in it could miss any line); lookups are binary searches.
#pragma once

#include <cstddef>
#include <cstdint>

struct StreamIndexEntry {
  uint32_t mEntry;
  uint32_t mNameHash;
};

// Reads the file's bytes into a new table (delete[] it); false with *reason
// when it is refused. An empty file gives no table and no entries.
bool ParseStreamIndex(const uint8_t* bytes, size_t size, StreamIndexEntry** table, int32_t* count, const char** reason);
// The entry index of the hash, or -1.
int32_t FindStreamIndexEntry(const StreamIndexEntry* table, int32_t count, uint32_t hash);
// -1, 0 or 1 by the entries' name hashes as unsigned numbers.
int32_t CompareStreamIndexEntries(const StreamIndexEntry* a, const StreamIndexEntry* b);
