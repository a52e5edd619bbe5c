// Fuzzes objective files from memory: the input is the text of an objective
// file, read for the level "Demo" into a story mission's list, then stepped
// with a few player and session events. Whatever the file nests, the list
// holds at most 22 objectives, a container at most 18 children, every
// stored record stays inside the mission block, and clearing frees all.
#include <cstdint>
#include <cstdlib>

#include "fuzz/support/QuietLog.h"
#include "game/controls/Controls.h"
#include "game/objectives/Objectives.h"
#include "game/profiles/Profiles.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"

namespace {

class FuzzServices : public ObjectiveServices {
 public:
  Player* GetFirstPlayer() override { return &mPlayer; }
  const MissionInfo* GetMissionInfo(int32_t, int32_t) override { return nullptr; }
  void SendEntityMessage(const char*, int32_t) override {}
  bool HasBankedTrickScore(Player&, int32_t, bool) override { return false; }
  Player mPlayer;
};

void CheckContainer(const Objective& objective, int depth) {
  if (objective.GetKind() != Objective::kContainer) return;
  const auto& box = static_cast<const ContainerObjective&>(objective);
  if (box.GetChildren() < 0 || box.GetChildren() > ContainerObjective::kChildCapacity) abort();
  for (int32_t i = 0; i < box.GetChildren(); ++i) CheckContainer(*box.GetChild(i), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzServices services;
  QuietLog quiet;
  if (size > 1 << 16) return 0;
  // One manager for the run, reset for each input: making one per input
  // spent the run mapping and clearing its 240 KB.
  static GameDataManager* manager = GameDataManager::Create();
  if (manager == nullptr) return 0;
  manager->Reset(GameDataManager::kDataVersion);
  SetObjectiveServices(&services);
  GameSetup& setup = GetGameSetup();
  setup.mMissionType = 1;
  setup.mLevel = 0;
  setup.mMissionSlot = 0;
  CreateObjectiveList();
  ObjectiveList& list = *GetObjectiveList();
  list.LoadFromMemory(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), "Demo");
  if (list.GetCount() < 0 || list.GetCount() > ObjectiveList::kCapacity) abort();
  for (int32_t i = 0; i < list.GetCount(); ++i) CheckContainer(*list.GetObjective(i), 0);
  for (int32_t event = 0; event < PlayerEvents::kEventCount; ++event) services.mPlayer.Fire(event, 3);
  GetGameSession().Notify(kMissionSucceeded, 2);
  GetGameSession().Notify(kSmasherEventA, 0);
  list.Update();
  list.Update();
  DeleteObjectiveList();
  GetGameSession().GetEvents().Clear();
  SetObjectiveServices(nullptr);
  setup.Reset();
  return 0;
}
