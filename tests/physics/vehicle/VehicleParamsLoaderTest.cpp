// The vehicle parameter loaders over a temporary content folder: file order
// and paths of every kind, the bike-type pre-scan and shared files, the
// traffic files, and unreadable files and names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Platform/Files.h"
#include "physics/vehicle/FourWheelBlockParams.h"
#include "physics/vehicle/SCBParams.h"
#include "physics/vehicle/cTrafficVehModel.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"

namespace fs = std::filesystem;

namespace {

// Each test writes small parameter files into the content folder, calls a loader and reads back
// the fields. ATVs, bikes and traffic vehicles read a shared file and then their own, so a key in
// both ends with the own value and a key only in the shared file survives. The result is true only
// if the files needed were read, yet a false result can still leave values from the one that was.
// The wheel selection outlives a load, so tests that depend on it must reset it.
class ParamsLoader : public ContentFolderTest {};

TEST_F(ParamsLoader, ATVReadsTheSharedFileThenItsOwn) {
  // The selection is shared by all loads, so a wheel left selected elsewhere would receive the
  // keys that come before the first WHEEL.
  ResetFourWheelSelectedWheel();
  Put("vehicles/ATVs/shared/ATV.params", "MASS 2\nWHEEL 3\nATV_BEGIN LEANRATE 1 LEANFORCE 4 ATV_END\n");
  // The lower-case leanrate must match as well. This second block leaves out LEANFORCE, so the
  // shared value 4 has to survive it.
  Put("vehicles/ATVs/Quad/ATV.params", "MASS 3\nWHEELRADIUS 0.5\nATV_BEGIN leanrate 2 ATV_END\n");
  ATVParams out;
  out.mBodyDesc.mMass = 77.0f;
  EXPECT_TRUE(LoadATVParams(out, "Quad"));
  EXPECT_EQ(out.mBodyDesc.mMass, 3.0f);
  EXPECT_EQ(out.mLeanRate, 2.0f);
  EXPECT_EQ(out.mLeanForce, 4.0f);
  // The shared file's WHEEL 3 is still selected in the own file.
  EXPECT_EQ(out.mWheels[3].mRadius, 0.5f);
  EXPECT_EQ(out.mWheels[0].mRadius, 0.35f);

  // And in the next vehicle's files, until a WHEEL says otherwise.
  Put("vehicles/ATVs/shared/ATV.params", "WHEELMASS 9\n");
  // The first width comes before any WHEEL and so lands on wheel 3, still selected from the
  // previous vehicle; the second lands on wheel 1.
  Put("vehicles/ATVs/Other/ATV.params", "WHEELWIDTH 0.7 WHEEL 1 WHEELWIDTH 0.8\n");
  ATVParams other;
  EXPECT_TRUE(LoadATVParams(other, "Other"));
  EXPECT_EQ(other.mWheels[3].mMass, 9.0f);
  EXPECT_EQ(other.mWheels[3].mWidth, 0.7f);
  EXPECT_EQ(other.mWheels[1].mWidth, 0.8f);
  EXPECT_EQ(other.mWheels[0].mMass, ATVParams().mWheels[0].mMass);
  ResetFourWheelSelectedWheel();
}

TEST_F(ParamsLoader, CarKartAndTrikeReadTheirOwnFiles) {
  // MASS stands after the block's end, which checks that reading goes on past it. No shared file
  // exists for these three kinds, and they still load.
  Put("vehicles/Cars/Mini/Car.params", "BONUSCAR_BEGIN POWEREDWHEELS 4 BONUSCAR_END MASS 5");
  Put("vehicles/Karts/Kart1/Kart.params", "KART_BEGIN CRASHFROMLEAN 1 KART_END MASS 6");
  Put("vehicles/Trikes/Trike1/Trike.params", "TRIKE_BEGIN POWEREDWHEELS 3 TRIKE_END MASS 7");
  BonusCarParams car, kart;
  TrikeParams trike;
  EXPECT_TRUE(LoadBonusCarParams(car, "Mini"));
  EXPECT_TRUE(LoadKartParams(kart, "Kart1"));
  EXPECT_TRUE(LoadTrikeParams(trike, "Trike1"));
  EXPECT_EQ(car.mPoweredWheels, 4.0f);
  EXPECT_EQ(car.mBodyDesc.mMass, 5.0f);
  EXPECT_EQ(kart.mCrashFromLean, 1.0f);
  EXPECT_EQ(kart.mBodyDesc.mMass, 6.0f);
  EXPECT_EQ(trike.mPoweredWheels, 3.0f);
  EXPECT_EQ(trike.mBodyDesc.mMass, 7.0f);
}

TEST_F(ParamsLoader, BikeTypeChoosesTheSharedFile) {
  // The two type values differ on purpose: the pre-scan takes 2 from the comment, while the parser
  // skips the comment and records 1.
  Put("vehicles/bikes/Mini/bike.params", "// BIKETYPE 2\nSCB_BEGIN BIKETYPE 1 LEANRATE 3 SCB_END\nMASS 4\n");
  Put("vehicles/bikes/sharedminimoto/bike.params", "MASS 2 FRICTION 2.5 SCB_BEGIN LEANFORCE 6 SCB_END");
  Put("vehicles/bikes/shareddirtbike/bike.params", "FRICTION 9");
  const int32_t type = ReadBikeType("Mini");
  EXPECT_EQ(type, 2);  // the first occurrence anywhere, a comment included
  SCBParams bike;
  EXPECT_TRUE(LoadBikeParams(bike, "Mini", type, 1));
  // 2.5 rather than 9 shows that type 2 picked the minimoto file.
  EXPECT_EQ(bike.mBodyDesc.mFriction, 2.5f);
  EXPECT_EQ(bike.mBodyDesc.mMass, 4.0f);
  EXPECT_EQ(bike.mLeanForce, 6.0f);
  EXPECT_EQ(bike.mLeanRate, 3.0f);
  EXPECT_EQ(bike.mBikeType, 1);  // the block only records it

  SCBParams sharedOnly;
  // With a last argument of 0 the own file is left out, so the mass stays at the shared 2 instead
  // of 4.
  EXPECT_TRUE(LoadBikeParams(sharedOnly, "Mini", 2, 0));
  EXPECT_EQ(sharedOnly.mBodyDesc.mMass, 2.0f);
}

TEST_F(ParamsLoader, BikeWithoutTypeOrSharedFile) {
  Put("vehicles/bikes/Plain/bike.params", "MASS 4");
  DebugCapture capture;
  // A file without the keyword and a missing file give the same -1.
  EXPECT_EQ(ReadBikeType("Plain"), -1);
  EXPECT_EQ(ReadBikeType("Nobody"), -1);
  SCBParams bike;
  EXPECT_FALSE(LoadBikeParams(bike, "Plain", -1, 1));
  EXPECT_TRUE(capture.Contains("bike type -1"));
  EXPECT_EQ(bike.mBodyDesc.mMass, 4.0f);  // the own file still counts
  // Clearing makes the next check see only messages from the second load.
  capture.Clear();
  EXPECT_FALSE(LoadBikeParams(bike, "Plain", 0, 1));  // no shared standard file here
  EXPECT_TRUE(capture.Contains("vehicles\\bikes\\shared\\bike.params"));
  EXPECT_EQ(bike.mBodyDesc.mMass, 4.0f);
}

TEST_F(ParamsLoader, TrafficReadsTheSharedFileThenItsOwn) {
  Put("Traffic/Shared/TrafficVeh.params", "MASS 1000 FRICTION 0.8");
  Put("Traffic/Bus/Bus.params", "TRAFFICVEH_BEGIN MASS 5 TRAFFICVEH_END MASS 4000");
  PhysicsBodyDesc desc;
  EXPECT_TRUE(cTrafficVehModel::LoadParams("Bus", desc));
  EXPECT_EQ(desc.mMass, 4000.0f);
  EXPECT_EQ(desc.mFriction, 0.8f);
}

TEST_F(ParamsLoader, UnreadableFilesAndNamesAreSkipped) {
  Put("vehicles/ATVs/Quad/ATV.params", "MASS 3");
  DebugCapture capture;
  ATVParams out;
  EXPECT_FALSE(LoadATVParams(out, "Quad"));  // no shared file
  EXPECT_TRUE(capture.Contains("Failed to load vehicle parameters 'vehicles\\ATVs\\shared\\ATV.params'"));
  EXPECT_EQ(out.mBodyDesc.mMass, 3.0f);

  ATVParams none;
  none.mBodyDesc.mMass = 9.0f;
  EXPECT_FALSE(LoadATVParams(none, nullptr));
  // The 9 set above is gone, so the output is reset even when the name is refused.
  EXPECT_EQ(none.mBodyDesc.mMass, 1.0f);  // the defaults, nothing read
  EXPECT_FALSE(LoadATVParams(none, std::string(300, 'q').c_str()));
  EXPECT_FALSE(LoadATVParams(none, "..\\..\\outside"));

  // A folder where the file should be cannot be read as one.
  fs::create_directories(mTop / "vehicles/Cars/Dir/Car.params");
  BonusCarParams car;
  EXPECT_FALSE(LoadBonusCarParams(car, "Dir"));
  EXPECT_EQ(car.mPoweredWheels, 2.0f);
}

TEST_F(ParamsLoader, AnEmptyFileSetsNothing) {
  Put("vehicles/Karts/Empty/Kart.params", "");
  BonusCarParams kart;
  // An empty file counts as read, unlike a missing one.
  EXPECT_TRUE(LoadKartParams(kart, "Empty"));
  EXPECT_EQ(kart.mBodyDesc.mMass, 1.0f);
}

}  // namespace
