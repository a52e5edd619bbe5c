// Every row of the transition table, the cheat names of the story character
// select, the credits and quick-load setup, and the states' table.
#include <cstring>
#include <string>

#include "frontend/spine/FrontEndTest.h"
#include "game/profiles/Profiles.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"

namespace {

// A page of the default background only.
cDisplayObject* PlainPage(const char* pageID, const int32_t*, int32_t) {
  cFrontEndPage* page = new cFrontEndPage(pageID, false);
  // A null background gives the page the default one, which counts as a strategy of its own:
  // TheBootStatesDoTheirExtraWork counts two on the legal page, this one and the picture the state
  // adds.
  page->SetBackground(nullptr);
  return page;
}

using fetest::FrontEndTest;

// Valid indices run from 0 to 34, so -1 cannot be mistaken for a state a row expects.
constexpr int32_t kNone = -1;

// One row: the state to install, the message to send it, and what must follow. The rows are filled
// by position, so a field added or moved here shifts each of them. For example, {32, 2, -1,
// nullptr, true, 26, true} sends code 2 to state 32 in no mode, addressed to its own page, and
// expects it consumed, state 26 installed and the message's numbers handed on.
struct Case {
  int32_t mState;
  uint32_t mCode;
  int32_t mMode;
  const char* mTarget;  // null: the state's page id
  // Independent of mNext: state 10 consumes an accept for "ID_ELSEWHERE" and yet stays where it
  // is.
  bool mConsumed;
  int32_t mNext;  // kNone: no change
  // Looked at only when mNext is 26 or 33, the states whose integers the test reads back.
  bool mPassesMessage;
};

// clang-format off
const Case kCases[] = {
    {0, 0, -1, nullptr, true, 5, false},    {0, 1, -1, nullptr, false, kNone, false},
    {1, 0, -1, nullptr, true, 5, false},    {1, 1, -1, nullptr, true, 5, false},
    {2, 0, -1, nullptr, true, 3, false},    {3, 0, -1, nullptr, true, 4, false},
    {4, 0, -1, nullptr, false, kNone, false}, {5, 0, -1, nullptr, false, kNone, false},
    {6, 0, -1, nullptr, true, 8, false},    {7, 0, -1, nullptr, true, 6, false},
    {8, 0, -1, nullptr, true, 10, false},   {8, 4, -1, nullptr, true, 10, false},
    {8, 1, -1, nullptr, false, kNone, false}, {9, 1, -1, nullptr, true, 10, false},
    {10, 0, -1, "ID_STORYMODE_STATE", true, 27, false}, {10, 0, -1, "ID_DEVILRUSH_STATE", true, 32, false},
    {10, 0, -1, "ID_TOYBOX_STATE", true, 17, false},    {10, 0, -1, "ID_BONUSGAMES_STATE", true, 18, false},
    {10, 0, -1, "ID_FREERIDE_STATE", true, 22, false},  {10, 0, -1, "ID_EXTRAS_STATE", true, 21, false},
    {10, 0, -1, "ID_OPTIONSELECT_STATE", true, 29, false}, {10, 0, -1, "ID_MULTIPLAYERJOIN_STATE", true, 20, false},
    {10, 0, -1, "ID_DEVMENU_STATE", true, 23, false},   {10, 0, -1, "ID_ELSEWHERE", true, kNone, false},
    {10, 1, -1, "ID_ANYTHING", true, kNone, false},     {10, 2, -1, "ID_ANYTHING", false, kNone, false},
    {11, 0, -1, nullptr, true, 13, false},  {11, 1, 2, nullptr, true, 22, false},
    {11, 1, 5, nullptr, true, kNone, false},
    {12, 0, -1, nullptr, true, 22, false},  {12, 1, -1, nullptr, true, 17, false},
    {12, 0, -1, "ID_OTHER_PAGE", false, kNone, false},
    {13, 0, 5, nullptr, true, 25, false},   {13, 1, 0, nullptr, true, 32, false},
    {13, 1, 1, nullptr, true, 22, false},   {13, 1, 2, nullptr, true, 17, false},
    {13, 1, 5, nullptr, true, 34, false},   {13, 1, 4, nullptr, true, 17, false},
    // B in no mode (the briefing and the toybox reach the page so): the main menu.
    {13, 1, -1, nullptr, true, 10, false},
    {14, 0, -1, nullptr, true, 29, false},  {14, 1, -1, nullptr, true, 29, false},
    {16, 0, -1, nullptr, true, 29, false},  {16, 1, -1, nullptr, true, 29, false},
    {17, 0, 2, nullptr, true, 13, false},   {17, 0, 5, nullptr, true, 13, false},
    {17, 0, 0, nullptr, true, kNone, false}, {17, 1, 4, nullptr, true, 18, false},
    {17, 1, 5, nullptr, true, 24, false},   {17, 1, 2, nullptr, true, 22, false},
    {17, 1, 0, nullptr, true, 10, false},
    {18, 0, -1, nullptr, true, 17, false},  {18, 1, -1, nullptr, true, 10, false},
    {20, 0, -1, nullptr, true, 22, false},  {20, 1, -1, nullptr, true, 10, false},
    {21, 0, -1, "ID_MISSIONSELECT_PAGE", true, 22, false}, {21, 0, -1, "ID_STORYMODE_STATE", true, 27, false},
    {21, 0, -1, "ID_TOYBOX_STATE", true, 17, false},    {21, 0, -1, "ID_BONUSGAMES_STATE", true, 18, false},
    {21, 0, -1, "ID_FREERIDE_STATE", true, 17, false},  {21, 0, -1, "ID_EXTRAS_STATE", true, 21, false},
    {21, 0, -1, "ID_OPTIONSELECT_STATE", true, 29, false}, {21, 0, -1, "ID_ELSEWHERE", true, kNone, false},
    {21, 1, -1, "ID_ANYTHING", true, 10, false},
    {22, 0, 1, nullptr, true, 13, false},   {22, 0, 2, nullptr, true, 17, false},
    {22, 0, 5, nullptr, true, 24, false},   {22, 0, 4, nullptr, true, kNone, false},
    {22, 1, 1, nullptr, true, 32, false},   {22, 1, 2, nullptr, true, 10, false},
    {22, 1, 5, nullptr, true, 20, false},   {22, 1, 4, nullptr, true, 10, false},
    {22, 1, -1, nullptr, true, 10, false},
    {23, 0, -1, nullptr, true, 13, false},  {23, 1, -1, nullptr, true, 10, false},
    {24, 0, -1, nullptr, true, 34, false},  {24, 1, -1, nullptr, true, 22, false},
    {25, 1, -1, nullptr, true, 13, false},
    {26, 0, -1, nullptr, false, kNone, false}, {26, 1, -1, nullptr, true, 32, false},
    {26, 2, -1, nullptr, true, 32, false},
    {27, 1, -1, nullptr, true, 10, false},  {28, 1, -1, "ID_ANYTHING", true, 27, false},
    {29, 0, -1, "ID_JUKEBOX_STATE", true, 14, false},   {29, 0, -1, "ID_GAMEOPTIONSELECT_STATE", true, 31, false},
    {29, 0, -1, "ID_CONTROLLERSELECT_STATE", true, 30, false}, {29, 0, -1, "ID_CENTRE_SCREEN_STATE", true, 16, false},
    {29, 0, -1, "ID_ELSEWHERE", true, kNone, false},    {29, 1, -1, "ID_JUKEBOX_PAGE", true, 29, false},
    {29, 1, -1, "ID_GAMEOPTIONSELECT_PAGE", true, 29, false}, {29, 1, -1, "ID_CONTROLLERSELECT_PAGE", true, 29, false},
    {29, 1, -1, "ID_CENTRE_SCREEN_PAGE", true, 31, false}, {29, 1, -1, "ID_ELSEWHERE", true, 10, false},
    {30, 0, -1, "ID_ANYTHING", true, 29, false}, {30, 1, -1, "ID_ANYTHING", true, 29, false},
    {31, 0, -1, "ID_ANYTHING", true, 29, false}, {31, 1, -1, "ID_ANYTHING", true, 29, false},
    {32, 0, 1, nullptr, true, 22, false},   {32, 0, 2, nullptr, true, 13, false},
    {32, 1, 1, nullptr, true, 10, false},   {32, 1, 0, nullptr, true, 27, false},
    {32, 2, -1, nullptr, true, 26, true},   {32, 3, -1, nullptr, true, 33, true},
    {33, 0, -1, nullptr, true, 32, false},  {33, 1, -1, nullptr, true, 32, false},
    {34, 0, -1, nullptr, true, 13, false},  {34, 1, -1, nullptr, true, 24, false},
};
// clang-format on

TEST_F(FrontEndTest, EveryRowOfTheTransitionTable) {
  // All rows run in one fixture, on the same machine and display manager, so each pass has to
  // clear up after itself at the bottom of the loop.
  for (const Case& c : kCases) {
    // Names the row in a failure, since the expectations below are shared by all of them. The null
    // target is replaced because a string cannot be built from a null pointer.
    SCOPED_TRACE("state " + std::to_string(c.mState) + " code " + std::to_string(c.mCode) + " mode " +
                 std::to_string(c.mMode) + " target " + (c.mTarget != nullptr ? c.mTarget : "(page)"));
    // Set before the state is built, so the same mode holds for its creation, its entry and the
    // message.
    CurrentGameMode = c.mMode;
    cFrontEndState* state = Install(c.mState);
    ASSERT_NE(state, nullptr);
    // 7 and 9 differ from each other and from zero, so the checks below can tell a passed message
    // from an empty one and notice the two numbers being swapped.
    const cDisplayMessage message = Message(c.mCode, c.mTarget != nullptr ? c.mTarget : state->mPageID, 7, 9);
    // Only the return value can be judged here; the change of state is looked at after the machine
    // has been updated.
    EXPECT_EQ(state->HandleMessage(message), c.mConsumed);
    // Covers both kinds of change: with the doors off the first update of no length is enough, and
    // if the accept set them closing the updates go on until they have shut.
    UpdateThroughDoors();
    cFrontEndState* next = Current();
    ASSERT_NE(next, nullptr);
    if (c.mNext == kNone) {
      // The pointer is compared, not the index, so a fresh copy of the same state would also fail.
      EXPECT_EQ(next, state);
    } else {
      EXPECT_EQ(next->GetIndex(), c.mNext);
      EXPECT_STREQ(next->GetName(), GetFrontEndStateTableName(c.mNext));
      if (c.mNext == 26) {
        // State 26 takes the message's two numbers as its integers 0 and 1.
        EXPECT_EQ(next->GetInt(0), c.mPassesMessage ? 7 : 0);
        EXPECT_EQ(next->GetInt(1), c.mPassesMessage ? 9 : 0);
      }
      if (c.mNext == 33) {
        // State 33 keeps its integer 0 at zero, so the message's numbers sit one place further on,
        // at 1 and 2.
        EXPECT_EQ(next->GetInt(0), 0);
        EXPECT_EQ(next->GetInt(1), c.mPassesMessage ? 7 : 0);
        EXPECT_EQ(next->GetInt(2), c.mPassesMessage ? 9 : 0);
      }
    }
    // The next case starts on an empty machine and screen.
    mMachine->ChangeState(nullptr);
    // The update settles the change to no state. Install expects its own ChangeState to be
    // accepted, and a change still pending could have it refused.
    mMachine->Update(0.0f);
    mManager->DeleteAllObjects();
  }
}

// The bonus games' Voviv bounce puts Voviv himself in the setup; vehicle
// select has no such vehicle and would write a bike over him, so the level
// choice starts the game. Every other choice goes on to vehicle select.
TEST_F(FrontEndTest, CountryAcceptStartsABonusGameForVovivHimself) {
  struct Row {
    int32_t mMode;
    uint32_t mClass;
    uint32_t mController;
    bool mStarts;
  };
  // The first row starts the game; each of the others differs from it in one field (class,
  // controller, mode), which shows that all three conditions are needed.
  const Row rows[] = {{4, 5, kControllerPad, true},
                      {4, 2, kControllerPad, false},
                      {4, 5, kControllerNone, false},
                      {2, 5, kControllerPad, false}};
  // A reference into the shared setup: what the loop writes here outlives it, so both fields are
  // put back at the end.
  PlayerSelection& first = GetGameSetup().mSelections[0];
  for (const Row& r : rows) {
    SCOPED_TRACE("mode " + std::to_string(r.mMode) + " class " + std::to_string(r.mClass) + " controller " +
                 std::to_string(r.mController));
    CurrentGameMode = r.mMode;
    first.mVehicleClass = r.mClass;
    first.mControllerType = r.mController;
    // Cleared for each row, or the reason left by the starting row would still be there for those
    // that expect 0.
    FrontEndEntryReason = 0;
    cFrontEndState* state = Install(17);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->HandleMessage(Message(0, state->mPageID)));
    UpdateThroughDoors();
    if (r.mStarts) {
      // Starting the game installs nothing in this machine: the level choice stays current and
      // only the entry reason tells of the start.
      EXPECT_EQ(Current(), state);
      EXPECT_EQ(FrontEndEntryReason, kEntryVehicleSelect);
    } else {
      ASSERT_NE(Current(), nullptr);
      EXPECT_EQ(Current()->GetIndex(), 13);
      EXPECT_EQ(FrontEndEntryReason, 0);
    }
    mMachine->ChangeState(nullptr);
    mMachine->Update(0.0f);
    mManager->DeleteAllObjects();
  }
  first.mVehicleClass = 0;
  first.mControllerType = kControllerNone;
}

