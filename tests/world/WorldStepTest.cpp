// The world step over the level world: cSimWorld driving the object-list
// passes through the world's client, real PhysicalEntity objects filed in the
// world grid and colliding with a synthetic skin, the Colliding list's moving
// meshes, the pool of smashed bodies, and when dying entities are reaped.
#include "world/WorldSimClient.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEntities.h"
#include "anim/JigBody.h"
#include "anim/JigPhysics.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/LevelCollision.h"
#include "physics/sim/Broadphase.h"
#include "physics/sim/SmashBodyPool.h"
#include "physics/sim/WorldGrid.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/VehicleContact.h"
#include "tests/support/SceneSkin.h"
#include "tests/support/SphereBody.h"

namespace {

using namespace testing_world;
using Lines = std::vector<std::string>;

constexpr float kSubstep = 1.0f / 60.0f;

// A ball that steps its own body from the entity hooks, as the simple
// physical objects do: contacts resolved before any impulse pass, gravity,
// impulses in the second forces walk, integration after physics, and the
// volume carried along.
class Ball : public PhysicalEntity {
 public:
  Ball(const cVector3& position, float radius, bool dynamic = true) : PhysicalEntity(kEntityKindTrashObject) {
    SetUpBall(mBody, mSpheres, position, radius, 1.0f);
    mBody.mpCollisionVolume = &mSpheres;
    SetBody(&mBody);
    SetCollisionVolume(&mSpheres);
    SetDynamic(dynamic);
    ObjectList::AddToPhysicalList(this);
    Activate();
  }
  ~Ball() override {
    // The body is a member: leave while it is still there.
    ObjectList::RemoveFromPhysicalList(this);
    SetBody(nullptr);
    if (mpDeleted != nullptr) *mpDeleted = true;
  }
  void PreCollide(float dt) override {
    if (!mBody.IsFrozen()) mBody.ResolveContacts(dt);
  }
  void ApplyForces(float dt) override { mBody.ApplyGravity(dt); }
  void PostForces(float dt) override { mBody.ApplyCollisionImpulses(dt); }
  void PostPhysicsUpdate(float dt) override { mBody.Integrate(dt); }
  void UpdateAttachments(float) override { mSpheres.MoveTo(mBody.mPosition, mBody.mRotation); }
  void ContactCallback() override { ++mContactCalls; }

  cPhysicsBody mBody;
  CollisionSphereSet mSpheres;
  int mContactCalls = 0;
  bool* mpDeleted = nullptr;
};

// Records the time of the step's input pass with the call.
class Rider : public LoggingEntity {
 public:
  using LoggingEntity::LoggingEntity;
  void ProcessInput(float t) override {
    Note("ProcessInput");
    mInputTimes.push_back(t);
  }
  std::vector<float> mInputTimes;
};

// The level world's pieces around each test: the world's client, the
// contact pools, the scene skin as the level, a game-sized grid over it, and
// the world clock.
class WorldStepTest : public ObjectListFixture {
 protected:
  void SetUp() override {
    ObjectListFixture::SetUp();
    InstallWorldSimClient();
    BodyContact::InitPool(BodyContact::kPoolSize);
    VehicleContact::InitPool(VehicleContact::kPoolSize);
    WorldGravity = kDefaultGravity;
    scene_skin::PublishSceneMaterials();
    mSkinBytes = scene_skin::BuildSceneSkin();
    ASSERT_TRUE(mSkin.SetSkinData(mSkinBytes.data(), mSkinBytes.size()));
    mLevel.mpSkin = &mSkin;
    SetLevelCollision(&mLevel);
    mGrid = std::make_unique<WorldGrid>(mSkin.mBounds, WorldGrid::kGameRecordCount, WorldGrid::kGameInitialNodes,
                                        WorldGrid::kGameNodeBlockSize);
    SetWorldGrid(mGrid.get());
  }
  void TearDown() override {
    // Entities leave the grid as they go, so they go first.
    ObjectListFixture::TearDown();
    SetWorldGrid(nullptr);
    mGrid.reset();
    SetLevelCollision(nullptr);
    PublishSurfacePhysics(nullptr, nullptr, 0);
    SetSimWorldClient(nullptr);
  }

  // One in-game frame around the world step; the remainder is carried as
  // the in-game state carries it.
  void RunFrame(float frameTime = kSubstep) {
    ObjectList::UpdateLifeStates(frameTime);
    mSim.Step(frameTime, 0);
    mSim.mCarriedTime = mSim.mRemainder;
    ObjectList::UpdateRenderables();
    ObjectList::PostUpdateAndReap();
  }
  void RunSeconds(float seconds) {
    const int frames = static_cast<int>(seconds / kSubstep + 0.5f);
    for (int i = 0; i < frames; ++i) RunFrame();
  }

