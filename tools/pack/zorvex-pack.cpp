// zorvex-pack: packs a content folder into an archive the game mounts.
//
//   zorvex-pack [--store | --lzss] [--hashed] [--data NAME] FOLDER HEADER
//
// HEADER is the header file to write ("archive.xml", or a name containing
// ".bin" for the binary form); the data file goes beside it (NAME, else the
// header's name with ".dat"). Each file is stored or LZSS-compressed,
// whichever is smaller, unless --store or --lzss decides for all.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/pack/ArchivePacker.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: zorvex-pack [--store | --lzss] [--hashed] [--data NAME] FOLDER HEADER\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  PackOptions options;
  const char* folder = nullptr;
  const char* header = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--store") == 0) {
      options.mCompression = PackOptions::Compression::kStored;
    } else if (std::strcmp(argument, "--lzss") == 0) {
      options.mCompression = PackOptions::Compression::kLzss;
    } else if (std::strcmp(argument, "--hashed") == 0) {
      options.mbHashedNames = true;
    } else if (std::strcmp(argument, "--data") == 0 && i + 1 < argc) {
      options.mDataFileName = argv[++i];
    } else if (argument[0] == '-') {
      return Usage();
    } else if (folder == nullptr) {
      folder = argument;
    } else if (header == nullptr) {
      header = argument;
    } else {
      return Usage();
    }
  }
  if (folder == nullptr || header == nullptr) return Usage();

  PackSummary summary;
  std::string error;
  if (!PackFolder(folder, header, options, &summary, &error)) {
    std::fprintf(stderr, "zorvex-pack: %s\n", error.c_str());
    return 1;
  }
  std::printf("zorvex-pack: %d files in %d directories (%d stored, %d compressed), %llu bytes into %llu\n",
              summary.mFiles, summary.mDirectories, summary.mStored, summary.mCompressed,
              static_cast<unsigned long long>(summary.mSourceBytes),
              static_cast<unsigned long long>(summary.mDataBytes));
  return 0;
}
