// Ragdoll parts and a vehicle stepped together: the light physics pass takes
// the substep's contact records again after the vehicle's pass has linked
// them, so no body may be left holding a record that pass reused.
#include <gtest/gtest.h>

#include "anim/JigBody.h"
#include "anim/JigPhysics.h"
#include "physics/body/BodyContact.h"
#include "tests/physics/FourWheelScene.h"

namespace {

using four_wheel_scene::ATV;
using four_wheel_scene::FourWheelWorld;

void SetUpPart(JigBody& part, const cVector3& position, float radius) {
  PhysicsBodyDesc desc;
  desc.mMass = 1.0f;
  const float inertia = 0.4f * radius * radius;
  desc.mInertia = {{inertia, 0, 0}, {0, inertia, 0}, {0, 0, inertia}};
  part.Setup(desc);
  const cSphere sphere({0, 0, 0}, radius);
  part.mVolume.CopySpheres(&sphere, 1);
  part.PlaceAt(position);
}

// The records a body's list links, each checked to concern the body (the
// light pass turns its contacts with other bodies round to be seen from its
// own, so the body may be a record's other body); a list that ran into a
// reused record names other bodies only, or never ends.
int32_t OwnRecords(const cPhysicsBody& body) {
  const int32_t limit = BodyContact::GetPoolCapacity();
  int32_t n = 0;
  for (const BodyContact* c = body.mpFirstContact; c != nullptr; c = c->mpNext) {
    const bool concerns = c->mpBody == &body || c->mpOtherBody == &body;
    EXPECT_TRUE(concerns) << "record " << n << " of the list";
    if (!concerns || ++n > limit) return -1;
  }
  return n;
}

TEST(RagdollVehicleContacts, NoListNamesARecordTheLightPassReused) {
  FourWheelWorld w;
  EnableDeactivation = 0;  // the wreck stays awake, its contacts renewed every substep
  ATV atv;
  // On its roof, so its body rests on the level with contacts of its own.
  const cMatrix33 upsideDown({-1, 0, 0}, {0, -1, 0}, {0, 0, 1});
  atv.Place({0, 0.9f, 0}, upsideDown);
  w.Add(atv);
  w.Run(0.5f);

  JigPhysics physics;
  JigBody beside, onTop;
  SetUpPart(beside, {0.9f, 0.3f, 0}, 0.3f);
  // Above a wheel, which faces up.
  SetUpPart(onTop, {0.5f, 1.9f, 0.7f}, 0.3f);
  ASSERT_TRUE(physics.AddBody(&beside));
  ASSERT_TRUE(physics.AddBody(&onTop));

  int32_t vehicleContactSubsteps = 0, reusedSubsteps = 0, partOnVehicleSubsteps = 0;
  w.world.mClient.mLightPhysics = [&](float dt, uint32_t substep) {
    const int32_t before = BodyContact::GetTakenCount();
    if (atv.model.mContactCount > 0) ++vehicleContactSubsteps;
    physics.Step(dt, substep);
    if (before > 0 && BodyContact::GetTakenCount() > 0) ++reusedSubsteps;
    for (int32_t i = 0; i < physics.GetContactCount(); ++i)
      if (physics.GetContact(i)->mpOtherBody == &atv.model) {
        ++partOnVehicleSubsteps;
        break;
      }
  };
  for (int frame = 0; frame < 60; ++frame) {
    SCOPED_TRACE(frame);
    w.Frame();
    ASSERT_GE(OwnRecords(atv.model), 0);
    ASSERT_GE(OwnRecords(beside), 0);
    ASSERT_GE(OwnRecords(onTop), 0);
  }
  // The window was there: the vehicle had contacts of its own, the light
  // pass took records after it and its parts touched the vehicle.
  EXPECT_GT(vehicleContactSubsteps, 30);
  EXPECT_GT(reusedSubsteps, 30);
  EXPECT_GT(partOnVehicleSubsteps, 0);
  // What a frame's readers count is still what the substep found.
  EXPECT_GT(atv.model.mContactCount, 0);

  w.world.mClient.mLightPhysics = nullptr;
  physics.RemoveBody(&beside);
  physics.RemoveBody(&onTop);
}

}  // namespace
