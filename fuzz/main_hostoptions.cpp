// Fuzzes the host program's own options and its choice of the content folder:
// the input is the program's arguments, separated by zero bytes. The options
// are read as start-up reads them; every game word must be one of the
// arguments, in order. A folder named by --content= (or, without one, by the
// last argument as ZORVEX_CONTENT) is then chosen as start-up chooses it,
// inside a small sandbox folder: names are made relative to it and names with
// ".." are not tried, so no run looks beyond the sandbox.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Code/Main/ContentFolder.h"
#include "Code/Main/HostOptions.h"
#include "Kiln/DebugOutput.h"
#include "Platform/Files.h"
#include "Platform/System.h"

namespace {

constexpr size_t kMaxInputBytes = 4096;

// A sandbox with a content folder, an empty folder, a file and a link.
bool MakeSandbox() {
  char pattern[] = "/tmp/zorvex_fuzz_hostXXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) return false;
  mkdir("Content", 0755);
  mkdir("Content/scripts", 0755);
  std::ofstream("Content/scripts/startup.lua") << "x = 1\n";
  mkdir("Empty", 0755);
  std::ofstream("file.txt") << "not a folder";
  symlink("Content", "Linked");
  return true;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (Platform::SetDebugEcho(false), DisableDebugOutput(), MakeSandbox());
  if (!ready || size > kMaxInputBytes) return 0;

  // The arguments: argv[0], then the input's zero-separated words.
  std::vector<std::string> words(1, "zorvex");
  words.emplace_back();
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());

  HostOptions options;
  const bool read = ReadHostOptions(static_cast<int>(argv.size()), argv.data(), &options);
  Check(options.mGameWordCount >= 0 && options.mGameWordCount <= kMaxGameWords);
  if (read) {
    Check(options.mWindowScale >= 1);
    size_t next = 1;
    for (int i = 0; i < options.mGameWordCount; ++i) {
      while (next < argv.size() && argv[next] != options.mpGameWords[i]) ++next;
      Check(next < argv.size());
      ++next;
    }
    if (options.mpArchiveHeader != nullptr) {
      Check(std::strlen(options.mpArchiveHeader) <= static_cast<size_t>(kMaxArchiveHeaderBytes));
    }
  }

  // The folder choice, kept inside the sandbox.
  const char* named = read ? options.mpContentFolder : nullptr;
  const std::string variable = words.back();
  std::string folder = named != nullptr ? named : variable;
  if (folder.find("..") != std::string::npos) return 0;
  if (!folder.empty() && folder[0] == '/') folder = "." + folder;
  if (named != nullptr) {
    unsetenv(Platform::kContentRootVariable);
    ChooseContentFolder(folder.c_str());
  } else if (!folder.empty()) {
    setenv(Platform::kContentRootVariable, folder.c_str(), 1);
    ChooseContentFolder(nullptr);
  }
  Platform::SetContentRoot(nullptr);
  return 0;
}
