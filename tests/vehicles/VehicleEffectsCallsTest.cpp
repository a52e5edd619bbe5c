// The effects calls a vehicle's player update makes through the render
// hooks, in order: the frame step, each wheel's skid step, each wheel's
// fire step, then the final step with the hidden flag. The hooks' side
// (which operation each call runs) is tested with world rendering.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AtvFixture.h"
#include "vehicles/Trike.h"

namespace {

using atv_test::AtvTest;
using motorbike_test::kFrame;
using Calls = std::vector<std::string>;

// Writes down the effects calls only; the fixture's hooks answer the rest
// (the token effects object it handed out is what arrives here).
class EffectsCalls : public VehicleRenderHooks {
 public:
  void EffectsFrame(cVehicleEffects*, float) override { mCalls.push_back("frame"); }
  void EffectsWheel(cVehicleEffects*, int32_t step, int32_t wheel, float) override {
    mCalls.push_back((step == 0 ? "skid " : "fire ") + std::to_string(wheel));
  }
  void EffectsFinal(cVehicleEffects*, float, uint32_t hidden) override {
    mCalls.push_back(hidden != 0 ? "final hidden" : "final");
  }
  Calls mCalls;
};

class VehicleEffectsCallsTest : public AtvTest {
 protected:
  Calls PlayerUpdate(Vehicle* vehicle) {
    EffectsCalls calls;
    SetVehicleRenderHooks(&calls);
    vehicle->PlayerUpdate(kFrame);
    SetVehicleRenderHooks(&mRender);
    return calls.mCalls;
  }
};

TEST_F(VehicleEffectsCallsTest, EachKindCallsItsWheelsInTheFramesOrder) {
  Vehicle* quad = MakeQuad();
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(PlayerUpdate(quad),
            (Calls{"frame", "skid 0", "skid 1", "skid 2", "skid 3", "fire 0", "fire 1", "fire 2", "fire 3", "final"}));
  Vehicle* trike = MakeTrike(&mPlayer, 0, kTrike, cVector3(10.0f, 1.0f, 0.0f), kMatrix33Identity);
  ASSERT_NE(trike, nullptr);
  EXPECT_EQ(PlayerUpdate(trike), (Calls{"frame", "skid 0", "skid 1", "skid 2", "fire 0", "fire 1", "fire 2", "final"}));
  // The game is running (sub-state 4): the bike lays skid marks too.
  Vehicle* bike = MakeBike(kBike, cVector3(-10.0f, 1.0f, 0.0f));
  ASSERT_NE(bike, nullptr);
  bike->mbHidden = 1;
  EXPECT_EQ(PlayerUpdate(bike), (Calls{"frame", "skid 0", "skid 1", "fire 0", "fire 1", "final hidden"}));
}

}  // namespace