// The message is one that an installed state 12 accepts (its row in kCases leads to 22), so the
// refusal comes from the state not being in a machine.
TEST_F(FrontEndTest, AStateNotYetInstalledConsumesNothing) {
  cFrontEndState* loose = cFrontEndState::CreateByIndex(12, nullptr);
  ASSERT_NE(loose, nullptr);
  EXPECT_FALSE(loose->HandleMessage(Message(0, "ID_TOYBOX_PAGE")));
  // The machine was not given this state, so the test still owns it and has to delete it.
  delete loose;
}

TEST_F(FrontEndTest, TheTableHasNoIndexNineteenAndNoMissionSelect) {
  // The names are built when a state is first created, so before the Install below even a valid
  // name is not found. This relies on SetUp leaving the table unbuilt.
  EXPECT_EQ(cFrontEndState::FindStateIndex("ID_MAINMENU_STATE"), -1);
  Install(10);
  // 19 is a gap inside the table; -1 and 35 lie just outside its ends, 0 and 34.
  EXPECT_EQ(cFrontEndState::CreateByIndex(19, nullptr), nullptr);
  EXPECT_EQ(cFrontEndState::CreateByIndex(-1, nullptr), nullptr);
  EXPECT_EQ(cFrontEndState::CreateByIndex(35, nullptr), nullptr);
  EXPECT_EQ(cFrontEndState::FindStateIndex("ID_MAINMENU_STATE"), 10);
  EXPECT_EQ(cFrontEndState::FindStateIndex("ID_MISSIONSELECT_STATE"), -1);
  EXPECT_EQ(cFrontEndState::FindStateIndex("ID_SOUNDLOGO_STATE"), 7);
  EXPECT_STREQ(GetFrontEndStateClassName(7), "cSoundLogoState");
  // The keyboard page takes the state's name as its id.
  mMachine->ChangeState(nullptr);
  mMachine->Update(0.0f);
  cFrontEndState* keyboard = Install(28);
  EXPECT_STREQ(keyboard->mPageID, "ID_PROFILE_NAME_SELECT_STATE");
}

