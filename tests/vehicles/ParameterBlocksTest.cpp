// The parameter blocks: their layouts as the vehicles write into them, the
// four-wheel fill and the motorbike's placement fill over a temporary
// content folder (wheel keywords overridden, an AI bike's shared file only,
// a bike type without a shared file, the reload switch).
#include <gtest/gtest.h>

#include <cstddef>

#include "core/shell/Shell.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "vehicles/ParameterBlocks.h"
#include "vehicles/VehiclePlayer.h"

namespace {

// The wheel record: 17 floats, the position in floats 1 to 3, the slot the
// four-wheelers' scale goes to (the mass) 7, radius 8, width 9.
static_assert(sizeof(WheelParams) == 68);
static_assert(offsetof(WheelParams, mOffset) == 0);
static_assert(offsetof(WheelParams, mMass) == 6 * 4);
static_assert(offsetof(WheelParams, mRadius) == 7 * 4);
static_assert(offsetof(WheelParams, mWidth) == 8 * 4);
static_assert(offsetof(WheelParams, mLockRate) == 16 * 4);
static_assert(FourWheelParams::kMaxWheels == 8 && FourWheelParams::kMaxCollSpheres == 30 &&
              FourWheelParams::kMaxCollPlanes == 30 && sizeof(cVector4) == 16);
static_assert(TwoWheelParams::kWheelCount == 2 && TwoWheelParams::kMaxCollSpheres == 6);

// The gear table a block's gearbox is built with, before the two-wheel
// defaults replace it.
TEST(ParameterBlocks, TheGearTableAsBuilt) {
  const GearTable table;
  ASSERT_EQ(table.mNGears, 5);
  const float ratios[5] = {-6.0f, 5.0f, 3.0f, 2.0f, 1.0f};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(table.mGears[i].mRatio, ratios[i]);
    EXPECT_EQ(table.mGears[i].mDownShiftRevs, 4000.0f);
    EXPECT_EQ(table.mGears[i].mUpShiftRevs, 10000.0f);
  }
}

class PlayerOfKind : public VehiclePlayer {
 public:
  explicit PlayerOfKind(int32_t type) : mType(type) {}
  int32_t GetControllerType() override { return mType; }
  int32_t mType;
};

TEST(ParameterBlocks, LocalPlayersArePadsOrNone) {
  for (int32_t type : {1, 2, 3, 0}) {
    PlayerOfKind player(type);
    EXPECT_EQ(IsLocalPlayer(&player), type == 1 || type == 3) << type;
  }
  EXPECT_FALSE(IsLocalPlayer(nullptr));
}

class Fill : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    ResetFourWheelSelectedWheel();
    Put("vehicles/bikes/shared/bike.params",
        "MASS 150\nWHEEL 0 WHEELRADIUS 0.9 WHEELWIDTH 0.5 WHEELOFFSET 4 5 6 WHEELSTIFFNESS 11\n");
    Put("vehicles/bikes/Racer/bike.params", "MASS 180\nWHEEL 1 WHEELRADIUS 0.8 WHEELSTIFFNESS 22\n");
  }
  void TearDown() override {
    ResetDebugSwitches();
    ResetFourWheelSelectedWheel();
    ContentFolderTest::TearDown();
  }

  // The motorbike's measured wheels.
  static void WriteWheels(TwoWheelParams& block) {
    for (int w = 0; w < TwoWheelParams::kWheelCount; ++w) {
      block.mWheels[w].mOffset = cVector3(0.0f, 0.3f, w == 0 ? 0.7f : -0.7f);
      block.mWheels[w].mRadius = 0.33f;
      block.mWheels[w].mWidth = 0.12f;
    }
  }

  bool Place(cSCBModel& model, uint32_t& loaded, int32_t bikeType, bool local, const cVector3& at) {
    return PlaceBikeForRespot(model, loaded, "Racer", bikeType, local, at, kMatrix33Identity, &WriteWheels);
  }
};

TEST_F(Fill, TheBikesWheelsComeFromItsMeasurementsNotItsFiles) {
  cSCBModel model;
  uint32_t loaded = 0;
  EXPECT_TRUE(Place(model, loaded, 0, true, cVector3(1.0f, 2.0f, 3.0f)));
  EXPECT_EQ(loaded, 1u);
  for (int w = 0; w < 2; ++w) {
    SCOPED_TRACE(w);
    EXPECT_EQ(model.mWheel[w].mRadius, 0.33f);
    EXPECT_EQ(model.mWheel[w].mWidth, 0.12f);
    EXPECT_EQ(model.mWheel[w].mAttachPoint.y, 0.3f);
    EXPECT_EQ(model.mParams.mWheels[w].mRadius, 0.33f);
  }
  // The other wheel values are the files', own file last.
  EXPECT_EQ(model.mParams.mWheels[0].mStiffness, 11.0f);
  EXPECT_EQ(model.mParams.mWheels[1].mStiffness, 22.0f);
  EXPECT_EQ(model.mMass, 180.0f);
  EXPECT_EQ(model.mBikeType, 0);
  EXPECT_EQ(model.mPosition.z, 3.0f);
}

