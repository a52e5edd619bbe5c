// Level boats: the model by name, the run along the path only while the
// game runs, the kept-level frame on a slope (a rotation with its up axis
// straight up) and the teardown of its effect.
#include "world/LevelBoat.h"

#include <memory>

#include <gtest/gtest.h>

#include "SmasherWorld.h"
#include "physics/collision/CollisionSphereSet.h"
#include "tests/support/SphereBody.h"
#include "world/ObjectList.h"
#include "world/Path.h"
#include "world/PhysicalEntity.h"

namespace {

using namespace smasher_world;
using namespace world_fakes;

// A ball stepping its own body from the entity hooks.
class ShotBall : public PhysicalEntity {
 public:
  // The test owns the ball through a unique_ptr, so auto-delete is off and the object lists leave
  // its deletion to the test. Body and spheres are wired together before the ball joins the
  // Physical list and goes live, so the first pass already finds a complete body of radius 0.5 and
  // mass 10.
  explicit ShotBall(const cVector3& position) : PhysicalEntity(kEntityKindTrashObject) {
    mbAutoDelete = 0;
    SetUpBall(mBody, mSpheres, position, 0.5f, 10.0f);
    mBody.mpCollisionVolume = &mSpheres;
    SetBody(&mBody);
    SetCollisionVolume(&mSpheres);
    SetDynamic(true);
    ObjectList::AddToPhysicalList(this);
    Activate();
  }
  // mBody is a member and is destroyed before the base class destructor runs, so the ball leaves
  // the lists and drops its body pointer here, while both objects still exist.
  ~ShotBall() override {
    ObjectList::RemoveFromAllLists(this);
    SetBody(nullptr);
  }
  // A frozen body skips contact solving, so a ball at rest is not stirred by its own contacts.
  void PreCollide(float dt) override {
    if (!mBody.IsFrozen()) mBody.ResolveContacts(dt);
  }
  // The step relies on the order of these hooks: contacts, gravity, collision impulses,
  // integration, and then the spheres follow the new body pose. Moving the spheres before
  // integration would leave them one substep behind the body.
  void ApplyForces(float dt) override { mBody.ApplyGravity(dt); }
  void PostForces(float dt) override { mBody.ApplyCollisionImpulses(dt); }
  void PostPhysicsUpdate(float dt) override { mBody.Integrate(dt); }
  void UpdateAttachments(float) override { mSpheres.MoveTo(mBody.mPosition, mBody.mRotation); }

  cPhysicsBody mBody;
  CollisionSphereSet mSpheres;
};

// The triple product of the rows: +1 for a pure rotation, negative when the frame is mirrored.
float Determinant(const cMatrix33& m) { return m.row[0].Dot(m.row[1].Cross(m.row[2])); }

// Counts the point-file effects made, updated and deleted.
class EffectCounter : public EffectHooks {
 public:
  class Effect : public PointFileEffect {
   public:
    // Construction and destruction keep mLive equal to the number of effects in existence, so the
    // counter has to outlive the effects it made.
    explicit Effect(EffectCounter* counter) : mpCounter(counter) { ++counter->mLive; }
    ~Effect() override { --mpCounter->mLive; }
    void Reserve(int32_t) override {}
    void DeleteAll() override {}
    // A boat emits once for each update in which it runs, so this count tells whether the effect
    // moved along with it.
    void EmitAll(int32_t, const cVector3&, const cMatrix33&) override { ++mpCounter->mUpdates; }
    void Load(const char* file) override { mpCounter->mFiles.emplace_back(file); }
    EffectCounter* mpCounter;
  };
  // The effect is handed over as a raw pointer and the receiver has to delete it; mLive falls
  // again when it does.
  PointFileEffect* CreatePointFileEffect() override { return new Effect(this); }
  std::vector<std::string> mFiles;
  int mLive = 0;
  int mUpdates = 0;
};

class LevelBoatTest : public SmasherWorldTest {
 protected:
  void SetUp() override {
    SmasherWorldTest::SetUp();
    // The hooks go in before a boat is loaded, because Load creates the effect through them.
    SetEffectHooks(&mEffects);
    const Bytes boat = BoxModel({-1, -0.5f, -2}, {1, 0.5f, 2});
    PutFile("Levels/Cancun/Can_Grl/Models/Can_speed_boat.rom", boat);
    PutFile("Levels/Cancun/Can_Grl/Models/JetSkiGirl.rom", boat);
    // A straight climb along +z: 1 up for every 2 along.
    mPath = std::make_unique<Path>(4, -1);
    // Node i lies at (0, 5i, 10i), so the path runs from the origin to (0, 15, 30). All nodes are
    // set before Build.
    for (int i = 0; i < 4; ++i) mPath->SetNode(i, {0.0f, 5.0f * i, 10.0f * i}, 0, 0, 0, 1.0f);
    ASSERT_TRUE(mPath->Build());
  }
  void TearDown() override {
    // The boats go first: their effects still count down in mEffects, and the path they follow is
    // a fixture member that lives until after TearDown.
    ObjectList::DeleteAutoDeleteEntities();
    SetEffectHooks(nullptr);
    SmasherWorldTest::TearDown();
  }
  LevelBoat* Boat(const char* name, bool keepLevel, float speed = 0.5f) {
    LevelBoat* boat = CreateEntity<LevelBoat>();
    // These are EXPECTs because a gtest ASSERT returns without a value and so cannot stand in a
    // function that returns a pointer.
    EXPECT_NE(boat, nullptr);
    EXPECT_TRUE(boat->Load(name, mPath.get(), speed, keepLevel));
    return boat;
  }

