// Cutscenes: the play length, the camera paths of three and of looping
// nodes, skipping (after the first second, with the button pressed anew,
// once played for skip mode 2), chained cutscenes and the clamped
// time-scale offsets.
#include "world/mapentity/CutsceneEntities.h"

#include <gtest/gtest.h>

#include "tests/world/mapentity/MapEntityFakes.h"
#include "world/Path.h"

using mapentity_fakes::FakeServices;
using mapentity_fakes::MapEntityFixture;

namespace {

// Plays cutscenes from map records built in memory and checks how they start, move the camera, end
// and are skipped. Each test writes nodes, cutscenes and counters, loads and initialises them,
// sends the trigger message and then advances time in quarter-second steps. Results come back by
// three ways: the global cutscene flags and output, the counters that receive the cutscene's end
// and skip messages, and the services object. That object both feeds the cutscene its camera,
// sub-state and skip button and logs the calls made on it.
class CutsceneServices : public FakeServices {
 public:
  int32_t GetInGameSubState() override { return mSubState; }
  int32_t GetCameraType() override { return mCamera; }
  // The type is stored as well as logged, so a later GetCameraType returns what the cutscene set,
  // and tests can see whether the camera was put back.
  void SetCameraType(int32_t type) override {
    mCamera = type;
    Log("Camera " + std::to_string(type));
  }
  bool IsSkipButtonDown() override { return mbSkip; }
  // Pausing moves the sub-state the cutscene reads back, and ResumeAfterCutscene is the only
  // override that returns it to running. A test can therefore check the sub-state instead of
  // counting calls.
  void PauseForCutscene() override {
    mSubState = kSubStateEnding;
    Log("Pause");
  }
  void ResumeAfterCutscene() override {
    mSubState = kSubStateRunning;
    Log("Resume");
  }
  void SetVehiclesFrozen(bool frozen) override { Log(frozen ? "Freeze" : "Unfreeze"); }

  int32_t mSubState = kSubStateRunning;
  int32_t mCamera = kCameraNormal;
  bool mbSkip = false;
};

class CutsceneTest : public MapEntityFixture {
 protected:
  void SetUp() override {
    MapEntityFixture::SetUp();
    // Installed after the base set-up so that this object is the last one set and the entities
    // talk to it.
    SetMapEntityServices(&mCut);
  }
  // Nodes differ in x alone, so one coordinate is enough to tell where the camera is on its path.
  // The last float is the node's time-scale offset.
  static void Node(MapEntityWriter& writer, const char* name, float x, const char* next, float offset = 0.0f) {
    writer.Begin(30, name);
    writer.Vector(0, 0, 0);
    writer.Id(next);
    writer.Vector(x, 2, 0);
    writer.F32(1.0f);
    writer.F32(0.5f);
    writer.F32(offset);
  }
  // A cutscene along the chain at first.
  static void Cutscene(MapEntityWriter& writer, const char* name, const char* first, float duration, uint32_t skipMode,
                       const char* endTarget = "ended", uint32_t pauseMode = 0) {
    // The writes follow the record's field order, so a field that a test doesn't care about must
    // still be written as zero to keep the later ones in place.
    writer.Begin(20, name);
    writer.U32(0);
    writer.U32(0);
    writer.U32(0);
    writer.Id(first);
    writer.U32(0);
    writer.F32(0.0f);  // start delay
    writer.F32(duration);
    writer.F32(0.0f);  // end hold
    writer.U32(skipMode);
    writer.Pair(endTarget, kMapEntityTrigger);
    writer.Pair("skipped", kMapEntityTrigger);
    writer.U32(0);
    writer.F32(0.0f);
    writer.F32(0.0f);
    writer.U32(pauseMode);
  }
  static void Counters(MapEntityWriter& writer) {
    for (const char* name : {"ended", "skipped"}) {
      writer.Begin(40, name);
      // A threshold of 1000 is far above what the tests send, so these counters act as plain
      // tallies of received messages.
      writer.I32(1000);
    }
  }
  // In this open chain the camera travels only from n1 to n2, x 10 to 20; the outer two nodes are
  // never reached.
  static void FourNodes(MapEntityWriter& writer) {
    Node(writer, "n0", 0, "n1");
    Node(writer, "n1", 10, "n2");
    Node(writer, "n2", 20, "n3");
    Node(writer, "n3", 30, "");
  }
  void LoadAll(MapEntityWriter& writer) {
    ASSERT_TRUE(Load(writer));
    cMapEntity::InitialiseAll();
  }
  int32_t Counted(const char* name) { return Find<cCounterEntity>(name)->GetCount(); }
  // Steps of 0.25 s.
  static void Run(int steps) {
    // 0.25 is exact in binary, so the steps add up without rounding: eight make exactly 2.0 s, and
    // a play length can be tested to the step.
    for (int i = 0; i < steps; ++i) cMapEntity::UpdateAll(0.25f);
  }

