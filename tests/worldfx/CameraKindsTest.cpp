// The follow camera group and its rider-eye and bail cameras, and the free,
// scripted and global-pose cameras.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CameraFakes.h"
#include "physics/sim/cSimWorld.h"
#include "render/camera/Camera.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "worldfx/cameras/CameraKinds.h"
#include "worldfx/cameras/cCameraDirector.h"

namespace worldfxtest {
namespace {

class CameraKindsTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    SetWorldRenderHost(&host);
    cBailCamera::ResetSharedState();
    director = std::make_unique<cCameraDirector>();
    director->SetPlayer(AsPlayer(player));
    director->SetType(cCameraDirector::kTypeFollow);
    group().SetActiveCamera(cFollowCameraGroup::kChase);
  }
  void TearDown() override {
    director.reset();
    SetWorldRenderHost(nullptr);
    ContentFolderTest::TearDown();
  }
  cFollowCameraGroup& group() { return *director->GetGroup(); }
  cBailCamera& bail() { return *group().GetBailCamera(); }

  CameraHostFake host;
  cSimWorld world;
  FakeVehiclePlayer player;
  std::unique_ptr<cCameraDirector> director;
};

TEST_F(CameraKindsTest, TheGroupLendsItsActiveMembersViewAndRefusesOtherIndices) {
  for (int32_t member = 0; member < 3; ++member) {
    EXPECT_TRUE(group().SetActiveCamera(member));
    EXPECT_EQ(director->GetRenderCamera(), group().GetMember(member)->GetRenderCamera());
  }
  DebugCapture log;
  for (int32_t bad : {-1, 3, 99}) {
    EXPECT_FALSE(group().SetActiveCamera(bad));
    EXPECT_EQ(group().GetActiveCamera(), 2);
  }
  EXPECT_EQ(log.Count("is not one of 0 to 2"), 3);
  EXPECT_EQ(group().GetVelocity(), bail().GetVelocity());
  // During playback a request is ignored.
  host.replayState = CameraHost::kReplayPlayback;
  EXPECT_FALSE(group().SetActiveCamera(0));
  EXPECT_EQ(group().GetActiveCamera(), 2);
}

TEST_F(CameraKindsTest, TheRiderEyeHidesTheRiderOnceThereAndTwoTogglesGiveItBack) {
  group().SetActiveCamera(cFollowCameraGroup::kRiderEye);
  for (int i = 0; i < 120; ++i) director->UpdateAll(1.0f / 60.0f);
  EXPECT_FALSE(player.riderVisible);
  const RenderCamera& eye = *group().GetMember(1)->GetRenderCamera();
  EXPECT_NEAR((eye.mEye - cVector3(0, 1.5f, -0.3f)).Length(), 0.0f, 0.01f);
  group().SetActiveCamera(cFollowCameraGroup::kChase);
  director->UpdateAll(1.0f / 60.0f);
  EXPECT_TRUE(player.riderVisible);
}

TEST_F(CameraKindsTest, TheGroupUpdatesEveryMemberWhileAnotherTypeIsShown) {
  director->SetType(cCameraDirector::kTypeScripted);
  cScriptedCamera& scripted = *static_cast<cScriptedCamera*>(director->GetScriptedCamera());
  scripted.SetPosition({7, 8, 9});
  director->UpdateAll(1.0f / 60.0f);
  director->UpdateAll(1.0f / 60.0f);
  // The rider-eye and bail cameras copy the shown camera (as it was after
  // the last update: the group updates first).
  EXPECT_EQ(group().GetMember(1)->GetRenderCamera()->mEye, cVector3(7, 8, 9));
  EXPECT_EQ(group().GetMember(2)->GetRenderCamera()->mEye, cVector3(7, 8, 9));
}

TEST_F(CameraKindsTest, TheBailCameraBrakesInSlowMotionAndSinksAtMostHalfAUnit) {
  group().SetActiveCamera(cFollowCameraGroup::kBail);
  player.ragdoll = true;
  player.riderPosition = {0, 0, 0};
  RenderCamera& camera = *bail().GetRenderCamera();
  camera.mEye = {0, 1, -5};
  director->UpdateAll(1.0f / 60.0f);  // the shared time scale is 1
  bail().SetVelocity({4, 0, 0});
  world.SetTimeScale(0.25f, 0.0f);
  // A zero frame runs one substep: the brake to a quarter, then one
  // substep's damping.
  director->UpdateAll(0.0f);
  EXPECT_NEAR(bail().GetVelocity()->x, 1.0f * 0.97f, 1e-4f);

  // Far above the height limit: it sinks 0.5 per substep.
  world.SetTimeScale(1.0f, 0.0f);
  director->SetMaxCameraHeight(-10.0f);
  camera.mEye = {0, 20, -5};
  bail().SetVelocity({0, 0, 0});
  bail().Integrate(1.0f / 60.0f);
  EXPECT_NEAR(camera.mEye.y, 19.5f, 1e-3f);
}