TEST_F(Fill, AnAIBikeReadsTheSharedFileOnly) {
  cSCBModel model;
  uint32_t loaded = 0;
  EXPECT_TRUE(Place(model, loaded, 0, false, cVector3(0.0f, 0.0f, 0.0f)));
  EXPECT_EQ(model.mMass, 150.0f);
  EXPECT_EQ(model.mParams.mWheels[1].mStiffness, SCBParams().mWheels[1].mStiffness);
}

TEST_F(Fill, ABikeTypeWithoutASharedFile) {
  DebugCapture capture;
  cSCBModel local, ai;
  uint32_t loadedLocal = 0, loadedAI = 0;
  EXPECT_FALSE(Place(local, loadedLocal, -1, true, cVector3(0.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(capture.Contains("bike type -1, which names no shared file"));
  EXPECT_EQ(local.mMass, 180.0f);  // its own file alone
  EXPECT_EQ(local.mParams.mWheels[0].mStiffness, SCBParams().mWheels[0].mStiffness);
  EXPECT_FALSE(Place(ai, loadedAI, -1, false, cVector3(0.0f, 0.0f, 0.0f)));
  EXPECT_EQ(ai.mMass, SCBParams().mBodyDesc.mMass);  // nothing read
}

TEST_F(Fill, TheReloadSwitchRereadsTheFilesAtTheNextPlacement) {
  cSCBModel model;
  uint32_t loaded = 0;
  Place(model, loaded, 0, true, cVector3(0.0f, 0.0f, 0.0f));
  Put("vehicles/bikes/Racer/bike.params", "MASS 200\n");
  // Loaded once per life: the change waits, the placement still happens.
  Place(model, loaded, 0, true, cVector3(0.0f, 5.0f, 0.0f));
  EXPECT_EQ(model.mMass, 180.0f);
  EXPECT_EQ(model.mPosition.y, 5.0f);
  GetDebugSwitches().mReloadVehicleOnRespot = 1;
  Place(model, loaded, 0, true, cVector3(0.0f, 6.0f, 0.0f));
  EXPECT_EQ(model.mMass, 200.0f);
  EXPECT_EQ(loaded, 1u);
}

TEST_F(Fill, FourWheelersReadSharedThenOwnThenTheKindsCorrection) {
  Put("vehicles/ATVs/shared/ATV.params", "MASS 300\nWHEEL 2 WHEELRADIUS 0.6 WHEELSTIFFNESS 5\n");
  Put("vehicles/ATVs/Quad/ATV.params", "MASS 320\n");
  cATVModel model;
  float radiusSeen = 0.0f;
  EXPECT_TRUE(FillATVParams(model, "Quad", [&](FourWheelParams& block) {
    radiusSeen = block.mWheels[2].mRadius;
    for (int w = 0; w < block.mNWheels; ++w) {
      block.mWheels[w].mRadius = 0.45f;
      block.mWheels[w].mMass = 0.1f;  // the scale value's slot
    }
  }));
  EXPECT_EQ(radiusSeen, 0.6f);
  EXPECT_EQ(model.mMass, 320.0f);
  EXPECT_EQ(model.mParams.mWheels[2].mRadius, 0.45f);
  EXPECT_EQ(model.mParams.mWheels[2].mStiffness, 5.0f);
  EXPECT_EQ(model.mParams.mWheels[0].mMass, 0.1f);

  // The car and the kart read their own file through the same fill.
  Put("vehicles/Karts/K1/Kart.params", "MASS 90\n");
  cKartModel kart;
  int corrected = 0;
  EXPECT_TRUE(FillBonusCarParams(kart, "K1", [&](FourWheelParams&) { ++corrected; }));
  EXPECT_EQ(corrected, 1);
  EXPECT_EQ(kart.mMass, 90.0f);

  // A missing file is reported; the block is applied all the same.
  DebugCapture capture;
  cTrikeModel trike;
  EXPECT_FALSE(FillTrikeParams(trike, "Gone", [&](FourWheelParams& block) { block.mWheels[0].mRadius = 0.5f; }));
  EXPECT_EQ(trike.mParams.mWheels[0].mRadius, 0.5f);
  EXPECT_TRUE(capture.Contains("Trike.params"));
}

}  // namespace