  EffectCounter mEffects;
  std::unique_ptr<Path> mPath;
};

TEST_F(LevelBoatTest, TheNameChoosesTheModelOnItsFirstFourteenCharacters) {
  // "cancun jet ski" is exactly 14 characters long. Longer names match on that prefix, while the
  // 13 characters of "cancun jet sk" fall one short.
  EXPECT_TRUE(LevelBoat::IsJetSkiName("cancun jet ski"));
  EXPECT_TRUE(LevelBoat::IsJetSkiName("cancun jet skiing today"));
  EXPECT_FALSE(LevelBoat::IsJetSkiName("cancun jet sk"));
  EXPECT_FALSE(LevelBoat::IsJetSkiName("cancun speed boat"));
  EXPECT_FALSE(LevelBoat::IsJetSkiName(nullptr));
  LevelBoat* ski = Boat("cancun jet skiing today", true);
  EXPECT_TRUE(ski->IsJetSki());
  EXPECT_EQ(mEffects.mFiles.back(), "Levels\\Cancun\\Can_Grl\\Models\\JetSkiGirl.pts");
  LevelBoat* boat = Boat("anything", true);
  EXPECT_FALSE(boat->IsJetSki());
  EXPECT_EQ(boat->GetState(), kEntityLive);
  // The draw list is keyed by non-const pointers, so the cast serves the lookup and nothing is
  // changed through it.
  EXPECT_TRUE(mHooks.mDrawList.mListed.count(const_cast<ModelInstance*>(boat->GetInstance())));

  LevelBoat* lost = CreateEntity<LevelBoat>();
  EXPECT_FALSE(lost->Load("anything", nullptr, 1.0f, true)) << "no path, no boat";
}

TEST_F(LevelBoatTest, ItRunsOnlyWhileTheGameRuns) {
  LevelBoat* boat = Boat("cancun speed boat", true);
  const cVector3 start = boat->GetPosition();
  const int32_t notRunning[] = {SessionHooks::kInGamePausedState, 2, 3, 5, 6, 7};
  for (int32_t state : notRunning) {
    mHooks.mSession.mSubState = state;
    // Twenty updates of half a second at 0.5 nodes a second would add up to 5 nodes of travel, so
    // even a partial advance in one of these states would show.
    for (int i = 0; i < 20; ++i) boat->UpdateLifeState(0.5f);
    EXPECT_EQ(boat->GetPosition(), start) << state;
  }
  EXPECT_EQ(mEffects.mUpdates, 0) << "the effect stands still too";
  mHooks.mSession.mSubState = SessionHooks::kInGameRunningState;
  boat->UpdateLifeState(0.5f);
  EXPECT_GT(boat->GetPosition().z, start.z);
  EXPECT_EQ(mEffects.mUpdates, 1);
  // The update has to carry the new position over to the model instance, or the boat would be
  // drawn where it was.
  EXPECT_EQ(boat->GetInstance()->mPosition, boat->GetPosition());
  EXPECT_EQ(boat->GetState(), kEntityLive) << "its own update never reaps it";
  EXPECT_TRUE(mHooks.mReplay.mUpdated.empty()) << "boats are not recorded";
}

TEST_F(LevelBoatTest, KeptLevelOnASlopeItStaysUprightAndUnmirrored) {
  LevelBoat* level = Boat("cancun speed boat", true);
  LevelBoat* follows = Boat("cancun speed boat", false);
  // Both boats advance by the same time on the same path, so they differ just in how their frame
  // is built.
  level->UpdateLifeState(0.3f);
  follows->UpdateLifeState(0.3f);
  const cMatrix33& m = level->GetOrientation();
  EXPECT_EQ(m.row[1], cVector3(0, 1, 0));
  EXPECT_NEAR(Determinant(m), 1.0f, 1e-5f);
  EXPECT_NEAR(m.row[2].Length(), 1.0f, 1e-5f);
  EXPECT_NEAR(m.row[2].Dot(m.row[1]), 0.0f, 1e-6f) << "forward laid flat: no skew";
  EXPECT_NEAR(m.row[2].z, 1.0f, 1e-5f);
  // The frame taken as written (row 0 = forward × up beside the path's own
  // forward) would mirror the boat and skew it on the slope.
  const cMatrix33& path = follows->GetOrientation();
  // On this climb forward is about (0, 0.447, 0.894). Crossed with up it gives (-0.894, 0, 0), so
  // the determinant is about -0.8, and forward dotted with up is 0.447 instead of 0.
  const cMatrix33 written(path.row[2].Cross(cVector3(0, 1, 0)), cVector3(0, 1, 0), path.row[2]);
  EXPECT_LT(Determinant(written), 0.0f);
  EXPECT_GT(std::fabs(written.row[2].Dot(written.row[1])), 0.1f);
  // Straight up the path gives no heading: the last one stays.
  const cMatrix33 vertical(cVector3(1, 0, 0), cVector3(0, 0, -1), cVector3(0, 1, 0));
  // Row 2 of the vertical frame is (0, 1, 0). Laid flat it has no length left to normalise, so the
  // heading has to come from the second argument.
  EXPECT_EQ(LevelBoat::LevelFrame(vertical, m).row[2], m.row[2]);
}

TEST_F(LevelBoatTest, ShutdownLetsTheModelAndEffectGo) {
  LevelBoat* boat = Boat("cancun speed boat", true);
  // The pointer is kept from before the delete and used afterwards as a lookup key, without being
  // dereferenced.
  const ModelInstance* instance = boat->GetInstance();
  const int live = mEffects.mLive;
  delete boat;
  EXPECT_FALSE(mHooks.mDrawList.mListed.count(const_cast<ModelInstance*>(instance)));
  EXPECT_EQ(mEffects.mLive, live - 1);
}

// A ball rolling into a boat that comes towards it: the boat's ink makes a
// moving mesh of the Colliding list, which stops the ball.
TEST_F(LevelBoatTest, ABodyRunningIntoAMovingBoatIsStopped) {
  StartWorld();
  // The ink file has to exist before Load, since the colliding mesh is built from it.
  PutFile("Levels/Cancun/Can_Grl/Models/Can_speed_boat.ink", Ink(BoxFaces({-1, -0.5f, -2}, {1, 0.5f, 2})));
  Path lane(4, -1);
  // The nodes run from z 20 down to -10, so the boat travels along -z. They lie 10 units apart,
  // which turns 0.2 nodes a second into 2 units a second.
  for (int i = 0; i < 4; ++i) lane.SetNode(i, {0.0f, 0.5f, 20.0f - 10.0f * i}, 0, 0, 0, 1.0f);
  ASSERT_TRUE(lane.Build());
  LevelBoat* boat = CreateEntity<LevelBoat>();
  ASSERT_NE(boat, nullptr);
  // Speed in path nodes per second: 2 units a second.
  ASSERT_TRUE(boat->Load("speed boat", &lane, 0.2f, true));
  ASSERT_NE(boat->GetCollidingMesh(), nullptr);
  ASSERT_NE(boat->mListFlags & ObjectList::kCollidingBit, 0u);

  auto ball = std::make_unique<ShotBall>(cVector3(0.0f, 0.5f, 8.0f));
  // The ball rolls along +z at 6 against the boat's 2. The 9.5 units between its surface and the
  // bow at z 18 therefore close at up to 8 units a second.
  ball->mBody.SetVelocity({0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f});
  for (int i = 0; i < 120; ++i) {
    RunFrame();
    // The hull reaches 2 units ahead of the boat's centre. The ball's centre may come 0.1 past
    // that face before it counts as having gone through.
    ASSERT_LT(ball->mBody.mPosition.z, boat->GetPosition().z - 2.0f + 0.1f) << "through the boat at frame " << i;
  }
  cVector3 linear, angular;
  boat->GetMovingVelocity(linear, angular);
  EXPECT_NEAR(linear.z, -2.0f, 0.2f);
  EXPECT_LT(ball->mBody.mLinearVelocity.z, 0.0f) << "the boat pushes the ball back";
}

}  // namespace
