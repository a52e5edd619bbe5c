// The profile record's layout and defaults, the record operations, story
// progress and the default tricks.
#include <cstring>
#include <functional>
#include <limits>

#include "game/profiles/ProfilesFixture.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "vehicles/TrickTable.h"
#include "vehicles/VehicleServices.h"
#include "world/WorldHooks.h"

namespace {

// Copying the four bytes with memcpy makes no demand on the offset's alignment. The word comes
// back in the host's byte order, the same order in which a field write stored it.
uint32_t WordAt(const GameDataManager& manager, size_t offset) {
  uint32_t word;
  std::memcpy(&word, manager.GetImage() + offset, 4);
  return word;
}

// The version word fills bytes 0 to 3, so profile 0 starts at 4. Five records of 47328 bytes end
// at 4 + 5 * 47328 = 236644, which is where the score table rows below begin.
constexpr size_t Profile(int k) { return 4 + size_t(k) * 47328; }
// A level takes 6380 bytes: two mission blocks of 3188 and a four-byte clock behind them. Block(1,
// 5, 1) is therefore 47332 + 2340 + 31900 + 3188 = 84760.
constexpr size_t Block(int k, int level, int slot) { return Profile(k) + 2340 + level * 6380 + slot * 3188; }

}  // namespace

using ProfileLayoutTest = ProfilesTest;