TEST_F(FrontEndTest, AnIndexOutsideTheTableLeavesTheMachineEmpty) {
  cFrontEndState* state = Install(10);
  // No state can be created for 19, and the request does not fall back on the current one: the
  // machine ends up with none. The pointer from Install should not be used after the update.
  state->RequestStateChange(state->mPageID, 19, nullptr);
  mMachine->Update(0.0f);
  EXPECT_EQ(mMachine->GetCurrentState(), nullptr);
}

TEST_F(FrontEndTest, VehicleSelectGetsTwoAndZeroAtOnceButZerosFromAQueuedRequestWithoutMessage) {
  cFrontEndState* state = Install(10);
  state->RequestStateChange(state->mPageID, 13, nullptr);
  mMachine->Update(0.0f);
  ASSERT_EQ(Current()->GetIndex(), 13);
  // With the doors off the request is carried out directly, and vehicle select gets 2 and 0 though
  // no message was given.
  EXPECT_EQ(Current()->GetInt(0), 2);
  EXPECT_EQ(Current()->GetInt(1), 0);

  // Vehicle select turns the doors on: the next request is queued.
  GetFrontEndDoors().mDoorsEnabled = 1;
  // This request starts the doors closing; the next one, made while they close, replaces it in the
  // queue.
  Current()->RequestStateChange(Current()->mPageID, 10, nullptr);
  Current()->RequestStateChange(Current()->mPageID, 13, nullptr);
  EXPECT_STREQ(GetFrontEndQueue().mQueuedMessage.mStringData, "ID_NOTSET");
  EXPECT_EQ(GetFrontEndQueue().mQueuedStateIndex, 13);
  // Old and new state both have index 13, so only the pointer can show that a new one was built.
  cFrontEndState* before = Current();
  UpdateThroughDoors();
  // The doors shut; the last request of the closing wins.
  ASSERT_NE(Current(), before);
  EXPECT_EQ(Current()->GetIndex(), 13);
  // 0 here, against 2 on the direct way: the queued request carries the queue's empty message, and
  // its zeros are what the new state receives.
  EXPECT_EQ(Current()->GetInt(0), 0);
  EXPECT_EQ(Current()->GetInt(1), 0);
}

