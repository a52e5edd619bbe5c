// Loadable sections as content files, read whole and counted per user.
#include "Platform/Sections.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "Platform/Files.h"
#include "Platform/System.h"

namespace Platform {

namespace {

// Reads named files from the sections folder into memory and shares each one between its users by
// counting them. LoadSection checks the name, looks for a loaded entry and otherwise reads the
// file into a free one; FreeSection drops a user and deletes the bytes with the last. An entry
// with no users is free, and Find skips it. One lock covers the table and the reading, so two
// threads asking for the same name cannot load it twice.
struct Section {
  char name[kMaxSectionNameBytes + 1] = {};
  uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t users = 0;
};

std::mutex gLock;
Section gSections[kMaxSections];

bool ValidName(const char* name) {
  if (!name || !*name) return false;
  size_t length = 0;
  for (const char* c = name; *c; ++c, ++length) {
    const bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_';
    // The length is tested before it is counted, so the 32nd character is refused and a valid name
    // with its terminator fits Section::name.
    if (!ok || length >= kMaxSectionNameBytes) return false;
  }
  return true;
}

Section* Find(const char* name) {
  for (Section& s : gSections)
    if (s.users && std::strcmp(s.name, name) == 0) return &s;
  return nullptr;
}

void Report(const char* name, const char* what) {
  char line[128];
  std::snprintf(line, sizeof line, "Sections: %s '%.31s'\n", what, name ? name : "(null)");
  DebugOutput(line);
}

}  // namespace

const void* LoadSection(const char* name, uint32_t* size) {
  if (size) *size = 0;
  if (!ValidName(name)) {
    Report(name, "refused the section name");
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(gLock);
  if (Section* loaded = Find(name)) {
    ++loaded->users;
    if (size) *size = loaded->size;
    return loaded->data;
  }
  Section* slot = nullptr;
  for (Section& s : gSections)
    if (!s.users) {
      slot = &s;
      break;
    }
  if (!slot) {
    Report(name, "too many sections loaded for");
    return nullptr;
  }
  char path[kMaxPathBytes + 1];
  std::snprintf(path, sizeof path, "D:\\Sections\\%s.bin", name);
  FileHandle file = OpenFile(path, kAccessRead, kOpenExisting);
  if (!file) {
    Report(name, "cannot open the section");
    return nullptr;
  }
  uint64_t bytes = 0;
  uint8_t* data = nullptr;
  // Refused before allocating; the limit also keeps the later casts to 32 bits exact.
  bool ok = FileSize(file, &bytes) && bytes > 0 && bytes <= kMaxSectionBytes;
  if (ok) {
    data = new (std::nothrow) uint8_t[bytes];
    uint32_t read = 0;
    ok = data && ReadFile(file, data, uint32_t(bytes), &read) && read == bytes;
  }
  CloseFile(file);
  if (!ok) {
    delete[] data;
    Report(name, "cannot read the section");
    return nullptr;
  }
  // The entry is filled last: a failed read leaves users at 0 and the entry free.
  std::strcpy(slot->name, name);
  slot->data = data;
  slot->size = uint32_t(bytes);
  slot->users = 1;
  if (size) *size = slot->size;
  return data;
}

bool FreeSection(const char* name) {
  if (!ValidName(name)) return false;
  std::lock_guard<std::mutex> guard(gLock);
  Section* s = Find(name);
  if (!s) return false;
  if (--s->users == 0) {
    delete[] s->data;
    *s = Section{};
  }
  return true;
}

}  // namespace Platform
