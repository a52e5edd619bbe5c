// Feeds arbitrary bytes as console paths to the files layer: nothing may
// crash, and nothing may appear outside the drive folder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Files.h"
#include "Platform/System.h"
#include "fuzz/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

fs::path gTop;
std::string gOutside;

void RemoveTop() {
  std::error_code ignored;
  fs::remove_all(gTop, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gTop = fuzzscratch::NewFolder("zorvex_fuzz_paths_");
  fs::create_directories(gTop / "outside");
  gOutside = (gTop / "outside").string();
  fs::create_directories(gTop / "drive" / "content" / "Dir" / "Sub");
  fs::create_directories(gTop / "drive" / "user");
  std::ofstream(gTop / "drive" / "content" / "Dir" / "File.txt") << "text";
  std::atexit(RemoveTop);
  Platform::SetDebugEcho(false);
  Platform::SetContentRoot((gTop / "drive" / "content").c_str());
  Platform::SetUserDataRoot((gTop / "drive" / "user").c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 600) return 0;
  std::string path(reinterpret_cast<const char*>(data), size);  // stops at the first zero byte when used
  const char* p = path.c_str();

  Platform::GetAttributes(p);
  Platform::FindData found;
  if (Platform::FindHandle find = Platform::FindFirst(p, &found)) {
    while (Platform::FindNext(find, &found)) {
    }
    Platform::FindClose(find);
  }
  if (Platform::FileHandle file = Platform::OpenFile(p, Platform::kAccessRead, Platform::kOpenExisting)) {
    char buffer[16];
    Platform::ReadFile(file, buffer, sizeof buffer, nullptr);
    Platform::CloseFile(file);
  }
  if (Platform::CreateDirectory(p) && !Platform::RemoveDirectory(p)) abort();

  // Only the two drive folders may hold anything.
  if (fuzzscratch::CountEntries(gTop, false) != 2 || fuzzscratch::CountEntries(gOutside, false) != 0) abort();
  return 0;
}
