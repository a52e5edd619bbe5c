// zorvex-pack: packs a content folder into an archive the game mounts.
//
//   zorvex-pack [--store | --lzss] [--hashed] [--data NAME] [--overwrite] FOLDER HEADER
//
// HEADER is the header file to write: XML, or binary when its name contains
// ".bin". The data file goes beside it: NAME, else named after the header
// (archive.xml: archive.dat; archive.bin: archive.bin.dat). A data file that
// another header in that folder names is refused unless --overwrite is given.
// Each file is stored or LZSS-compressed, whichever is smaller, unless
// --store or --lzss decides for all; --hashed writes name hashes for names.
// Exit codes: 0 packed, 1 refused or failed (the reason on standard error),
// 2 a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/pack/ArchivePacker.h"

namespace {

constexpr const char kUsage[] =
    "usage: zorvex-pack [--store | --lzss] [--hashed] [--data NAME] [--overwrite] FOLDER HEADER\n"
    "  packs FOLDER into the archive header HEADER (XML, or binary when the name\n"
    "  contains .bin) and its data file beside it\n"
    "  --store       store every file as it is\n"
    "  --lzss        compress every file (default: whichever is smaller per file)\n"
    "  --hashed      write name hashes in place of file names\n"
    "  --data NAME   the data file's name (default: named after the header,\n"
    "                archive.xml: archive.dat, archive.bin: archive.bin.dat)\n"
    "  --overwrite   replace a data file that another header beside HEADER names\n";

int Usage(int code) {
  std::fputs(kUsage, code == 0 ? stdout : stderr);
  return code;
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
    } else if (std::strcmp(argument, "--overwrite") == 0) {
      options.mbOverwrite = true;
    } else if (std::strcmp(argument, "--help") == 0) {
      return Usage(0);
    } else if (argument[0] == '-') {
      return Usage(2);
    } else if (folder == nullptr) {
      folder = argument;
    } else if (header == nullptr) {
      header = argument;
    } else {
      return Usage(2);
    }
  }
  if (folder == nullptr || header == nullptr) return Usage(2);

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
