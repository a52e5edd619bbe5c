// The motorbike over the demo bike folder: the order of its load and
// shutdown calls, what the point file and the part models decide (chassis
// x, the smoke point, a missing spring, hull or point, wheel radius), the
// part placement at rest and its jitter, the part reload from the second
// reset, the break-up and the respot that undoes it, and the replay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "MotorbikeFixture.h"
#include "physics/sim/cSimWorld.h"
#include "support/DebugCapture.h"

namespace motorbike_test {
namespace {

// Load is checked through a filter, so other lines in the log are ignored, while a listed call
// that is lost, repeated or out of order fails. Shutdown is compared with the whole log, so there
// even one additional line fails.
TEST_F(MotorbikeTest, LoadAndShutdownCallTheirHooksInOrder) {
  Motorbike* bike = MakeBike();
  ASSERT_NE(bike, nullptr);
  EXPECT_EQ(bike->GetBikeType(), kBikeTypeDirtBike);
  EXPECT_STREQ(bike->GetName(), kBike);
  const std::vector<std::string> load = {
      "CreateVehicleEffects",       "CreateImpostor 15", "SetBailAllowed 1", "CreateSplashEmitter 14 2",
      "EffectsCreateLights points", "AddCaster",         "AddCaster",        "AddToImpostorList"};
  std::vector<std::string> seen;
  // Duplicates are kept: each "AddCaster" line passes the filter, so the call must come exactly
  // twice and in its place.
  for (const std::string& line : mLog)
    if (std::find(load.begin(), load.end(), line) != load.end()) seen.push_back(line);
  EXPECT_EQ(seen, load);
  // Body and exhaust cast shadows; both parts and four animated models draw
  // in the impostor; body, handlebars and both wheels splash.
  EXPECT_EQ(mRender.mCasters.size(), 2u);
  EXPECT_EQ(mRender.mImpostorObjects.size(), 6u);
  EXPECT_EQ(mRender.mSplashObjects.size(), 4u);

  // The load lines must go first, because the whole log is compared below. The delete shuts the
  // bike down, so the pointer must not be used after it.
  mLog.clear();
  ObjectList::DeleteAutoDeleteEntities();
  const std::vector<std::string> shutdown = {"RemoveFromImpostorList", "ClearImpostorObjects", "DeleteImpostor",
                                             "DeleteVehicleEffects",   "RemoveCaster",         "RemoveCaster",
                                             "DeleteSplashEmitter"};
  EXPECT_EQ(mLog, shutdown);
  ASSERT_EQ(mHooks.mReplay.mForgotten.size(), 1u);
  // Point files taken during load must have been given back by now.
  EXPECT_EQ(mHooks.mPointFiles.mLive, 0);
}

TEST_F(MotorbikeTest, ThePointFileDecidesChassisWheelsAndSmoke) {
  // The bike reads its points while it loads, so the edit has to come before MakeBike. The offset
  // is the negated centre with x dropped: (0.4, 0.55, 0.1) becomes (0, -0.55, -0.1).
  EditPoints({{"ChassisCentre", {0.4f, 0.55f, 0.1f}}, {"ExhaustSmoke1", {1, 1, 1}}, {"ExhaustSmoke2", {2, 2, 2}}});
  Motorbike* bike = MakeBike();
  ASSERT_NE(bike, nullptr);
  // The chassis x never counts.
  EXPECT_EQ(bike->mChassisOffset.x, 0.0f);
  EXPECT_FLOAT_EQ(bike->mChassisOffset.y, -0.55f);
  EXPECT_FLOAT_EQ(bike->mChassisOffset.z, -0.1f);
  // "ExhaustSmoke" wins over the pair.
  EXPECT_EQ(bike->mExhaustPointCount, 1);
  // The smoke point keeps the file's own z, while the wheel centres below are shifted by the
  // chassis offset.
  EXPECT_FLOAT_EQ(bike->mExhaustPoints[0].z, Point("ExhaustSmoke").z);
  const cVector3 front = Point("FWheelCentre") + bike->mChassisOffset;
  EXPECT_FLOAT_EQ(bike->mFrontWheelCentre.z, front.z);
  // The wheel records come from the points and the wheel models, whatever
  // the parameter files say: radius half the model's height, width its x.
  EXPECT_FLOAT_EQ(bike->mModel.mWheel[0].mAttachPoint.z, front.z);
  // A radius of 0.33 means a wheel model 0.66 high.
  EXPECT_NEAR(bike->mModel.mWheel[0].mRadius, 0.33f, 1e-4f);
  EXPECT_NEAR(bike->mModel.mWheel[1].mWidth, 0.12f, 1e-4f);
}

TEST_F(MotorbikeTest, WithoutTheSmokePointThePairIsUsed) {
  // The second list names the points to take out of the file. With the single point gone, both
  // entries of the pair are kept in order, so index 1 holds "ExhaustSmoke2".
  EditPoints({{"ExhaustSmoke1", {1, 1, 1}}, {"ExhaustSmoke2", {2, 2, 2}}}, {"ExhaustSmoke"});
  Motorbike* bike = MakeBike();
  ASSERT_NE(bike, nullptr);
  EXPECT_EQ(bike->mExhaustPointCount, 2);
  EXPECT_EQ(bike->mExhaustPoints[1].x, 2.0f);
}

TEST_F(MotorbikeTest, AMissingRequiredPointIsReportedOnceAndTheChassisStandsIn) {
  // Three points go missing at once, yet the message may appear only a single time.
  EditPoints({}, {"FWheelCentre", "RWheelCentre", "ExhaustSmoke"});
  DebugCapture capture;
  Motorbike* bike = MakeBike();
  ASSERT_NE(bike, nullptr);
  size_t reports = 0;
  // Searching again from one past the last hit counts each occurrence, and npos ends the loop.
  for (size_t at = capture.Text().find("missing from bike.pts"); at != std::string::npos;
       at = capture.Text().find("missing from bike.pts", at + 1))
    ++reports;
  EXPECT_EQ(reports, 1u);
  // A missing point counts as zero, so adding the chassis offset leaves the offset itself.
  EXPECT_EQ(bike->mFrontWheelCentre, bike->mChassisOffset);
  EXPECT_EQ(bike->mRearWheelCentre, bike->mChassisOffset);
}

TEST_F(MotorbikeTest, AFolderWithoutSpringOrHullKeepsTheRest) {
  // Both files must be gone before MakeBike, since the slots and the hull are filled during load.
  std::filesystem::remove(mTop / "vehicles/bikes/TestDirtBike/SwingSpring.rom");
  std::filesystem::remove(mTop / "vehicles/bikes/TestDirtBike/Bike.hsc");
  Motorbike* bike = MakeBike();
  ASSERT_NE(bike, nullptr);
  EXPECT_EQ(bike->mSlots[Motorbike::kSlotSwingSpring].mbLoaded, 0u);
  EXPECT_EQ(bike->mSlots[Motorbike::kSlotSwingArm].mbLoaded, 1u);
  EXPECT_EQ(bike->mSlots[Motorbike::kSlotHandlebars].mbLoaded, 1u);
  // One less than the six of a complete bike: the unloaded spring is not handed to the impostor.
  EXPECT_EQ(mRender.mImpostorObjects.size(), 5u);
  // No hull: the two wheel spheres only.
  EXPECT_EQ(bike->mVolume.mCompound.mHull.mCount, 0);
  EXPECT_EQ(bike->mVolume.mWheelSpheres.mCount, 2);
}

// The counterpart of the folder without a hull: with the file present the compound holds six hull
// entries instead of none.
TEST_F(MotorbikeTest, TheHullIsLoadedWithTheChassisOffset) {
  Motorbike* bike = MakeBike();
  ASSERT_NE(bike, nullptr);
  EXPECT_EQ(bike->mVolume.mCompound.mHull.mCount, 6);
}

TEST_F(MotorbikeTest, AWheelModelWithoutABoxKeepsTheFilesRadius) {
  // A wheel file that is no model: the wheel stays unloaded.
  Put("vehicles/bikes/TestDirtBike/RWheel.rom", "not a model");
  DebugCapture capture;
  Motorbike* bike = MakeBike();
  ASSERT_NE(bike, nullptr);
  EXPECT_NE(capture.Text().find("wheel 1 has no model box"), std::string::npos);
  // Nothing could be measured from the model, so the radius is whatever the parameters gave. The
  // test only asks that it is usable, not zero.
  EXPECT_GT(bike->mModel.mWheel[1].mRadius, 0.0f);
}

TEST_F(MotorbikeTest, AtRestTheSwingArmAngleIsZero) {
  Motorbike* bike = MakeBike();
  ASSERT_NE(bike, nullptr);
  // The arm's angle follows the rear wheel's suspension, where position 0 is rest. The second
  // update moves it by 0.1 and checks the size of the angle only, leaving its sign open.
  bike->mModel.mWheel[1].mSuspensionPosition = 0.0f;
  bike->Update();
  EXPECT_NEAR(bike->mSwingArmAngle, 0.0f, 1e-6f);
  bike->mModel.mWheel[1].mSuspensionPosition = 0.1f;
  bike->Update();
  EXPECT_GT(std::fabs(bike->mSwingArmAngle), 0.05f);
}

TEST_F(MotorbikeTest, TheExhaustJittersWithinItsBoundsOnlyInXAndY) {
  Motorbike* bike = MakeBike();
  ASSERT_NE(bike, nullptr);
  VehiclePartEntity& exhaust = bike->mpParts[6];
  ASSERT_TRUE(exhaust.HasModel());
  // The part's local offset is turned by the bike's rotation and then moved to its position. No
  // physics step runs in this test, so this rest position holds for the whole loop.
  const cVector3 rest = exhaust.mPart.mLocalOffset * bike->mModel.mRotation + bike->mModel.mPosition;
  float largest = 0.0f;
  for (int i = 0; i < 200; ++i) {
    bike->Update();
    const cVector3 d = exhaust.mModel.mPosition - rest;
    // The jitter is one-sided: it runs from 0 up to the bound and never pulls the part below its
    // rest position. The small slack covers float rounding.
    EXPECT_GE(d.x, 0.0f);
    EXPECT_LT(d.x, Motorbike::kExhaustJitter + 1e-6f);
    EXPECT_GE(d.y, 0.0f);
    EXPECT_LT(d.y, Motorbike::kExhaustJitter + 1e-6f);
    EXPECT_NEAR(d.z, 0.0f, 1e-6f);
    largest = std::fmax(largest, d.x);
  }
  // An exhaust that never moved would pass all the bounds above, so at least one of the 200
  // updates must get past half the range.
  EXPECT_GT(largest, Motorbike::kExhaustJitter * 0.5f);
}

TEST_F(MotorbikeTest, PartModelsAreReloadedFromTheBikeFolderFromTheSecondResetOn) {
  // A body file of another layout on disc: a reload of it is refused with
  // the file's name, so the message shows which reset tried which path.
  const std::string reload = "vehicles\\bikes\\TestDirtBike\\Body.rom";
  Motorbike* bike = nullptr;
  {
    DebugCapture capture;
    bike = MakeBike();
    ASSERT_NE(bike, nullptr);
    ASSERT_TRUE(bike->mpParts[0].HasModel());
    EXPECT_EQ(capture.Text().find("Failed to load model"), std::string::npos);
  }
  // The file is swapped only after the bike was built from the intact one, so a failure can come
  // only from the Reset below.
  Put("vehicles/bikes/TestDirtBike/Body.rom", Slurp("vehicles/bikes/TestDirtBike/FWheel.rom"));
  // A fresh capture holds only what is printed from here on, which ties the message to this reset.
  DebugCapture capture;
  const cVector3 at(5.0f, 1.0f, 0.0f);
  bike->Reset(&at, &kMatrix33Identity);
  EXPECT_NE(capture.Text().find("Failed to load model '" + reload + "'"), std::string::npos) << capture.Text();
}

TEST_F(MotorbikeTest, ABreakUpFreesTheExhaustAndTheWheelsOfItsWord) {
  struct Case {
    int32_t mWord;
    bool mFront;
    bool mRear;
  };
  // The crash word picks the wheels: 0 frees the front, 1 the rear, 2 both and 3 neither. The
  // exhaust comes off in all four cases and the body stays on.
  for (const Case& c : {Case{0, true, false}, Case{1, false, true}, Case{2, true, true}, Case{3, false, false}}) {
    SCOPED_TRACE(c.mWord);
    Motorbike* bike = MakeBike();
    ASSERT_NE(bike, nullptr);
    // BreakUp reads the word from the model, so it has to be set before the call.
    bike->mModel.mCrashKind = c.mWord;
    bike->BreakUp();
    EXPECT_EQ(bike->mbBrokenUp, 1u);
    EXPECT_EQ(bike->mpParts[6].mPart.mbAttached, 0u);
    EXPECT_TRUE(ObjectList::IsInList(&bike->mpParts[6], ObjectList::kPhysical));
    EXPECT_EQ(bike->mpParts[0].mPart.mbAttached, 1u);
    const bool broken[2] = {c.mFront, c.mRear};
    for (int w = 0; w < 2; ++w) {
      EXPECT_EQ(bike->mpWheels[w].mPart.mbAttached == 0, broken[w]) << w;
      // A freed wheel's collision sphere takes the broken radius, while a wheel still attached
      // must not have it.
      EXPECT_EQ(bike->mVolume.mWheelSpheres.mpLocal[w].radius == Motorbike::kBrokenWheelRadius, broken[w]) << w;
    }
    // The respot puts everything back.
    const cVector3 at(0.0f, 2.0f, 3.0f);
    bike->PlaceForRespot(at, kMatrix33Identity);
    EXPECT_EQ(bike->mbBrokenUp, 0u);
    EXPECT_EQ(bike->mpParts[6].mPart.mbAttached, 1u);
    EXPECT_FALSE(ObjectList::IsInList(&bike->mpParts[6], ObjectList::kPhysical));
    for (int w = 0; w < 2; ++w) {
      EXPECT_EQ(bike->mpWheels[w].mPart.mbAttached, 1u);
      // The measured radius must return, or the bike would go on riding on the broken wheel's
      // sphere.
      EXPECT_NEAR(bike->mVolume.mWheelSpheres.mpLocal[w].radius, 0.33f, 1e-4f);
    }
    // Each case builds its own bike, so the old one is deleted before the next is made.
    ObjectList::DeleteAutoDeleteEntities();
  }
}

TEST_F(MotorbikeTest, TheBreakUpRuleKeepsTheCrashImpactUntilTheRespot) {
  Motorbike* bike = MakeBike();
  ASSERT_NE(bike, nullptr);
  EXPECT_FALSE(bike->ShouldBreakUp());
  struct Case {
    float mImpact;
    bool mBreaks;
  };
  // The limit itself does not break the bike: 10.0 leaves it whole and 10.5 breaks it.
  for (const Case& c : {Case{10.0f, false}, Case{10.5f, true}}) {
    SCOPED_TRACE(c.mImpact);
    // The respot clears the crash and the kept impact of the case before, so that each case starts
    // from nothing.
    bike->PlaceForRespot(cVector3(0.0f, 1.0f, 0.0f), kMatrix33Identity);
    bike->mModel.TriggerCrash(cSCBModel::kCrashImpact);
    bike->mModel.SetImpactScale(c.mImpact);
    // This call copies the impact from the model to the bike. The second one, with the model back
    // at zero, must not overwrite it.
    bike->PostPhysicsUpdate(0.0f);
    // The model clears its value at the next substep; the bike keeps it.
    bike->mModel.SetImpactScale(0.0f);
    bike->PostPhysicsUpdate(0.0f);
    EXPECT_EQ(bike->ShouldBreakUp(), c.mBreaks);
  }
  // The last case left the bike due to break. Once broken up, the rule must turn false, or a
  // caller asking every frame would break it again.
  bike->BreakUp();
  EXPECT_FALSE(bike->ShouldBreakUp());
  bike->PlaceForRespot(cVector3(0.0f, 1.0f, 0.0f), kMatrix33Identity);
  EXPECT_FALSE(bike->ShouldBreakUp());
  EXPECT_EQ(bike->mCrashImpact, 0.0f);
}

// With no pivot, the arm has no real direction to measure an angle from. The finite check catches
// a NaN or infinity that would otherwise spread into the arm's placement.
TEST_F(MotorbikeTest, ASlotWithoutItsPivotSitsAtTheChassisWithRestAngleZero) {
  EditPoints({}, {"SwingArmPivot"});
  Motorbike* bike = MakeBike();
  ASSERT_NE(bike, nullptr);
  const AnimatedPartSlot& arm = bike->mSlots[Motorbike::kSlotSwingArm];
  ASSERT_EQ(arm.mbLoaded, 1u);
  EXPECT_EQ(arm.mPivot, bike->mChassisOffset);
  EXPECT_EQ(arm.mRestAngle, 0.0f);
  bike->Update();
  EXPECT_TRUE(std::isfinite(bike->mSwingArmAngle));
}

TEST_F(MotorbikeTest, ABikeWithoutAFamilyHasNoSharedFolderBankOrTricks) {
  Put("vehicles/bikes/NoFamily/bike.params", "MASS 1.0\n");
  for (const char* file : {"bike.pts", "FWheel.rom", "RWheel.rom", "Body.rom"})
    std::filesystem::copy(mTop / "vehicles/bikes/TestDirtBike" / file, mTop / "vehicles/bikes/NoFamily" / file);
  // The point file is also registered with the hook, under the backslash path by which the bike
  // asks for it.
  mHooks.mPointFiles.Put("vehicles\\bikes\\NoFamily\\bike.pts",
                         ReadPoints(Slurp("vehicles/bikes/TestDirtBike/bike.pts")));
  Motorbike* bike = MakeBike("NoFamily");
  ASSERT_NE(bike, nullptr);
  EXPECT_EQ(bike->GetBikeType(), kBikeTypeNone);
  EXPECT_EQ(bike->mBankHeld, kBikeTypeNone);
  // A slot without a trick gives -1, here for all eight slots.
  for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(bike->GetAirTrick(slot), -1);
  // Its own file was read alone.
  EXPECT_NEAR(bike->mModel.mWheel[0].mRadius, 0.33f, 1e-4f);
}

TEST_F(MotorbikeTest, AirTricksComeFromTheProfileLoadoutOfTheFamily) {
  Motorbike* bike = MakeBike();
  ASSERT_NE(bike, nullptr);
  EXPECT_EQ(bike->GetAirTrick(3), 103);  // the dirt-bike loadout
  // Changing the type on a live bike changes the answer at once, so the loadout is looked up at
  // each call and not stored at load.
  bike->mBikeType = kBikeTypeMiniMoto;
  for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(bike->GetAirTrick(slot), -1);
}

TEST_F(MotorbikeTest, TheImpostorIsNearForThePlayerOfAOneParticipantGame) {
  Motorbike* bike = MakeBike();
  ASSERT_NE(bike, nullptr);
  // There is one distance per view: the far view at 100 gets the automatic mode and the near one
  // at 10 the real models. With a single participant the first view gets the models too, despite
  // its 100.
  mRender.mDistances = {100.0f, 10.0f};
  mServices.mParticipants = 2;
  bike->OnImpostorTransform();
  EXPECT_EQ(mRender.mModes[0], VehicleRenderHooks::kImpostorAuto);
  EXPECT_EQ(mRender.mModes[1], VehicleRenderHooks::kImpostorModels);
  mServices.mParticipants = 1;
  bike->OnImpostorTransform();
  EXPECT_EQ(mRender.mModes[0], VehicleRenderHooks::kImpostorModels);
  // Hidden outranks the rest: the same view was given the models just before.
  bike->mbHidden = 1;
  bike->OnImpostorTransform();
  EXPECT_EQ(mRender.mModes[0], VehicleRenderHooks::kImpostorHidden);
}

TEST_F(MotorbikeTest, TheRiderGrowsTheImpostorBounds) {
  Motorbike* bike = MakeBike();
  ASSERT_NE(bike, nullptr);
  bike->RebuildBounds();
  const cBBox alone = bike->mImpostorBounds;
  mPlayer.mbHasRider = true;
  bike->RebuildBounds();
  // A rider raises the top to at least 1.2 before scaling. If the bike alone reached 0.9, the top
  // would be 1.2 * 1.25 = 1.5, and 2.1 with a pending combo.
  EXPECT_FLOAT_EQ(bike->mImpostorBounds.max.y, std::fmax(alone.max.y, 1.2f) * 1.25f);
  mPlayer.mbPendingCombo = true;
  bike->RebuildBounds();
  EXPECT_FLOAT_EQ(bike->mImpostorBounds.max.y, std::fmax(alone.max.y, 1.2f) * 1.75f);
  // The rider and combo flags are still set, so this shows that a ragdoll overrides both. Getting
  // the first bounds back exactly also shows that each rebuild starts afresh and does not scale
  // the last result.
  mPlayer.mbRagdoll = true;
  bike->RebuildBounds();
  EXPECT_EQ(bike->mImpostorBounds, alone);
}

// ---- Replay ----

TEST_F(MotorbikeTest, ReplayRecordsSeeksAndPlaysBack) {
  Motorbike* bike = MakeBike();
  ASSERT_NE(bike, nullptr);
  bike->SetReplayChannel(3);
  // Beginning to record already stores the start pose as the head record, and the loop adds three
  // more at times 1, 2 and 3.
  bike->ReplayBeginRecording(0);
  ASSERT_NE(bike->mpReplayFirst, nullptr);
  const cVector3 start = bike->mModel.mPosition;
  for (int i = 1; i <= 3; ++i) {
    bike->mModel.SetPositionAndOrientation(start + cVector3(static_cast<float>(i), 0.0f, 0.0f), kMatrix33Identity);
    bike->mModel.mWheel[0].mSpinAngle = 0.5f * static_cast<float>(i);
    bike->ReplayRecordFrame(1.0f, i);
  }
  EXPECT_EQ(*bike->GetReplayHeadPosition(), start);

  bike->ReplayBeginPlayback(7);  // cycles round to segment 0
  ASSERT_EQ(bike->mpReplayCurrent, bike->mpReplayFirst);
  // The seek stops at record 1 (x + 1, spin 0.5). Playing 0.5 on lands halfway to record 2 (x + 2,
  // spin 1.0), which gives x + 1.5 and spin 0.75.
  EXPECT_TRUE(bike->ReplaySeek(1));
  bike->ReplayPlayFrame(0.5f);
  EXPECT_NEAR(bike->mModel.mPosition.x, start.x + 1.5f, 1e-5f);
  EXPECT_NEAR(bike->mModel.mWheel[0].mSpinAngle, 0.75f, 1e-5f);
  // Past the end: false, the cursor on the last record.
  EXPECT_FALSE(bike->ReplaySeek(10));
  ASSERT_NE(bike->mpReplayCurrent, nullptr);
  EXPECT_EQ(bike->mpReplayCurrent->mTime, 3.0f);
  // There is no record after the last to blend towards, so the pose holds at x + 3.
  bike->ReplayPlayFrame(0.3f);
  EXPECT_NEAR(bike->mModel.mPosition.x, start.x + 3.0f, 1e-5f);
}

// Every recording the bike begins (the first, and each after a replay reset
// let go of it) hands its spray to the recorder, a full recorder's too.
TEST_F(MotorbikeTest, EveryRecordingHandsTheSprayToTheRecorder) {
  Motorbike* bike = MakeBike();
  ASSERT_NE(bike, nullptr);
  for (int recording = 1; recording <= 3; ++recording) {
    bike->SetReplayChannel(recording);
    // Only the third pass meets a full recorder. The channel equals the pass number, so a value
    // left over from an earlier pass would fail the check.
    mHooks.mReplay.mbFull = recording == 3;
    bike->ReplayBeginRecording(0);
    EXPECT_EQ(mRender.mReplayFollows, recording);
  }
}

TEST_F(MotorbikeTest, AFullRecorderSkipsTheRecordAndEmptySegmentsGiveNone) {
  Motorbike* bike = MakeBike();
  ASSERT_NE(bike, nullptr);
  bike->SetReplayChannel(4);
  mHooks.mReplay.mbFull = true;
  bike->ReplayBeginRecording(0);
  EXPECT_EQ(bike->mpReplayFirst, nullptr);
  // Recording after a refused start must do nothing: no head record appears, and playback and
  // seeking find nothing to work on.
  bike->ReplayRecordFrame(1.0f, 1);
  EXPECT_EQ(bike->GetReplayHeadPosition(), nullptr);
  bike->ReplayBeginPlayback(0);
  EXPECT_EQ(bike->mpReplayCurrent, nullptr);
  EXPECT_FALSE(bike->ReplaySeek(1));
}

}  // namespace
}  // namespace motorbike_test
