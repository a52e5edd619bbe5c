// Streams and the speech stream index.
//
// Pass: one pass of the stream loop over 20 registered, playing file streams
// (looping 16-bit PCM files), each filling one packet of 18432 bytes from
// its file and handing it to the device, beside a bare memcpy of the same
// 20 × 18432 bytes (the least a pass must move). Between passes, untimed,
// the device streams are flushed so that every stream has a free packet.
//
// Lookup: FindStreamIndex's binary search on an index of 2^20 lines, beside
// glibc's bsearch over the same table; both look up the same hashes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Kiln/DebugOutput.h"
#include "Platform/Files.h"
#include "Platform/System.h"
#include "audio/ReverbZoneManager.h"
#include "audio/SoundManager.h"
#include "audio/StreamIndex.h"
#include "audio/cSoundObjectStream.h"
#include "audio/cSoundResourceManager.h"
#include "core/files/Files.h"
#include "tests/support/WaveBankFile.h"

namespace {

using namespace Platform;

// Times the filling of sound streams and the search of a hash table, each beside a plain library
// routine doing comparable work. Streams sets up the sound system on temporary files with the
// stream thread off, so that passes run when the benchmark calls RunStreamPass. StreamPass
// alternates an untimed flush with one timed pass. The two lookup benchmarks share one table and
// one list of wanted hashes.
constexpr int kStreams = 20;
constexpr uint32_t kPacket = cSoundObjectStreamBase::kPcmPacketBytes;

int QuietHook(const char*, const char*) { return 0; }

struct Streams {
  Streams() {
    SetDebugOutputHook(&QuietHook);
    mFolder =
        std::filesystem::temp_directory_path() / ("zorvex_bench_streams_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(mFolder / "Sound");
    std::ofstream(mFolder / "Sound/dsstdfx.bin") << "effects";
    wavebank::EntrySpec spec;
    spec.rate = kMixRate;
    // At two bytes a frame this is 16 * 18432 / 2 = 147456 frames, so the loop point falls on a
    // packet boundary.
    spec.frames = 16 * kPacket / 2;  // sixteen packets, looped
    std::ofstream(mFolder / "Sound/song.wav", std::ios::binary) << wavebank::MakeWaveFile(spec);
    SetContentRoot(mFolder.c_str());
    mManager.RegisterFileSystem(&mHost, "HOST");
    UseVirtualCounter(true, 0);
    // Set before the managers are first used, so that no background pass fills packets between the
    // timed ones.
    cSoundResourceManager::SetStreamThreadEnabled(false);
    SoundManager::Instance();
    SoundSystemStartup();
    SoundManager::Instance()->Init(250, 4, kStreams, 2);
    for (int i = 0; i < kStreams; ++i) {
      mStreams.push_back(std::make_unique<cSoundObjectStream>("Sound/song", kSoundPlayLooping));
      mStreams.back()->Play();
    }
    // The streams are created and started first, so this pass keeps the cost of opening files out
    // of the timed loop.
    cSoundResourceManager::Create()->RunStreamPass(false);  // every stream opens
  }
  ~Streams() {
    // The streams go before the managers they play through, and the folder is removed only after
    // both.
    mStreams.clear();
    SoundManager::Shutdown();
    cSoundResourceManager::Shutdown();
    ReverbZoneManager::Shutdown();
    cSoundResourceManager::SetStreamThreadEnabled(true);
    UseVirtualCounter(false);
    SetContentRoot(nullptr);
    std::filesystem::remove_all(mFolder);
    SetDebugOutputHook(nullptr);
  }
  void FreePackets() {
    for (auto& stream : mStreams)
      if (stream->GetDeviceStream() != nullptr) stream->GetDeviceStream()->Flush();
  }

  std::filesystem::path mFolder;
  // Declared before mManager, which is given its address, and so destroyed after it.
  cHostFileSystem mHost{{"D:", nullptr}};
  cFileSystemManager mManager;
  std::vector<std::unique_ptr<cSoundObjectStream>> mStreams;
};

void StreamPass(benchmark::State& state) {
  Streams streams;
  cSoundResourceManager* resources = cSoundResourceManager::Create();
  // A stream that is not playing would make the pass cheaper, yet the byte count would still
  // include it.
  for (auto& stream : streams.mStreams)
    if (stream->GetState() != kSoundStatePlaying) return state.SkipWithError("a stream did not open");
  for (auto _ : state) {
    state.PauseTiming();
    streams.FreePackets();
    state.ResumeTiming();
    resources->RunStreamPass(false);
  }
  // Counts one packet per stream and pass: 20 * 18432 = 368640 bytes.
  state.SetBytesProcessed(int64_t(state.iterations()) * kStreams * kPacket);
}

void BareCopy(benchmark::State& state) {
  std::vector<uint8_t> source(size_t(kStreams) * kPacket, 7), packets(size_t(kStreams) * kPacket);
  for (auto _ : state) {
    // The empty pause puts the same timer overhead on this loop as on StreamPass.
    state.PauseTiming();
    state.ResumeTiming();
    for (int i = 0; i < kStreams; ++i)
      std::memcpy(packets.data() + size_t(i) * kPacket, source.data() + size_t(i) * kPacket, kPacket);
    benchmark::DoNotOptimize(packets.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kStreams * kPacket);
}

BENCHMARK(StreamPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareCopy)->Unit(benchmark::kMicrosecond);

// ---- The stream index -----------------------------------------------------------------

constexpr uint32_t kIndexEntries = 1u << 20;
constexpr uint32_t kLookups = 4096;

struct Index {
  Index() {
    std::mt19937 random(11);
    std::vector<uint32_t> hashes(kIndexEntries);
    for (uint32_t& h : hashes) h = random();
    // Sorting comes first because std::unique drops only adjacent duplicates, and both searches
    // need ascending hashes. Among 2^20 random 32-bit values about 2^40 / 2^33 = 128 repeats are
    // expected, so the table ends slightly short of 2^20.
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    table.resize(hashes.size());
    for (size_t i = 0; i < hashes.size(); ++i) table[i] = {uint32_t(i), hashes[i]};
    // Drawn from the table itself, so each lookup is a hit, found within about 20 halvings.
    for (uint32_t i = 0; i < kLookups; ++i) wanted.push_back(hashes[random() % hashes.size()]);
  }
  std::vector<StreamIndexEntry> table;
  std::vector<uint32_t> wanted;
};

// Built once, on the first call, which both benchmarks make before their timed loop.
const Index& TheIndex() {
  static const Index index;
  return index;
}

void FindStreamIndex(benchmark::State& state) {
  const Index& index = TheIndex();
  for (auto _ : state) {
    int64_t sum = 0;
    for (uint32_t hash : index.wanted)
      sum += FindStreamIndexEntry(index.table.data(), int32_t(index.table.size()), hash);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}

// Gives bsearch the untyped signature it needs; the order it yields must agree with the ascending
// hashes of the table.
int CompareEntries(const void* a, const void* b) {
  return CompareStreamIndexEntries(static_cast<const StreamIndexEntry*>(a), static_cast<const StreamIndexEntry*>(b));
}

void GlibcBsearch(benchmark::State& state) {
  const Index& index = TheIndex();
  for (auto _ : state) {
    int64_t sum = 0;
    for (uint32_t hash : index.wanted) {
      // Only the hash is known here; the entry number is a filler 0, so the comparison must not
      // depend on it.
      const StreamIndexEntry key{0, hash};
      const auto* found = static_cast<const StreamIndexEntry*>(
          std::bsearch(&key, index.table.data(), index.table.size(), sizeof key, &CompareEntries));
      sum += found != nullptr ? int32_t(found->mEntry) : -1;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}

BENCHMARK(FindStreamIndex)->Unit(benchmark::kMicrosecond);
BENCHMARK(GlibcBsearch)->Unit(benchmark::kMicrosecond);

}  // namespace