  bool CellHolds(int32_t x, int32_t z, const GridRecord* record) const {
    for (const GridNode* node = mGrid->GetCell(x, z); node != nullptr; node = node->mpNextInCell)
      if (node->mpRecord == record) return true;
    return false;
  }

  std::vector<uint8_t> mSkinBytes;
  CollisionTriMesh mSkin;
  LevelCollision mLevel;
  std::unique_ptr<WorldGrid> mGrid;
  cSimWorld mSim;
};

// ---- The order of the passes ----

struct StepCase {
  const char* mName;
  float mFrameTime;
  int32_t mPaused;
  int32_t mbInput;
  float mTimeScale;
  int mSubsteps;  // substeps that run the object passes
  bool mInputPass;
};

class WorldStepOrder : public WorldStepTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(WorldStepOrder, ThePassesRunInTheWorldStepsOrder) {
  const StepCase& c = GetParam();
  auto* rider = new Rider(&mLog, "rider");
  ObjectList::AddToProcessInputsList(rider);
  rider->Activate();
  auto* crate = new LoggingPhysical(&mLog, "crate");
  crate->mbNoLateUpdate = 0;
  ObjectList::AddToPhysicalList(crate);
  crate->Activate();

  mSim.mbInputEnabled = c.mbInput;
  mSim.SetTimeScale(c.mTimeScale, 0.0f);
  const float h = mSim.Step(c.mFrameTime, c.mPaused);

  Lines expected;
  if (c.mInputPass) expected.push_back("rider:ProcessInput");
  for (int i = 0; i < c.mSubsteps; ++i) {
    for (const char* call :
         {"PrePhysics", "ClearContacts", "PreCollide", "ApplyForces", "PostForces", "SyncFromBody", "PostPhysicsUpdate",
          "UpdateWorldGrid", "UpdateAttachments", "PostPhysicsAlways", "LateUpdate"})
      expected.push_back(std::string("crate:") + call);
    if (c.mbInput != 0) expected.push_back("rider:PostProcessInput");
  }
  EXPECT_EQ(mLog.mLines, expected);
  if (c.mInputPass) {
    ASSERT_EQ(rider->mInputTimes.size(), 1u);
    // Once per step, with the step's whole time; 0 while time stands still.
    EXPECT_FLOAT_EQ(rider->mInputTimes[0], static_cast<float>(c.mSubsteps) * h);
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, WorldStepOrder,
                         ::testing::Values(StepCase{"TwoSubstepsWithInput", 2.0f / 60.0f + 0.001f, 0, 1, 1.0f, 2, true},
                                           StepCase{"InputOff", 1.0f / 60.0f, 0, 0, 1.0f, 1, false},
                                           StepCase{"SlowMotion", 1.0f / 60.0f, 0, 1, 0.25f, 1, true},
                                           StepCase{"Held", 3.0f / 60.0f, 1, 1, 1.0f, 0, false},
                                           StepCase{"TimeStandsStill", 1.0f / 60.0f, 0, 0, 0.0f, 0, true}),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.mName); });

// ---- Balls on the skin ----

TEST_F(WorldStepTest, BallsFallRestOnTheSkinAndMoveThroughTheGrid) {
  auto* dropped = new Ball({0, 3, 0}, 0.5f);
  auto* under = new Ball({12, 0.6f, 12}, 0.5f);
  auto* onTop = new Ball({12.3f, 2.5f, 12}, 0.5f);  // lands on `under`, off centre
  auto* thrown = new Ball({-60, 1.0f, -60}, 0.5f);
  thrown->mBody.SetVelocity({15, 0, 0}, {0, 0, 0});
  EXPECT_EQ(dropped->mpGridNode, nullptr) << "filed at its first post-physics pass";

  RunFrame();
  for (Ball* b : {dropped, under, onTop, thrown}) {
    ASSERT_NE(b->mpGridNode, nullptr);
    EXPECT_EQ(b->mpGridNode->mpEntity, static_cast<SimEntity*>(b));
    EXPECT_TRUE(b->mpGridNode->HasRange());
  }
  const GridRecord* record = thrown->mpGridNode;
  const GridCellRange start = record->mRange;
  EXPECT_TRUE(CellHolds(start.x0, start.z0, record));

  int pairTests = 0;
  for (int frame = 0; frame < 60; ++frame) {
    RunFrame();
    pairTests += GetBroadphasePairTests();
  }
  // 15 units a second crosses cells of 6.25 units: the record moved with it,
  // leaving the old cell.
  const GridCellRange now = record->mRange;
  EXPECT_GT(now.x0, start.x0 + 1);
  EXPECT_EQ(now.z0, start.z0);
  EXPECT_FALSE(CellHolds(start.x0, start.z0, record));
  EXPECT_TRUE(CellHolds(now.x0, now.z0, record));
  EXPECT_EQ(thrown->mpGridNode, record) << "the same record is re-filed";
  EXPECT_GT(pairTests, 0) << "the falling ball met the one below through the grid";

  RunSeconds(4.0f);
  EXPECT_NEAR(dropped->mBody.mPosition.y, 0.5f, 0.05f);
  EXPECT_NEAR(under->mBody.mPosition.y, 0.5f, 0.05f);
  EXPECT_NEAR(thrown->mBody.mPosition.y, 0.5f, 0.05f);
  EXPECT_GT(dropped->mContactCalls, 0);
  // The upper ball rolled off or rests on the lower one, never inside it.
  EXPECT_GE((onTop->mBody.mPosition - under->mBody.mPosition).Length(), 0.95f);
  EXPECT_GE(onTop->mBody.mPosition.y, 0.45f);
  EXPECT_LT(dropped->mBody.mLinearVelocity.Length(), 0.1f);
}

