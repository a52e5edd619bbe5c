// The Profiles save on the save drive: a signed write (a replacement that
// takes the old file's place) and the verification that reads it back whole
// and checks its signature and fields, beside a plain write and read of the
// same 240972 bytes through the platform's file calls. The difference is the
// price of the signature, the checks and the atomic replacement.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Platform/Files.h"
#include "Platform/SaveGames.h"
#include "game/profiles/Profiles.h"

namespace {

struct SaveDrive {
  SaveDrive() {
    folder =
        std::filesystem::temp_directory_path() / ("zorvex_bench_profiles_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    Platform::SetUserDataRoot(folder.c_str());
    static const uint8_t kKey[] = "bench key";
    Platform::SetSignatureKey(kKey, sizeof(kKey));
    manager = GameDataManager::Create();
    Platform::CreateSaveGame("U:\\", kProfilesSaveName, Platform::kSaveOpenAlways, nullptr, 0);
  }
  ~SaveDrive() {
    GameDataManager::Destroy();
    Platform::SetUserDataRoot(nullptr);
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
  GameDataManager* manager = nullptr;
};

void BM_ProfilesSaveWriteAndVerify(benchmark::State& state) {
  SaveDrive drive;
  for (auto _ : state) {
    if (!WriteProfilesSave() || !VerifyProfilesSave()) state.SkipWithError("the save failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kProfilesFileBytes);
}
BENCHMARK(BM_ProfilesSaveWriteAndVerify)->Unit(benchmark::kMicrosecond);

void BM_PlainWriteAndRead(benchmark::State& state) {
  SaveDrive drive;
  std::vector<uint8_t> bytes(kProfilesFileBytes, 0x5A);
  const char* path = "U:\\Profiles\\Plain";
  for (auto _ : state) {
    Platform::FileHandle out = Platform::OpenFile(path, Platform::kAccessWrite, Platform::kCreateAlways);
    uint32_t moved = 0;
    Platform::WriteFile(out, bytes.data(), uint32_t(bytes.size()), &moved);
    Platform::CloseFile(out);
    Platform::FileHandle in = Platform::OpenFile(path, Platform::kAccessRead, Platform::kOpenExisting);
    Platform::ReadFile(in, bytes.data(), uint32_t(bytes.size()), &moved);
    Platform::CloseFile(in);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kProfilesFileBytes);
}
BENCHMARK(BM_PlainWriteAndRead)->Unit(benchmark::kMicrosecond);

}  // namespace
