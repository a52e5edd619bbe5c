// Feeds arbitrary bytes as file names to the file-system manager over the
// host file system, the way scripts and loaders name files: split at the bar,
// made canonical and absolute, turned into platform paths, looked up, opened
// for reading, and opened for writing (a replacement that is then dropped),
// and made and removed as a folder. Nothing may crash, and nothing may
// appear or vanish anywhere: not outside the content folder, nor inside it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Kiln/DebugOutput.h"
#include "Platform/Files.h"
#include "Platform/System.h"
#include "core/files/Files.h"
#include "fuzz/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

fs::path gTop;
cHostFileSystem* gpHost = nullptr;
cFileSystemManager* gpManager = nullptr;

void RemoveTop() {
  std::error_code ignored;
  fs::remove_all(gTop, ignored);
}

std::string gContent;
std::string gOutside;

size_t gContentEntries = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gTop = fuzzscratch::NewFolder("zorvex_fuzz_hostpaths_");
  fs::create_directories(gTop / "outside");
  fs::create_directories(gTop / "content" / "Settings");
  fs::create_directories(gTop / "content" / "Levels" / "Rio");
  std::ofstream(gTop / "content" / "Settings" / "Settings.xml") << "<Root />";
  std::ofstream(gTop / "content" / "Levels" / "Rio" / "map.ent") << "entities";
  std::ofstream(gTop / "outside" / "secret.txt") << "secret";
  fs::create_directory_symlink(gTop / "outside", gTop / "content" / "Elsewhere");
  fs::create_symlink("map.ent", gTop / "content" / "Levels" / "Rio" / "alias.ent");
  std::atexit(RemoveTop);
  gContent = (gTop / "content").string();
  gOutside = (gTop / "outside").string();
  gContentEntries = fuzzscratch::CountEntries(gContent, true);
  Platform::SetDebugEcho(false);
  DisableDebugOutput();
  Platform::SetContentRoot((gTop / "content").c_str());
  gpHost = new cHostFileSystem({"D:", nullptr});
  gpManager = new cFileSystemManager;
  gpManager->RegisterFileSystem(gpHost, "HOST");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 600) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);  // ends at the first zero byte when used
  const char* name = text.c_str();
  cFileSystemManager& manager = *gpManager;

  manager.GetCanonicalPath(name);
  manager.MakeAbsolutePath(name);
  manager.GetPlatformPath(name);
  manager.Exists(name);
  if (cStream* stream = manager.Open(name, kOpenRead, 0)) {
    char buffer[16];
    stream->Read(buffer, sizeof buffer);
    stream->Close();
  }
  // A write that never completes: its replacement must vanish with it.
  if (cStream* stream = manager.Open(name, kOpenWrite, 0)) {
    stream->Write("x", 1);
    stream->SetError(kFileErrorIO);
    if (stream->Close() == kFileErrorNone) std::abort();
  }
  if (manager.MakeDirectory(name)) manager.RemoveDirectory(name);

  if (fuzzscratch::CountEntries(gContent, true) != gContentEntries || fuzzscratch::CountEntries(gOutside, true) != 1 ||
      gpHost->GetOpenCount() != 0) {
    std::abort();
  }
  return 0;
}