// The world's light physics runs in every substep: a jig ball falls, meets a
// ball of the level world on its way (through the grid) and comes to rest
// on the skin.
TEST_F(WorldStepTest, TheLightPhysicsStepsInEverySubstep) {
  auto* ball = new Ball({0, 0.5f, 0}, 0.5f);
  JigBody jig;
  const cSphere sphere({0, 0, 0}, 0.3f);
  jig.mVolume.CopySpheres(&sphere, 1);
  jig.PlaceAt({0.5f, 2.0f, 0});
  ASSERT_TRUE(GetWorldJigPhysics().AddBody(&jig));
  RunFrame(2.0f / 60.0f + 0.001f);
  EXPECT_FLOAT_EQ(jig.mLinearVelocity.y, 2.0f * kSubstep * -25.0f * JigBody::kDefaultGravityScale);
  RunSeconds(2.0f);
  EXPECT_GT(jig.mPosition.x, 0.9f);  // pushed off the ball
  EXPECT_NEAR(jig.mPosition.y, 0.3f, 0.05f);
  GetWorldJigPhysics().RemoveBody(&jig);
  ball->Kill();
}

TEST_F(WorldStepTest, OnlyLiveAwakeDynamicEntitiesWithAVolumeLookForContacts) {
  // Five balls sunk into the floor, far enough apart to meet only the skin.
  auto* mover = new Ball({0, 0.4f, 0}, 0.5f);
  auto* wall = new Ball({5, 0.4f, 0}, 0.5f, false);
  auto* ghost = new Ball({10, 0.4f, 0}, 0.5f);
  ghost->SetCollisionVolume(nullptr);
  auto* sleeper = new Ball({15, 0.4f, 0}, 0.5f);
  sleeper->mBody.Deactivate();
  auto* idle = new Ball({20, 0.4f, 0}, 0.5f);
  idle->Deactivate();
  sleeper->mBody.mContactCount = 1;  // a mirror record's count, say

  CollideObjectsWithWorld();
  EXPECT_EQ(mover->mContactCalls, 1) << "once, however many contacts";
  EXPECT_GT(mover->mBody.mContactCount, 0);
  for (Ball* b : {wall, ghost, sleeper, idle}) EXPECT_EQ(b->mContactCalls, 0);
  EXPECT_EQ(sleeper->mBody.mContactCount, 0) << "a frozen live member's contacts are cleared too";
}

// ---- Dying entities ----

TEST_F(WorldStepTest, ADyingEntityIsReapedAtTheEndOfTheFrameNotDuringTheStep) {
  new Ball({0, 0.5f, 0}, 0.5f);
  auto* victim = new Ball({0.9f, 0.5f, 0}, 0.5f);  // pressed against the first
  bool deleted = false;
  victim->mpDeleted = &deleted;
  RunFrame();
  ASSERT_NE(victim->mpGridNode, nullptr);
  const uint32_t freeRecords = mGrid->GetFreeRecordCount();

  // Killed after a frame: Dying, Remove at the next frame's first pass.
  victim->Kill();
  ObjectList::UpdateLifeStates(kSubstep);
  EXPECT_EQ(victim->GetState(), kEntityRemove);
  const cVector3 where = victim->mBody.mPosition;
  mSim.Step(3.0f / 60.0f, 0);

  // The step took it out of the physical lists in its first substep and
  // moved it no more, but deleted nothing: it is still filed and listed.
  EXPECT_FALSE(deleted);
  EXPECT_FALSE(ObjectList::IsInList(victim, ObjectList::kPhysical));
  EXPECT_FALSE(ObjectList::IsInList(victim, ObjectList::kPhysicalDynamic));
  EXPECT_TRUE(victim->IsInObjectList());
  EXPECT_EQ(victim->mBody.mPosition, where);
  EXPECT_NE(victim->mpGridNode, nullptr);
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kPhysical), 1);

  ObjectList::PostUpdateAndReap();
  EXPECT_TRUE(deleted);
  EXPECT_EQ(mGrid->GetFreeRecordCount(), freeRecords + 1) << "its record went back with it";
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kObject), 1);
  RunFrame();
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kObject), 1);
}