  CutsceneServices mCut;
};

TEST_F(CutsceneTest, PlaysExactlyItsPlayLength) {
  MapEntityWriter writer;
  Counters(writer);
  FourNodes(writer);
  Cutscene(writer, "cut", "n0", 2.0f, 0);
  LoadAll(writer);
  auto* cut = Find<cCutsceneEntity>("cut");
  cMapEntity::SendMessageByName("cut", kMapEntityTrigger);
  EXPECT_EQ(mCut.mCamera, MapEntityServices::kCameraCutscene);
  EXPECT_EQ(mCut.Count("Pause"), 1);
  EXPECT_EQ(mCut.Count("Freeze"), 1);
  EXPECT_EQ(GetCutsceneFlags().mbActive, 1);
  // The trigger alone already places the camera at n1, before any update has run.
  EXPECT_NEAR(GetCutsceneOutput().mPosition.x, 10.0f, 1e-3f);
  Run(7);
  EXPECT_EQ(cut->GetState(), cCutsceneEntity::kPlaying);
  // Seven steps are 1.75 s of 2.0, so an even speed gives 10 + 10 * 0.875 = 18.75. The wide
  // tolerance leaves room for the path's own easing.
  EXPECT_NEAR(GetCutsceneOutput().mPosition.x, 18.75f, 0.5f);
  Run(1);
  EXPECT_EQ(cut->GetState(), cCutsceneEntity::kIdle);
  EXPECT_NEAR(GetCutsceneOutput().mPosition.x, 20.0f, 1e-3f);
  EXPECT_EQ(Counted("ended"), 1);
  EXPECT_EQ(mCut.mCamera, MapEntityServices::kCameraNormal);
  EXPECT_EQ(mCut.Count("Unfreeze"), 1);
  EXPECT_EQ(mCut.Count("Resume"), 1);
  EXPECT_EQ(GetCutsceneFlags().mbActive, 0);
  EXPECT_EQ(GetCutsceneFlags().mbPausesGame, 0);
}

TEST_F(CutsceneTest, ShortAndLoopingPathsDivideByTheirSegments) {
  struct Case {
    const char* mLastNext;  // what the last node names
    int32_t mNodes;
    bool mbUsable;
  };
  // Three nodes: no segment (the camera holds still); a loop of four: four.
  for (const Case& c : {Case{"", 3, false}, Case{"n0", 4, true}}) {
    SCOPED_TRACE(c.mNodes);
    MapEntityWriter writer;
    Counters(writer);
    Node(writer, "n0", 0, "n1");
    Node(writer, "n1", 10, "n2");
    // With three nodes n2 is the last one; with four it leads on to n3, which then names n0 and
    // closes the loop.
    Node(writer, "n2", 20, c.mNodes == 3 ? c.mLastNext : "n3");
    if (c.mNodes == 4) Node(writer, "n3", 30, c.mLastNext);
    Cutscene(writer, "cut", "n0", 2.0f, 0);
    LoadAll(writer);
    const Path* path = Find<cCutsceneEntity>("cut")->GetShot()->GetCameraPath();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->IsUsable(), c.mbUsable);
    // The loop's whole parameter length matches the 2.0 s play length, which is 0.5 for each of
    // its four segments.
    if (c.mbUsable) EXPECT_NEAR(path->GetTotalParamLength(), 2.0f, 1e-4f);
    cMapEntity::SendMessageByName("cut", kMapEntityTrigger);
    Run(8);
    // The end message is due in both cases: a path that can't be used must not keep the cutscene
    // from finishing.
    EXPECT_EQ(Counted("ended"), 1);
    // The second case loads the same names again, so the first case's entities have to go before
    // lookups by name.
    cMapEntity::DestroyAll();
  }
}

TEST_F(CutsceneTest, SkipNeedsAFreshPressAfterTheFirstSecond) {
  MapEntityWriter writer;
  Counters(writer);
  FourNodes(writer);
  Cutscene(writer, "cut", "n0", 10.0f, 1);
  LoadAll(writer);
  mCut.mbSkip = true;  // held from the start
  cMapEntity::SendMessageByName("cut", kMapEntityTrigger);
  // Two seconds pass, well beyond the first one, so only the button having been held since the
  // start can be what prevents the skip.
  Run(8);
  EXPECT_EQ(Counted("skipped"), 0);
  mCut.mbSkip = false;
  // One step has to see the button up, or the next press would not count as new. The skip then
  // comes at 2.5 s of 10, too early for a natural end.
  Run(1);
  mCut.mbSkip = true;
  Run(1);
  EXPECT_EQ(Counted("skipped"), 1);
  EXPECT_EQ(Counted("ended"), 0);
  EXPECT_EQ(mCut.mCamera, MapEntityServices::kCameraNormal);
  EXPECT_EQ(mCut.mSubState, MapEntityServices::kSubStateRunning);
}

