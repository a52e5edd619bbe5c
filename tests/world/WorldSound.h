// The game sound system started under a world test, over the test's content
// folder: the world objects call it as they do in the game, and the test
// reads what it decided through what the system shows: the sound events it
// recorded for the replay (the recorder lends memory and records), the
// voices it plays and its bank counters. The rate timers have run out, so
// the first one-shot of each kind plays.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/GameSoundFixture.h"

namespace world_sound {

class WorldSound {
 public:
  // put(relative path, bytes) writes into the test's content folder; the
  // cues ("Cue" elements) become the cue database, resolved through the
  // fixture's samples and the extra ones.
  template <class Put>
  WorldSound(Put put, const std::string& cues, std::initializer_list<NamedSample> extra = {}) {
    PutGameSoundContent(put);
    put(kSoundCueFileName, CueFile(cues));
    mpSound = StartGameSoundSystem(extra);
    SoundCueDatabase::Create()->Load(mpSound->GetLookupTable());
    ReplayMemory::Install(kRecords);
    ReplayMemory::sRecording = true;
    mpSound->NewEventList();
    mpSound->Update(1.0f / 60.0f);
  }
  ~WorldSound() {
    ReplayMemory::Remove();
    StopGameSoundSystem();
  }
  WorldSound(const WorldSound&) = delete;
  WorldSound& operator=(const WorldSound&) = delete;

  GameSoundSystem& System() { return *mpSound; }

  // The recorded events since the list began: kind and cue (or line).
  std::vector<std::pair<int32_t, int32_t>> Events() const {
    std::vector<std::pair<int32_t, int32_t>> events;
    const SoundEventRecord* head = mpSound->GetEventList().First();
    for (const SoundEventRecord* r = head != nullptr ? head->mpNext : nullptr; r != nullptr; r = r->mpNext)
      events.emplace_back(r->mKind, r->mCue);
    return events;
  }
  // Every rate timer run out again.
  void RunOutTimers() {
    for (int32_t i = 0; i < GameSoundSystem::kRateTimers; ++i) mpSound->RateTimer(i) = -1.0f;
  }
  // How many rate timers are running (spent by a one-shot since they ran out).
  int RunningTimers() {
    int running = 0;
    for (int32_t i = 0; i < GameSoundSystem::kRateTimers; ++i) running += mpSound->RateTimer(i) >= 0.0f ? 1 : 0;
    return running;
  }

 private:
  static constexpr int kRecords = 64;
  GameSoundSystem* mpSound = nullptr;
};

}  // namespace world_sound
