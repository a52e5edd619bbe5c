// The objective kinds and the objective list: what each kind counts, the
// refusals of bad data, the booking and the deportation, and the progress
// stored in the profile and put back on re-entry.
#include "game/objectives/ObjectiveList.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "game/objectives/Objective.h"
#include "game/objectives/ObjectivesFixture.h"
#include "vehicles/TrickTable.h"

namespace objectives_test {
namespace {

// ---- Kinds ----

TEST_F(ObjectivesTest, CountingKindsStopAtTheirTarget) {
  // The three kinds look alike in the data but count differently: one step per event, an amount
  // carried by the event, and a count that may pass the target.
  ASSERT_TRUE(
      Load("<DeportationObjective Type=\"CarJump\" TargetCount=\"3\"/>"
           "<DeportationObjective Type=\"TotalBrokenBones\" TargetCount=\"5\"/>"
           "<DeportationObjective Type=\"PedsRunOver\" TargetCount=\"2\"/>"));
  ASSERT_EQ(List().GetCount(), 3);
  Objective& jumps = *List().GetObjective(0);
  Objective& bones = *List().GetObjective(1);
  Objective& peds = *List().GetObjective(2);
  Fire(PlayerEvents::kCarJump);
  Fire(PlayerEvents::kCarJump);
  EXPECT_FALSE(jumps.IsDone());
  Fire(PlayerEvents::kCarJump);
  EXPECT_TRUE(jumps.IsDone()) << "the third car jump";
  Fire(PlayerEvents::kCarJump);
  // The count stays at the target of 3. Compare the pedestrian objective below, which runs one
  // past its own.
  EXPECT_EQ(jumps.GetState(), 3) << "a fourth changes nothing";
  // For a counting kind this returns the target, not a number of nested objectives.
  EXPECT_EQ(jumps.GetChildCount(), 3);

  // The second argument is the number of bones broken in one go and is added as a whole.
  Fire(PlayerEvents::kBonesBroken, 3);
  EXPECT_FALSE(bones.IsDone());
  Fire(PlayerEvents::kBonesBroken, 2);
  EXPECT_TRUE(bones.IsDone()) << "3 and 2 make 5";

  // Four hits against a target of 2: the second completes the objective, the third still raises
  // the count to 3 and the fourth leaves it there.
  for (int i = 0; i < 4; ++i) Fire(PlayerEvents::kPedestrianHit);
  EXPECT_TRUE(peds.IsDone());
  EXPECT_EQ(peds.GetState(), 3) << "counts on to target + 1, then stops";
}

TEST_F(ObjectivesTest, AMiniVehicleObjectiveIgnoresOtherVehicles) {
  ASSERT_TRUE(Load("<DeportationObjective Type=\"CarJump\" TargetCount=\"1\" MiniVehicle=\"gokart\"/>"));
  Objective& jump = *List().GetObjective(0);
  // The vehicle name is turned into a kind number while loading, and that number is compared with
  // the vehicle the services report at the event.
  EXPECT_EQ(jump.mMiniVehicle, 5);
  mServices.mVehicleKind = 1;
  Fire(PlayerEvents::kCarJump);
  EXPECT_FALSE(jump.IsDone());
  EXPECT_EQ(jump.GetState(), 0) << "not even counted";
  mServices.mVehicleKind = 5;
  Fire(PlayerEvents::kCarJump);
  EXPECT_TRUE(jump.IsDone());
}

TEST_F(ObjectivesTest, PlayerValueKindsCompareAtTheEvent) {
  ASSERT_TRUE(
      Load("<DeportationObjective Type=\"ComboScore\" TargetScore=\"1000\" ComboType=\"Crash\"/>"
           "<DeportationObjective Type=\"longjump\" TargetJumpLength=\"20\"/>"
           "<DeportationObjective Type=\"Jump\" TargetJumpLength=\"20\"/>"
           "<DeportationObjective Type=\"LongBail\" TargetBailLength=\"10\"/>"
           "<DeportationObjective Type=\"AirTime\" TargetAirTime=\"2\"/>"));
  // The refused entry leaves no gap, so the bail and the air time move up to positions 2 and 3.
  ASSERT_EQ(List().GetCount(), 4) << "\"Jump\" names no kind";
  Objective& combo = *List().GetObjective(0);
  Objective& jump = *List().GetObjective(1);
  Objective& bail = *List().GetObjective(2);
  Objective& air = *List().GetObjective(3);
  // The data spells the type in lower case, which shows that the names are matched without regard
  // to case.
  EXPECT_EQ(jump.GetKind(), Objective::kLongJump);

  // The event carries just how the combo ended; the score is read from the player at that moment.
  // It therefore has to be set before the event is fired.
  mPlayer.Combo().mComboTotal = 5000;
  Fire(PlayerEvents::kComboBanked, 1);
  EXPECT_FALSE(combo.IsDone()) << "no crash: not a crash combo";
  mPlayer.Combo().mComboTotal = 999;
  Fire(PlayerEvents::kComboBanked, 0);
  EXPECT_FALSE(combo.IsDone()) << "below the target";
  mPlayer.Combo().mComboTotal = 1000;
  // With the same argument as the refused 999, so the score alone makes the difference: exactly
  // 1000 is enough.
  Fire(PlayerEvents::kComboBanked, 0);
  EXPECT_TRUE(combo.IsDone());

  // One landing is checked against two objectives: 19.9 misses the length of 20, while an air time
  // of exactly 2 meets its target.
  mPlayer.Combo().mJumpDistance = 19.9f;
  mPlayer.Combo().mAirTime = 2.0f;
  Fire(PlayerEvents::kLanded);
  EXPECT_FALSE(jump.IsDone());
  EXPECT_TRUE(air.IsDone()) << "at least";
  mPlayer.Combo().mJumpDistance = 20.0f;
  Fire(PlayerEvents::kLanded);
  EXPECT_TRUE(jump.IsDone());

  mPlayer.Crash().mBailDistance = 50.0f;
  // Here 1 stands for a bail and 0 for any other end, the opposite sense to the combo event above,
  // where 0 is the crash.
  Fire(PlayerEvents::kRunEnded, 0);
  EXPECT_FALSE(bail.IsDone()) << "not a bail";
  Fire(PlayerEvents::kRunEnded, 1);
  EXPECT_TRUE(bail.IsDone());
}

TEST_F(ObjectivesTest, TrickScoreReadsTheBankedCombosRing) {
  // Notes whether a trick table existed beforehand, so that the end of the test destroys it only
  // if it was made here.
  const bool ownTable = TrickTable::Get() == nullptr;
  TrickTable* table = TrickTable::Create();
  ASSERT_NE(table, nullptr);
  // The table is shared, so both records are copied now and written back at the end.
  const TrickRecord saved56 = table->mTricks[56];
  const TrickRecord saved103 = table->mTricks[103];
  // Sets the kind of both tricks by hand, which makes the result independent of what the table
  // holds for them.
  table->mTricks[56].mIsAirTrick = 1;
  table->mTricks[56].mIsGroundTrick = 0;
  table->mTricks[103].mIsGroundTrick = 1;
  table->mTricks[103].mIsAirTrick = 0;
  ASSERT_TRUE(
      Load("<DeportationObjective Type=\"TrickScore\" TargetScore=\"500\"/>"
           "<DeportationObjective Type=\"TrickScore\" TargetScore=\"500\" TrickType=\"Ground\"/>"));
  Objective& air = *List().GetObjective(0);
  Objective& ground = *List().GetObjective(1);
  // Clears the whole ring first, so that no leftover entry can reach the target by accident.
  for (int32_t i = 0; i < PlayerCombo::kEntries; ++i) mPlayer.Combo().EntryAt(i).Reset();
  auto put = [&](int32_t index, int32_t trick, int32_t score) {
    ComboEntry& entry = mPlayer.Combo().EntryAt(index);
    entry.mTrickId = trick;
    entry.mScore = score;
  };
  // The combo wraps round the ring: entries 98, 99, 0 and 1.
  mPlayer.Combo().mComboStart = 98;
  // The start lies behind the current index, so a plain loop from start to current would visit
  // nothing; the walk has to go on from the last entry to the first.
  mPlayer.Combo().mComboCurrent = 1;
  put(97, 56, 900);  // before the combo
  put(2, 103, 900);  // after it
  put(98, 56, 499);  // an air trick just short
  put(0, 103, 800);  // a ground trick
  Fire(PlayerEvents::kComboBanked, 1);
  // Entry 97 would be enough but lies before the combo, 98 is one point short, and the 800 in
  // entry 0 belongs to a ground trick. An objective without a TrickType does not accept that one.
  EXPECT_FALSE(air.IsDone()) << "only entries of the combo count";
  EXPECT_TRUE(ground.IsDone());
  // Covers both edges at once: the last entry of the combo and a score equal to the target.
  put(1, 56, 500);  // the current entry counts, at the target
  Fire(PlayerEvents::kComboBanked, 1);
  EXPECT_TRUE(air.IsDone());

  table->mTricks[56] = saved56;
  table->mTricks[103] = saved103;
  if (ownTable) TrickTable::Destroy();
}

TEST_F(ObjectivesTest, AContainerOfThreeNeedingTwo) {
  ASSERT_TRUE(
      Load("<DeportationObjective Type=\"Container\" ObjectivesRequiredCount=\"2\">"
           "<DeportationObjective Type=\"CarJump\" TargetCount=\"1\"/>"
           "<DeportationObjective Type=\"Container\">"
           "<DeportationObjective Type=\"BloodLoss\" TargetBloodLoss=\"5\"/></DeportationObjective>"
           "<DeportationObjective Type=\"BodyBag\"/>"
           "<DeportationObjective Type=\"TotalBodyBags\" TargetCount=\"1\"/>"
           "</DeportationObjective>"));
  ASSERT_EQ(List().GetCount(), 1);
  auto& box = static_cast<ContainerObjective&>(*List().GetObjective(0));
  // The car jump, the nested container and TotalBodyBags remain, since "BodyBag" names no kind.
  ASSERT_EQ(box.GetChildren(), 3) << "an unknown kind inside is skipped";
  // For a container this is the number that must be finished, not the number it holds.
  EXPECT_EQ(box.GetChildCount(), 2);
  Fire(PlayerEvents::kCarJump);
  List().Update();
  EXPECT_EQ(box.GetState(), 1);
  // Progress inside a container is written to the profile child by child, even while the container
  // itself is unfinished.
  EXPECT_EQ(Block().mObjectives[0].mChildDone[0], 1u);
  EXPECT_FALSE(box.IsDone());
  Fire(PlayerEvents::kBloodLoss, 5);
  // One update has to settle both levels. If the outer container were counted before the inner
  // one, it would still stand at 1 here.
  List().Update();  // the nested container counts its child, and the outer one counts it
  EXPECT_TRUE(box.IsDone());
  // Finished children are not announced on their own; the single event is for the outer container.
  EXPECT_EQ(mpRecorder->Count(kObjectiveDone), 1);
}

TEST_F(ObjectivesTest, BadDataMakesNoObjective) {
  std::string children;
  // One more than a container takes, so the last has to be dropped while the container itself is
  // kept.
  for (int i = 0; i < 19; ++i) children += "<DeportationObjective Type=\"CarJump\" TargetCount=\"1\"/>";
  ASSERT_TRUE(
      Load("<DeportationObjective Type=\"Mission\" MissionId=\"8\"/>"
           "<DeportationObjective Type=\"Mission\" MissionId=\"-1\"/>"
           "<DeportationObjective Type=\"Mission\" MissionId=\"7\"/>"
           "<DeportationObjective Type=\"CarJump\" TargetCount=\"ten\"/>"
           "<DeportationObjective Type=\"LongJump\" TargetJumpLength=\"12.5\"/>"
           "<DeportationObjective Type=\"LongJump\" TargetJumpLength=\"99999999999\"/>"
           "<DeportationObjective/>"
           "<DeportationObjective Type=\"Container\">" +
           children + "</DeportationObjective>"));
  // Of eight entries two survive, mission 7 and the container. Missions 8 and -1 are out of range,
  // "ten" and 12.5 are not whole numbers, 99999999999 does not fit in 32 bits, and one entry has
  // no type.
  ASSERT_EQ(List().GetCount(), 2);
  EXPECT_EQ(List().GetObjective(0)->GetMissionId(), 7);
  // A mission objective keeps its mission number in the target field as well.
  EXPECT_EQ(List().GetObjective(0)->mTarget, 7);
  EXPECT_EQ(List().GetObjective(1)->GetMissionId(), -1) << "only a mission objective has a mission";
  EXPECT_EQ(static_cast<ContainerObjective*>(List().GetObjective(1))->GetChildren(), 18);
  EXPECT_TRUE(mQuiet.Contains("MissionId 8 lies outside 0 to 7"));
  EXPECT_TRUE(mQuiet.Contains("TargetCount \"ten\" of a CarJump objective is not an integer"));
  EXPECT_TRUE(mQuiet.Contains("a container holds at most 18 objectives"));
}

TEST_F(ObjectivesTest, AListHoldsTwentyTwoObjectivesOrSevenOutsideAStory) {
  std::string objectives;
  for (int i = 0; i < 23; ++i) objectives += "<DeportationObjective Type=\"CarJump\" TargetCount=\"1\"/>";
  ASSERT_TRUE(Load(objectives));
  EXPECT_EQ(List().GetCount(), 22);
  // Empties the list so that the second count starts from zero under the other mission type.
  List().Clear();
  GetGameSetup().mMissionType = 2;
  ASSERT_TRUE(Load(objectives));
  EXPECT_EQ(List().GetCount(), 7);
  EXPECT_TRUE(mQuiet.Contains("a level holds at most 7 objectives"));
}

TEST_F(ObjectivesTest, MissingFilesAndLevelsLoadNothing) {
  const std::string text = File("<DeportationObjective Type=\"CarJump\" TargetCount=\"1\"/>");
  // The document is sound but has no level of this name, which must fail just as broken text does.
  EXPECT_FALSE(List().LoadFromMemory(text.data(), static_cast<uint32_t>(text.size()), "Elsewhere"));
  // Five bytes of an element that is never closed, so the parser has to reject the text before any
  // level is searched.
  EXPECT_FALSE(List().LoadFromMemory("<Root", 5, "Demo"));
  EXPECT_FALSE(List().Load("Levels/None/Objectives.xml", "Demo"));
  EXPECT_EQ(List().GetCount(), 0);
}

TEST_F(ObjectivesTest, AMissionObjectiveKeepsTheBestTime) {
  ASSERT_TRUE(Load("<DeportationObjective Type=\"Mission\" MissionId=\"3\"/>"));
  GetGameSetup().mRecordStats = 1;
  // The mission's time is the level clock at success less this stamp: 52.5 - 10 gives the 42.5
  // expected in the record.
  mPlayer.mMissionClockStamp = 10.0f;
  mServices.mLevelClock = 52.5f;
  GetGameSession().Notify(kMissionSucceeded, 2);
  EXPECT_FALSE(List().GetObjective(0)->IsDone()) << "another mission";
  GetGameSession().Notify(kMissionSucceeded, 3);
  EXPECT_TRUE(List().GetObjective(0)->IsDone());
  // Mission 3 has its time in record 31 of the block.
  const PlayerRecord& record = Block().mRecords[31];
  EXPECT_EQ(record.mSet, 1u);
  EXPECT_FLOAT_EQ(record.mFloatValue, 42.5f);
  // Success also stamps the player with the level clock as it stood, not with the time the mission
  // took.
  EXPECT_FLOAT_EQ(mPlayer.mMissionClockStamp2, 52.5f);
}

// ---- The list ----

TEST_F(ObjectivesTest, AnUnfinishedRequiredObjectiveBlocksTheCount) {
  ASSERT_TRUE(
      Load("<DeportationObjective Type=\"CarJump\" TargetCount=\"1\"/>"
           "<DeportationObjective Type=\"BloodLoss\" TargetBloodLoss=\"1\" RequiredObjective=\"Yes\"/>"
           "<DeportationObjective Type=\"BodyBag\" TargetCount=\"1\"/>"
           "<DeportationObjective Type=\"TotalBodyBags\" TargetCount=\"1\"/>"));
  // "BodyBag" is refused at loading, so three objectives remain and the positions are 0 for the
  // car jump, 1 for the blood loss and 2 for the body bags.
  Fire(PlayerEvents::kCarJump);
  Fire(PlayerEvents::kBodyBag);
  List().Update();
  EXPECT_TRUE(List().IsBooked(0));
  EXPECT_TRUE(List().IsBooked(2));
  EXPECT_FALSE(List().IsDeportationDone()) << "two are done, but the required one is not";
  // The message to the level goes out with the deportation, so none may be sent while the required
  // objective is open.
  EXPECT_TRUE(mServices.mMessages.empty());
  Fire(PlayerEvents::kBloodLoss, 1);
  List().Update();
  EXPECT_TRUE(List().IsDeportationDone());
  // The required objective is also the last of the three, so this one update completes the
  // deportation and the full set together.
  EXPECT_EQ(mpRecorder->Count(kObjectivesAllDone), 1);
  ASSERT_EQ(mServices.mMessages.size(), 1u);
  EXPECT_EQ(mServices.mMessages[0], "gate");
}

TEST_F(ObjectivesTest, TwoOfThreeCompleteTheDeportationAndTheThirdAllOfThem) {
  ASSERT_TRUE(
      Load("<DeportationObjective Type=\"CarJump\" TargetCount=\"1\"/>"
           "<DeportationObjective Type=\"TotalBodyBags\" TargetCount=\"1\"/>"
           "<DeportationObjective Type=\"BloodLoss\" TargetBloodLoss=\"1\"/>"));
  // The deportation's time is the current run plus the time stored from earlier visits: 30 + 12
  // gives the 42 checked in record 13.
  mServices.mRunClock = 30.0f;
  Block().mRecords[15].mFloatValue = 12.0f;
  mServices.mLevelClock = 4.0f;
  Fire(PlayerEvents::kCarJump);
  List().Update();
  EXPECT_FALSE(List().IsDeportationDone());
  // The moment of completion is the level clock, here 4, and it is kept both in the profile and in
  // the objective itself.
  EXPECT_FLOAT_EQ(Block().mObjectives[0].mCompletion, 4.0f);
  EXPECT_FLOAT_EQ(List().GetObjective(0)->mCompletion, 4.0f);
  Fire(PlayerEvents::kBodyBag);
  List().Update();
  EXPECT_TRUE(List().IsDeportationDone());
  EXPECT_EQ(Block().mDeportationDone, 1u);
  EXPECT_EQ(Block().mRecords[13].mSet, 1u);
  EXPECT_FLOAT_EQ(Block().mRecords[13].mFloatValue, 42.0f);
  EXPECT_EQ(mpRecorder->Count(kObjectivesAllDone), 0);
  Fire(PlayerEvents::kBloodLoss, 1);
  List().Update();
  EXPECT_EQ(mpRecorder->Count(kObjectivesAllDone), 1);
  EXPECT_EQ(Block().mRecords[14].mSet, 1u);
  EXPECT_EQ(mServices.mMessages.size(), 1u) << "the deportation completes once";
  const std::vector<std::pair<int32_t, int32_t>> done = {
      {kObjectiveDone, 0}, {kObjectiveDone, 1}, {kObjectiveDone, 2}, {kObjectivesAllDone, 0}};
  std::vector<std::pair<int32_t, int32_t>> seen;
  // Unlocks may be announced in between and are not what this test is about, so they are left out
  // before the order is compared.
  for (const auto& event : mpRecorder->mEvents) {
    if (event.first != kItemUnlocked) seen.push_back(event);
  }
  // Each objective is announced with its position in the list, and the closing event comes after
  // the third of them.
  EXPECT_EQ(seen, done);
}

TEST_F(ObjectivesTest, ADeportationDuringAMissionWaitsForItsEnd) {
  ASSERT_TRUE(
      Load("<DeportationObjective Type=\"CarJump\" TargetCount=\"1\"/>"
           "<DeportationObjective Type=\"TotalBodyBags\" TargetCount=\"1\"/>"));
  // Both objectives are about to be finished, so the running mission is all that holds the
  // deportation back.
  mServices.mMissionRunning = true;
  Fire(PlayerEvents::kCarJump);
  Fire(PlayerEvents::kBodyBag);
  List().Update();
  EXPECT_TRUE(List().IsCompletionDeferred());
  EXPECT_FALSE(List().IsDeportationDone());
  // A second update during the mission must neither complete the deportation nor forget that it is
  // pending.
  List().Update();
  EXPECT_FALSE(List().IsDeportationDone());
  mServices.mMissionRunning = false;
  List().Update();
  EXPECT_TRUE(List().IsDeportationDone());
  EXPECT_FALSE(List().IsCompletionDeferred());
}

TEST_F(ObjectivesTest, ReEntryRestoresDoneObjectivesAndFiresTheReloadTrigger) {
  const char* objectives =
      "<DeportationObjective Type=\"CarJump\" TargetCount=\"1\"/>"
      "<DeportationObjective Type=\"TotalBodyBags\" TargetCount=\"3\"/>"
      "<DeportationObjective Type=\"BloodLoss\" TargetBloodLoss=\"1\"/>";
  ASSERT_TRUE(Load(objectives));
  // Starts the stored level clock at a known value, so that the 77 written later is clearly what
  // the restore brings back.
  mpManager->GetCurrentProfile()->mLevels[0].mClock = 0.0f;
  Fire(PlayerEvents::kCarJump);
  // Two of three body bags, which leaves one objective half done, while the car jump and the blood
  // loss are enough for the deportation.
  Fire(PlayerEvents::kBodyBag);
  Fire(PlayerEvents::kBodyBag);
  Fire(PlayerEvents::kBloodLoss, 1);
  List().Update();
  ASSERT_TRUE(List().IsDeportationDone());
  mpManager->GetCurrentProfile()->mLevels[0].mClock = 77.0f;

  // The level again: a fresh list from the same file.
  DeleteObjectiveList();
  ASSERT_TRUE(CreateObjectiveList());
  mServices.mMessages.clear();
  mpRecorder->mEvents.clear();
  ASSERT_TRUE(Load(objectives));
  // Comes after the loading, because the stored progress is put into objectives that must already
  // exist.
  mpManager->RestoreLevelState(0, 0);
  EXPECT_FLOAT_EQ(mServices.mLevelClock, 77.0f);
  EXPECT_EQ(Block().mObjectiveCount, 3);
  EXPECT_TRUE(List().IsBooked(0));
  EXPECT_TRUE(List().GetObjective(0)->IsDone());
  EXPECT_FALSE(List().IsBooked(1));
  EXPECT_EQ(List().GetObjective(1)->GetState(), 2) << "the count goes on from the stored state";
  EXPECT_TRUE(List().IsBooked(2));
  EXPECT_TRUE(List().IsDeportationDone());
  // Re-entry sends a message of its own, so the level can show the finished state without playing
  // the completion again.
  EXPECT_EQ(mServices.mMessages, std::vector<std::string>{"reload_gate"});
  EXPECT_EQ(mServices.mEntityRestores, 1);
  List().Update();
  EXPECT_EQ(mpRecorder->Count(kObjectiveDone), 0) << "restored objectives are not booked again";
  Fire(PlayerEvents::kBodyBag);
  List().Update();
  // The third bag completes the objective that was restored at 2, and its event is the first since
  // the list was made again.
  EXPECT_EQ(mpRecorder->mEvents.front(), std::make_pair(int32_t(kObjectiveDone), int32_t(1)));
  EXPECT_EQ(mServices.mMessages.size(), 1u) << "no second deportation";
}

TEST_F(ObjectivesTest, OtherMissionsStoreInTheScoreTableButNeverRestore) {
  GetGameSetup().mMissionType = 12;
  ASSERT_TRUE(Load("<DeportationObjective Type=\"CarJump\" TargetCount=\"1\"/>"));
  Fire(PlayerEvents::kCarJump);
  List().Update();
  ScoreTable& table = *mpManager->GetScoreTable(0);
  // A completion time of zero or more marks an objective as done; a negative one means still open,
  // as in the mission block checked next.
  EXPECT_GE(table.mObjectives[0].mCompletion, 0.0f);
  EXPECT_LT(Block().mObjectives[0].mCompletion, 0.0f) << "not the mission block";
  EXPECT_FALSE(List().IsDeportationDone()) << "only story missions deport";

  DeleteObjectiveList();
  ASSERT_TRUE(CreateObjectiveList());
  ASSERT_TRUE(Load("<DeportationObjective Type=\"CarJump\" TargetCount=\"1\"/>"));
  mpManager->RestoreLevelState(0, 0);
  mpManager->ApplyObjectiveProgress(0);
  // The finished jump is in the score table, but neither call may take it over for this mission
  // type.
  EXPECT_FALSE(List().IsBooked(0));
  // Nothing but the mission type changes, so the same stored progress is now accepted.
  GetGameSetup().mMissionType = 18;
  mpManager->ApplyObjectiveProgress(0);
  EXPECT_TRUE(List().IsBooked(0)) << "the rush takes the score table's progress";
}

TEST_F(ObjectivesTest, WithoutALevelNothingIsStoredAndThatIsSaidOnce) {
  // With neither a level nor a mission slot there is no block in the profile to write to.
  GetGameSetup().mLevel = -1;
  GetGameSetup().mMissionSlot = -1;
  ASSERT_TRUE(
      Load("<DeportationObjective Type=\"CarJump\" TargetCount=\"1\"/>"
           "<DeportationObjective Type=\"TotalBodyBags\" TargetCount=\"1\"/>"));
  Fire(PlayerEvents::kCarJump);
  Fire(PlayerEvents::kBodyBag);
  List().Update();
  List().Update();
  EXPECT_EQ(mpRecorder->Count(kObjectiveDone), 2) << "still booked and announced";
  EXPECT_TRUE(List().IsDeportationDone());
  // Restoring and saving with the same indices must both pass without touching the profile, and
  // without adding to the notice counted below.
  mpManager->RestoreLevelState(-1, -1);
  mpManager->SaveLevelState(-1, -1);
  EXPECT_LE(mQuiet.Count("objective progress and records are not stored"), 1);
}

TEST_F(ObjectivesTest, SavingKeepsAtMostTenMapEntityStates) {
  // Two more than a block can store, so saving has to cut the number down to the capacity.
  mServices.mCollected = 12;
  mpManager->SaveLevelState(0, 0);
  EXPECT_EQ(Block().mEntityStateCount, MissionBlock::kEntityStateCapacity);
  // Imitates a damaged profile. A restore that believed the 40 would read past the ten stored
  // states.
  Block().mEntityStateCount = 40;
  mpManager->RestoreLevelState(0, 0);
  EXPECT_EQ(mServices.mEntityRestores, 0) << "a count the block cannot hold restores nothing";
}

// The in-game exit's two times: the run clock adds up over visits in the
// block's time record, the level clock comes back at the next entry.
TEST_F(ObjectivesTest, VisitTimesAddUpAndTheLevelClockComesBack) {
  mpManager->StoreRunTime(0, 0, 12.5f);
  mpManager->StoreRunTime(0, 0, 7.5f);
  // Added to the record this would turn the sum into no number for good, since every later
  // addition would stay one.
  mpManager->StoreRunTime(0, 0, std::numeric_limits<float>::quiet_NaN());
  const PlayerRecord& earlier = *Block().GetRecord(15);
  EXPECT_EQ(earlier.mSet, 1u);
  EXPECT_FLOAT_EQ(earlier.mFloatValue, 20.0f) << "a clock that is no number adds nothing";

  mpManager->StoreLevelTime(0, 42.0f);
  // Zeroed so that the 42 afterwards can only have come from the stored level time.
  mServices.mLevelClock = 0.0f;
  mpManager->RestoreLevelState(0, 0);
  EXPECT_FLOAT_EQ(mServices.mLevelClock, 42.0f);

  mpManager->StoreRunTime(-1, -1, 5.0f);
  // Level 7 lies outside the table, just as -1 does in the call before, and both have to be
  // ignored.
  mpManager->StoreLevelTime(7, 5.0f);
  EXPECT_FLOAT_EQ(Block().GetRecord(15)->mFloatValue, 20.0f) << "outside the tables nothing is stored";
}

}  // namespace
}  // namespace objectives_test
