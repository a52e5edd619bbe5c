// Whole scenes on a synthetic collision skin: falling, settling, freezing and
// waking, friction on a slope, ray casts, and bit-identical repeat runs.
#include <cmath>

#include <gtest/gtest.h>

#include "Kiln/Checksum.h"
#include "physics/collision/CollisionCompound.h"
#include "physics/collision/CollisionHull.h"
#include "tests/physics/PhysicsScene.h"

namespace {

using physics_scene::Scene;
using physics_scene::SceneBody;

TEST(Scene, DroppedBallFallsSettlesAndFreezesThenWakesOnAFastContact) {
  Scene scene;
  SceneBody& ball = scene.AddBall({0, 5, 0}, 0.5f);
  float time = 0.0f, landedAt = -1.0f, frozenAt = -1.0f;
  while (time < 5.0f && frozenAt < 0.0f) {
    scene.Step();
    time += Scene::kStep;
    if (landedAt < 0.0f && ball.body.mContactCount > 0) landedAt = time;
    if (ball.body.IsFrozen()) frozenAt = time;
  }
  // Free fall of 4.5 units at 25 units/s²: about 0.6 s.
  EXPECT_NEAR(landedAt, std::sqrt(2.0f * 4.5f / 25.0f), 0.05f);
  ASSERT_GT(frozenAt, 0.0f);
  // It rests on the floor, not in it; then 0.8 s still and 0.5 s settling.
  EXPECT_NEAR(ball.body.mPosition.y, 0.5f, 0.05f);
  EXPECT_GT(frozenAt - landedAt, 1.3f);
  EXPECT_LT(frozenAt - landedAt, 3.0f);

  // Frozen: stepping leaves it exactly where it is.
  const cVector3 rest = ball.body.mPosition;
  scene.Run(0.5f);
  EXPECT_EQ(ball.body.mPosition, rest);

  // A second ball dropped onto it hits fast and wakes it.
  SceneBody& other = scene.AddBall({0, 3.5f, 0}, 0.5f);
  for (int i = 0; i < 60 && ball.body.IsFrozen(); ++i) scene.Step();
  EXPECT_FALSE(ball.body.IsFrozen());
  EXPECT_LT(other.body.mPosition.y, 3.5f);
}

TEST(Scene, SlowTouchDoesNotWakeAFrozenBall) {
  Scene scene;
  SceneBody& ball = scene.AddBall({0, 0.5f, 0}, 0.5f);
  scene.Run(2.0f);
  ASSERT_TRUE(ball.body.IsFrozen());
  // A ball set down gently beside it, just touching.
  SceneBody& other = scene.AddBall({0.99f, 0.5f, 0}, 0.5f);
  scene.Run(0.2f);
  EXPECT_TRUE(ball.body.IsFrozen());
  EXPECT_FALSE(other.body.IsFrozen());
}

TEST(Scene, BoxOnASlopeHoldsOnGripAndSlidesOnIce) {
  Scene scene;
  const cMatrix33 tilt = cMatrix33::RotationX(-0.5235988f);  // the ramp's 30°
  const float along = 60.0f, rise = (along - 40.0f) * 0.57735027f;
  // Lift each box by its half size along the slope normal (0, cos, −sin).
  const cVector3 lift = 0.5f * cVector3(0, 0.8660254f, -0.5f);
  SceneBody& grippy = scene.AddBox(cVector3(-17.5f, rise, along) + lift, 0.5f, 1.0f, tilt);
  SceneBody& slippery = scene.AddBox(cVector3(-12.5f, rise, along) + lift, 0.5f, 1.0f, tilt);
  const cVector3 grippyStart = grippy.body.mPosition, slipperyStart = slippery.body.mPosition;
  scene.Run(1.0f);
  const float grippyMoved = (grippy.body.mPosition - grippyStart).Length();
  const float slipperyMoved = (slippery.body.mPosition - slipperyStart).Length();
  // μ = 1 holds on 30° (tan 30° = 0.58); μ = 0.1 slides: about
  // ½ · 25 (sin 30° − 0.1 cos 30°) = 5.2 units in the second.
  EXPECT_LT(grippyMoved, 0.3f);
  EXPECT_GT(slipperyMoved, 3.0f);
  EXPECT_LT(slippery.body.mPosition.z, slipperyStart.z);  // downhill
}

// A box of side 1 (mass 1, corner spheres) on a plane slope of the angle and
// surface friction, for the seconds given; returns how far its centre went
// down the slope, and its speed down the slope at the end.
struct SlopeRun {
  float travelled, speed;
};
SlopeRun BoxOnSlope(float degrees, float friction, float seconds) {
  Scene scene;
  const float angle = degrees * 0.017453292f;
  const float s = std::sin(angle), c = std::cos(angle);
  // The slope rises along +z; the box sits well away from its diagonal seam.
  physics_scene::SkinWriter skin;
  const float top = 100.0f * s / c;
  skin.AddQuad({-50, 0, 0}, {-50, top, 100}, {50, top, 100}, {50, 0, 0}, 0);
  static SurfaceMaterialProperties material[1];
  material[0] = {friction, 1.0f, 1.0f, 0.0f};
  PublishSurfacePhysics(material, nullptr, 1);
  scene.mSkinBytes = skin.Bytes();
  scene.mSkin.SetSkinData(scene.mSkinBytes.data(), scene.mSkinBytes.size());
  const cVector3 normal(0, c, -s), down(0, -s, -c);
  SceneBody& box =
      scene.AddBox(cVector3(-25, 50.0f * s / c, 50) + 0.5f * normal, 0.5f, 1.0f, cMatrix33::RotationX(-angle));
  box.body.mNoMovementDeactivationTime = 9e30f;  // measured awake, as it slides
  const cVector3 start = box.body.mPosition;
  scene.Run(seconds);
  return {(box.body.mPosition - start).Dot(down), box.body.mLinearVelocity.Dot(down)};
}

// A box that friction should hold on a 20° slope with μ 0.45 (tan 20° =
// 0.36) creeps down it at about 0.3 units/s and never speeds up; the body
// operations give that, kept as they are. Two causes: gravity reaches the
// velocity only after the impulses, so every substep moves the box
// g·dt²·sin θ down the slope (0.14 units/s at 60 Hz; push-out acts only
// along the normal); and the friction of each contact is bounded by that
// contact's own normal impulse, which at the first (uphill) corner also
// spins the box so that the corner moves uphill, and that friction pushes
// the box down. A box on a slope too steep for its friction slides with
// g (sin θ − μ cos θ).
TEST(Scene, BoxOnASlopeCreepsWhereFrictionHoldsAndSlidesWhereItCannot) {
  const SlopeRun held = BoxOnSlope(20.0f, 0.45f, 10.0f);
  EXPECT_GT(held.travelled, 10.0f * 25.0f * (1.0f / 60.0f) * 0.34202f);  // at least the integration creep
  EXPECT_LT(held.travelled, 4.0f);
  EXPECT_LT(held.speed, 0.6f);  // not accelerating

  const SlopeRun early = BoxOnSlope(30.0f, 0.45f, 1.0f);
  const SlopeRun late = BoxOnSlope(30.0f, 0.45f, 2.0f);
  const float acceleration = 25.0f * (0.5f - 0.45f * 0.8660254f);  // 2.76 units/s²
  EXPECT_NEAR(late.speed - early.speed, acceleration, 0.1f * acceleration);
}

TEST(Scene, SameSceneSteppedTwiceGivesBitIdenticalStates) {
  auto run = [] {
    Scene scene;
    for (int i = 0; i < 12; ++i) {
      const float x = static_cast<float>(i % 4) * 1.3f - 2.0f;
      const float z = static_cast<float>(i / 4) * 1.3f;
      scene.AddBall({x, 2.0f + 0.7f * static_cast<float>(i), z}, 0.5f);
    }
    scene.AddBox({5, 3, 5}, 0.5f, 2.0f, cMatrix33::FromXYAngles(0.4f, 0.9f));
    scene.Run(3.0f);
    const std::vector<uint8_t> states = scene.States();
    return Crc32(states.data(), states.size(), 0xFFFFFFFFu);
  };
  EXPECT_EQ(run(), run());
}

TEST(Scene, RayCastsReturnTheNearestHitOr9e30) {
  Scene scene;
  CollisionTriMesh& skin = scene.mSkin;
  // Down onto the floor, across to the wall, through the ramp, and a miss.
  EXPECT_FLOAT_EQ(skin.RayCast({0, 20, 0}, {0, -40, 0}, nullptr, 0), 0.5f);
  EXPECT_FLOAT_EQ(skin.RayCast({0, 1, 0}, {40, 0, 0}, nullptr, 0), 0.75f);
  const float ramp = skin.RayCast({-17.5f, 30, 60}, {0, -40, 0}, nullptr, 0);
  EXPECT_NEAR(30.0f - 40.0f * ramp, 20.0f * 0.57735027f, 1e-3f);
  EXPECT_EQ(skin.GetHitTriangle()->GetMaterialIndex(), physics_scene::kMaterialGrippy);
  EXPECT_EQ(skin.RayCast({500, 1, 500}, {1, 0, 0}, nullptr, 0), kRayMiss);

  CollisionHull hull;
  EXPECT_EQ(hull.RayCast({0, 1, 0}, {0, -2, 0}, nullptr, 0), kRayMiss);
  CollisionCompound compound;
  const cSphere spheres[2] = {{{0, 0, 0}, 1.0f}, {{0, 3, 0}, 1.0f}};
  compound.mSpheres.CopySpheres(spheres, 2);
  compound.SetTransform({0, 0, 0}, kMatrix33Identity);
  EXPECT_FLOAT_EQ(compound.RayCast({0, 10, 0}, {0, -20, 0}, nullptr, 0), 0.3f);  // the upper sphere first
  EXPECT_EQ(compound.RayCast({5, 10, 0}, {0, -20, 0}, nullptr, 0), kRayMiss);
}

TEST(Scene, ZeroGravityAndZeroStepsKeepEveryBodyFinite) {
  Scene scene;
  WorldGravity = {0, 0, 0};
  scene.AddBall({0, 0.45f, 0}, 0.5f).body.SetVelocity({3, 0, 0}, {0, 1, 0});
  scene.AddBox({2, 0.5f, 0}, 0.5f, 1.0f, kMatrix33Identity);
  for (int i = 0; i < 60; ++i) scene.Step(i % 2 == 0 ? 0.0f : Scene::kStep);
  WorldGravity = {0, -25, 0};
  for (int i = 0; i < 60; ++i) scene.Step(0.0f);
  for (auto& b : scene.mBodies) {
    EXPECT_TRUE(std::isfinite(b->body.mPosition.x) && std::isfinite(b->body.mPosition.y) &&
                std::isfinite(b->body.mLinearMomentum.y) && std::isfinite(b->body.mOrientation.s));
  }
}

}  // namespace
