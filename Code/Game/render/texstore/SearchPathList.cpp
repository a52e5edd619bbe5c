// Search paths of the texture and model managers.
#include "render/texstore/SearchPathList.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Kiln/strformat.h"
#include "core/files/Files.h"

namespace {

// Turns a resource name into the path of an existing file by joining counted directories, the name
// and an optional default extension, and asking the file system about each result. AddPath and
// RemovePath keep the slots, where a null text marks a free one, and FindFile walks them from
// index 0, so the lowest slot with a match wins. The copying, matching and hashing of names here
// also serve the texture manager's entries.
bool FileExists(const char* name) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  return files && files->Exists(name);
}

bool HasDirectory(const char* name) { return std::strchr(name, '/') || std::strchr(name, '\\'); }

// Writes the parts into out when they fit outSize; false (out untouched)
// otherwise.
bool Compose(char* out, int32_t outSize, const char* a, const char* b, const char* c, const char* d) {
  // The call without a buffer only measures. The length excludes the ending zero, so a length
  // equal to outSize is refused too.
  const int32_t bytes = strformat(nullptr, "%s%s%s%s", a, b, c, d);
  if (bytes < 0 || bytes >= outSize) return false;
  strformat(out, "%s%s%s%s", a, b, c, d);
  return true;
}

}  // namespace

char* CopyText(const char* text) {
  if (!text) return nullptr;
  const size_t bytes = std::strlen(text) + 1;
  char* copy = new (std::nothrow) char[bytes];
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}

bool NamesMatch(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    // Both sit on a character boundary here: everything before was ASCII.
    if ((ca | cb) >= 0x80) return strcomparei(a, b) == 0;
    const unsigned char la = ca >= 'A' && ca <= 'Z' ? ca + 32 : ca;
    const unsigned char lb = cb >= 'A' && cb <= 'Z' ? cb + 32 : cb;
    if (la != lb) return false;
    if (ca == 0) return true;
  }
}

uint32_t NameHash(const char* name) {
  uint32_t hash = 2166136261u;
  for (int32_t code; (code = strget(&name)) != 0;) hash = (hash ^ uint32_t(CharToLower(code))) * 16777619u;
  return hash;
}

SearchPathList::~SearchPathList() { Clear(); }

void SearchPathList::SetDefaultExtension(const char* extension) { mpExtension.Reset(CopyText(extension)); }

void SearchPathList::Clear() {
  for (Slot& slot : mSlots) {
    delete[] slot.mpText;
    slot.mpText = nullptr;
    slot.mReferences = 0;
  }
}

void SearchPathList::AddPath(const char* path) {
  if (!path) return;
  for (Slot& slot : mSlots) {
    if (slot.mpText && strcompare(slot.mpText, path) == 0) {
      ++slot.mReferences;
      return;
    }
  }
  for (Slot& slot : mSlots) {
    // The lowest free slot is taken, so a path added after a removal can be searched before older
    // ones.
    if (slot.mpText) continue;
    slot.mpText = CopyText(path);
    // A failed copy leaves the slot free with no references.
    if (slot.mpText) slot.mReferences = 1;
    return;
  }
  DebugPrintf("OY - you are trying to add too many search paths!\n");
}

void SearchPathList::RemovePath(const char* path) {
  if (!path) return;
  for (Slot& slot : mSlots) {
    if (!slot.mpText || strcomparei(slot.mpText, path) != 0) continue;
    if (--slot.mReferences <= 0) {
      delete[] slot.mpText;
      slot.mpText = nullptr;
      slot.mReferences = 0;
    }
  }
}

char* SearchPathList::FindFile(const char* name, char* out, int32_t outSize, bool keepExtension) const {
  if (!out || outSize < 1) return nullptr;
  out[0] = 0;
  if (!name) return nullptr;
  const char* extension = mpExtension ? mpExtension.Get() : "";
  if (HasDirectory(name)) {
    if (!Compose(out, outSize, name, extension, "", "")) return nullptr;
    if (!FileExists(out)) return nullptr;
    // Nothing stands before the name here, so its own length is the cut: "a/b.bog" becomes "a/b".
    if (!keepExtension) out[strbytes(name)] = 0;
    return out;
  }
  for (const Slot& slot : mSlots) {
    if (!slot.mpText) continue;
    // An empty path stands for the bare name, which must not gain a leading separator.
    const char* separator = slot.mpText[0] ? "\\" : "";
    if (!Compose(out, outSize, slot.mpText, separator, name, extension)) continue;
    if (!FileExists(out)) continue;
    // A directory stands in front here, so the extension is measured off the end instead.
    if (!keepExtension) out[strbytes(out) - strbytes(extension)] = 0;
    return out;
  }
  // The loop leaves its last failed candidate in out, so the bare name has to be written again.
  if (!Compose(out, outSize, name, "", "", "")) out[0] = 0;
  return nullptr;
}
