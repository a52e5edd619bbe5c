// Reads arbitrary bytes as an archive header, in the XML form (first byte
// even) or the binary form (odd), then looks up paths and walks the tree the
// way the archive does, checking every record against a data file. Nothing
// may crash, read out of bounds, recurse without end or keep memory.
#include <cstdint>
#include <vector>

#include "Platform/System.h"
#include "core/archive/Archive.h"
#include "core/files/Files.h"

namespace {

const char* const kPaths[] = {"/",          "/a", "/a/b", "/levels/rio/map.ent",    "/Levels\\Rio\\",
                              "/x/y/z/w/v", "//", "/a/",  "/settings/settings.xml", ""};

int Walk(const Store& store, const cArchiveDirInfo& directory, int depth) {
  int held = 0;
  if (depth > 100) return held;
  held += store.HoldsDirectoryData(directory);
  for (uint32_t i = 0; i < directory.GetFileCount(); ++i) held += store.HoldsFileData(directory.GetFile(i));
  for (uint32_t i = 0; i < directory.GetDirectoryCount(); ++i) {
    const cArchiveDirInfo& child = directory.GetDirectory(i);
    held += child.GetParent() == &directory;
    store.FindDirectory(child.GetPath());
    held += Walk(store, child, depth + 1);
  }
  return held;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Platform::SetDebugEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const bool binary = (data[0] & 1) != 0;
  std::vector<char> bytes(data + 1, data + size);
  cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), static_cast<int32_t>(bytes.size()),
                            kOpenRead);
  Store store(0);
  if (store.ReadHeader(&stream, binary)) {
    for (const char* path : kPaths) {
      store.FindFile(path);
      store.FindDirectory(path);
    }
    Walk(store, *store.GetRoot(), 0);
  }
  return 0;
}
