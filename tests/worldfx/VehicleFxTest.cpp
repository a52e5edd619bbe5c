// The vehicles' render hooks as world rendering installs them: a real
// impostor for the session's viewports whose three callbacks reach the
// vehicle, its modes, fade and list, the shadow casters, and the neutral
// answers where there is nothing to draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldFxSupport.h"
#include "support/DebugCapture.h"
#include "vehicles/VehicleRenderHooks.h"
#include "worldfx/effects/Water.h"
#include "worldfx/impostors/Impostors.h"
#include "worldfx/vehiclefx/VehicleFx.h"
#include "worldfx/view/CasterList.h"
#include "worldfx/view/RenderLists.h"

namespace {

class Owner : public ImpostorOwner {
 public:
  void OnImpostorTransform() override { mCalls.push_back("transform"); }
  void OnImpostorSplash() override { mCalls.push_back("splash"); }
  void OnImpostorDraw() override { mCalls.push_back("draw"); }
  std::vector<std::string> mCalls;
};

class VehicleFxTest : public worldfxtest::WorldFxTest {
 protected:
  void SetUp() override {
    WorldFxTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(CreateImpostorList());
    InstallVehicleRenderHooks();
  }
  void TearDown() override {
    RemoveVehicleRenderHooks();
    DestroyImpostorList();
    WorldFxTest::TearDown();
  }
};

TEST_F(VehicleFxTest, TheImpostorCallsItsOwnerAndLeavesTheListWhenDeleted) {
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  Owner owner;
  cImposter* impostor = hooks.CreateImpostor(15, &owner);
  ASSERT_NE(impostor, nullptr);
  // No viewports yet: one camera all the same.
  EXPECT_EQ(hooks.GetImpostorViewports(impostor), 1);
  EXPECT_TRUE(hooks.AddToImpostorList(impostor));
  EXPECT_EQ(GetImpostorList()->Count(), 1);
  GetImpostorList()->Update();
  EXPECT_EQ(owner.mCalls, std::vector<std::string>{"transform"});

  hooks.SetImpostorMode(impostor, 0, VehicleRenderHooks::kImpostorModels);
  EXPECT_EQ(hooks.GetImpostorMode(impostor, 0), VehicleRenderHooks::kImpostorModels);
  hooks.SetImpostorTransform(impostor, {1.0f, 2.0f, 3.0f}, kMatrix33Identity,
                             cBBox({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}));
  cSphere sphere;
  ASSERT_TRUE(hooks.GetImpostorSphere(impostor, sphere));
  EXPECT_FLOAT_EQ(sphere.centre.x, 1.0f);
  EXPECT_GT(sphere.radius, 1.0f);

  hooks.DeleteImpostor(impostor);
  EXPECT_EQ(GetImpostorList()->Count(), 0);
  GetImpostorList()->Update();
  EXPECT_EQ(owner.mCalls.size(), 1u);
}

TEST_F(VehicleFxTest, CastersAreTheCasterListsAndTheRestIsNeutral) {
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  ModelInstance instance;
  hooks.AddCaster(&instance);
  EXPECT_EQ(GetCasterList()->GetModels().Count(), 1);
  hooks.RemoveCaster(&instance);
  EXPECT_EQ(GetCasterList()->GetModels().Count(), 0);
  // A splash emitter is made even between levels (it then splashes into no
  // water); no weather means no tint.
  WaterSplashEmitter* emitter = hooks.CreateSplashEmitter(14, 2);
  ASSERT_NE(emitter, nullptr);
  EXPECT_EQ(emitter->mContactCount, 2);
  hooks.DeleteSplashEmitter(emitter);
  EXPECT_FALSE(hooks.HasWeather());
  // No vehicle, no effects object.
  DebugCapture capture;
  EXPECT_EQ(hooks.CreateVehicleEffects(nullptr), nullptr);
  EXPECT_EQ(hooks.GetImpostorDistance(nullptr, 0), VehicleRenderHooks::kFar);
  EXPECT_EQ(hooks.CreateImpostor(15, nullptr), nullptr);
}

}  // namespace
