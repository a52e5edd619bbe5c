// The unlock manager: the items file, the unlock bytes across profiles, the
// criteria met by events, and the notice ring and its texts.
#include "game/objectives/UnlockManager.h"

#include <cctype>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/shell/Shell.h"
#include "game/objectives/ObjectivesFixture.h"

namespace objectives_test {
namespace {

// Builds items files in memory, loads them into an unlock manager and checks what ends up in the
// profiles' unlock bytes, the recorded session events and the notices. A test names only the items
// it cares about, and the rest become available from the start. Unlocks then come either from
// direct calls or from player and objective events, which reach the manager only after
// AddListeners. An unlock byte of 0 means locked, 1 unlocked during play and 2 available from the
// start.
struct Criteria {
  int32_t mItem;
  const char* mText;  // the attributes of "Criteria"
};

// Every item available from the start, but for the given ones; `skip`
// leaves one item out.
std::string ItemsFile(std::initializer_list<Criteria> special, int32_t skip = -1) {
  std::string text = "<Root FileVersion=\"1.0\">";
  for (int32_t i = 0; i < UnlockManager::kItemCount; ++i) {
    if (i == skip) continue;
    std::string criteria = "Type=\"AvailableFromStart\"";
    // The given text replaces the whole attribute list, Type included. If an item is given twice,
    // the later entry wins, since the loop does not stop at the first match.
    for (const Criteria& c : special) {
      if (c.mItem == i) criteria = c.mText;
    }
    // Items are written in number order whatever the order of the special entries, which decides
    // what an early failure in the file affects.
    text += std::string("<UnlockableItem ID=\"") + UnlockManager::GetItemKeyName(i) +
            "\" Description=\"EXTRAS_UNLOCK_BIKE\" HintString=\"UNLOCKED_CRITERIA\" Category=\"UNLOCKED\" "
            "NotifyFlag=\"Yes\"><Criteria " +
            criteria + "/></UnlockableItem>";
  }
  return text + "</Root>";
}

class UnlockTest : public ObjectivesTest {
 protected:
  void SetUp() override {
    ObjectivesTest::SetUp();
    // Levels count from 0 here and from 1 in the items file, so level 1 is the one that
    // LevelNumber="2" refers to in the tests below.
    GetGameSetup().mLevel = 1;
    // A profile counts as in use only when it has a name. Without one, the current-profile lookup
    // would turn to the other profiles.
    Profile(0).SetName("Ann");
  }
  void TearDown() override {
    // Must come before the base TearDown, while the list and session events it may be registered
    // with are still set up. It also runs in tests that never added listeners, and a second time
    // in the combo test, so removal has to allow for both.
    mUnlocks.RemoveListeners();
    ObjectivesTest::TearDown();
  }
  bool LoadItems(const std::string& text) {
    return mUnlocks.LoadItemsFromMemory(text.data(), static_cast<uint32_t>(text.size()));
  }
  ProfileRecord& Profile(int32_t index) { return *mpManager->GetProfile(index); }