TEST_F(FrontEndTest, ARefusedStateIsDeletedWithItsPage) {
  // With the doors off the first request wins and the second is turned away, the reverse of
  // requests queued behind closing doors, where the last one wins.
  cFrontEndState* state = Install(10);
  // A change is already pending this frame.
  state->RequestStateChange(state->mPageID, 14, nullptr);
  state->RequestStateChange(state->mPageID, 12, nullptr);
  // Checked before the machine updates: the refused state's page has to go at the refusal, not a
  // frame later.
  EXPECT_EQ(mManager->FindObject("ID_TOYBOX_PAGE"), nullptr);
  mMachine->Update(0.0f);
  EXPECT_EQ(Current()->GetIndex(), 14);
  // The refused state hears no more broadcasts.
  EXPECT_FALSE(mManager->BroadcastMessage(Message(0, "ID_TOYBOX_PAGE")));
}

TEST_F(FrontEndTest, ReleasedNamesAreFreedAndBuiltAgainOnce) {
  Install(10);
  EXPECT_TRUE(IsFrontEndTableBuilt());
  StartFrontEndGame(2);
  EXPECT_EQ(FrontEndEntryReason, 2);
  mMachine->ChangeState(nullptr);
  mMachine->Update(0.0f);
  EXPECT_FALSE(IsFrontEndTableBuilt());
  // The pointers must be null and not merely freed, since the table is built again from them.
  for (char* name : FrontEndStateNames) EXPECT_EQ(name, nullptr);
  // Creating any state builds the whole table again; the last name, 34, and the gap at 19 show
  // that it is complete.
  Install(13);
  EXPECT_TRUE(IsFrontEndTableBuilt());
  EXPECT_STREQ(FrontEndStateNames[34], "ID_MULTIPLAYER_COUNTRYSELECT_STATE");
  EXPECT_EQ(FrontEndStateNames[19], nullptr);
}

