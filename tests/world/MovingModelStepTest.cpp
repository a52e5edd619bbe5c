// Placed models that move, in the world step over the synthetic skin: a
// ball resting on a model entity lifted by MoveTo rides up with it, and a
// ball rolling into a model entity that moves towards it is stopped and
// pushed back rather than passing through.
#include <memory>

#include <gtest/gtest.h>

#include "SmasherWorld.h"
#include "physics/collision/CollisionSphereSet.h"
#include "tests/support/SphereBody.h"
#include "world/ModelEntity.h"
#include "world/PhysicalEntity.h"

namespace {

using namespace smasher_world;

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

class MovingModelStepTest : public SmasherWorldTest {
 protected:
  void SetUp() override {
    SmasherWorldTest::SetUp();
    StartWorld();
    // A 4 x 0.5 x 4 slab whose ink is its collision.
    PutFile("Models/slab.rom", BoxModel({-2, -0.25f, -2}, {2, 0.25f, 2}));
    PutFile("Models/slab.ink", Ink(BoxFaces({-2, -0.25f, -2}, {2, 0.25f, 2})));
    mSlab = CreateEntity<ModelEntity>();
    ASSERT_NE(mSlab, nullptr);
    ASSERT_TRUE(mSlab->Load("slab", mSlabAt, kMatrix33Identity));
    ASSERT_NE(mSlab->GetCollidingMesh(), nullptr);
  }

  cVector3 mSlabAt{0.0f, 1.0f, 20.0f};
  ModelEntity* mSlab = nullptr;
};

TEST_F(MovingModelStepTest, TheMeshKeepsItsOwnFrameAndWorldBounds) {
  const CollisionTriMesh& mesh = *mSlab->GetCollidingMesh();
  // Triangle bounds carry a small margin.
  EXPECT_NEAR(mesh.mBounds.min.y, 0.75f, 0.05f);
  EXPECT_NEAR(mesh.mBounds.max.z, 22.0f, 0.05f);
  mSlab->MoveTo(mSlabAt + cVector3{1.0f, 0.0f, 0.0f}, kMatrix33Identity, 0.5f);
  EXPECT_NEAR(mesh.mBounds.max.x, 3.0f, 0.05f);
  cVector3 linear, angular;
  mSlab->GetMovingVelocity(linear, angular);
  EXPECT_NEAR(linear.x, 2.0f, 1e-4f);
  // The triangles stay where the model has them.
  EXPECT_LT(mesh.mpTriangles[0].mBounds.max.x, 2.1f);
}

TEST_F(MovingModelStepTest, ABallRestingOnAMovedModelRidesAlong) {
  Ball ball({0.0f, 1.8f, 20.0f}, 0.5f, 10.0f);
  for (int i = 0; i < 60; ++i) RunFrame();
  ASSERT_NEAR(ball.mBody.mPosition.y, 1.75f, 0.1f) << "the ball does not rest on the slab";
  // One unit up over a second.
  cVector3 at = mSlabAt;
  for (int i = 0; i < 60; ++i) {
    at.y += 1.0f / 60.0f;
    mSlab->MoveTo(at, kMatrix33Identity, 1.0f / 60.0f);
    RunFrame();
  }
  EXPECT_NEAR(ball.mBody.mPosition.y, 2.75f, 0.15f) << "the ball did not ride up with the slab";
}

TEST_F(MovingModelStepTest, ABallRollingIntoAnOncomingModelIsStopped) {
  Ball ball({0.0f, 0.5f, 5.0f}, 0.5f, 10.0f);
  ball.mBody.SetVelocity({0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f});
  cVector3 at{0.0f, 0.5f, 12.0f};
  mSlab->MoveTo(at, kMatrix33Identity, 0.0f);
  for (int i = 0; i < 120; ++i) {
    at.z -= 2.0f / 60.0f;
    mSlab->MoveTo(at, kMatrix33Identity, 1.0f / 60.0f);
    RunFrame();
    ASSERT_LT(ball.mBody.mPosition.z, at.z - 2.0f + 0.1f) << "the ball passed into the slab at frame " << i;
  }
  EXPECT_LT(ball.mBody.mLinearVelocity.z, 0.0f) << "the oncoming slab pushes the ball back";
}

}  // namespace
