// Fuzzes stored objective records through RestoreLevelState: the input is
// the current profile's mission block of level 0, slot 0 (as a damaged or
// foreign save could hold it), restored into a list of every kind, a
// container of three among them, then updated and saved. Whatever the
// records, counts and entity states say, nothing reads or writes outside
// the block or the list.
#include <cstdint>
#include <cstdlib>
#include <cstring>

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
  void RestoreEntityStates(const MissionBlock& block) override {
    if (block.mEntityStateCount < 0 || block.mEntityStateCount > MissionBlock::kEntityStateCapacity) abort();
  }
  void SaveEntityStates(MissionBlock&) override {}
  Player mPlayer;
};

const char kObjectives[] =
    "<Root FileVersion=\"1.0\"><DeportationObjectiveList LevelName=\"Demo\">"
    "<DeportationObjective Type=\"CarJump\" TargetCount=\"3\"/>"
    "<DeportationObjective Type=\"PedsRunOver\" TargetCount=\"40\"/>"
    "<DeportationObjective Type=\"TotalBrokenBones\" TargetCount=\"2000000000\"/>"
    "<DeportationObjective Type=\"LongJump\" TargetJumpLength=\"20\" RequiredObjective=\"yes\"/>"
    "<DeportationObjective Type=\"Container\" ObjectivesRequiredCount=\"40\">"
    "<DeportationObjective Type=\"AirTime\" TargetAirTime=\"1\"/>"
    "<DeportationObjective Type=\"Container\"><DeportationObjective Type=\"BloodLoss\" TargetBloodLoss=\"1\"/>"
    "</DeportationObjective><DeportationObjective Type=\"TotalScore\" TargetScore=\"5\"/></DeportationObjective>"
    "</DeportationObjectiveList></Root>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzServices services;
  QuietLog quiet;
  // One manager for the run, reset for each input: making one per input
  // spent the run mapping and clearing its 240 KB.
  static GameDataManager* manager = GameDataManager::Create();
  if (manager == nullptr) return 0;
  manager->Reset(GameDataManager::kDataVersion);
  SetObjectiveServices(&services);
  GameSetup& setup = GetGameSetup();
  setup.mMissionType = data != nullptr && size > 0 && (data[0] & 1) != 0 ? 1 : 18;
  setup.mLevel = 0;
  setup.mMissionSlot = 0;
  MissionBlock& block = *manager->GetCurrentMissionBlock(0, 0);
  std::memcpy(&block, data, size < sizeof(block) ? size : sizeof(block));
  if (size > sizeof(block)) {
    ScoreTable& table = *manager->GetScoreTable(0);
    const size_t rest = size - sizeof(block);
    std::memcpy(&table, data + sizeof(block), rest < sizeof(table) ? rest : sizeof(table));
  }
  CreateObjectiveList();
  ObjectiveList& list = *GetObjectiveList();
  list.LoadFromMemory(kObjectives, sizeof(kObjectives) - 1, "Demo");
  manager->RestoreLevelState(0, 0);
  manager->ApplyObjectiveProgress(0);
  for (int32_t event = 0; event < PlayerEvents::kEventCount; ++event) services.mPlayer.Fire(event, 1);
  list.Update();
  manager->SaveLevelState(0, 0);
  if (block.mEntityStateCount > MissionBlock::kEntityStateCapacity) abort();
  DeleteObjectiveList();
  GetGameSession().GetEvents().Clear();
  SetObjectiveServices(nullptr);
  setup.Reset();
  return 0;
}
