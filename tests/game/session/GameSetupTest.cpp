// The game setup record's reset and the profile statistics listener's three
// records.
#include "game/setup/Setup.h"

#include <gtest/gtest.h>

#include "tests/game/session/SessionFakes.h"

namespace {

using session_fakes::FakePlayer;

// Checks which setup fields a reset clears, and how the statistics listener turns player events
// into stored records. The listener works on whatever records were last given to
// SetProfileStatsRecords and registers with a player, so both must be in place before Register is
// called.
class GameSetupTest : public session_fakes::SessionTest {};

TEST_F(GameSetupTest, ResetFreesTheSlotsButKeepsTheSelections) {
  GameSetup& setup = GetGameSetup();
  for (PlayerSelection& selection : setup.mSelections) selection.mControllerType = kControllerPad;
  setup.mSelections[0].SetVehicleName("QX_ATV_1");
  setup.mSelections[0].mPort = 2;
  setup.mLevel = 4;
  setup.mMissionType = 12;
  setup.mRecordStats = 1;
  setup.mPlayerCount = 3;
  setup.mHorizontalSplit = 0;
  // Every selection has a controller, so no slot is free in the setup, yet no player exists, so
  // the local lookup still gives 0.
  EXPECT_EQ(Session().FindFreeSlot(), -1);
  EXPECT_EQ(Session().FindFreeLocalSlot(), 0);

  setup.Reset();
  EXPECT_EQ(Session().FindFreeSlot(), 0);
  EXPECT_STREQ(setup.mSelections[0].GetVehicleName(), "QX_ATV_1");
  EXPECT_EQ(setup.mSelections[0].mPort, 2u);
  EXPECT_EQ(setup.mLevel, 4) << "levels stay";
  EXPECT_EQ(setup.mMissionType, 0);
  EXPECT_EQ(setup.mRecordStats, 0u);
  EXPECT_EQ(setup.mPlayerCount, 1);
  EXPECT_EQ(setup.mHorizontalSplit, 1u);
  // Three laps is the value a reset leaves; the test never sets it.
  EXPECT_EQ(setup.mLaps, 3);
}

// Three records of a mission block, kinds as the profile defines them.
class FakeRecords : public ProfileStatsRecords {
 public:
  struct Record {
    uint32_t mSet = 0;
    int32_t mInt = 0;
    float mFloat = 0.0f;
    uint32_t mKind = 0;
  };
  bool HasRecords() override { return true; }
  uint32_t GetKind(int32_t n) override { return mRecords[n].mKind; }
  bool IsSet(int32_t n) override { return mRecords[n].mSet != 0; }
  int32_t GetInt(int32_t n) override { return mRecords[n].mInt; }
  float GetFloat(int32_t n) override { return mRecords[n].mFloat; }
  // Storing a value also marks the record as set, which ends the rule that a first value is taken
  // whatever it is.
  void SetInt(int32_t n, int32_t value) override { mRecords[n].mSet = 1, mRecords[n].mInt = value; }
  void SetFloat(int32_t n, float value) override { mRecords[n].mSet = 1, mRecords[n].mFloat = value; }
  void AnnounceBroken(int32_t n) override { mAnnounced.push_back(n); }
  Record mRecords[36];
  std::vector<int32_t> mAnnounced;
};

TEST_F(GameSetupTest, TheListenerKeepsWheelieSpinAndPedestrianRecords) {
  FakeRecords records;
  records.mRecords[3].mKind = 0;   // wheelie: float
  records.mRecords[5].mKind = 1;   // spin: integer
  records.mRecords[16].mKind = 1;  // pedestrians: integer count
  SetProfileStatsRecords(&records);
  ASSERT_TRUE(Session().CreateBike("Dirt_Bike", kControllerPad, cVector3(0, 0, 0), kMatrix33Identity));
  ProfileStatsListener listener;
  listener.Register();
  EXPECT_EQ(FakePlayer::Of(Session().GetPlayer(0))->mListenedEvents, (std::vector<int32_t>{7, 16, 19}));

  // Event 16 feeds record 3, event 19 record 5 and event 7 record 16.
  listener.Invoke(16, 0, 0);  // unset: the first value is taken, even 0
  EXPECT_EQ(records.mRecords[3].mSet, 1u);
  listener.Invoke(16, 0, 40);
  listener.Invoke(16, 0, 40);  // equal to the best: unchanged, not announced
  listener.Invoke(16, 0, 12);
  EXPECT_FLOAT_EQ(records.mRecords[3].mFloat, 40.0f);
  listener.Invoke(19, 0, 90);
  listener.Invoke(19, 0, 80);
  EXPECT_EQ(records.mRecords[5].mInt, 90);
  // This record adds up instead of keeping the highest: two events give 2, and both are announced.
  listener.Invoke(7, 0, 1);
  listener.Invoke(7, 0, 1);
  EXPECT_EQ(records.mRecords[16].mInt, 2);
  EXPECT_EQ(records.mAnnounced, (std::vector<int32_t>{3, 3, 5, 16, 16}));

  // A wheelie record that is not a float one is left alone.
  records.mRecords[3] = {0, 0, 0.0f, 1};
  listener.Invoke(16, 0, 50);
  EXPECT_EQ(records.mRecords[3].mSet, 0u);

  listener.Unregister();
  EXPECT_TRUE(FakePlayer::Of(Session().GetPlayer(0))->mListenedEvents.empty());
  // The records are a local, so the global pointer to them is cleared before they go.
  SetProfileStatsRecords(nullptr);
}

}  // namespace