// Marker words written through the fields land where the save format puts them.
TEST_F(ProfileLayoutTest, FieldsLandAtTheirOffsets) {
  // Each row pairs a write made through the named field with the byte offset, counted from the
  // start of the image, where that word must appear. Moving a field breaks its row even if the
  // code still compiles.
  struct Case {
    const char* mName;
    std::function<void(GameDataManager&, uint32_t)> mWrite;
    size_t mOffset;
  };
  // Many rows pick a high index, so that a wrong element size adds up to a visible shift. The
  // binding row does this: (1 + 2 + 4 * 32) * 8 + 4 = 1052 is the last word of a 1056-byte binding
  // block, with two schemes of two alternatives per action and the code in the second word of each
  // entry.
  const Case cases[] = {
      {"version", [](GameDataManager& m, uint32_t v) { m.mVersion = v; }, 0},
      {"binding p1 action 32 scheme 1 alt 1",
       [](GameDataManager& m, uint32_t v) { m.mProfiles[3].mBindings[1].Get(32, 1, 1).mCode = v; },
       Profile(3) + 1056 + (1 + 2 + 4 * 32) * 8 + 4},
      {"control scheme", [](GameDataManager& m, uint32_t v) { m.mProfiles[1].mControlScheme = v; }, Profile(1) + 2112},
      {"shown progress", [](GameDataManager& m, uint32_t v) { m.mProfiles[4].mShownProgress = v; }, Profile(4) + 2120},
      {"story level", [](GameDataManager& m, uint32_t v) { m.mProfiles[2].mStoryLevel = v; }, Profile(2) + 2124},
      {"rider", [](GameDataManager& m, uint32_t v) { m.mProfiles[2].mRider = int32_t(v); }, Profile(2) + 2136},
      {"bail slot 3", [](GameDataManager& m, uint32_t v) { m.mProfiles[0].mBailPoseSlots[3] = int32_t(v); },
       Profile(0) + 2196 + 12},
      {"street ground 0", [](GameDataManager& m, uint32_t v) { m.mProfiles[0].mStreetGroundSlots[0] = int32_t(v); },
       Profile(0) + 2324},
      {"level 6 clock", [](GameDataManager& m, uint32_t v) { std::memcpy(&m.mProfiles[1].mLevels[6].mClock, &v, 4); },
       Profile(1) + 2340 + 6 * 6380 + 2 * 3188},
      {"used entity 29",
       [](GameDataManager& m, uint32_t v) { m.mProfiles[1].GetMissionBlock(5, 1)->mUsedEntityIds[29] = v; },
       Block(1, 5, 1) + 29 * 4},
      {"objective 21 state",
       [](GameDataManager& m, uint32_t v) {
         m.mProfiles[1].GetMissionBlock(5, 1)->mObjectives[21].mState = int32_t(v);
       },
       Block(1, 5, 1) + 120 + 21 * 80 + 72},
      {"transfer count",
       [](GameDataManager& m, uint32_t v) { m.mProfiles[0].GetMissionBlock(2, 0)->mTransferCount = int32_t(v); },
       Block(0, 2, 0) + 2016},
      {"entity state 9 distance",
       [](GameDataManager& m, uint32_t v) {
         // The field is a float, so the marker goes in as raw bits. A plain assignment would
         // convert the number and store a different pattern.
         std::memcpy(&m.mProfiles[0].GetMissionBlock(0, 1)->mEntityStates[9].mDistance, &v, 4);
       },
       Block(0, 0, 1) + 2024 + 9 * 12 + 8},
      {"record 35 kind",
       [](GameDataManager& m, uint32_t v) { m.mProfiles[0].GetMissionBlock(6, 1)->mRecords[35].mKind = v; },
       Block(0, 6, 1) + 2148 + 35 * 28 + 24},
      {"task reminder 6", [](GameDataManager& m, uint32_t v) { m.mProfiles[4].mTaskReminderSeen[6] = v; },
       Profile(4) + 47032 + 24},
      {"score table 6 best 2", [](GameDataManager& m, uint32_t v) { m.mScoreTables[6].mBest[2] = int32_t(v); },
       236644 + 6 * 572 + 568},
      {"jukebox 31 song", [](GameDataManager& m, uint32_t v) { m.mSettings.mSound.mJukebox[31][1] = v; },
       240648 + 16 + 31 * 8 + 4},
      {"speech volume", [](GameDataManager& m, uint32_t v) { std::memcpy(&m.mSettings.mSpeechVolume, &v, 4); },
       240648 + 280},
      {"vibration", [](GameDataManager& m, uint32_t v) { m.mVibration = v; }, 240944},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    // The four bytes of the marker all differ, so a field that is off by one to three bytes cannot
    // match by chance.
    c.mWrite(*mManager, 0xA1B2C3D4u);
    EXPECT_EQ(WordAt(*mManager, c.mOffset), 0xA1B2C3D4u);
  }
  // Bytes: the unlock bytes and the progress bytes.
  mManager->mProfiles[4].mUnlocks[265] = 0x5A;
  // Seven reminder words from 47032 end at 47060, where the unlock bytes start. Index 265 is also
  // the highest item in the trick unlock table, and it lands at 47325, inside the 47328-byte
  // record.
  EXPECT_EQ(mManager->GetImage()[Profile(4) + 47060 + 265], 0x5A);
  mManager->mProfiles[0].GetMissionBlock(3, 1)->mProgressC[9] = 0x6B;
  EXPECT_EQ(mManager->GetImage()[Block(0, 3, 1) + 3176 + 9], 0x6B);
  mManager->mProfiles[0].mName[31] = 'z';
  // The name's last byte is at 47031, directly before the reminder words at 47032.
  EXPECT_EQ(mManager->GetImage()[Profile(0) + 47000 + 31], 'z');
}

