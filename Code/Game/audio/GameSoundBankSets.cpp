// GameSoundSystem: the acquire and release pairs of the counted sample banks,
// each handed to its SampleBankSets (see SampleBankSets.h).
#include "audio/GameSoundSystem.h"

// Gives callers a named pair of calls per sample bank and turns each call into one Acquire or
// Release on the shared mBankSets with a fixed set id. No state is kept here, so the effect of a
// call depends on the holds already counted in mBankSets. An acquire has to be matched by one
// release from the same pair: a missing release leaves the set held, and a surplus one can take
// away another user's hold. The int32_t argument of the vehicle banks' acquires is unnamed and has
// no effect.
void GameSoundSystem::AcquireDirtBikeBank(int32_t) { mBankSets.Acquire(SampleBankSets::kDirtBike); }
// Has to name the same set as the acquire above it; with another id the dirt bike hold would stay
// while the other set lost one.
void GameSoundSystem::ReleaseDirtBikeBank() { mBankSets.Release(SampleBankSets::kDirtBike); }
void GameSoundSystem::AcquireSuperMotoBank(int32_t) { mBankSets.Acquire(SampleBankSets::kSuperMoto); }
void GameSoundSystem::ReleaseSuperMotoBank() { mBankSets.Release(SampleBankSets::kSuperMoto); }
void GameSoundSystem::AcquireATVBank(int32_t) { mBankSets.Acquire(SampleBankSets::kATV); }
void GameSoundSystem::ReleaseATVBank() { mBankSets.Release(SampleBankSets::kATV); }
void GameSoundSystem::AcquireIceCreamVanBank(int32_t) { mBankSets.Acquire(SampleBankSets::kIceCreamVan); }
void GameSoundSystem::ReleaseIceCreamVanBank() { mBankSets.Release(SampleBankSets::kIceCreamVan); }
void GameSoundSystem::AcquireMiniCarBank(int32_t) { mBankSets.Acquire(SampleBankSets::kMiniCar); }
void GameSoundSystem::ReleaseMiniCarBank() { mBankSets.Release(SampleBankSets::kMiniCar); }
void GameSoundSystem::AcquireGolfKartBank(int32_t) { mBankSets.Acquire(SampleBankSets::kGolfKart); }
void GameSoundSystem::ReleaseGolfKartBank() { mBankSets.Release(SampleBankSets::kGolfKart); }
void GameSoundSystem::AcquireJeepBank(int32_t) { mBankSets.Acquire(SampleBankSets::kJeep); }
void GameSoundSystem::ReleaseJeepBank() { mBankSets.Release(SampleBankSets::kJeep); }
void GameSoundSystem::AcquireBuggyBank(int32_t) { mBankSets.Acquire(SampleBankSets::kBuggy); }
void GameSoundSystem::ReleaseBuggyBank() { mBankSets.Release(SampleBankSets::kBuggy); }
void GameSoundSystem::AcquireTrikeBank(int32_t) { mBankSets.Acquire(SampleBankSets::kTrike); }
void GameSoundSystem::ReleaseTrikeBank() { mBankSets.Release(SampleBankSets::kTrike); }
void GameSoundSystem::AcquireGoKartBank(int32_t) { mBankSets.Acquire(SampleBankSets::kGoKart); }
void GameSoundSystem::ReleaseGoKartBank() { mBankSets.Release(SampleBankSets::kGoKart); }
void GameSoundSystem::AcquireLawnMowerBank(int32_t) { mBankSets.Acquire(SampleBankSets::kLawnMower); }
void GameSoundSystem::ReleaseLawnMowerBank() { mBankSets.Release(SampleBankSets::kLawnMower); }
void GameSoundSystem::AcquireMiniMotoBank(int32_t) { mBankSets.Acquire(SampleBankSets::kMiniMoto); }
void GameSoundSystem::ReleaseMiniMotoBank() { mBankSets.Release(SampleBankSets::kMiniMoto); }
// From here on the acquires take no argument, unlike those above, so the two groups do not share
// one member function pointer type; the releases all do.
void GameSoundSystem::AcquireOilSmashBank() { mBankSets.Acquire(SampleBankSets::kOilSmash); }
void GameSoundSystem::ReleaseOilSmashBank() { mBankSets.Release(SampleBankSets::kOilSmash); }
void GameSoundSystem::AcquirePlaSmashBank() { mBankSets.Acquire(SampleBankSets::kPlaSmash); }
void GameSoundSystem::ReleasePlaSmashBank() { mBankSets.Release(SampleBankSets::kPlaSmash); }
void GameSoundSystem::AcquireCrdSmashBank() { mBankSets.Acquire(SampleBankSets::kCrdSmash); }
void GameSoundSystem::ReleaseCrdSmashBank() { mBankSets.Release(SampleBankSets::kCrdSmash); }
void GameSoundSystem::AcquireTrafficBank() { mBankSets.Acquire(SampleBankSets::kTraffic); }
void GameSoundSystem::ReleaseTrafficBank() { mBankSets.Release(SampleBankSets::kTraffic); }