TEST_F(FrontEndTest, VehicleSelectAcceptStartsTheGameOnceTheDoorsHaveClosed) {
  CurrentGameMode = 2;
  cFrontEndState* state = Install(13);
  EXPECT_TRUE(state->HandleMessage(Message(0, "ID_VEHICLESELECT_PAGE")));
  // Zero tells the doors that no state waits behind them: when they shut, the game is started and
  // the machine keeps vehicle select.
  EXPECT_EQ(GetFrontEndDoors().mApplyQueuedRequest, 0u);
  EXPECT_EQ(GetFrontEndDoors().mDoorState, FrontEndDoorWords::kClosing);
  EXPECT_EQ(state->mbPlayCloseEndCue, 0u);
  // Cleared after the accept, so the 2 found below must have been written while the doors closed.
  FrontEndEntryReason = 0;
  UpdateThroughDoors();
  EXPECT_EQ(Current(), state);
  EXPECT_EQ(FrontEndEntryReason, 2);
  // Back at 1, so that the next closing builds its queued state again.
  EXPECT_EQ(GetFrontEndDoors().mApplyQueuedRequest, 1u);
}

// Adds a profile store and a counter in place of the real unlock. TearDown undoes this before the
// base class deletes the machine and the display manager.
class CheatTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    mProfiles = GameDataManager::Create();
    ASSERT_NE(mProfiles, nullptr);
    // The tests rewrite the current profile, and those changes must not reach a save.
    mProfiles->SetSavingEnabled(false);
    SetUnlockAllHook(&CountUnlock);
    sUnlocks = 0;
  }
  void TearDown() override {
    SetUnlockAllHook(nullptr);
    GameDataManager::Destroy();
    FrontEndTest::TearDown();
  }
  static void CountUnlock() { ++sUnlocks; }
  // The hook is a plain function pointer, so the counter has to be static too. It is shared by the
  // tests of this fixture, hence the reset in SetUp.
  static inline int sUnlocks = 0;
  GameDataManager* mProfiles = nullptr;
};

