// Voviv: reset 1.5 above the point and a respot at it, two spheres ±0.5
// along the body's x, the control block handed to the body only through
// input processing (a ride update changes nothing; without a driver the
// body keeps its last controls), and its load and shutdown calls.
#include <gtest/gtest.h>

#include "AtvFixture.h"
#include "support/DebugCapture.h"
#include "vehicles/Voviv.h"

namespace atv_test {
namespace {

class VovivTest : public AtvTest {
 protected:
  Voviv* Make(const cVector3& at) { return MakeVoviv(&mPlayer, 0, "Voviv", at, kMatrix33Identity); }
};

TEST_F(VovivTest, ResetLiftsItAndARespotPlacesItAtThePoint) {
  const cVector3 p(2.0f, 1.0f, -3.0f);
  Voviv* voviv = Make(p);
  ASSERT_NE(voviv, nullptr);
  EXPECT_EQ(voviv->GetKind(), static_cast<uint32_t>(kEntityKindVoviv));
  EXPECT_NEAR(voviv->mBody.mPosition.y, 2.5f, 1e-6f);
  EXPECT_NEAR(voviv->mBody.mPosition.x, 2.0f, 1e-6f);
  const cVector3 q(-4.0f, 0.5f, 7.0f);
  voviv->PlaceForRespot(q, cMatrix33::RotationY(1.0f));
  EXPECT_NEAR(voviv->mBody.mPosition.y, 0.5f, 1e-6f);
  EXPECT_NEAR(voviv->mBody.mPosition.z, 7.0f, 1e-6f);
  // Two spheres of 0.25 on the body's own x axis.
  ASSERT_EQ(voviv->mSpheres.mCount, 2);
  EXPECT_NEAR(voviv->mSpheres.mpLocal[0].centre.x, 0.5f, 1e-6f);
  EXPECT_NEAR(voviv->mSpheres.mpLocal[1].centre.x, -0.5f, 1e-6f);
  EXPECT_NEAR(voviv->mSpheres.mpLocal[0].radius, 0.25f, 1e-6f);
  EXPECT_EQ(voviv->mBody.mbCrashed, 0u);
}

TEST_F(VovivTest, OnlyInputProcessingReachesTheBody) {
  Voviv* voviv = Make(cVector3(0.0f, 1.0f, 0.0f));
  ASSERT_NE(voviv, nullptr);
  VehicleControls c;
  c[VehicleControls::kThrottle] = 1.0f;
  voviv->UpdateRide(c, kFrame, 1, 0);
  EXPECT_EQ(voviv->mBody.mControls[0], 0.0f);
  mPlayer.mDriverControls = VehicleControls();
  mPlayer.mDriverControls[VehicleControls::kPreload] = 0.75f;
  voviv->ProcessInput(kFrame);
  EXPECT_EQ(voviv->mBody.mControls[VehicleControls::kPreload], 0.75f);
  // Without a driver the body keeps its last controls.
  mPlayer.mbHasDriver = false;
  mPlayer.mDriverControls = VehicleControls();
  voviv->ProcessInput(kFrame);
  EXPECT_EQ(voviv->mBody.mControls[VehicleControls::kPreload], 0.75f);
}

TEST_F(VovivTest, LoadRunsItsScriptAndShutdownReleasesItsImpostorAndEffects) {
  Voviv* voviv = nullptr;
  {
    DebugCapture capture;
    voviv = Make(cVector3(0.0f, 1.0f, 0.0f));
    ASSERT_NE(voviv, nullptr);
  }
  EXPECT_EQ(Count("CreateImpostor 2"), 1u);
  EXPECT_EQ(Count("AddToImpostorList"), 1u);
  EXPECT_EQ(voviv->mChassisOffset.y, 0.0f);
  mLog.clear();
  ObjectList::DeleteAutoDeleteEntities();
  const std::vector<std::string> shutdown = {"RemoveFromImpostorList", "ClearImpostorObjects", "DeleteImpostor",
                                             "DeleteVehicleEffects"};
  EXPECT_EQ(mLog, shutdown);
}

}  // namespace
}  // namespace atv_test
