// One frame of the objective list with 22 unfinished objectives (counting,
// per-frame and container kinds), each storing its state and children in
// the mission block, beside a bare loop over the same 22 states that
// copies them into the same records.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "Platform/System.h"
#include "game/controls/Controls.h"
#include "game/objectives/Objectives.h"
#include "game/profiles/Profiles.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"

namespace {

// Gives the objectives fixed answers with no game running: one human player, no mission info and
// no mission under way. The player is held by value, so the pointer handed out is good only as
// long as this object lives.
class BenchServices : public ObjectiveServices {
 public:
  Player* GetFirstPlayer() override { return &mPlayer; }
  const MissionInfo* GetMissionInfo(int32_t, int32_t) override { return nullptr; }
  int32_t CountHumanPlayers() override { return 1; }
  uint32_t GetCurrentVehicleKind() override { return 1; }
  bool IsMissionRunning() override { return false; }
  Player mPlayer;
};

// The kinds take turns by i % 3, so 22 entries make 8 CarJump, 7 TotalScore and 7 Container. A
// container's two children are nested inside it and so are not among the 22 top-level entries that
// the benchmark checks for.
std::string File() {
  std::string text = "<Root FileVersion=\"1.0\"><DeportationObjectiveList LevelName=\"Demo\">";
  for (int i = 0; i < 22; ++i) {
    switch (i % 3) {
      case 0: text += "<DeportationObjective Type=\"CarJump\" TargetCount=\"18\"/>"; break;
      case 1: text += "<DeportationObjective Type=\"TotalScore\" TargetScore=\"1000000\"/>"; break;
      default:
        text +=
            "<DeportationObjective Type=\"Container\">"
            "<DeportationObjective Type=\"TotalScore\" TargetScore=\"1000000\"/>"
            "<DeportationObjective Type=\"AirTime\" TargetAirTime=\"100\"/></DeportationObjective>";
    }
  }
  return text + "</DeportationObjectiveList></Root>";
}

struct Setup {
  // The services and the game setup are put in place before the list is created and loaded.
  Setup() {
    Platform::SetDebugEcho(false);
    manager = GameDataManager::Create();
    SetObjectiveServices(&services);
    GameSetup& setup = GetGameSetup();
    setup.mMissionType = 1;
    setup.mLevel = 0;
    setup.mMissionSlot = 0;
    CreateObjectiveList();
    const std::string text = File();
    GetObjectiveList()->LoadFromMemory(text.data(), static_cast<uint32_t>(text.size()), "Demo");
  }
  // The list is deleted while the services and the data manager still exist. The services pointer
  // is cleared here because the object it points to is a member, destroyed as soon as this body
  // ends.
  ~Setup() {
    DeleteObjectiveList();
    GetGameSession().GetEvents().Clear();
    SetObjectiveServices(nullptr);
    GetGameSetup().Reset();
    GameDataManager::Destroy();
    Platform::SetDebugEcho(true);
  }
  GameDataManager* manager = nullptr;
  BenchServices services;
};

void ObjectiveListUpdate(benchmark::State& state) {
  Setup setup;
  ObjectiveList& list = *GetObjectiveList();
  // An error set before the loop makes it run no iterations, so a short list gives an error
  // instead of a time, and index 21 below is not read.
  if (list.GetCount() != 22) state.SkipWithError("the list did not load 22 objectives");
  for (auto _ : state) {
    list.Update();
    benchmark::DoNotOptimize(setup.manager->GetCurrentMissionBlock(0, 0)->mObjectives[21].mState);
  }
}
BENCHMARK(ObjectiveListUpdate);

// The baseline: the same 22 states and child flags copied into the same
// records, with no per-frame checks, no virtual calls and no store lookup.
void BareRecordLoop(benchmark::State& state) {
  Setup setup;
  ObjectiveList& list = *GetObjectiveList();
  int32_t states[22] = {};
  int32_t children[22] = {};
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    states[i] = list.GetObjective(i)->GetState();
    children[i] = list.GetObjective(i)->GetChildCount();
    // A record has room for kChildCount child flags, so the count is cut to that before it bounds
    // the inner loop.
    if (children[i] > ObjectiveRecord::kChildCount) children[i] = ObjectiveRecord::kChildCount;
  }
  MissionBlock& block = *setup.manager->GetCurrentMissionBlock(0, 0);
  for (auto _ : state) {
    for (int32_t i = 0; i < 22; ++i) {
      ObjectiveRecord& record = block.mObjectives[i];
      record.mState = states[i];
      // OR with zero leaves a flag as it was, so no child becomes done however many iterations
      // run.
      for (int32_t j = 0; j < children[i]; ++j) record.mChildDone[j] |= 0u;
    }
    benchmark::DoNotOptimize(block.mObjectives[21].mState);
  }
}
BENCHMARK(BareRecordLoop);

}  // namespace