TEST_F(CutsceneTest, SkipModeTwoOnlyOnceItHasBeenPlayed) {
  MapEntityWriter writer;
  Counters(writer);
  FourNodes(writer);
  Cutscene(writer, "cut", "n0", 4.0f, 2);
  LoadAll(writer);
  for (int play = 0; play < 2; ++play) {
    SCOPED_TRACE(play);
    cMapEntity::SendMessageByName("cut", kMapEntityTrigger);
    // Six steps reach 1.5 s, past the first second, so the press on the seventh is refused in the
    // first play only because of the skip mode.
    Run(6);
    mCut.mbSkip = true;
    Run(1);
    // Released here so that the press in the second play is a new one.
    mCut.mbSkip = false;
    // Seven steps plus ten make 4.25 s, enough for the first play to run out its 4 s. In the
    // second play the skip has already ended it and these steps pass idle.
    Run(10);
  }
  EXPECT_EQ(Counted("ended"), 1);
  EXPECT_EQ(Counted("skipped"), 1);
}

TEST_F(CutsceneTest, ChainedCutsceneKeepsTheCameraAndTheGamePaused) {
  MapEntityWriter writer;
  Counters(writer);
  FourNodes(writer);
  // The end message of the first cutscene is the trigger of the second, which is all that chains
  // them.
  Cutscene(writer, "first", "n0", 1.0f, 0, "second");
  Cutscene(writer, "second", "n0", 1.0f, 0, "ended");
  LoadAll(writer);
  cMapEntity::SendMessageByName("first", kMapEntityTrigger);
  Run(4);
  EXPECT_EQ(Find<cCutsceneEntity>("first")->GetState(), cCutsceneEntity::kIdle);
  // The second is already playing after the very step that ended the first, so no frame in between
  // shows the normal camera or a running game.
  EXPECT_EQ(Find<cCutsceneEntity>("second")->GetState(), cCutsceneEntity::kPlaying);
  EXPECT_EQ(mCut.mCamera, MapEntityServices::kCameraCutscene);
  EXPECT_EQ(mCut.Count("Resume"), 0);
  EXPECT_EQ(GetCutsceneFlags().mbPausesGame, 1);
  Run(4);
  EXPECT_EQ(Counted("ended"), 1);
  EXPECT_EQ(mCut.Count("Resume"), 1);
  EXPECT_EQ(mCut.mCamera, MapEntityServices::kCameraNormal);
}

TEST_F(CutsceneTest, TimeScaleOffsetsAreClampedAndUnknownShotsEndAtOnce) {
  MapEntityWriter writer;
  Counters(writer);
  // The camera starts at n1 and stops at n2, so the 1.5 is read at the start and the -2.0 at the
  // end, clamped to 0.9 and -0.9.
  Node(writer, "n0", 0, "n1", 1.5f);
  Node(writer, "n1", 10, "n2", 1.5f);
  Node(writer, "n2", 20, "n3", -2.0f);
  Node(writer, "n3", 30, "", -2.0f);
  Cutscene(writer, "cut", "n0", 2.0f, 0);
  writer.Begin(20, "none");
  writer.U32(9);
  // These zeros take the place of the eight fields that Cutscene writes between the first word and
  // the end target.
  writer.Zeros(32);
  writer.Pair("ended", kMapEntityTrigger);
  LoadAll(writer);
  cMapEntity::SendMessageByName("cut", kMapEntityTrigger);
  EXPECT_NEAR(GetCutsceneOutput().mTimeScaleOffset, 0.9f, 1e-4f);
  Run(8);
  EXPECT_NEAR(GetCutsceneOutput().mTimeScaleOffset, -0.9f, 1e-4f);
  EXPECT_EQ(Counted("ended"), 1);

  // An unknown shot kind ends on its first step without leaving the game
  // paused or the vehicles frozen.
  mCut.mCalls.clear();
  cMapEntity::SendMessageByName("none", kMapEntityTrigger);
  // No update is run in between: the trigger itself carries the shot to its end, raising the count
  // from 1 to 2.
  EXPECT_EQ(Counted("ended"), 2);
  // Compared with each other and not with a number, because freezing and unfreezing once is as
  // good as doing neither.
  EXPECT_EQ(mCut.Count("Freeze"), mCut.Count("Unfreeze"));
  EXPECT_EQ(mCut.mSubState, MapEntityServices::kSubStateRunning);
  EXPECT_EQ(GetCutsceneFlags().mbPausesGame, 0);
}

}  // namespace