TEST_F(CheatTest, TheStoryCharacterSelectAcceptReadsBothNamesInAnyCase) {
  struct NameCase {
    const char* mName;
    uint32_t mLevel;
    int mUnlocks;
  };
  // The first name moves the story to level 6, mission 0; the second calls the unlock hook once
  // and leaves the story alone; an ordinary or empty name does neither.
  const NameCase names[] = {{"bROKENcOMPASS", 6, 0}, {"MOONSHOT", 2, 1}, {"Rider", 2, 0}, {"", 2, 0}};
  for (const NameCase& n : names) {
    SCOPED_TRACE(n.mName);
    CurrentGameMode = 0;
    ProfileRecord* profile = mProfiles->GetCurrentProfile();
    ASSERT_NE(profile, nullptr);
    // Copies one byte less than the field holds, leaving its last byte alone; a shorter name is
    // padded with zeros, which wipes the rest of the previous one.
    std::strncpy(profile->mName, n.mName, ProfileRecord::kNameBytes - 1);
    // Set again for each name, because the first one leaves level 6 and mission 0 in the same
    // profile.
    profile->mStoryLevel = 2;
    profile->mStoryMission = 1;
    sUnlocks = 0;
    cFrontEndState* state = Install(22);
    EXPECT_TRUE(state->HandleMessage(Message(0, "ID_CHARACTERSELECT_PAGE", 3)));
    // The message carries 3 and the profile gets 4: the rider is stored one above the number sent.
    EXPECT_EQ(profile->mRider, 4);
    EXPECT_EQ(profile->mStoryLevel, n.mLevel);
    EXPECT_EQ(profile->mStoryMission, n.mLevel == 6 ? 0u : 1u);
    EXPECT_EQ(sUnlocks, n.mUnlocks);
    mMachine->Update(0.0f);
    // A cheat name does not alter the way on: all four names lead to 32.
    EXPECT_EQ(Current()->GetIndex(), 32);
    mMachine->ChangeState(nullptr);
    mMachine->Update(0.0f);
  }
}

TEST_F(CheatTest, OutsideTheStoryTheRiderGoesToTheSharedWord) {
  CurrentGameMode = 2;
  cFrontEndState* state = Install(22);
  state->HandleMessage(Message(0, "ID_CHARACTERSELECT_PAGE", 1));
  // The same step of one as in the story, 1 becoming 2, but kept in the shared word and not in the
  // profile.
  EXPECT_EQ(SelectedRider, 2);
}

