// The world's sound hooks over the game sound system (see SmasherSounds.h).
#include "world/SmasherSounds.h"

#include "audio/GameSoundSystem.h"
#include "audio/SoundCueDatabase.h"
#include "world/WorldHooks.h"

namespace {

// Passes the world's sound requests on to the game sound system and answers questions about cues
// from the cue database. Smashers can ask how many samples a cue has and which bank each one is
// in, then acquire those banks and later release them. A missing database or an unknown cue reads
// as no samples, so nothing is acquired for it. The hooks object holds no state of its own.
const SoundCue* CueOf(int32_t cue) {
  const SoundCueDatabase* database = SoundCueDatabase::Get();
  return database != nullptr ? database->GetCue(cue) : nullptr;
}

class GameWorldSounds final : public WorldSoundHooks {
 public:
  void PlaySmasherBreak(const cVector3& position, int32_t cue) override {
    // The two interfaces take the cue and the position in opposite order.
    GetGameSoundSystem()->PlaySmasherBreak(cue, position);
  }
  void PlaySmasherCollision(int32_t cue, const cVector3& position, float loudness) override {
    GetGameSoundSystem()->PlaySmasherCollision(cue, position, loudness);
  }
  int32_t GetCueSampleCount(int32_t cue) override {
    const SoundCue* found = CueOf(cue);
    // Without a bank list the count is 0, so a loop over the samples never asks for a bank.
    return found != nullptr && found->mpBankIds != nullptr ? found->mNumberOfSounds : 0;
  }
  int32_t GetCueSampleBank(int32_t cue, int32_t sample) override {
    const SoundCue* found = CueOf(cue);
    // -1 matches no case of the switches below and can be passed to them without effect.
    if (found == nullptr || found->mpBankIds == nullptr || sample < 0 || sample >= found->mNumberOfSounds) return -1;
    return found->mpBankIds[sample];
  }
  void AcquireSmashBank(int32_t bank) override {
    GameSoundSystem* sound = GetGameSoundSystem();
    // Only these three banks are acquired on demand; other numbers are ignored. ReleaseSmashBank
    // has to list the same three, or acquires and releases would no longer pair up.
    switch (bank) {
      case kOilSmashBank: sound->AcquireOilSmashBank(); break;
      case kPlaSmashBank: sound->AcquirePlaSmashBank(); break;
      case kCrdSmashBank: sound->AcquireCrdSmashBank(); break;
      default: break;
    }
  }
  void PlayCue2D(const char* cue) override {
    const SoundCueDatabase* database = SoundCueDatabase::Get();
    // A null or unknown name gives -1 and plays nothing.
    const int32_t index = database != nullptr && cue != nullptr ? database->FindCue(cue) : -1;
    if (index >= 0) GetGameSoundSystem()->PlayOneShot2D(index);
  }
  void PlayPedSpeech(const cVector3& position, bool female, int32_t kind) override {
    if (female) {
      GetGameSoundSystem()->PlayFemalePedSpeech(position, kind);
    } else {
      GetGameSoundSystem()->PlayMalePedSpeech(position, kind);
    }
  }
  void PlayPedOneShot(const cVector3& position, bool female) override {
    GetGameSoundSystem()->PlayPedOneShot(position, female);
  }
  void PlayPedLine(const cVector3& position, bool female) override {
    GetGameSoundSystem()->PlayPedLine(position, female ? 1 : 0);
  }
  void ReleaseSmashBank(int32_t bank) override {
    GameSoundSystem* sound = GetGameSoundSystem();
    switch (bank) {
      case kOilSmashBank: sound->ReleaseOilSmashBank(); break;
      case kPlaSmashBank: sound->ReleasePlaSmashBank(); break;
      case kCrdSmashBank: sound->ReleaseCrdSmashBank(); break;
      default: break;
    }
  }

 private:
  static constexpr int32_t kOilSmashBank = 23;
  static constexpr int32_t kPlaSmashBank = 24;
  static constexpr int32_t kCrdSmashBank = 25;
};

// Handed out by address when the hooks are installed, so it has to live as long as the program.
GameWorldSounds gWorldSounds;

}  // namespace

void InstallSmasherSoundHooks() { SetWorldSoundHooks(&gWorldSounds); }