TEST_F(ProfileLayoutTest, ANewManagerHoldsTheDefaults) {
  EXPECT_EQ(GetGameDataManager(), mManager);
  EXPECT_EQ(mManager->mVersion, 50916u);
  EXPECT_EQ(mManager->mCurrentProfile, 0u);
  EXPECT_TRUE(mManager->IsVibrationEnabled());
  EXPECT_TRUE(mManager->IsSavingEnabled());
  EXPECT_FALSE(mManager->IsAutoSaveOn());
  EXPECT_EQ(mManager->mDisplayValueA, 696.0f);  // 60 Hz without a renderer
  EXPECT_EQ(mManager->mDisplayValueB, 50.0f);
  EXPECT_EQ(mManager->mSettings.mMusicVolume, 0.6f);
  // The defaults must be in all the profile slots, not just in the current one. The story starts
  // at level 1, mission 0, so a test that needs level 0 has to set it.
  for (const ProfileRecord& profile : mManager->mProfiles) {
    EXPECT_FALSE(profile.IsInUse());
    EXPECT_EQ(profile.mStoryLevel, 1u);
    EXPECT_EQ(profile.mStoryMission, 0u);
    EXPECT_EQ(profile.mRider, -1);
    EXPECT_EQ(profile.mStreetGroundSlots[3], 4);
  }
  // The arguments of Get are action, scheme and alternative. Action 2 has a stick binding and a
  // pad binding side by side, and in this second block the entry carries port 1.
  const ControlBindingBlock& p1 = mManager->mProfiles[0].mBindings[1];
  EXPECT_EQ(p1.Get(2, 0, 0).mCode, kBindLeftStickLeft);
  EXPECT_EQ(p1.Get(2, 0, 1).mCode, kBindPadLeft);
  EXPECT_EQ(p1.Get(2, 0, 1).mPort, 1u);
  EXPECT_EQ(p1.Get(8, 0, 0).mCode, 0u);   // action 8 has no default
  EXPECT_EQ(p1.Get(32, 1, 0).mCode, 0u);  // scheme 1 stays empty
  EXPECT_EQ(p1.Get(32, 0, 1).mCode, kBindBack);

  const MissionBlock& block = *mManager->mProfiles[0].GetMissionBlock(0, 0);
  EXPECT_EQ(block.mRecords[5].mIntValue, 540);  // kind 1: truncated to an integer
  EXPECT_EQ(block.mRecords[0].mFloatValue, 20.0f);
  EXPECT_EQ(block.mRecords[0].mSet, 1u);
  EXPECT_EQ(block.mRecords[7].mSet, 0u);  // no default
  EXPECT_EQ(block.mRecords[12].mResetWord, 0u);
  EXPECT_EQ(block.mRecords[35].mNumber, 35u);
  // Unused entries are marked with -1 rather than 0 in the completions and the transfer ids, and
  // the objectives inside the score tables follow the same rule.
  EXPECT_EQ(block.mObjectives[0].mCompletion, -1.0f);
  EXPECT_EQ(block.mTransferIds[31], -1);
  EXPECT_EQ(mManager->mScoreTables[0].mObjectives[6].mCompletion, -1.0f);
  // Outside the tables: no block.
  EXPECT_EQ(mManager->GetCurrentMissionBlock(-1, 0), nullptr);
  // Levels run from 0 to 6 and slots from 0 to 1, so 7 and 2 are the first values past the end.
  // Callers have to expect null for them.
  EXPECT_EQ(mManager->GetCurrentMissionBlock(7, 0), nullptr);
  EXPECT_EQ(mManager->GetCurrentMissionBlock(0, 2), nullptr);
}

TEST(ScoreTableTest, InsertTop3KeepsTheBestThreeStrictly) {
  struct Case {
    int32_t mScore;
    int32_t mExpected[3];
  };
  // A score enters above the first entry it strictly beats, and the ones below move down. 60 beats
  // 50 but not 100, so 50 drops to third place and 10 falls out. 50 and 10 equal an entry and
  // change nothing, and -5 beats none.
  const Case cases[] = {{50, {100, 50, 10}}, {60, {100, 60, 50}}, {101, {101, 100, 50}},
                        {10, {100, 50, 10}}, {11, {100, 50, 11}}, {-5, {100, 50, 10}}};
  for (const Case& c : cases) {
    ScoreTable table{};
    table.mBest[0] = 100;
    table.mBest[1] = 50;
    table.mBest[2] = 10;
    table.InsertTop3(c.mScore);
    EXPECT_EQ(table.mBest[0], c.mExpected[0]) << c.mScore;
    EXPECT_EQ(table.mBest[1], c.mExpected[1]) << c.mScore;
    EXPECT_EQ(table.mBest[2], c.mExpected[2]) << c.mScore;
  }
}

using ProgressTest = ProfilesTest;

