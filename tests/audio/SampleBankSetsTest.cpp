// The reference-counted sample banks: every pair loads its bank under its id
// on the first acquire and frees it on the last release; a shared bank stays
// while a user is left, a release without an acquire frees nothing, a bank
// acquired twice is released twice, and bank 15 is never loaded.
#include "support/GameSoundFixture.h"

namespace {

// The vehicle acquires take an argument they do not use.
template <void (GameSoundSystem::*kAcquire)(int32_t)>
void AcquireVehicle(GameSoundSystem* sound) {
  (sound->*kAcquire)(0);
}

class SampleBankSetsTest : public GameSoundTest {
 protected:
  void PutBank(const char* file) { Put(file, wavebank::MakeBank({wavebank::EntrySpec{}})); }
  bool Loaded(int32_t id) { return Resources()->FindSampleBank(id) != nullptr; }
};

TEST_F(SampleBankSetsTest, EveryPairLoadsAndFreesItsBank) {
  using G = GameSoundSystem;
  struct Case {
    void (*acquire)(GameSoundSystem*);
    void (G::*release)();
    int32_t id;
    const char* file;
  };
  const Case kCases[] = {
      {&AcquireVehicle<&G::AcquireDirtBikeBank>, &G::ReleaseDirtBikeBank, 1, "Sound/Vehicles/Bikes/DIRTB.xwb"},
      {&AcquireVehicle<&G::AcquireSuperMotoBank>, &G::ReleaseSuperMotoBank, 2, "Sound/Vehicles/Bikes/SUPERM.xwb"},
      {&AcquireVehicle<&G::AcquireATVBank>, &G::ReleaseATVBank, 3, "Sound/Vehicles/Others/ATV.xwb"},
      {&AcquireVehicle<&G::AcquireIceCreamVanBank>, &G::ReleaseIceCreamVanBank, 4, "Sound/Vehicles/Others/ICEC.xwb"},
      {&AcquireVehicle<&G::AcquireMiniCarBank>, &G::ReleaseMiniCarBank, 5, "Sound/Vehicles/Others/MINICAR.xwb"},
      {&AcquireVehicle<&G::AcquireGolfKartBank>, &G::ReleaseGolfKartBank, 8, "Sound/Vehicles/Others/GOLFKART.xwb"},
      {&AcquireVehicle<&G::AcquireJeepBank>, &G::ReleaseJeepBank, 9, "Sound/Vehicles/Others/JEEP.xwb"},
      {&AcquireVehicle<&G::AcquireBuggyBank>, &G::ReleaseBuggyBank, 10, "Sound/Vehicles/Others/BUGGY.xwb"},
      {&AcquireVehicle<&G::AcquireTrikeBank>, &G::ReleaseTrikeBank, 11, "Sound/Vehicles/Bikes/TRIKE.xwb"},
      {&AcquireVehicle<&G::AcquireGoKartBank>, &G::ReleaseGoKartBank, 12, "Sound/Vehicles/Others/GOKART.xwb"},
      {&AcquireVehicle<&G::AcquireLawnMowerBank>, &G::ReleaseLawnMowerBank, 13, "Sound/Vehicles/Others/LAWN.xwb"},
      {&AcquireVehicle<&G::AcquireMiniMotoBank>, &G::ReleaseMiniMotoBank, 14, "Sound/Vehicles/Bikes/MINIMOTO.xwb"},
      {[](G* s) { s->AcquireOilSmashBank(); }, &G::ReleaseOilSmashBank, 23, "Sound/SMASHERS/OILSMASH.xwb"},
      {[](G* s) { s->AcquirePlaSmashBank(); }, &G::ReleasePlaSmashBank, 24, "Sound/SMASHERS/PLASMASH.xwb"},
      {[](G* s) { s->AcquireCrdSmashBank(); }, &G::ReleaseCrdSmashBank, 25, "Sound/SMASHERS/CRDSMASH.xwb"},
      {[](G* s) { s->AcquireTrafficBank(); }, &G::ReleaseTrafficBank, 26, "Sound/Vehicles/TRAFFIC.xwb"},
  };
  for (const Case& c : kCases) PutBank(c.file);
  for (const Case& c : kCases) c.acquire(mpSound);
  for (const Case& c : kCases) EXPECT_TRUE(Loaded(c.id)) << c.file;
  EXPECT_FALSE(Loaded(15));
  EXPECT_EQ(Resources()->BankCount(), 2u + std::size(kCases));
  GameSoundSystem* sound = mpSound;  // GCC's sanitizers mistake a member pointer call on a fixture member
  for (const Case& c : kCases) (sound->*c.release)();
  for (const Case& c : kCases) EXPECT_FALSE(Loaded(c.id)) << c.file;
  EXPECT_TRUE(Loaded(0));
  EXPECT_TRUE(Loaded(22));
}

TEST_F(SampleBankSetsTest, ASharedBankStaysUntilItsLastUserLeaves) {
  PutBank("Sound/Vehicles/Bikes/DIRTB.xwb");
  mpSound->AcquireDirtBikeBank();
  mpSound->AcquireDirtBikeBank();
  EXPECT_EQ(mpSound->GetVehicleBankUsers(0), 2);
  mpSound->ReleaseDirtBikeBank();
  EXPECT_TRUE(Loaded(1));
  mpSound->ReleaseDirtBikeBank();
  EXPECT_FALSE(Loaded(1));
  EXPECT_EQ(mpSound->GetVehicleBankUsers(0), 0);
}

TEST_F(SampleBankSetsTest, AReleaseWithoutAnAcquireFreesNothing) {
  PutBank("Sound/Vehicles/Bikes/TRIKE.xwb");
  // Loaded under the trike's id by someone else: not the set's to free.
  ASSERT_GT(Resources()->LoadSampleBank(11, "SOUND\\VEHICLES\\BIKES\\TRIKE"), 0);
  mpSound->ReleaseTrikeBank();
  EXPECT_EQ(mpSound->GetVehicleBankUsers(8), 0);
  EXPECT_TRUE(Loaded(11));
  mpSound->ReleaseTrafficBank();
  EXPECT_EQ(mpSound->GetTrafficBankUsers(), 0);
}

TEST_F(SampleBankSetsTest, ASmasherWithTwoSoundsOfOneBankAcquiresAndReleasesItTwice) {
  PutBank("Sound/SMASHERS/PLASMASH.xwb");
  mpSound->AcquirePlaSmashBank();
  mpSound->AcquirePlaSmashBank();
  EXPECT_EQ(mpSound->GetSmashBankUsers(1), 2);
  mpSound->ReleasePlaSmashBank();
  EXPECT_TRUE(Loaded(24));
  mpSound->ReleasePlaSmashBank();
  EXPECT_FALSE(Loaded(24));
}

TEST_F(SampleBankSetsTest, ABankThatFailsToLoadStaysCounted) {
  mpSound->AcquireJeepBank();  // no file
  EXPECT_FALSE(Loaded(9));
  EXPECT_EQ(mpSound->GetVehicleBankUsers(6), 1);
  mpSound->ReleaseJeepBank();
  EXPECT_EQ(mpSound->GetVehicleBankUsers(6), 0);
}

}  // namespace
