// Smashers in the world step over the synthetic skin: a ball driven into the
// intact "box01" breaks it through the broadphase's contacts, the loose
// parts fall onto the floor and come to rest there, and a slow ball only
// touches it.
#include <cmath>

#include <gtest/gtest.h>

#include "SmasherWorld.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/sim/SmashBodyPool.h"
#include "tests/support/SphereBody.h"
#include "world/PhysicalEntity.h"
#include "world/Smasher.h"

namespace {

using namespace smasher_world;

// A ball stepping its own body from the entity hooks, as simple physical
// objects do.
class Ball : public PhysicalEntity {
 public:
  Ball(const cVector3& position, float radius, float mass) : PhysicalEntity(kEntityKindTrashObject) {
    mbAutoDelete = 0;
    SetUpBall(mBody, mSpheres, position, radius, mass);
    mBody.mpCollisionVolume = &mSpheres;
    SetBody(&mBody);
    SetCollisionVolume(&mSpheres);
    SetDynamic(true);
    ObjectList::AddToPhysicalList(this);
    Activate();
  }
  ~Ball() override {
    ObjectList::RemoveFromAllLists(this);
    SetBody(nullptr);
  }
  void PreCollide(float dt) override {
    if (!mBody.IsFrozen()) mBody.ResolveContacts(dt);
  }
  void ApplyForces(float dt) override { mBody.ApplyGravity(dt); }
  void PostForces(float dt) override { mBody.ApplyCollisionImpulses(dt); }
  void PostPhysicsUpdate(float dt) override { mBody.Integrate(dt); }
  void UpdateAttachments(float) override { mSpheres.MoveTo(mBody.mPosition, mBody.mRotation); }

  cPhysicsBody mBody;
  CollisionSphereSet mSpheres;
};

class SmasherWorldStepTest : public SmasherWorldTest {
 protected:
  void SetUp() override {
    SmasherWorldTest::SetUp();
    StartWorld();
    PutBox01();
    SmasherDef def = kDefaultSmasherDef;
    def.mSmashSpeed = 10.0f;
    def.mSmashDuration = 30.0f;
    def.mCentralSphereScale = 1.0f;
    def.mFlags = kSmasherUseCollision;
    // The intact box stands on the floor, from y = 0 to 2.
    mSmasher = Smasher::Create("box01", {5, 1, 5}, kMatrix33Identity, def);
    ASSERT_NE(mSmasher, nullptr);
  }

  // A ball rolling in along +x at the speed, from 4 units before the box.
  std::unique_ptr<Ball> Launch(float speed) {
    auto ball = std::make_unique<Ball>(cVector3(0, 0.6f, 5), 0.5f, 50.0f);
    ball->mBody.SetVelocity({speed, 0, 0}, {0, 0, 0});
    return ball;
  }

  Smasher* mSmasher = nullptr;
};

TEST_F(SmasherWorldStepTest, ABodyDrivenIntoItBreaksItAndThePartsSettle) {
  auto ball = Launch(25.0f);
  for (int i = 0; i < 60 && mSmasher->IsIntact(); ++i) RunFrame();
  ASSERT_FALSE(mSmasher->IsIntact()) << "the ball reached x = " << ball->mBody.mPosition.x;
  EXPECT_FALSE(mSmasher->IsLive());
  ASSERT_EQ(mSmasher->GetPartCount(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(mSmasher->GetPart(i)->IsLoose()) << i;
  EXPECT_LT(ball->mBody.mPosition.x, 4.5f) << "the ball was stopped at the box, not inside it";

  // Four seconds later the parts lie on the floor, still.
  for (int i = 0; i < 240; ++i) RunFrame();
  for (int32_t i = 0; i < 3; ++i) {
    const SmasherPart& part = *mSmasher->GetPart(i);
    ASSERT_TRUE(part.IsLoose()) << i;
    const cPhysicsBody& body = *part.mpHeldBody;
    EXPECT_GT(body.mPosition.y, 0.0f) << "part " << i << " sank through the floor";
    EXPECT_LT(body.mPosition.y, 1.0f) << "part " << i << " did not come down";
    EXPECT_LT(body.mLinearVelocity.Length(), 0.5f) << "part " << i << " is still moving";
    // The model is drawn where the body is.
    EXPECT_NEAR((part.mModel.mPosition - (body.mPosition + part.mCentreOffset * body.mRotation)).Length(), 0.0f, 1e-4f);
  }
}

TEST_F(SmasherWorldStepTest, ASlowBodyOnlyTouchesIt) {
  world_fakes::PlayerFake& players = mHooks.mPlayers;
  auto ball = Launch(4.0f);
  players.Add(0, world_fakes::PlayerFake::kControllerPad, &ball->mBody);
  struct Listener {
    void OnEvent(int32_t event) { mEvents.push_back(event); }
    std::vector<int32_t> mEvents;
  } listener;
  mSmasher->BindMapEntityListener(&listener, &Listener::OnEvent);
  for (int i = 0; i < 120; ++i) RunFrame();
  EXPECT_TRUE(mSmasher->IsIntact());
  EXPECT_EQ(listener.mEvents, std::vector<int32_t>{2});
  EXPECT_LT(ball->mBody.mPosition.x, 4.0f);
  EXPECT_TRUE(players.mSlots[0].mComboScores.empty());
  // The listener hears its last event before it goes.
  delete mSmasher;
  EXPECT_EQ(listener.mEvents, (std::vector<int32_t>{2, 4}));
}

}  // namespace