TEST_F(CheatTest, ProfileSelectAcceptFollowsTheProfile) {
  ProfileRecord* profile = mProfiles->GetCurrentProfile();
  struct ProfileCase {
    const char* mName;
    int32_t mRider;
    int32_t mNext;
  };
  // This accept depends on the profile, so it has no row in kCases. An unnamed profile goes to
  // name entry (28), a named one with a rider to 32, and a named one whose rider is still -1 to
  // character select (22).
  for (const ProfileCase& p : {ProfileCase{"", -1, 28}, ProfileCase{"Ann", 2, 32}, ProfileCase{"Ann", -1, 22}}) {
    std::strncpy(profile->mName, p.mName, ProfileRecord::kNameBytes - 1);
    profile->mRider = p.mRider;
    cFrontEndState* state = Install(27);
    EXPECT_TRUE(state->HandleMessage(Message(0, "ID_PROFILE_SELECT_PAGE")));
    mMachine->Update(0.0f);
    EXPECT_EQ(Current()->GetIndex(), p.mNext);
    mMachine->ChangeState(nullptr);
    mMachine->Update(0.0f);
  }
}

TEST_F(FrontEndTest, CreditsSetTheGameUpAndLeaveForTheMainMenu) {
  GameSetup& setup = GetGameSetup();
  // All five start at 1, so that a 0 below was written by the credits; mSaveLevelState is the one
  // that must come through unchanged.
  setup.mRecordStats = setup.mTrackLevelTime = setup.mUnlockListeners = setup.mSaveLevelState = setup.mStoryRace = 1;
  cFrontEndState* state = Install(29);
  EXPECT_TRUE(state->HandleMessage(Message(0, "ID_CREDITS_STATE")));
  mMachine->Update(0.0f);
  EXPECT_EQ(Current()->GetIndex(), 15);
  EXPECT_EQ(Current()->mpPage, nullptr);
  EXPECT_STREQ(GetMissionScript(), "LEVELS\\Credits\\MissionScripts\\Credits.lua");
  EXPECT_EQ(setup.mLevel, 0);
  EXPECT_EQ(setup.mMissionType, 2);
  EXPECT_EQ(setup.mRecordStats, 0u);
  EXPECT_EQ(setup.mTrackLevelTime, 0u);
  EXPECT_EQ(setup.mUnlockListeners, 0u);
  EXPECT_EQ(setup.mSaveLevelState, 1u);
  EXPECT_EQ(setup.mStoryRace, 0u);
  EXPECT_EQ(CurrentGameMode, 6);
  EXPECT_EQ(FrontEndEntryReason, 3);
  // The credits wrote to the shared setup, which would otherwise carry their level and mission
  // type into later tests.
  setup.Reset();
}

}  // namespace

namespace {

TEST_F(FrontEndTest, TheBootStatesDoTheirExtraWork) {
  Install(3);
  EXPECT_STREQ(PendingMovieName, "Movies\\qv1");
  mMachine->ChangeState(nullptr);
  mMachine->Update(0.0f);
  // Any value but 0 would do: it shows that state 8 itself clears the mission type.
  GetGameSetup().mMissionType = 5;
  Install(8);
  EXPECT_EQ(PortWatchEnabled, 1u);
  EXPECT_EQ(GetGameSetup().mMissionType, 0);
  // A state without a page maker makes no page; its other steps still run.
  EXPECT_EQ(Current()->mpPage, nullptr);
  mMachine->ChangeState(nullptr);
  mMachine->Update(0.0f);
  // The legal screen's picture in the game's language, above the default.
  GameLanguage = 3;
  // Without a maker the state would have no page, as state 8 has none, and nothing to put its
  // picture on.
  ASSERT_TRUE(SetFrontEndPageMaker(5, &PlainPage));
  cFrontEndState* legal = Install(5);
  ASSERT_NE(legal->mpPage, nullptr);
  EXPECT_EQ(legal->mpPage->CountStrategies(), 2u);  // default background, legal picture
  // The maker is registered outside the fixture's own objects, so it is taken off again for the
  // tests that follow.
  SetFrontEndPageMaker(5, nullptr);
}

}  // namespace
