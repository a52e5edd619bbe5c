// The trick display's own reads of the world, against a real rider on a
// scripted bike: the rider is down for the whole ragdoll after any bail.
#include <gtest/gtest.h>

#include "hud/tricks/Tricks.h"
#include "physics/body/BodyContact.h"
#include "tests/game/controls/PlayerComboFixture.h"
#include "vehicles/Rider.h"

namespace {

class TrickDisplayQueriesTest : public combo_test::PlayerComboTest {
 protected:
  void SetUp() override {
    PlayerComboTest::SetUp();
    ASSERT_TRUE(BodyContact::InitPool(BodyContact::kPoolSize));
    SetPlayerRiderOps(nullptr);
    mpRider = new Rider(&P(), &Bike(), 2);
    const cVector3 origin{0.0f, 0.0f, 0.0f};
    mpRider->Reset(&origin, &kMatrix33Identity);
    P().mpRider = mpRider;
  }
  void TearDown() override {
    P().mpRider = nullptr;
    delete mpRider;
    BodyContact::ResetPool();
    PlayerComboTest::TearDown();
  }
  Rider* mpRider = nullptr;
};

TEST_F(TrickDisplayQueriesTest, ARiderThrownOffByACrashIsDownUntilItIsBackOnTheBike) {
  TrickDisplayQueries& queries = GetTrickDisplayQueries();
  EXPECT_FALSE(queries.IsRiderDown(nullptr));
  EXPECT_FALSE(queries.IsRiderDown(&P()));

  // A crash the rider did not ask for: not the chosen bail, still a ragdoll.
  Bike().Model().mCrashCheckVector = {0.0f, 0.0f, 10.0f};
  Bike().Model().TriggerCrash(Rider::kCrashRiderContact);
  mpRider->Update(vehicles_test::kSubstep);
  ASSERT_TRUE(mpRider->IsRagdollMode());
  EXPECT_FALSE(mpRider->IsRagdollActive());
  EXPECT_TRUE(queries.IsRiderDown(&P()));

  Bike().Model().mbCrashed = 0;
  mpRider->Update(vehicles_test::kSubstep);
  ASSERT_FALSE(mpRider->IsRagdollMode());
  EXPECT_FALSE(queries.IsRiderDown(&P()));
}

}  // namespace