TEST_F(CameraKindsTest, WithoutARagdollTheBailCameraStaysButEasesItsFieldOfView) {
  // Not shown, it copies the chase view; then shown, it stays there.
  director->UpdateAll(1.0f / 60.0f);
  RenderCamera& camera = *bail().GetRenderCamera();
  const cVector3 eye = camera.mEye;
  const float before = camera.mFocalLength;
  group().SetActiveCamera(cFollowCameraGroup::kBail);
  for (int i = 0; i < 120; ++i) director->UpdateAll(1.0f / 60.0f);
  EXPECT_EQ(camera.mEye, eye);
  EXPECT_LT(std::fabs(camera.mFocalLength - 0.8f), std::fabs(before - 0.8f));
  EXPECT_NEAR(camera.mFocalLength, 0.8f, 0.05f);
}

TEST_F(CameraKindsTest, ARestartedReplayPutsTheBailCameraBehindTheRiderOnTheBikeAndFollowsIt) {
  group().SetActiveCamera(cFollowCameraGroup::kBail);
  director->UpdateAll(1.0f / 60.0f);
  RenderCamera& camera = *bail().GetRenderCamera();
  // The crash ended far away; the replay starts over before it.
  camera.mEye = {0, 5, 120};
  host.replayState = CameraHost::kReplayPlayback;
  player.onBike = true;
  player.riderPosition = {0, 0, 40};
  host.restarted = true;
  director->UpdateAll(1.0f / 60.0f);
  host.restarted = false;
  EXPECT_LT((camera.mEye - cVector3(0, 1.5f, 35)).Length(), 0.5f);
  // The rider rides on: the camera keeps it in view and near.
  for (int i = 0; i < 120; ++i) {
    player.riderPosition.z += 0.2f;
    director->UpdateAll(1.0f / 60.0f);
  }
  cVector3 toRider = player.riderPosition + cVector3(0, 1, 0) - camera.mEye;
  EXPECT_LT(toRider.Length(), 10.0f);
  toRider.Normalise();
  EXPECT_GT(toRider.Dot(camera.mRotation.row[2]), 0.95f);
}

TEST_F(CameraKindsTest, TheFreeCameraResetsOnThePadAndFliesOnRealTime) {
  cFreeCamera& free = *static_cast<cFreeCamera*>(director->GetFreeCamera());
  const uint32_t forward = FreeCameraBindings[0].mCode;
  host.pad = {{1, forward, 1.0f}};
  host.frameTime = 0.1f;
  for (int i = 0; i < 10; ++i) director->UpdateAll(0.0f);  // the dt argument is not used
  const float travelled = free.GetPosition().z;
  EXPECT_GT(travelled, 0.0f);
  // Slow motion of the world changes nothing: the same again.
  world.SetTimeScale(0.1f, 0.0f);
  for (int i = 0; i < 10; ++i) director->UpdateAll(0.0f);
  EXPECT_GT(free.GetPosition().z - travelled, travelled);
  // The reset control of the second pad: origin, identity, no speed.
  host.pad = {{1, FreeCameraBindings[12].mCode, 1.0f}};
  director->UpdateAll(0.0f);
  EXPECT_EQ(free.GetPosition(), cVector3(0, 0, 0));
  EXPECT_EQ(free.GetLinearVelocity(), cVector3(0, 0, 0));
  EXPECT_EQ(free.GetOrientation(), kMatrix33Identity);
  // The first pad's controls do nothing.
  host.pad = {{0, forward, 1.0f}};
  director->UpdateAll(0.0f);
  EXPECT_EQ(free.GetPosition(), cVector3(0, 0, 0));
}

TEST_F(CameraKindsTest, TheScriptedCameraLooksAtItsPointOrAlongZ) {
  cScriptedCamera& scripted = *static_cast<cScriptedCamera*>(director->GetScriptedCamera());
  const RenderCamera& camera = *scripted.GetRenderCamera();
  scripted.SetPosition({1, 1, 1});
  scripted.SetLookAt({1, 1, 1});
  scripted.Update(0.0f);
  EXPECT_EQ(camera.mRotation.row[2], cVector3(0, 0, 1));
  EXPECT_EQ(camera.mEye, cVector3(1, 1, 1));
  scripted.SetLookAt({4, 1, 1});
  scripted.Update(0.0f);
  EXPECT_NEAR(camera.mRotation.row[2].x, 1.0f, 1e-6f);
  EXPECT_NEAR(camera.mRotation.row[1].y, 1.0f, 1e-6f);
}

