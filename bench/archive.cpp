// Lookups in an archive of a few thousand names: the store's walk down the
// directory tree by path and name hash, the archive file system's whole
// open-and-close of a stored entry, beside the standard library's hash map
// over the same lower-cased paths as the baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Files.h"
#include "Platform/System.h"
#include "core/archive/Archive.h"
#include "core/files/Files.h"
#include "tools/pack/ArchivePacker.h"

namespace fs = std::filesystem;

namespace {

// Together these make 40 * 100 = 4000 paths.
constexpr int kDirectories = 40;
constexpr int kFilesPerDirectory = 100;

// A content folder packed into an archive and mounted, made once.
struct Mounted {
  fs::path mTop;
  cFileSystemManager mManager;
  cHostFileSystem mHost{{"D:", nullptr}};
  // Null when the mount fails, which the two archive benchmarks check before they use it.
  cArchiveFileSystem* mpArchive = nullptr;
  std::vector<std::string> mPaths;

  // The steps depend on each other: the source files must exist before they are packed, and the
  // content root and the host file system must be in place before MountArchive is asked for the
  // archive by its bare name.
  Mounted() {
    Platform::SetDebugEcho(false);
    // The random suffix keeps two runs at the same time out of each other's folders.
    mTop = fs::temp_directory_path() / ("zorvex_bench_archive_" + std::to_string(std::random_device{}()));
    const fs::path source = mTop / "source";
    for (int d = 0; d < kDirectories; ++d) {
      const std::string directory = "Levels/Level" + std::to_string(d) + "/Models";
      fs::create_directories(source / directory);
      for (int f = 0; f < kFilesPerDirectory; ++f) {
        const std::string name = "Prop_" + std::to_string(f) + ".mdl";
        std::ofstream(source / directory / name, std::ios::binary) << "model " << d << ' ' << f;
        // Kept with a leading slash and in mixed case, relative to the packed folder, as in
        // "/Levels/Level3/Models/Prop_7.mdl".
        mPaths.push_back("/" + directory + "/" + name);
      }
    }
    fs::create_directories(mTop / "content");
    std::string error;
    PackFolder(source.string(), (mTop / "content" / "archive.xml").string(), PackOptions(), nullptr, &error);
    Platform::SetContentRoot((mTop / "content").c_str());
    mManager.RegisterFileSystem(&mHost, "HOST");
    mpArchive = MountArchive(&mManager, "archive.xml");
    // Shuffled so that successive lookups jump between directories instead of walking one at a
    // time. The fixed seed gives the same order on every run.
    std::shuffle(mPaths.begin(), mPaths.end(), std::mt19937(7));
  }
  // The archive leaves the manager before it is deleted, so the manager is not left holding a dead
  // pointer, and the folder is removed only once the archive is gone.
  ~Mounted() {
    if (mpArchive != nullptr) mManager.UnregisterFileSystem(mpArchive);
    delete mpArchive;
    Platform::SetContentRoot(nullptr);
    fs::remove_all(mTop);
  }
};

// Built by the first benchmark that asks, before its timed loop starts, then shared by the others.
// Being a function static it is destroyed at normal exit, which is when the temporary folder is
// removed.
Mounted& TheArchive() {
  static Mounted mounted;
  return mounted;
}

void BM_Store_FindFile(benchmark::State& state) {
  Mounted& mounted = TheArchive();
  if (mounted.mpArchive == nullptr) return state.SkipWithError("no archive");
  const Store& store = mounted.mpArchive->GetStore();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.FindFile(mounted.mPaths[i].c_str()));
    // Steps through the shuffled paths and starts over at the end; the comparison avoids a
    // division inside the timed loop.
    if (++i == mounted.mPaths.size()) i = 0;
  }
}
BENCHMARK(BM_Store_FindFile);

void BM_Archive_OpenClose(benchmark::State& state) {
  Mounted& mounted = TheArchive();
  if (mounted.mpArchive == nullptr) return state.SkipWithError("no archive");
  size_t i = 0;
  for (auto _ : state) {
    // Goes through the manager, so choosing the file system for the path is timed along with the
    // archive's own work.
    cStream* stream = mounted.mManager.Open(mounted.mPaths[i].c_str(), kOpenRead, 0);
    if (stream != nullptr) stream->Close();
    if (++i == mounted.mPaths.size()) i = 0;
  }
}
BENCHMARK(BM_Archive_OpenClose);

// Baseline: the lower-cased path looked up in the standard hash map.
void BM_UnorderedMap_Find(benchmark::State& state) {
  // Needs only the list of paths, so it runs even when the mount has failed.
  Mounted& mounted = TheArchive();
  std::unordered_map<std::string, int> map;
  for (size_t k = 0; k < mounted.mPaths.size(); ++k) {
    std::string lower = mounted.mPaths[k];
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    map.emplace(lower, static_cast<int>(k));
  }
  size_t i = 0;
  // Declared outside the loop so that its buffer is reused. The timed part is then the copy, the
  // lower-casing and the lookup, without an allocation for each path.
  std::string key;
  for (auto _ : state) {
    key = mounted.mPaths[i];
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    benchmark::DoNotOptimize(map.find(key));
    if (++i == mounted.mPaths.size()) i = 0;
  }
}
BENCHMARK(BM_UnorderedMap_Find);

}  // namespace
