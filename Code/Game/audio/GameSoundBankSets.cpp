// GameSoundSystem: the reference-counted sample bank sets. Each counted bank
// is in memory exactly while its counter is above 0: the first acquire loads
// it, the last release frees it, a release at 0 does nothing. Bank ids are
// shared with the cue data, so they are fixed here: 0 and 22 are loaded by
// the constructor and never released, 6, 7, 16 to 21 and 27 to 42 belong to
// the level set-up, 15 is never used.
#include "audio/GameSoundSystem.h"

#include "audio/cSoundResourceManager.h"

namespace {

// A counted bank: its id and the path given to the resource manager, which
// adds the extension.
struct CountedBank {
  int32_t mId;
  const char* mpPath;
};

constexpr CountedBank kDirtBike{1, "SOUND\\VEHICLES\\BIKES\\DIRTB"};
constexpr CountedBank kSuperMoto{2, "SOUND\\VEHICLES\\BIKES\\SUPERM"};
constexpr CountedBank kATV{3, "SOUND\\VEHICLES\\OTHERS\\ATV"};
constexpr CountedBank kIceCreamVan{4, "SOUND\\VEHICLES\\OTHERS\\ICEC"};
constexpr CountedBank kMiniCar{5, "SOUND\\VEHICLES\\OTHERS\\MINICAR"};
constexpr CountedBank kGolfKart{8, "SOUND\\VEHICLES\\OTHERS\\GOLFKART"};
constexpr CountedBank kJeep{9, "SOUND\\VEHICLES\\OTHERS\\JEEP"};
constexpr CountedBank kBuggy{10, "SOUND\\VEHICLES\\OTHERS\\BUGGY"};
constexpr CountedBank kTrike{11, "SOUND\\VEHICLES\\BIKES\\TRIKE"};
constexpr CountedBank kGoKart{12, "SOUND\\VEHICLES\\OTHERS\\GOKART"};
constexpr CountedBank kLawnMower{13, "SOUND\\VEHICLES\\OTHERS\\LAWN"};
constexpr CountedBank kMiniMoto{14, "SOUND\\VEHICLES\\BIKES\\MINIMOTO"};
constexpr CountedBank kOilSmash{23, "SOUND\\SMASHERS\\OILSMASH"};
constexpr CountedBank kPlaSmash{24, "SOUND\\SMASHERS\\PLASMASH"};
constexpr CountedBank kCrdSmash{25, "SOUND\\SMASHERS\\CRDSMASH"};
constexpr CountedBank kTraffic{26, "SOUND\\VEHICLES\\TRAFFIC"};

// The result of the load is not looked at: a bank that fails stays counted
// and its cues play nothing (the resource manager reports it).
void Acquire(int32_t& users, const CountedBank& bank) {
  if (users == 0) cSoundResourceManager::Create()->LoadSampleBank(bank.mId, bank.mpPath);
  ++users;
}

void Release(int32_t& users, const CountedBank& bank) {
  if (users <= 0) return;
  if (--users == 0) cSoundResourceManager::Create()->ReleaseSampleBank(bank.mId);
}

}  // namespace

void GameSoundSystem::AcquireDirtBikeBank(int32_t) { Acquire(mVehicleBankUsers[0], kDirtBike); }
void GameSoundSystem::ReleaseDirtBikeBank() { Release(mVehicleBankUsers[0], kDirtBike); }
void GameSoundSystem::AcquireSuperMotoBank(int32_t) { Acquire(mVehicleBankUsers[1], kSuperMoto); }
void GameSoundSystem::ReleaseSuperMotoBank() { Release(mVehicleBankUsers[1], kSuperMoto); }
void GameSoundSystem::AcquireATVBank(int32_t) { Acquire(mVehicleBankUsers[2], kATV); }
void GameSoundSystem::ReleaseATVBank() { Release(mVehicleBankUsers[2], kATV); }
void GameSoundSystem::AcquireIceCreamVanBank(int32_t) { Acquire(mVehicleBankUsers[3], kIceCreamVan); }
void GameSoundSystem::ReleaseIceCreamVanBank() { Release(mVehicleBankUsers[3], kIceCreamVan); }
void GameSoundSystem::AcquireMiniCarBank(int32_t) { Acquire(mVehicleBankUsers[4], kMiniCar); }
void GameSoundSystem::ReleaseMiniCarBank() { Release(mVehicleBankUsers[4], kMiniCar); }
void GameSoundSystem::AcquireGolfKartBank(int32_t) { Acquire(mVehicleBankUsers[5], kGolfKart); }
void GameSoundSystem::ReleaseGolfKartBank() { Release(mVehicleBankUsers[5], kGolfKart); }
void GameSoundSystem::AcquireJeepBank(int32_t) { Acquire(mVehicleBankUsers[6], kJeep); }
void GameSoundSystem::ReleaseJeepBank() { Release(mVehicleBankUsers[6], kJeep); }
void GameSoundSystem::AcquireBuggyBank(int32_t) { Acquire(mVehicleBankUsers[7], kBuggy); }
void GameSoundSystem::ReleaseBuggyBank() { Release(mVehicleBankUsers[7], kBuggy); }
void GameSoundSystem::AcquireTrikeBank(int32_t) { Acquire(mVehicleBankUsers[8], kTrike); }
void GameSoundSystem::ReleaseTrikeBank() { Release(mVehicleBankUsers[8], kTrike); }
void GameSoundSystem::AcquireGoKartBank(int32_t) { Acquire(mVehicleBankUsers[9], kGoKart); }
void GameSoundSystem::ReleaseGoKartBank() { Release(mVehicleBankUsers[9], kGoKart); }
void GameSoundSystem::AcquireLawnMowerBank(int32_t) { Acquire(mVehicleBankUsers[10], kLawnMower); }
void GameSoundSystem::ReleaseLawnMowerBank() { Release(mVehicleBankUsers[10], kLawnMower); }
void GameSoundSystem::AcquireMiniMotoBank(int32_t) { Acquire(mVehicleBankUsers[11], kMiniMoto); }
void GameSoundSystem::ReleaseMiniMotoBank() { Release(mVehicleBankUsers[11], kMiniMoto); }
void GameSoundSystem::AcquireOilSmashBank() { Acquire(mSmashBankUsers[0], kOilSmash); }
void GameSoundSystem::ReleaseOilSmashBank() { Release(mSmashBankUsers[0], kOilSmash); }
void GameSoundSystem::AcquirePlaSmashBank() { Acquire(mSmashBankUsers[1], kPlaSmash); }
void GameSoundSystem::ReleasePlaSmashBank() { Release(mSmashBankUsers[1], kPlaSmash); }
void GameSoundSystem::AcquireCrdSmashBank() { Acquire(mSmashBankUsers[2], kCrdSmash); }
void GameSoundSystem::ReleaseCrdSmashBank() { Release(mSmashBankUsers[2], kCrdSmash); }
void GameSoundSystem::AcquireTrafficBank() { Acquire(mTrafficBankUsers, kTraffic); }
void GameSoundSystem::ReleaseTrafficBank() { Release(mTrafficBankUsers, kTraffic); }
