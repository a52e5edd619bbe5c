// Fuzzes "GameData1.gpd": the input is the whole file on the save drive.
// LoadData either keeps the current profile record byte for byte or puts a
// record there that passes the profile checks; nothing is read outside the
// file or the record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Platform/Files.h"
#include "game/profiles/Profiles.h"
#include "support/QuietLog.h"
#include "support/ScratchFolder.h"

namespace {

struct SaveDrive {
  SaveDrive() {
    folder = fuzzscratch::NewFolder("zorvex_fuzz_gamedata_");
    std::filesystem::create_directories(folder / "U");
    Platform::SetUserDataRoot(folder.c_str());
  }
  ~SaveDrive() { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SaveDrive drive;
  static GameDataManager* manager = GameDataManager::Create();
  QuietLog quiet;
  std::ofstream(drive.folder / "U" / "GameData1.gpd", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  ProfileRecord& profile = *manager->GetCurrentProfile();
  profile.Reset();
  std::vector<uint8_t> before(sizeof(ProfileRecord));
  std::memcpy(before.data(), &profile, before.size());
  const bool loaded = LoadGameDataFile();
  if (!loaded && std::memcmp(before.data(), &profile, before.size()) != 0) abort();
  if (loaded && !GameDataManager::ValidateProfileRecord(profile, "fuzz")) abort();
  return 0;
}