// The progression file gives the number of missions per level, and AdvanceProgress uses it to
// decide when a level is over. The expected rows are level, mission and completion counter after
// each call.
TEST_F(ProgressTest, AdvanceWalksMissionsLevelsThenTheCounter) {
  PutContent("Settings/GameProgression.xml",
             "<Root FileVersion=\"1.0\" NumberOfLevels=\"2\">"
             "<Level1 NumberOfMissions=\"2\" Name=\"A\"><Missions><Mission1 Name=\"a1\"/><Mission2 Name=\"a2\"/>"
             "</Missions></Level1>"
             "<Level2 NumberOfMissions=\"1\" Name=\"B\"><Missions><Mission1 Name=\"b1\"/></Missions></Level2></Root>");
  // Without the loaded mission counts the steps below would mean nothing, so a failed load ends
  // the test here.
  ASSERT_TRUE(mManager->LoadGameProgression());
  ProfileRecord& profile = *mManager->GetCurrentProfile();
  profile.mStoryLevel = 0;
  // From level 0, mission 0 the first call reaches mission 1, and the second moves to level 1
  // because level 0 has two missions. Level 1 has one mission, so later calls leave the position
  // alone and raise the counter, which stops at 2.
  const uint32_t expected[][3] = {{0, 1, 0}, {1, 0, 0}, {1, 0, 1}, {1, 0, 2}, {1, 0, 2}};
  for (const auto& step : expected) {
    mManager->AdvanceProgress();
    EXPECT_EQ(profile.mStoryLevel, step[0]);
    EXPECT_EQ(profile.mStoryMission, step[1]);
    EXPECT_EQ(profile.mCompletionCounter, step[2]);
  }
}

using RecordTest = ProfilesTest;

TEST_F(RecordTest, UsedEntitiesAndTransfers) {
  MissionBlock& block = *mManager->GetCurrentMissionBlock(2, 0);
  // The list is returned by value but works on the block's own storage: adding to it raises
  // mUsedEntityCount in the block. Ids 100 to 129 fill the 30 slots exactly.
  LevelIdList used = block.GetUsedEntities();
  for (uint32_t id = 100; id < 130; ++id) used.Add(id);
  used.Add(999);  // full: dropped
  EXPECT_EQ(block.mUsedEntityCount, 30);
  EXPECT_TRUE(used.Contains(129));
  EXPECT_FALSE(used.Contains(999));

  block.AddTransfer(0xBEEF);
  EXPECT_EQ(block.mTransferCount, 1);
  EXPECT_EQ(block.mRecords[12].mIntValue, 6);  // default 5, one found
  EXPECT_EQ(block.mRecords[12].mBroken, 1u);
  // The flag is cleared by hand so that a second, unwanted update of record 12 would show up in
  // the checks below.
  block.mRecords[12].mBroken = 0;
  block.AddTransfer(0xBEEF);  // already there: nothing, record 12 included
  EXPECT_EQ(block.mTransferCount, 1);
  EXPECT_EQ(block.mRecords[12].mIntValue, 6);
  EXPECT_EQ(block.mRecords[12].mBroken, 0u);
  EXPECT_TRUE(mServices.mNotices.empty());  // record 12 is silent
  // A damaged count never writes past the slots.
  block.mTransferCount = 32;
  // The 32 slots have indexes 0 to 31, so a count of 32 already means full. This id is not stored
  // yet, which means the count and not the duplicate check has to turn it away.
  block.AddTransfer(0xF00D);
  EXPECT_EQ(block.mTransferCount, 32);
  // A count loaded at the top stays there instead of overflowing.
  block.mTransferCount = 1;
  // Adding one to INT32_MAX would overflow a signed integer, which is undefined in C++. The
  // transfer itself is still stored, so the count goes from 1 to 2 while the record keeps its
  // value.
  block.mRecords[12].mIntValue = INT32_MAX;
  block.AddTransfer(0xF00D);
  EXPECT_EQ(block.mTransferCount, 2);
  EXPECT_EQ(block.mRecords[12].mIntValue, INT32_MAX);
}

