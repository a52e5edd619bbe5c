// The 3D display objects of this part: the particle effect over a fake
// particle system (emission by rate, kills while inactive, a system that is
// missing or goes away) and the floor model's turning and spinning, its
// model, environment textures and camera.
#include <cmath>

#include "Kiln/cHandleTable.h"
#include "gui/GuiDrawSupport.h"
#include "gui/GuiTestSupport.h"
#include "gui/inspector/Inspector.h"
#include "gui/scene/cDOFloorModel.h"
#include "gui/scene/cDOParticleEffect.h"
#include "particles/ParticleManager.h"
#include "particles/cParticleSystem.h"
#include "render/ModelFixtures.h"
#include "render/device/Device.h"
#include "render/model/Model.h"

namespace guitest {
namespace {

constexpr float kSixtieth = 1.0f / 60.0f;
constexpr float kPi = 3.14159265f;

// A particle system that counts its updates and draws.
class tSystem : public cParticleSystem {
 public:
  explicit tSystem(int32_t capacity) { Init(capacity); }
  // Counts and then runs the real update, so particles still live and age as usual, while Render
  // only counts and draws nothing.
  void Update(float seconds) override {
    ++mUpdates;
    cParticleSystem::Update(seconds);
  }
  void Render() override { ++mRenders; }
  int mUpdates = 0;
  int mRenders = 0;
};

class ParticleEffectTest : public GuiDrawTest {
 protected:
  void SetUp() override {
    GuiDrawTest::SetUp();
    mParticles = new ParticleManager(4);
    mSystem = new tSystem(64);
    // The particle manager owns the system from here on and deletes it with itself, so the fixture
    // does not delete mSystem.
    ASSERT_TRUE(mParticles->AddSystem("fire", mSystem));
  }
  void TearDown() override {
    delete mManager;  // the effects go before the systems
    mManager = nullptr;
    delete mParticles;
    GuiDrawTest::TearDown();
  }
  cDOParticleEffect* Add(const char* system) {
    cDOParticleEffect* effect = new cDOParticleEffect(cRect(0.0f, 0.0f, 1.0f, 1.0f), "ID_FIRE", system);
    EXPECT_TRUE(mManager->AddObject(effect, cDisplayObjectList::kAddImmediately));
    return effect;
  }
  cHandleTable mHandles{8};
  ParticleManager* mParticles = nullptr;
  tSystem* mSystem = nullptr;
};

TEST_F(ParticleEffectTest, ThirtyASecondAtSixtyFramesEmitsEverySecondFrame) {
  cDOParticleEffect* effect = Add("fire");
  EXPECT_EQ(effect->mEmitRate, 30);
  EXPECT_EQ(effect->mClearFlags, 6u);
  EXPECT_EQ(effect->GetSystem(), mSystem);
  // At 30 a second one particle is due every 1/30 s, which is two frames of 1/60 s. Integer
  // division gives the expected count: 0 after frame 1, 1 after frames 2 and 3, 30 after frame 60.
  for (int frame = 1; frame <= 60; ++frame) {
    mManager->Update(kSixtieth);
    EXPECT_EQ(mSystem->GetLiveCount(), frame / 2) << frame;
  }
  // The system is updated only while it has live particles: not on the
  // first frame.
  EXPECT_EQ(mSystem->mUpdates, 59);
  mManager->Render();
  EXPECT_EQ(mSystem->mRenders, 1);
  // Its view is the object's quarter of the screen.
  ExpectRect(effect->mView.mOuterRect, cRect(0.5f, 0.0f, 0.5f, 0.5f));
}

TEST_F(ParticleEffectTest, ALongFrameEmitsItsWholeIntervalsButNeverMoreThanThePool) {
  cDOParticleEffect* effect = Add("fire");
  // A tenth of a second holds three intervals of 1/30 s, and all three particles come out in this
  // one update.
  mManager->Update(0.1f);
  EXPECT_EQ(mSystem->GetLiveCount(), 3);
  EXPECT_EQ(effect->mEmitClock, 0.0f) << "the remainder is not kept";
  // A hundred seconds would call for 3000 particles. The pool holds 64, and the three already
  // alive count towards that.
  mManager->Update(100.0f);
  EXPECT_EQ(mSystem->GetLiveCount(), 64);
}

TEST_F(ParticleEffectTest, NoRateEmitsNothingAndInactiveKillsEverything) {
  cDOParticleEffect* effect = Add("fire");
  // A rate of 0 has no interval to divide by and must be caught before the division. A negative
  // rate is treated the same way.
  effect->mEmitRate = 0;
  for (int i = 0; i < 10; ++i) mManager->Update(kSixtieth);
  EXPECT_EQ(mSystem->GetLiveCount(), 0);
  effect->mEmitRate = -5;
  mManager->Update(1.0f);
  EXPECT_EQ(mSystem->GetLiveCount(), 0);

  effect->mEmitRate = 30;
  mManager->Update(0.2f);
  ASSERT_GT(mSystem->GetLiveCount(), 0);
  // Switching the effect off removes the living particles at the next update and not just the new
  // ones. The full second that follows shows that emission has stopped too.
  effect->mActive = 0;
  mManager->Update(kSixtieth);
  EXPECT_EQ(mSystem->GetLiveCount(), 0);
  mManager->Update(1.0f);
  EXPECT_EQ(mSystem->GetLiveCount(), 0);
}

TEST_F(ParticleEffectTest, AnUnknownOrDeletedSystemEmitsAndDrawsNothing) {
  // Must exist before the effect is made, since the missing name is reported during construction.
  DebugCapture capture;
  cDOParticleEffect* unknown = Add("smoke");
  EXPECT_EQ(unknown->GetSystem(), nullptr);
  EXPECT_TRUE(capture.Contains("no particle system 'smoke'"));
  for (int i = 0; i < 10; ++i) mManager->Update(kSixtieth);
  Fill(0xFF000000u);
  mManager->Render();
  // Any pixel other than the black fill would mean that the effect had drawn something.
  EXPECT_EQ(CountNot(0xFF000000u), 0);
  EXPECT_EQ(mSystem->GetLiveCount(), 0);

  // The manager going away takes the system with it; the effect notices.
  cDOParticleEffect* fire = Add("fire");
  mManager->Update(0.1f);
  delete mParticles;
  // Cleared because TearDown deletes this pointer again, which does nothing on null.
  mParticles = nullptr;
  EXPECT_EQ(fire->GetSystem(), nullptr);
  // The effect outlives its system here, so updating and drawing must cope with the null system
  // and not reach into freed memory.
  mManager->Update(0.1f);
  mManager->Render();
}

TEST_F(ParticleEffectTest, ItsViewLeavesTheInspectorWithIt) {
  cDOParticleEffect* effect = Add("fire");
  // Registering gives the view a row on the inspector's page, identified by the view's address.
  EXPECT_EQ(effect->mView.RegisterSettings(), 1);
  char id[DisplayManager::kDebugPageIDBytes];
  DisplayManager::FormatDebugPageID(&effect->mView, id);
  EXPECT_NE(mManager->GetDebugPage()->mChildList.FindByID(id, false), nullptr);
  // Detaching takes the effect off the manager without deleting it, so the test owns it and
  // deletes it on the next line.
  mManager->RemoveObjectByID("ID_FIRE", cDisplayObjectList::kRemoveDetach);
  delete effect;
  // The view is part of the effect. A row that stayed behind would point at freed memory.
  EXPECT_EQ(mManager->GetDebugPage()->mChildList.FindByID(id, false), nullptr);
}

// The floor model: "gui/floor.rom" and the two environment textures.
class FloorModelTest : public GuiDrawTest {
 protected:
  void SetUp() override {
    GuiDrawTest::SetUp();
    // The model manager is a member of the fixture but is reached through a global pointer, so
    // TearDown has to clear that pointer before the member goes.
    SetModelManager(&mModels);
    mModels.GetSearchPaths().AddPath(".");
    Put("white.bog", rendertest::MakeBog(32, 1, 1, 1, Solid(1, 1, 0xFFFFFFFFu)));
    Put("gui/floorskin.bog", rendertest::MakeBog(32, 2, 2, 1, Solid(2, 2, 0xFF808080u)));
    Put("env/env1.bog", rendertest::MakeBog(32, 2, 2, 1, Solid(2, 2, 0xFF0000FFu)));
    // This texture is 4 x 4 while the first is 2 x 2, so a width of 4 shows that the right file
    // landed in the second slot.
    Put("env/env2.bog", rendertest::MakeBog(32, 4, 4, 1, Solid(4, 4, 0xFF00FF00u)));
    rendertest::RomSpec spec;
    spec.textures = {{"floorskin"}};
    rendertest::RomMeshSpec mesh;
    // Two triangles share the edge between vertices 1 and 2 and form a flat square.
    mesh.triangles = {{0, 2, 1}, {1, 2, 3}};
    for (uint32_t i = 0; i < 4; ++i) {
      rendertest::RomVertexSpec v;
      // Bit 0 of the index picks the side in x and bit 1 the side in z: vertex 0 is (-1, 0, -1),
      // vertex 1 is (1, 0, -1) and vertex 3 is (1, 0, 1).
      v.position = {(i & 1) ? 1.0f : -1.0f, 0.0f, (i & 2) ? 1.0f : -1.0f};
      mesh.vertices.push_back(v);
    }
    spec.meshes = {mesh};
    Put("gui/floor.rom", rendertest::BuildRom(spec));
  }
  void TearDown() override {
    // The floor goes while the model manager is still set, and only then is the global pointer
    // cleared.
    delete mManager;
    mManager = nullptr;
    SetModelManager(nullptr);
    GuiDrawTest::TearDown();
  }
  cDOFloorModel* Add(const char* model) {
    cDOFloorModel* floor = new cDOFloorModel(model, cRect(-1.0f, -1.0f, 2.0f, 1.0f), "ID_FLOORMODEL", 0, 0, 0, 0);
    EXPECT_TRUE(mManager->AddObject(floor, cDisplayObjectList::kAddImmediately));
    return floor;
  }
  ModelManager mModels{16};
};

TEST_F(FloorModelTest, TheModelWearsRenderFlags7AndBothEnvironmentTextures) {
  // Counted before the load, so that a search path left behind shows up as a difference
  // afterwards.
  const int32_t paths = PathsInUse(mTextures.GetSearchPaths());
  cDOFloorModel* floor = Add("gui/floor.rom");
  ASSERT_NE(floor->mpModel, nullptr);
  EXPECT_EQ(floor->mModels.Get(0), floor->mpModel);
  EXPECT_EQ(floor->mpModel->mRenderFlags, 7u);
  ASSERT_NE(floor->mpEnvTexture1, nullptr);
  EXPECT_EQ(floor->mpEnvTexture2->GetWidth(), 4u);
  EXPECT_EQ(floor->mpModel->mpModel->GetEnvironmentTexture(0), floor->mpEnvTexture1);
  EXPECT_EQ(floor->mpModel->mpModel->GetEnvironmentTexture(1), floor->mpEnvTexture2);
  EXPECT_EQ(PathsInUse(mTextures.GetSearchPaths()), paths) << "\"gui\" is on the paths only for the load";
  EXPECT_STREQ(floor->GetClassName(), "cDisplayObject3D");
  EXPECT_FLOAT_EQ(floor->mZedOffset, -0.1f);
  EXPECT_EQ(floor->mAvailable, 0u);

  // The camera at the eye looks at (0, 0.1, 0).
  const cVector3 forward = floor->mCamera.mRotation.row[2];
  cVector3 toTarget = cVector3(0.0f, 0.1f, 0.0f) - cVector3(0.0f, 1.6f, -4.0f);
  toTarget.Normalise();
  // Both vectors have length 1, so a dot product of 1 means that they point the same way. The 0
  // below means that the sideways axis is at right angles to the view.
  EXPECT_NEAR(forward.Dot(toTarget), 1.0f, 1e-5f);
  EXPECT_NEAR(floor->mCamera.mRotation.row[0].Dot(forward), 0.0f, 1e-5f);
  EXPECT_EQ(floor->mCamera.mNear, 0.01f);
  EXPECT_EQ(floor->mCamera.mFar, 6000.0f);
  EXPECT_FLOAT_EQ(floor->mCameraScaleY, 0.5f);

  // Reloading replaces the one instance; a model that does not load leaves none.
  DebugCapture capture;
  EXPECT_NE(floor->LoadModel("gui/floor.rom"), nullptr);
  EXPECT_EQ(floor->mModels.Count(), 1);
  // A failed load also drops the model that was there before, so the floor must draw with no model
  // at all, as the render below does.
  EXPECT_EQ(floor->LoadModel("gui/none.rom"), nullptr);
  EXPECT_EQ(floor->mModels.Count(), 0);
  Fill(0xFF000000u);
  mManager->Render();
}

TEST_F(FloorModelTest, TurningTakesTheShortWayAtThreeRadiansASecond) {
  cDOFloorModel* floor = Add("gui/floor.rom");
  ASSERT_NE(floor->mpModel, nullptr);
  // Spinning is turned off because it would move the target along with the angle, leaving no turn
  // to test.
  floor->mSpin = 0;
  // 350 degrees away is 10 degrees the other way.
  floor->mTargetAngle = 350.0f * kPi / 180.0f;
  int frames = 0;
  // An exact comparison of floats can end this loop because the last step sets the angle to the
  // target itself. The limit of 100 frames keeps a failure from hanging the test.
  while (floor->mAngle != floor->mTargetAngle && frames < 100) {
    mManager->Update(kSixtieth);
    ++frames;
    // Going down from 0 wraps to just under 2 pi: the first step of 0.05 rad gives about 6.23,
    // above the target of 6.11. Turning the long way up would give values between the two and fail
    // here.
    EXPECT_TRUE(floor->mAngle == 0.0f || floor->mAngle >= floor->mTargetAngle) << floor->mAngle;
  }
  // 10 degrees at 3 rad/s: 0.058 s, the fourth frame snapping onto it.
  EXPECT_EQ(frames, 4);
  // The model's own matrix must follow the angle, or the turn would not be seen.
  const cMatrix33 turned = cMatrix33::RotationY(floor->mAngle);
  EXPECT_NEAR(floor->mpModel->mMatrix.row[0].x, turned.row[0].x, 1e-6f);
  EXPECT_NEAR(floor->mpModel->mMatrix.row[0].z, turned.row[0].z, 1e-6f);

  // Back the short way up through 0, and a target given past 2 pi is met.
  floor->mTargetAngle = 2.0f * kPi + 0.1f;
  for (int i = 0; i < 10; ++i) mManager->Update(kSixtieth);
  EXPECT_NEAR(floor->mAngle, 0.1f, 1e-5f);
}

TEST_F(FloorModelTest, SpinningAdvancesOneRadianASecondAndTheTargetFollows) {
  cDOFloorModel* floor = Add("gui/floor.rom");
  for (int i = 0; i < 60; ++i) mManager->Update(kSixtieth);
  EXPECT_NEAR(floor->mAngle, 1.0f, 1e-4f);
  // The target moves with the spin, so no turn is left over to make up when the spin stops.
  EXPECT_EQ(floor->mTargetAngle, floor->mAngle);
  const cMatrix33 spun = cMatrix33::RotationY(floor->mAngle);
  EXPECT_NEAR(floor->mpModel->mMatrix.row[2].x, spun.row[2].x, 1e-6f);
  floor->mSpinForward = 0;
  // Two seconds backwards from 1 rad gives -1, which wraps to 2 pi - 1, about 5.28. The tolerance
  // is wider than above because rounding adds up over more frames.
  for (int i = 0; i < 120; ++i) mManager->Update(kSixtieth);
  EXPECT_NEAR(floor->mAngle, 2.0f * kPi - 1.0f, 1e-3f);
}

}  // namespace
}  // namespace guitest