TEST_F(CameraKindsTest, TheGlobalPoseRunsTheWorldAtItsOffsetWhileShown) {
  GlobalCameraPose.mTimeScaleOffset = -0.75f;
  GlobalCameraPose.mEye = {5, 6, 7};
  GlobalCameraPose.mFieldOfView = 1.2f;
  director->UpdateAll(1.0f / 60.0f);
  EXPECT_NEAR(world.GetTimeScale(), 1.0f, 1e-6f);  // not shown: nothing
  director->SetType(cCameraDirector::kTypeGlobalPose);
  director->UpdateAll(1.0f / 60.0f);
  EXPECT_NEAR(world.GetTimeScale(), 0.25f, 1e-6f);
  EXPECT_EQ(director->GetRenderCamera()->mEye, cVector3(5, 6, 7));
  EXPECT_EQ(director->GetRenderCamera()->mFocalLength, 1.2f);
}

TEST_F(CameraKindsTest, TheParticleEditorsCameraWithoutAnEditorKeepsItsView) {
  director->SetType(cCameraDirector::kTypeParticleEditor);
  const RenderCamera before = *director->GetRenderCamera();
  director->UpdateAll(1.0f / 60.0f);
  director->GetCurrentCamera()->Load();
  director->GetCurrentCamera()->Save();
  EXPECT_EQ(director->GetRenderCamera()->mEye, before.mEye);
  EXPECT_EQ(director->GetRenderCamera()->mRotation, before.mRotation);
}

// An editor that records what its camera asks of it.
struct RecordingEditor : ParticleEditorView {
  static inline std::vector<std::string> calls;
  static inline int made = 0;
  static ParticleEditorView* Make() {
    ++made;
    return new RecordingEditor();
  }
  ~RecordingEditor() override { calls.push_back("gone"); }
  void ResetView() override { calls.push_back("reset"); }
  void Update(float) override { calls.push_back("update"); }
  void GetView(cVector3* eye, cMatrix33* orientation) const override {
    *eye = cVector3(1, 2, 3);
    *orientation = cMatrix33({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
  }
  void DrawInfo() override { calls.push_back("info"); }
  void ReloadSystems() override { calls.push_back("reload"); }
  bool Load() override {
    calls.push_back("load");
    return true;
  }
  bool Save() override {
    calls.push_back("save");
    return true;
  }
};

// With the mode flag set before the director is made, the editor camera owns
// an editor: shown, it puts up the texts, flies the editor's view and loads
// and saves; hidden, it gives the level its particle systems back. Without
// the flag no editor is made.
TEST_F(CameraKindsTest, TheParticleEditorsCameraDrivesItsEditorOnlyInEditorMode) {
  SetParticleEditorMaker(&RecordingEditor::Make);
  RecordingEditor::calls.clear();
  RecordingEditor::made = 0;
  auto plain = std::make_unique<cCameraDirector>();
  EXPECT_EQ(RecordingEditor::made, 0) << "no mode flag, no editor";

  SetParticleEditorMode(true);
  auto editing = std::make_unique<cCameraDirector>();
  SetParticleEditorMode(false);
  ASSERT_EQ(RecordingEditor::made, 1);
  editing->SetType(cCameraDirector::kTypeParticleEditor);
  editing->UpdateAll(1.0f / 60.0f);
  EXPECT_EQ(editing->GetRenderCamera()->mEye, cVector3(1, 2, 3));
  EXPECT_EQ(editing->GetRenderCamera()->mRotation, cMatrix33({0, 0, -1}, {0, 1, 0}, {1, 0, 0}));
  editing->GetCurrentCamera()->Load();
  editing->GetCurrentCamera()->Save();
  editing->SetType(cCameraDirector::kTypeFollow);
  editing->UpdateAll(1.0f / 60.0f);  // hidden: the editor rests
  editing.reset();
  EXPECT_EQ(RecordingEditor::calls,
            (std::vector<std::string>{"reset", "info", "update", "load", "save", "reload", "gone"}));
  SetParticleEditorMaker(nullptr);
}

}  // namespace
}  // namespace worldfxtest