TEST_F(RecordTest, SubmissionsCompareStrictlyAndRefuseOtherKinds) {
  MissionBlock& block = *mManager->GetCurrentMissionBlock(0, 0);
  PlayerRecord& jump = block.mRecords[kRecordHighestJump];  // float, default 20.0
  // A submission returns 1 when it is stored and 0 when it is refused. Equalling the record is not
  // enough: 20.0 against the default 20.0 is refused, and 20.5 is taken.
  EXPECT_EQ(jump.SubmitFloat(20.0f), 0);
  EXPECT_EQ(jump.SubmitInt(100), 0);  // wrong kind
  EXPECT_EQ(jump.SubmitFloat(20.5f), 1);
  EXPECT_EQ(jump.mFloatValue, 20.5f);
  PlayerRecord& crashes = block.mRecords[kRecordCrashCount];  // int, no default
  EXPECT_EQ(crashes.SubmitFloat(3.0f), 0);
  EXPECT_EQ(crashes.SubmitInt(-7), 1);  // no value yet: any first value
  EXPECT_EQ(crashes.SubmitInt(-7), 0);
  crashes.Increment();
  EXPECT_EQ(crashes.mIntValue, -6);
  PlayerRecord& trickId = block.mRecords[kRecordBestAirTrickId];  // kind 2
  // For kind 2 an increment marks the record as set but leaves the number at 0. SetInt does store
  // a number there, as the 42 below shows.
  trickId.Increment();
  EXPECT_EQ(trickId.mIntValue, 0);
  EXPECT_EQ(trickId.mSet, 1u);
  trickId.SetInt(42);
  EXPECT_EQ(trickId.mIntValue, 42);
  PlayerRecord& airtime = block.mRecords[kRecordLongestAirtime];
  airtime.SetInt(9);  // kind 0: only the set flag
  EXPECT_EQ(airtime.mFloatValue, 2.0f);
  // Only the named records announce: one notice, sound and event for the jump.
  EXPECT_EQ(mServices.mNotices, std::vector<std::string>{"MESSAGE_NEW_RECORD_HIGHEST_JUMP"});
  EXPECT_EQ(mServices.mSounds, 1);
  EXPECT_EQ(mServices.mEvents, std::vector<int32_t>{0});
}

TEST_F(RecordTest, RacesAndContestsMarkButDoNotAnnounce) {
  struct Case {
    int32_t mMissionType;
    int32_t mActivity;
    bool mAnnounced;
  };
  // Mission types 7, 8, 9, 10 and 12 are silent, and so is activity 2 whatever the type. Type 11
  // with activity 1 shows that the silent types are a list and not a range from 7 to 12.
  const Case cases[] = {{7, 0, false},  {8, 0, false}, {9, 0, false}, {10, 0, false},
                        {12, 0, false}, {0, 2, false}, {18, 0, true}, {11, 1, true}};
  for (const Case& c : cases) {
    mServices.mMissionType = c.mMissionType;
    mServices.mActivityType = c.mActivity;
    mServices.mNotices.clear();
    mServices.mEvents.clear();
    PlayerRecord& combo = mManager->GetCurrentMissionBlock(1, 0)->mRecords[kRecordBestComboScore];
    combo.mBroken = 0;
    // The record keeps its value from one case to the next, so each case submits one more than the
    // present value to beat it strictly.
    EXPECT_EQ(combo.SubmitInt(combo.mIntValue + 1), 1);
    EXPECT_EQ(combo.mBroken, 1u);
    EXPECT_EQ(mServices.mNotices.size(), c.mAnnounced ? 1u : 0u) << c.mMissionType << " " << c.mActivity;
    EXPECT_EQ(mServices.mEvents.size(), c.mAnnounced ? 1u : 0u);
  }
  mManager->ClearRecordBrokenFlags();
  EXPECT_EQ(mManager->GetCurrentMissionBlock(1, 0)->mRecords[kRecordBestComboScore].mBroken, 0u);
}

using DefaultTricksTest = ProfilesTest;

