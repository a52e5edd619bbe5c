// Fuzzes the progression file and the transfers files it names. The input
// is the text of "Settings\GameProgression.xml", up to a zero byte, then the
// text of "T.xml" (which a mission's TransfersList may name). Whatever the
// counts and names say, the level table holds at most 7 levels of 2
// missions, each with at most 32 transfers, and every entry reads inside its
// arrays.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Files.h"
#include "core/files/Files.h"
#include "game/profiles/Profiles.h"
#include "support/QuietLog.h"
#include "support/ScratchFolder.h"

namespace {

struct Content {
  Content() {
    folder = fuzzscratch::NewFolder("zorvex_fuzz_progression_");
    std::filesystem::create_directories(folder / "Settings");
    Platform::SetContentRoot(folder.c_str());
    files.RegisterFileSystem(&host, "HOST");
  }
  ~Content() { std::filesystem::remove_all(folder); }
  void Put(const std::string& name, const uint8_t* data, size_t size) const {
    std::ofstream(folder / name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  std::filesystem::path folder;
  cHostFileSystem host{{"D:", nullptr}};
  cFileSystemManager files;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Content content;
  QuietLog quiet;
  const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t first = split != nullptr ? size_t(split - data) : size;
  content.Put("Settings/GameProgression.xml", data, first);
  const size_t rest = split != nullptr ? size - first - 1 : 0;
  content.Put("T.xml", split != nullptr ? split + 1 : data, rest);
  // One manager for the run: a fresh one per input would spend the time
  // mapping and clearing its 240 KB block.
  static GameDataManager* manager = GameDataManager::Create();
  if (manager == nullptr) return 0;
  manager->ResetLevelTable();
  manager->GetCurrentProfile()->Reset();  // the story position the last input advanced
  manager->LoadGameProgression();
  const int32_t levels = manager->GetLevelCount();
  if (levels < 0 || levels > GameDataManager::kLevelCount) abort();
  for (int32_t level = 0; level < levels; ++level) {
    const LevelInfo* info = GameDataManager::GetLevelInfo(level);
    if (info == nullptr || info->mMissionCount < 0 || info->mMissionCount > LevelInfo::kMissionCapacity) abort();
    if (std::memchr(info->mName, 0, sizeof(info->mName)) == nullptr) abort();
    for (int32_t m = 0; m < info->mMissionCount; ++m) {
      const MissionInfo& mission = info->mMissions[m];
      if (mission.mTransferCount < 0 || mission.mTransferCount > MissionBlock::kTransferCapacity) abort();
      if ((mission.mTransferCount > 0) != (mission.mTransfers.Get() != nullptr)) abort();
      uint32_t sum = 0;
      for (int32_t t = 0; t < mission.mTransferCount; ++t) sum += mission.mTransfers[size_t(t)].mEntityNameHash;
      (void)sum;
    }
  }
  manager->AdvanceProgress();
  return 0;
}
