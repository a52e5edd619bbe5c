// SampleBankSets: the reference-counted sample banks of the game sound
// system. Each counted bank is in memory exactly while its counter is above
// 0: the first acquire loads it, the last release frees it, a release at 0
// does nothing. Bank ids are shared with the cue data, so they are fixed
// here: 0 and 22 are loaded by the game sound system itself and never
// released, 6, 7, 16 to 21 and 27 to 42 belong to the level set-up, 15 is
// never used.
//
// Rules: main thread only. A bank that fails to load stays counted and its
// cues play nothing (the resource manager reports it).
#pragma once

#include <cstdint>

class SampleBankSets {
 public:
  static constexpr int32_t kVehicleBanks = 13;  // twelve in use
  static constexpr int32_t kSmashBanks = 3;

  // The counted banks, in the order of their counters: twelve vehicle
  // banks, three smasher banks, the traffic bank.
  enum Bank : int32_t {
    kDirtBike,
    kSuperMoto,
    kATV,
    kIceCreamVan,
    kMiniCar,
    kGolfKart,
    kJeep,
    kBuggy,
    kTrike,
    kGoKart,
    kLawnMower,
    kMiniMoto,
    kOilSmash,
    kPlaSmash,
    kCrdSmash,
    kTraffic,
    kBankCount,
  };

  void Acquire(Bank bank);
  void Release(Bank bank);

  // The counters; 0 outside their tables.
  int32_t GetVehicleBankUsers(int32_t entry) const {
    return entry >= 0 && entry < kVehicleBanks ? mVehicleBankUsers[entry] : 0;
  }
  int32_t GetSmashBankUsers(int32_t entry) const {
    return entry >= 0 && entry < kSmashBanks ? mSmashBankUsers[entry] : 0;
  }
  int32_t GetTrafficBankUsers() const { return mTrafficBankUsers; }

 private:
  int32_t& Users(Bank bank);

  int32_t mVehicleBankUsers[kVehicleBanks] = {};
  int32_t mSmashBankUsers[kSmashBanks] = {};
  int32_t mTrafficBankUsers = 0;
};
