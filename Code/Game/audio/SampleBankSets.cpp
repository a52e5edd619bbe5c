// SampleBankSets: the counted banks' ids and paths (see SampleBankSets.h).
#include "audio/SampleBankSets.h"

#include "Kiln/DebugOutput.h"
#include "audio/cSoundResourceManager.h"

namespace {

// A counted bank: its id and the path given to the resource manager, which
// adds the extension.
struct CountedBank {
  int32_t mId;
  const char* mpPath;
};

constexpr CountedBank kCountedBanks[SampleBankSets::kBankCount] = {
    {1, "SOUND\\VEHICLES\\BIKES\\DIRTB"},    {2, "SOUND\\VEHICLES\\BIKES\\SUPERM"},
    {3, "SOUND\\VEHICLES\\OTHERS\\ATV"},     {4, "SOUND\\VEHICLES\\OTHERS\\ICEC"},
    {5, "SOUND\\VEHICLES\\OTHERS\\MINICAR"}, {8, "SOUND\\VEHICLES\\OTHERS\\GOLFKART"},
    {9, "SOUND\\VEHICLES\\OTHERS\\JEEP"},    {10, "SOUND\\VEHICLES\\OTHERS\\BUGGY"},
    {11, "SOUND\\VEHICLES\\BIKES\\TRIKE"},   {12, "SOUND\\VEHICLES\\OTHERS\\GOKART"},
    {13, "SOUND\\VEHICLES\\OTHERS\\LAWN"},   {14, "SOUND\\VEHICLES\\BIKES\\MINIMOTO"},
    {23, "SOUND\\SMASHERS\\OILSMASH"},       {24, "SOUND\\SMASHERS\\PLASMASH"},
    {25, "SOUND\\SMASHERS\\CRDSMASH"},       {26, "SOUND\\VEHICLES\\TRAFFIC"},
};

}  // namespace

int32_t& SampleBankSets::Users(Bank bank) {
  if (bank < kOilSmash) return mVehicleBankUsers[bank];
  if (bank < kTraffic) return mSmashBankUsers[bank - kOilSmash];
  return mTrafficBankUsers;
}

// The result of the load is not looked at: a bank that fails stays counted
// and its cues play nothing.
void SampleBankSets::Acquire(Bank bank) {
  if (bank < 0 || bank >= kBankCount) return;
  int32_t& users = Users(bank);
  if (users == 0) {
    DebugTrace("Sample bank set: bank %d taken by its first user\n", static_cast<int>(kCountedBanks[bank].mId));
    cSoundResourceManager::Create()->LoadSampleBank(kCountedBanks[bank].mId, kCountedBanks[bank].mpPath);
  }
  ++users;
}

void SampleBankSets::Release(Bank bank) {
  if (bank < 0 || bank >= kBankCount) return;
  int32_t& users = Users(bank);
  if (users <= 0) return;
  if (--users != 0) return;
  DebugTrace("Sample bank set: bank %d let go by its last user\n", static_cast<int>(kCountedBanks[bank].mId));
  cSoundResourceManager::Create()->ReleaseSampleBank(kCountedBanks[bank].mId);
}