TEST_F(DefaultTricksTest, OnlyUsableTricksOfTheRightKindAreChosen) {
  TrickTable* table = TrickTable::Create();
  ASSERT_NE(table, nullptr);
  // Every trick is usable by default unless restricted or gated below.
  for (TrickRecord& trick : table->mTricks) {
    // Clearing the whole table first leaves the air trick flag on just the three tricks picked
    // below, so the expected slots follow from this setup and not from the table's own data.
    trick = TrickRecord{};
  }
  const char* dirt = nullptr;
  int32_t dirtAir[3] = {-1, -1, -1};
  int found = 0;
  // The three ids are found in ascending order, and the expected slots rely on the picker filling
  // them in that same order. The ASSERT on the count matters because all three array entries are
  // used as indexes later.
  for (int32_t id = 1; id < TrickTable::kTrickCount && found < 3; ++id) {
    dirt = TrickTable::GetTrickName(id);
    if (dirt != nullptr && std::strncmp(dirt, "DirtBike", 8) == 0) {
      table->mTricks[id].mIsAirTrick = 1;
      dirtAir[found++] = id;
    }
  }
  ASSERT_EQ(found, 3);
  table->mTricks[dirtAir[0]].mRestrictedToRider = 2;  // another rider's
  mServices.mDefaultUnlocks = 2;
  ProfileRecord& profile = *mManager->GetCurrentProfile();
  profile.mRider = 1;
  // Lock the gating item of the second trick, if any gates it.
  int32_t gate = -1;
  for (int32_t i = 0; i < kTrickUnlockPairCount; ++i) {
    // A trick can be usable for the rider and still be held back by an unlock item. If no pair
    // names the second trick, the gate stays -1 and the expectations below take their other
    // branch.
    if (GetTrickUnlockTable()[i].mTrick == dirtAir[1]) gate = GetTrickUnlockTable()[i].mItem;
  }
  struct LockingServices : RecordingServices {
    int32_t mGate = -1;
    void ResetUnlockDefaults(uint8_t* unlocks) override {
      // The base call fills all the unlock bytes, so the gating item has to be zeroed after it. In
      // the other order the lock would be overwritten.
      RecordingServices::ResetUnlockDefaults(unlocks);
      if (mGate >= 0) unlocks[mGate] = 0;
    }
  } locking;
  locking.mGate = gate;
  SetProfileServices(&locking);
  profile.mDirtAirSlots[1] = 777;  // no further trick: keeps its value
  mManager->PickDefaultTricks(profile);
  // The first trick belongs to rider 2 and the profile has rider 1, so it is passed over. With the
  // second one locked, the third goes into slot 0 and slot 1 keeps 777. Without a gate, the second
  // and third fill slots 0 and 1.
  EXPECT_EQ(profile.mDirtAirSlots[0], gate >= 0 ? dirtAir[2] : dirtAir[1]);
  EXPECT_EQ(profile.mDirtAirSlots[1], gate >= 0 ? 777 : dirtAir[2]);
  EXPECT_EQ(profile.mReservedAirSlots[0], -1);
  EXPECT_EQ(profile.mDirtGroundSlots[3], 4);
  // The pick also resets the profile's unlocks through the services. Item 0 comes before the first
  // gated item, 85, so it keeps the default 2.
  EXPECT_EQ(profile.mUnlocks[0], 2);
  // The substitute services live on this function's stack, so the fixture's own must be back in
  // place before the function returns.
  SetProfileServices(&mServices);
  TrickTable::Destroy();
}

TEST(TrickUnlockTableTest, PairsFollowTheItemRanges) {
  const TrickUnlockPair* pairs = GetTrickUnlockTable();
  EXPECT_EQ(pairs[0].mItem, 85);
  EXPECT_EQ(pairs[0].mTrick, 69);
  EXPECT_EQ(pairs[20].mTrick, 125);
  EXPECT_EQ(pairs[23].mItem, 108);
  EXPECT_EQ(pairs[23].mTrick, 56);
  EXPECT_EQ(pairs[45].mItem, 130);
  EXPECT_EQ(pairs[45].mTrick, 85);
  EXPECT_EQ(pairs[kTrickUnlockPairCount - 1].mItem, 265);
  EXPECT_EQ(pairs[kTrickUnlockPairCount - 1].mTrick, 54);
  // Strictly rising items mean that no item appears twice. Together with the fixed points above,
  // they also prove that indexes 0 to 45 cover items 85 to 130 without a gap.
  for (int32_t i = 1; i < kTrickUnlockPairCount; ++i) EXPECT_LT(pairs[i - 1].mItem, pairs[i].mItem);
}