  UnlockManager mUnlocks;
};

TEST_F(UnlockTest, TheKeyNamesRunAsTheItemNumbers) {
  EXPECT_EQ(UnlockManager::FindItem("level_0_training"), 0);
  EXPECT_EQ(UnlockManager::FindItem("Freeride_Race_Level_5_Arizona"), 21);
  EXPECT_EQ(UnlockManager::FindItem("Dirt_Bike_Type_1_Mark_II"), 46);
  EXPECT_EQ(UnlockManager::FindItem("Street_Fighter_7_Mark_II"), 72);
  EXPECT_EQ(UnlockManager::FindItem("Dirt_Bike_Air_Trick_1"), 85);
  EXPECT_EQ(UnlockManager::FindItem("Lorne_HeskethWound_Picture"), 204);
  EXPECT_EQ(UnlockManager::FindItem("Dirt_Bike_Flr_Special_Ground_Trick_16"), 265);
  EXPECT_EQ(UnlockManager::FindItem("Nothing"), -1);
  EXPECT_EQ(UnlockManager::FindItem(""), -1);
  // One letter short of item 0's name: a match on a prefix alone is not enough.
  EXPECT_EQ(UnlockManager::FindItem("Level_0_Trainin"), -1);
  // Every name finds its own number, in any case.
  for (int32_t item = 0; item < UnlockManager::kItemCount; ++item) {
    std::string name = UnlockManager::GetItemKeyName(item);
    EXPECT_EQ(UnlockManager::FindItem(name.c_str()), item) << name;
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(UnlockManager::FindItem(name.c_str()), item) << name;
  }
}

TEST_F(UnlockTest, TheItemsFileLoadsOnlyWhenAll266AreRead) {
  // The type "racetime" is in lower case on purpose: type names are matched without regard to
  // case.
  EXPECT_TRUE(LoadItems(ItemsFile({{5, "Type=\"ComboScore\" LevelNumber=\"2\" ComboScore=\"500\""},
                                   {6, "Type=\"racetime\" LevelNumber=\"3\" RaceTime=\"61.5\""}})));
  EXPECT_TRUE(mUnlocks.IsLoaded());
  const UnlockableItem& combo = *mUnlocks.GetItem(5);
  EXPECT_EQ(combo.mType, UnlockManager::kComboScore);
  EXPECT_EQ(combo.mValue, 1u) << "level numbers are 1-based in the file";
  EXPECT_EQ(combo.mThreshold, 500u);
  EXPECT_EQ(combo.mNotify, 1u);
  EXPECT_EQ(combo.mDescription, GetStringTable()->FindIndexByName("EXTRAS_UNLOCK_BIKE"));
  float seconds = 0.0f;
  // mThreshold is an unsigned integer, but for a race time it carries the bits of a float. Copying
  // the bytes gets 61.5 back, where a numeric conversion would give a meaningless large number. A
  // combo score is stored as a plain integer, as the 500 above shows.
  std::memcpy(&seconds, &mUnlocks.GetItem(6)->mThreshold, sizeof(seconds));
  EXPECT_FLOAT_EQ(seconds, 61.5f);

  UnlockManager partial;
  // Leaving out item 100 gives 265 items, so the load reports failure even though the items it did
  // read stay in the table.
  const std::string short265 = ItemsFile({{7, "Type=\"LevelWon\" LevelNumber=\"1\""}}, 100);
  EXPECT_FALSE(partial.LoadItemsFromMemory(short265.data(), static_cast<uint32_t>(short265.size())));
  EXPECT_EQ(partial.GetItem(7)->mType, UnlockManager::kLevelWon) << "every item named is loaded";

  // A failed criteria stores nothing from there on; an unknown ID ends the reading.
  UnlockManager failed;
  // In the file the order is 2, 3, 4. Item 2 fails on its type, and from then on nothing is
  // stored, so the valid item 4 stays zero. Reading still goes on, which is why the bad level
  // number of item 3 is reported too.
  const std::string bad = ItemsFile({{3, "Type=\"LevelWon\" LevelNumber=\"one\""},
                                     {4, "Type=\"LevelWon\" LevelNumber=\"2\""},
                                     {2, "Type=\"Nonsense\""}});
  EXPECT_FALSE(failed.LoadItemsFromMemory(bad.data(), static_cast<uint32_t>(bad.size())));
  EXPECT_EQ(failed.GetItem(4)->mType, UnlockManager::kAvailableFromStart);
  EXPECT_EQ(failed.GetItem(4)->mDescription, 0) << "not stored: left all zero";
  EXPECT_TRUE(mQuiet.Contains("no criteria type is called \"Nonsense\""));
  EXPECT_TRUE(mQuiet.Contains("LevelNumber \"one\" is not an integer"));
}

TEST_F(UnlockTest, ATextNamingNoStringGivesTheLookupFailedString) {
  std::string text = ItemsFile({});
  const std::string named = "Description=\"EXTRAS_UNLOCK_BIKE\"";
  // find returns the first match, which belongs to item 0, so only that item names a missing
  // string.
  text.replace(text.find(named), named.size(), "Description=\"NO_SUCH_TEXT\"");
  ASSERT_TRUE(LoadItems(text));
  EXPECT_STREQ(GetStringTable()->GetName(mUnlocks.GetItem(0)->mDescription), "DEBUG__STRING_LOOKUP_FAILED");
}

TEST_F(UnlockTest, TypeZeroIsUnlockedEverywhereAndAnUnnamedProfileAsksTheOthers) {
  ASSERT_TRUE(LoadItems(ItemsFile({{9, "Type=\"LevelWon\" LevelNumber=\"1\""}})));
  mUnlocks.ResetUnlockBytes();
  EXPECT_EQ(Profile(0).mUnlocks[0], 2);
  EXPECT_EQ(Profile(0).mUnlocks[9], 0);
  // With Ann's name cleared no profile is in use, so item 9 is locked. Once Bo in slot 3 is named
  // and holds the item, the answer comes from him. Naming slot 0 again makes its own 0 count when
  // the second argument is true, while false still finds Bo's copy.
  Profile(0).SetName("");
  EXPECT_TRUE(mUnlocks.IsUnlocked(0, true)) << "type 0, named or not";
  EXPECT_FALSE(mUnlocks.IsUnlocked(9, true)) << "no profile in use";
  Profile(3).SetName("Bo");
  Profile(3).mUnlocks[9] = 1;
  EXPECT_TRUE(mUnlocks.IsUnlocked(9, true)) << "answered from the profiles in use";
  Profile(0).SetName("Ann");
  EXPECT_FALSE(mUnlocks.IsUnlocked(9, true)) << "the named current profile alone";
  EXPECT_TRUE(mUnlocks.IsUnlocked(9, false));
  // Raises only locked items: the 0 of item 9 becomes 1, and the 2 of item 0 is left alone.
  mUnlocks.UnlockAll();
  EXPECT_EQ(Profile(0).mUnlocks[9], 1);
  EXPECT_EQ(Profile(0).mUnlocks[0], 2);
}

TEST_F(UnlockTest, UnlockingTwiceAnnouncesAndQueuesOnce) {
  ASSERT_TRUE(LoadItems(ItemsFile({{9, "Type=\"LevelWon\" LevelNumber=\"2\""}})));
  mUnlocks.ResetUnlockBytes();
  // The current level 1 matches the file's LevelNumber 2, so this unlocks item 9. The direct call
  // after it finds the byte already set and must neither announce nor queue again.
  mUnlocks.UnlockLevelWon();
  mUnlocks.Unlock(9);
  EXPECT_EQ(Profile(0).mUnlocks[9], 1);
  EXPECT_EQ(mpRecorder->Count(kItemUnlocked), 1);
  char text[UnlockManager::kNoticeBytes];
  EXPECT_TRUE(mUnlocks.PopNoticeText(text));
  EXPECT_FALSE(mUnlocks.PopNoticeText(text));
}

TEST_F(UnlockTest, CombosMustBeatTheThresholdInTheirLevelOutsideRaces) {
  ASSERT_TRUE(LoadItems(ItemsFile({{5, "Type=\"ComboScore\" LevelNumber=\"2\" ComboScore=\"500\""},
                                   {6, "Type=\"CrashScore\" LevelNumber=\"2\" CrashScore=\"100\""},
                                   {7, "Type=\"ComboScore\" LevelNumber=\"3\" ComboScore=\"0\""},
                                   {8, "Type=\"LongestBail\" LevelNumber=\"2\" BailDistance=\"30\""}})));
  mUnlocks.ResetUnlockBytes();
  mUnlocks.AddListeners();
  mPlayer.Combo().mComboTotal = 500;
  // The event value tells the combos apart: 1 is an ordinary combo, 0 a crash combo. The score
  // itself is read from the player, so it has to be set before the event is fired.
  Fire(PlayerEvents::kComboBanked, 1);
  EXPECT_EQ(Profile(0).mUnlocks[5], 0) << "exactly the threshold is not enough";
  mServices.mActivity = 2;
  mPlayer.Combo().mComboTotal = 501;
  Fire(PlayerEvents::kComboBanked, 1);
  EXPECT_EQ(Profile(0).mUnlocks[5], 0) << "not in a race";
  mServices.mActivity = 0;
  Fire(PlayerEvents::kComboBanked, 1);
  EXPECT_EQ(Profile(0).mUnlocks[5], 1);
  EXPECT_EQ(Profile(0).mUnlocks[6], 0) << "a crash combo only";
  // Its threshold is 0, which 501 beats easily, so only the level check keeps it locked.
  EXPECT_EQ(Profile(0).mUnlocks[7], 0) << "another level's";
  // The same 501 now counts as a crash combo and beats item 6's threshold of 100.
  Fire(PlayerEvents::kComboBanked, 0);
  EXPECT_EQ(Profile(0).mUnlocks[6], 1);
  mPlayer.Crash().mBailDistance = 30.5f;
  Fire(PlayerEvents::kRunEnded, 1);
  EXPECT_EQ(Profile(0).mUnlocks[8], 1);
  mUnlocks.RemoveListeners();
  EXPECT_EQ(mPlayer.GetEvents().CountListeners(PlayerEvents::kComboBanked), 0);
}

TEST_F(UnlockTest, ObjectivesUnlockByTagAndAllOfThem) {
  ASSERT_TRUE(LoadItems(ItemsFile({{30, "Type=\"DeportationObjective\" UnlockTag=\"jump_tag\""},
                                   {31, "Type=\"AllDeportationObjectives\" LevelNumber=\"2\""}})));
  mUnlocks.ResetUnlockBytes();
  mUnlocks.AddListeners();
  ASSERT_TRUE(
      Load("<DeportationObjective Type=\"CarJump\" TargetCount=\"1\"/>"
           "<DeportationObjective Type=\"BloodLoss\" TargetBloodLoss=\"1\" UnlockTag=\"jump_tag\"/>"));
  Fire(PlayerEvents::kCarJump);
  List().Update();
  EXPECT_EQ(Profile(0).mUnlocks[30], 0) << "objective 0 has no tag";
  // Finishes the second and last objective, so one update leads to two unlocks: item 30 through
  // the tag and item 31 because the whole list is done.
  Fire(PlayerEvents::kBloodLoss, 1);
  List().Update();
  EXPECT_EQ(Profile(0).mUnlocks[30], 1);
  EXPECT_EQ(Profile(0).mUnlocks[31], 1);
}

TEST_F(UnlockTest, AThirtyThirdNoticeOverwritesTheOldest) {
  ASSERT_TRUE(LoadItems(ItemsFile({})));
  for (int32_t i = 0; i < 33; ++i) {
    // Clears the byte first, because Unlock queues nothing for an item that is already unlocked.
    Profile(0).mUnlocks[100 + i] = 0;
    mUnlocks.Unlock(100 + i);
  }
  char text[UnlockManager::kNoticeBytes];
  int popped = 0;
  while (mUnlocks.PopNoticeText(text)) ++popped;
  EXPECT_EQ(popped, 32);
  EXPECT_EQ(mpRecorder->Count(kItemUnlocked), 33);
}

TEST_F(UnlockTest, NoticeTextsAreCutOnACharacterBoundary) {
  std::string strings = "UNLOCKED Unlocked!\nUNLOCKED_CRITERIA Criteria\nEXTRAS_UNLOCK_BIKE ";
  for (int i = 0; i < 123; ++i) strings += "\xC3\xA9";  // 246 bytes of two-byte letters
  strings += "\n";
  StringTable& table = *GetStringTable();
  ASSERT_TRUE(table.LoadFromMemory(strings.data(), static_cast<uint32_t>(strings.size()), 1));
  ASSERT_TRUE(LoadItems(ItemsFile({})));
  Profile(0).mUnlocks[12] = 0;
  mUnlocks.Unlock(12);
  char text[UnlockManager::kNoticeBytes];
  ASSERT_TRUE(mUnlocks.PopNoticeText(text));
  // Copied out before the string table is unloaded. The table is shared, so these strings must not
  // stay behind for other tests.
  const std::string notice = text;
  table.Unload();
  // "Unlocked!\n" (10 bytes) and 246 more: the cut at 255 splits the 123rd letter.
  std::string expected = "Unlocked!\n";
  // Dropping the split letter whole leaves 10 + 122 * 2 = 254 bytes, one less than the cut allows.
  for (int i = 0; i < 122; ++i) expected += "\xC3\xA9";
  EXPECT_EQ(notice, expected);
}

TEST_F(UnlockTest, InTheGameANoticeWaitsForAQuietChallenge) {
  ASSERT_TRUE(LoadItems(ItemsFile({})));
  Profile(0).mUnlocks[12] = 0;
  mUnlocks.Unlock(12);
  mServices.mInGame = true;
  mServices.mActivity = 0;
  mUnlocks.ShowPendingNotice();
  EXPECT_TRUE(mServices.mNotices.empty()) << "not a challenge";
  // Activity 3 is a challenge. The notice held back so far stays queued through both refusals and
  // is shown once the player is on the ground, with one sound and one replay reset.
  mServices.mActivity = 3;
  mPlayer.Combo().mbInAir = 1;
  mUnlocks.ShowPendingNotice();
  EXPECT_TRUE(mServices.mNotices.empty()) << "in the air";
  mPlayer.Combo().mbInAir = 0;
  mUnlocks.ShowPendingNotice();
  ASSERT_EQ(mServices.mNotices.size(), 1u);
  EXPECT_EQ(mServices.mSounds, 1);
  EXPECT_EQ(mServices.mReplayResets, 1);
  EXPECT_FALSE(mUnlocks.HasPendingNotice());
}

}  // namespace
}  // namespace objectives_test