// ---- The Colliding list ----

// A placed moving mesh as the model entities are: an Entity that is also a
// SimEntity, without a body, its mesh in its own frame at the origin.
class Platform : public Entity, public SimEntity {
 public:
  Platform() : Entity(kEntityKindModelEntity) {
    scene_skin::SkinWriter skin;
    // The deck at y = 5 over x, z in [40, 60], and a front face under it.
    skin.AddQuad({40, 5, 40}, {40, 5, 60}, {60, 5, 60}, {60, 5, 40}, scene_skin::kMaterialGrippy);
    skin.AddQuad({40, 4, 40}, {40, 5, 40}, {60, 5, 40}, {60, 4, 40}, scene_skin::kMaterialGrippy);
    mBytes = skin.Bytes();
    mMesh.SetSkinData(mBytes.data(), mBytes.size());
    ObjectList::AddToCollidingList(this);
    Activate();
  }
  const cVector3& GetPosition() const override { return mOrigin; }
  const cMatrix33& GetOrientation() const override { return kMatrix33Identity; }
  uint32_t GetLifeState() const override { return mState; }
  cPhysicsBody* GetBody() const override { return nullptr; }
  CollisionVolume* GetCollisionVolume() const override { return nullptr; }
  const CollisionTriMesh* GetCollidingMesh() const override { return &mMesh; }

  std::vector<uint8_t> mBytes;
  CollisionTriMesh mMesh;
  cVector3 mOrigin{0, 0, 0};
};

TEST_F(WorldStepTest, BallsLandOnTheMovingMeshesOfTheCollidingList) {
  // A Colliding member that is no SimEntity is passed over.
  auto* plain = new LoggingEntity(&mLog, "plain");
  ObjectList::AddToCollidingList(plain);
  plain->Activate();
  auto* platform = new Platform;
  ASSERT_GT(platform->mMesh.mBounds.max.x, platform->mMesh.mBounds.min.x);
  auto* ball = new Ball({50, 7, 50}, 0.5f);

  RunSeconds(2.0f);
  EXPECT_NEAR(ball->mBody.mPosition.y, 5.5f, 0.05f);

  // Dying, the platform stops holding it up.
  platform->Kill();
  RunSeconds(2.0f);
  EXPECT_NEAR(ball->mBody.mPosition.y, 0.5f, 0.05f);
}

// ---- The pool of smashed bodies ----

TEST_F(WorldStepTest, AWokenPieceWakesThePhysicalEntitiesAroundIt) {
  ASSERT_EQ(GetSmashBodyPool().GetCount(), ObjectList::kDefaultSmashingBodyPoolSize);
  auto* neighbour = new Ball({0, 0.5f, 0}, 0.5f);
  auto* distant = new Ball({5, 0.5f, 0}, 0.5f);
  neighbour->mBody.Deactivate();
  distant->mBody.Deactivate();

  cPhysicsBody* piece = GetSmashBodyPool().Acquire();
  ASSERT_NE(piece, nullptr);
  CollisionSphereSet spheres;
  const cSphere sphere({0, 0, 0}, 0.5f);
  spheres.CopySpheres(&sphere, 1);
  spheres.SetTransform({1.05f, 0.5f, 0}, kMatrix33Identity);  // a gap smaller than a tenth of its half diagonal
  piece->mpCollisionVolume = &spheres;
  static_cast<SmashPieceBody*>(piece)->WakeNeighbours();
  EXPECT_FALSE(neighbour->mBody.IsFrozen());
  EXPECT_TRUE(distant->mBody.IsFrozen());

  piece->mpCollisionVolume = nullptr;
  GetSmashBodyPool().Release(piece);
  EXPECT_EQ(GetSmashBodyPool().GetCount(), ObjectList::kDefaultSmashingBodyPoolSize);
}

}  // namespace