// The statistics listener writes the current mission block's records while
// the game setup's switch is on, and nothing otherwise.
TEST_F(RecordTest, TheStatisticsListenerWritesRecords) {
  GameSetup& setup = GetGameSetup();
  setup.mLevel = 2;
  setup.mMissionSlot = 1;
  setup.mRecordStats = 0;
  ProfileStatsListener listener;
  // 75 would beat the default of 60, so an unchanged record shows that the switch, and not the
  // comparison, stopped it.
  listener.Invoke(ProfileStatsListener::kWheelieScored, 0, 75);
  MissionBlock& block = *mManager->GetCurrentMissionBlock(2, 1);
  EXPECT_EQ(block.mRecords[kRecordLongestWheelie].mFloatValue, 60.0f);
  setup.mRecordStats = 1;
  listener.Invoke(ProfileStatsListener::kWheelieScored, 0, 75);
  listener.Invoke(ProfileStatsListener::kSpinScored, 0, 720);
  EXPECT_EQ(block.mRecords[kRecordLongestWheelie].mFloatValue, 75.0f);
  EXPECT_EQ(block.mRecords[kRecordHighestSpin].mIntValue, 720);
  EXPECT_EQ(mServices.mNotices,
            (std::vector<std::string>{"MESSAGE_NEW_RECORD_LONGEST_WHEELIE", "MESSAGE_NEW_RECORD_HIGHEST_SPIN"}));
  // Before the front end sets a level: no block, nothing stored.
  setup.mLevel = -1;
  // The level and slot in the game setup choose the block. With level -1 there is no record to
  // return, and the listener has to cope with that null.
  EXPECT_EQ(GameDataManager::GetStatsRecord(kRecordLongestWheelie), nullptr);
  listener.Invoke(ProfileStatsListener::kWheelieScored, 0, 99);
  EXPECT_EQ(block.mRecords[kRecordLongestWheelie].mFloatValue, 75.0f);
  // The game setup is shared beyond this fixture, so the switch and the slot are put back for the
  // tests that follow.
  setup.mRecordStats = 0;
  setup.mMissionSlot = -1;
}

// The world's two reports into the profile: a smashed object counts with the
// collisions, a pedestrian's throw is offered to its record; both only while
// statistics are on.
TEST_F(RecordTest, SmashedObjectsAndPedestrianThrowsReachTheRecords) {
  GetGameSession().InstallHooks();
  GameSetup& setup = GetGameSetup();
  setup.mLevel = 1;
  setup.mMissionSlot = 0;
  setup.mRecordStats = 0;
  MissionBlock& block = *mManager->GetCurrentMissionBlock(1, 0);
  GetSessionHooks().CountSmashedObject();
  GetSessionHooks().SubmitPedestrianThrow(9.0f);
  EXPECT_EQ(block.mRecords[kRecordCollisions].mSet, 0u);
  EXPECT_EQ(block.mRecords[kRecordLongPedToss].mFloatValue, 5.0f) << "the default record stays";

  setup.mRecordStats = 1;
  GetSessionHooks().CountSmashedObject();
  GetSessionHooks().CountSmashedObject();
  GetSessionHooks().SubmitPedestrianThrow(9.0f);
  // A NaN compares false with any number, so it must not replace the 9.0. Had it been stored, the
  // 4.0 after it could not have beaten it either, and the final check would fail.
  GetSessionHooks().SubmitPedestrianThrow(std::numeric_limits<float>::quiet_NaN());
  GetSessionHooks().SubmitPedestrianThrow(4.0f);
  EXPECT_EQ(block.mRecords[kRecordCollisions].mIntValue, 2);
  EXPECT_EQ(block.mRecords[kRecordLongPedToss].mFloatValue, 9.0f) << "the best throw stays";
  setup.mRecordStats = 0;
  setup.mLevel = -1;
  setup.mMissionSlot = -1;
  GetGameSession().RemoveHooks();
}

TEST_F(ProfileLayoutTest, VehiclesReadTheVibrationOption) {
  GetGameSession().InstallHooks();
  EXPECT_TRUE(GetVehicleServices().IsVibrationEnabled());
  // The hooks stay installed while the option changes, so the vehicles must read the manager's
  // present value and not one taken at installation.
  mManager->SetVibrationEnabled(false);
  EXPECT_FALSE(GetVehicleServices().IsVibrationEnabled());
  EXPECT_EQ(mManager->mVibration, 0u);
  GetGameSession().RemoveHooks();
}
