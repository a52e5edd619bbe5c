// Fuzzes the Profiles save file's checks and what a loaded image is used
// for. The input patches a valid image (a fresh manager's): each patch is a
// 3-byte offset into the image, a length byte and that many bytes. The
// patched image goes to the field checks directly: signing 240 KB for every
// input would leave the fuzzer hashing instead of exploring, so only inputs
// whose first byte is 1 take the whole way (signed with the target's own
// key, then checked as a file). An image that passes must survive the
// manager's operations on every profile, level and mission slot without
// reading or writing outside the block. Every sixteenth input (by its first
// byte) is taken whole as the file instead, unsigned, which only the size,
// length and signature checks see.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/SaveGames.h"
#include "game/profiles/Profiles.h"
#include "support/QuietLog.h"

namespace {

struct QuietServices : ProfileServices {
  int32_t GetMissionType() override { return 0; }
  int32_t GetActivityType() override { return 0; }
  void ShowRecordNotice(const char*) override {}
  void PlayRecordBrokenSound() override {}
  void SendRecordBroken(int32_t) override {}
  void ResetUnlockDefaults(uint8_t* unlocks) override { std::memset(unlocks, 0, ProfileRecord::kUnlockCount); }
};

void Exercise(GameDataManager& manager) {
  for (int32_t index = 0; index < GameDataManager::kProfileCount; ++index) {
    manager.SetCurrentProfile(index);
    ProfileRecord& profile = *manager.GetCurrentProfile();
    if (profile.IsInUse() && std::strlen(profile.mName) >= size_t(ProfileRecord::kNameBytes)) abort();
    for (int32_t level = 0; level < GameDataManager::kLevelCount; ++level) {
      for (int32_t slot = 0; slot < ProfileRecord::kMissionSlots; ++slot) {
        MissionBlock& block = *manager.GetCurrentMissionBlock(level, slot);
        LevelIdList used = block.GetUsedEntities();
        (void)used.Contains(7);
        used.Add(7);
        block.AddTransfer(0x1234u);
        for (PlayerRecord& record : block.mRecords) {
          record.SubmitFloat(1.0e9f);
          record.SubmitInt(INT32_MAX);
          record.Increment();
        }
      }
    }
    manager.AdvanceProgress();
    manager.ClearRecordBrokenFlags();
  }
  for (int32_t level = 0; level < GameDataManager::kLevelCount; ++level) manager.GetScoreTable(level)->InsertTop3(5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietServices services;
  static const uint8_t kKey[] = "fuzz key";
  static GameDataManager* manager = [] {
    SetProfileServices(&services);
    Platform::SetSignatureKey(kKey, sizeof(kKey));
    return GameDataManager::Create();
  }();
  static std::vector<uint8_t> fresh(manager->GetImage(), manager->GetImage() + GameDataManager::kImageBytes);
  QuietLog quiet;
  if (size > 0 && (data[0] & 15) == 0) {
    std::vector<uint8_t> whole(data, data + size);
    if (CheckProfilesFile(whole.data(), whole.size(), nullptr)) abort();  // unsigned by the key
    return 0;
  }
  static std::vector<uint8_t> file(kProfilesFileBytes);
  static std::vector<uint8_t> checked(GameDataManager::kImageBytes);
  uint8_t* image = manager->GetImage();
  const size_t imageBytes = GameDataManager::kImageBytes;
  for (size_t at = 0; at + 4 <= size;) {
    const size_t offset = (size_t(data[at]) | size_t(data[at + 1]) << 8 | size_t(data[at + 2]) << 16) % imageBytes;
    size_t length = data[at + 3];
    at += 4;
    if (length > size - at) length = size - at;
    if (length > imageBytes - offset) length = imageBytes - offset;
    std::memcpy(image + offset, data + at, length);
    at += length;
  }
  uint32_t version;
  std::memcpy(&version, image, 4);
  bool valid;
  if (size > 0 && data[0] == 1) {
    if (!BuildProfilesFile(image, file.data())) abort();
    valid = CheckProfilesFile(file.data(), file.size(), checked.data());
    if (valid && std::memcmp(checked.data(), image, imageBytes) != 0) abort();
  } else {
    valid = version != GameDataManager::kDataVersion || GameDataManager::ValidateImage(image, uint32_t(imageBytes));
  }
  // The loader resets an image of another version.
  if (valid && version == GameDataManager::kDataVersion) Exercise(*manager);
  std::memcpy(image, fresh.data(), fresh.size());
  return 0;
}
