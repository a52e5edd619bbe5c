// The character select page with the demo content's pictures, riders and
// stats, and a loader that finishes jobs when the test says: 15 riders with
// item 84 locked and the wraps; loads, a cached rider placed at once, a
// finished load without a model; accept during a load; two players in turn
// with the banner; back in the middle; the first press after a movie; the
// loader's pause; and the golden image of a placed rider.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/Pads.h"
#include "anim/RiderPreviewAnimManager.h"
#include "core/shell/Shell.h"
#include "frontend/FrontEndGoldenSupport.h"
#include "frontend/select/Select.h"
#include "game/controls/Controls.h"
#include "game/objectives/Objectives.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/scene/Scene.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "render/model/Model.h"

namespace {

using fegolden::Source;

// Runs the character select page one update at a time on the test's thread and checks what it
// shows and what it stores. The page queues a model load with a ScriptedJobs object, which keeps
// pointers to the page's result and state words; Start and Finish write through them, and the page
// acts on the change in a later Update. A test therefore opens a page, updates it once so that
// presses count, ends a job, and updates again before it looks. The managers, pads and game setup
// are global, so SetUp fills them and TearDown puts them back.
std::string ReadContent(const std::string& relative) {
  // Binary mode keeps the bytes of the models unchanged. A file that cannot be opened gives an
  // empty string, which is why SetUp checks the riders' bytes before it uses them.
  std::ifstream in(Source() / "Content" / relative, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every item available from the start, but item 84 (the devil rider) when
// lockDevil is set.
std::string UnlockItems(bool lockDevil) {
  std::string text = "<Root FileVersion=\"1.0\">";
  for (int32_t i = 0; i < UnlockManager::kItemCount; ++i) {
    text += std::string("<UnlockableItem ID=\"") + UnlockManager::GetItemKeyName(i) + "\">";
    // The locked item asks for a won level instead. The first test later frees it through a
    // profile's mUnlocks entry, not by meeting this criterion.
    text += lockDevil && i == cCharacterSelectPage::kDevilItem ? "<Criteria Type=\"LevelWon\" LevelNumber=\"1\"/>"
                                                               : "<Criteria Type=\"AvailableFromStart\"/>";
    text += "</UnlockableItem>";
  }
  return text + "</Root>";
}

// The loader's jobs, run when the test says on the test's thread.
class ScriptedJobs : public RiderModelJobs {
 public:
  // A job with no flag set is waiting. Cancelled while waiting, it never runs; cancelled while
  // running, it stays in the list until Finish ends it. The two pointers lead into the page, so
  // they may be written only while the page still wants the job.
  struct Job {
    void** mpResult;
    uint32_t* mpState;
    std::string mFile;
    uint32_t mId;
    bool mCancelled = false;
    bool mRunning = false;
    bool mDone = false;
  };
  uint32_t QueueModelLoad(void** result, uint32_t* state, const char* fileName, uint32_t flags,
                          const char* searchPath) override {
    *result = nullptr;
    *state = 1;
    // The size is read before the push, so the ids run 100, 101, 102 and so on. The flags and
    // search path below are kept for the latest call alone, not per job.
    mJobs.push_back(Job{result, state, fileName, uint32_t(mJobs.size()) + 100});
    mFlags = flags;
    mSearchPath = searchPath;
    return mJobs.back().mId;
  }
  // True means the job had not started and will never touch the page's words. A running job is
  // marked and answered with false, and so is an id that is unknown, done or already cancelled.
  bool CancelJob(uint32_t id) override {
    for (Job& job : mJobs) {
      if (job.mId != id || job.mDone || job.mCancelled) continue;
      if (job.mRunning) {
        job.mCancelled = true;  // running: its model comes to the release list
        return false;
      }
      job.mCancelled = true;
      return true;
    }
    return false;
  }
  // The release happens at once instead of on a loader thread, so a test can check mModelReleases
  // right after the update that caused it.
  bool QueueModelRelease(void* model) override {
    mReleased.push_back(model);
    return ReleaseModelNow(static_cast<cModel*>(model));
  }
  // Pausing is counted but holds nothing back: Start and Finish work whether or not the page has
  // let the loader run, so a test can finish a load before the fifth update.
  void Pause() override { ++mPauses; }
  void Unpause() override { ++mUnpauses; }
  void ReleaseModel(cModel* model) override { ReleaseModelNow(model); }

  // The oldest open job starts (state 2).
  void Start() {
    if (Job* job = Open()) {
      job->mRunning = true;
      *job->mpState = 2;
    }
  }
  // The oldest open job ends (state 3) with its model, or with none. A job
  // cancelled while it ran delivers into the page's word as the loader
  // would before it noticed.
  void Finish(bool withModel = true) {
    // Passing true also finds a job that was cancelled while it ran, which Start would skip. A
    // waiting job is accepted too and goes straight to state 3.
    Job* job = Open(true);
    if (job == nullptr) return;
    cModel* model =
        withModel ? GetModelManager()->LoadModel(job->mFile.c_str(), mFlags, 0xFFFFFFFFu, nullptr, 0, 1, 8) : nullptr;
    job->mDone = true;
    // A cancelled job leaves the page's result and state alone, since the page may have moved on
    // or finished. Its model goes straight back to the manager, so mModelReleases does not count
    // it.
    if (job->mCancelled) {
      if (model != nullptr) GetModelManager()->ReleaseModel(model);
      return;
    }
    *job->mpResult = model;
    *job->mpState = 3;
  }
  // Waiting and running jobs count; a cancelled one does not, even while it still runs.
  int OpenCount() const {
    int n = 0;
    for (const Job& job : mJobs) n += !job.mDone && !job.mCancelled;
    return n;
  }

  std::vector<Job> mJobs;
  std::vector<void*> mReleased;
  uint32_t mFlags = 0;
  std::string mSearchPath;
  int mPauses = 0;
  int mUnpauses = 0;
  int mModelReleases = 0;

 private:
  // Jobs are searched in the order they were queued, so the oldest one wins. The pointer leads
  // into mJobs and must not be kept across a QueueModelLoad, which can move the vector's contents.
  Job* Open(bool includeCancelledRunning = false) {
    for (Job& job : mJobs) {
      if (job.mDone) continue;
      if (job.mCancelled && !(includeCancelledRunning && job.mRunning)) continue;
      return &job;
    }
    return nullptr;
  }
  bool ReleaseModelNow(cModel* model) {
    // The call is counted before the null check, so the number tells how often a release was asked
    // for, not how many models were freed.
    ++mModelReleases;
    return model != nullptr && GetModelManager()->ReleaseModel(model);
  }
};

class CharacterSelectPageTest : public fegolden::FrontEndGoldenTest {
 protected:
  void SetUp() override {
    fegolden::FrontEndGoldenTest::SetUp();
    // A fatal failure in the base SetUp returns from that function only. Without this check the
    // rest would run on a half-built fixture.
    if (HasFatalFailure()) return;
    const std::string strings = ReadContent("Strings/text_en_US.txt");
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    SetModelManager(&mModels);
    mModels.GetSearchPaths().AddPath(".");
    // All sixteen figures are supplied, the devil's too, because the two-player test wraps back
    // from rider 1 to rider 16.
    for (int n = 1; n <= 16; ++n) {
      // The content keeps the figures in its one "Characters" folder; the
      // page asks for them in lower case (names are found without regard
      // to case).
      const std::string file = "/zorvexs/rider" + std::to_string(n) + "/rider" + std::to_string(n) + ".rom";
      const std::string rom = "characters" + file;
      const std::string bytes = ReadContent("Characters" + file);
      ASSERT_FALSE(bytes.empty()) << file;
      Put(rom, rendertest::Bytes(bytes.begin(), bytes.end()));
    }
    const std::string floor = ReadContent("gui/floor.rom");
    Put("gui/floor.rom", rendertest::Bytes(floor.begin(), floor.end()));
    const std::string stats = ReadContent("Settings/FECharacterStats.xml");
    Put("Settings/FECharacterStats.xml", rendertest::Bytes(stats.begin(), stats.end()));
    Put("white.bog", rendertest::MakeBog(32, 1, 1, 1, guitest::Solid(1, 1, 0xFFFFFFFFu)));
    SetRiderModelJobs(&mJobs);
    ASSERT_TRUE(StartPadManager(PadManager::kStartupDeadZone));
    for (int pad = 0; pad < 2; ++pad) Platform::SetPadConnected(pad, true);
    GetPadManager()->Poll(nullptr);
    // Ports 0 and 1 are the active ones. The movie test counts on pad 3 being absent from this
    // list when it expects that pad's press to be refused.
    ControllerPortManager::Get().Clear();
    ControllerPortManager::Get().Add(0);
    ControllerPortManager::Get().Add(1);
    GameSetup& setup = GetGameSetup();
    setup.mPlayerCount = 1;
    // Slot and port numbers agree, so player 2 answers to pad 1. The rider index -1 stands for no
    // choice yet, and the test that goes back in the middle expects to find it untouched in slot
    // 1.
    for (int32_t slot = 0; slot < GameSetup::kSelectionCount; ++slot) {
      setup.mSelections[slot].mPort = uint32_t(slot);
      setup.mSelections[slot].mRiderIndex = -1;
      setup.mSelections[slot].SetCharacterName(nullptr);
    }
    CurrentGameMode = 2;
  }
  void TearDown() override {
    // The page goes first, while the job object, the model manager and the string table are still
    // installed, because it gives its models back through them. In the golden test mPage is null
    // and the delete does nothing.
    delete mPage;
    mPage = nullptr;
    // The unlock list outlives the test, so all items are made available again; a lock left behind
    // would change the rider count, and with it every wrap, in the next test.
    const std::string all = UnlockItems(false);
    UnlockManager::Get().LoadItemsFromMemory(all.data(), uint32_t(all.size()));
    GameDataManager::Destroy();
    ControllerPortManager::Get().Clear();
    StopPadManager();
    Platform::ResetPads();
    SetRiderModelJobs(nullptr);
    GameSetup& setup = GetGameSetup();
    setup.mPlayerCount = 1;
    for (PlayerSelection& selection : setup.mSelections) {
      selection.mPort = 0;
      selection.mRiderIndex = -1;
      selection.SetCharacterName(nullptr);
    }
    // Released models can still sit in the manager without a reference. They are purged while it
    // is still the current manager, and the global pointer is cleared before mModels is destroyed
    // with the fixture.
    mModels.PurgeUnreferenced();
    SetModelManager(nullptr);
    GetStringTable()->Unload();
    fegolden::FrontEndGoldenTest::TearDown();
  }
  // Overwrites mPage without deleting it, so a test that wants a second page must delete the first
  // one itself. The new page has had no update yet and refuses input until it gets one.
  cCharacterSelectPage* Open() {
    mPage = new cCharacterSelectPage(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "ID_CHARACTERSELECT_PAGE");
    return mPage;
  }
  // With the default step, 20 frames are a third of a second of page time, enough to run past one
  // 0.25 s banner slide.
  void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) mPage->Update(dt);
  }
  // Returns whether the page took the press. As the tests use them, action 0 accepts the rider, 1
  // goes back, 5 moves to the previous rider and 6 to the next.
  bool Press(uint32_t action, uint8_t pad = 0) {
    InputEvent event;
    event.mAction = action;
    event.mPlayer = pad;
    event.mPressed = event.mTriggered = 1;
    return mPage->HandleInput(event);
  }
  // The rider under the cursor loaded and placed.
  void LoadCurrent() {
    // Needs an update beforehand that queued the current rider's job. Start takes the oldest open
    // job, which is the right one as long as earlier jobs are done or cancelled. The closing frame
    // lets the page see state 3 and place the model.
    mJobs.Start();
    mJobs.Finish();
    Frames(1);
  }

  ModelManager mModels{64};
  ScriptedJobs mJobs;
  cCharacterSelectPage* mPage = nullptr;
};

TEST_F(CharacterSelectPageTest, FifteenRidersWithTheDevilLockedAndTheCursorWraps) {
  const std::string items = UnlockItems(true);
  ASSERT_TRUE(UnlockManager::Get().LoadItemsFromMemory(items.data(), uint32_t(items.size())));
  ASSERT_NE(GameDataManager::Create(), nullptr);
  EXPECT_EQ(cCharacterSelectPage::RiderCount(), 15);
  Open();
  EXPECT_EQ(mPage->GetRiderCount(), 15);
  EXPECT_STREQ(mPage->GetRiderName(0), "QUILO");
  EXPECT_STREQ(mPage->GetRiderName(14), "OLAV");
  // Index 15 is one past the last of 15 riders and reads as an empty name rather than as the
  // locked rider.
  EXPECT_STREQ(mPage->GetRiderName(15), "");
  EXPECT_FALSE(Press(6)) << "no input before the first update";
  Frames(1);
  // With 15 riders the last index is 14. From 0, action 5 wraps to 14 and action 6 returns to 0;
  // later 14 steps down to 13, up to 14 and over to 0 again, so both ends are crossed in both
  // directions.
  struct Step {
    uint32_t action;
    int32_t rider;
  } steps[] = {{5, 14}, {6, 0}, {6, 1}, {5, 0}, {5, 14}, {5, 13}, {6, 14}, {6, 0}};
  for (const Step& step : steps) {
    EXPECT_TRUE(Press(step.action));
    EXPECT_EQ(mPage->GetSelectedRider(), step.rider);
  }
  // Once a profile holds the item, the devil is the sixteenth rider.
  GameDataManager* profiles = GetGameDataManager();
  // Neither the items nor the page are loaded again after this. The count still rises from 15 to
  // 16, which shows that RiderCount looks at the profiles each time it is called.
  ProfileRecord* profile = profiles->GetProfile(3);
  ASSERT_NE(profile, nullptr);
  profile->SetName("Rider");
  profile->mUnlocks[cCharacterSelectPage::kDevilItem] = 1;
  EXPECT_EQ(cCharacterSelectPage::RiderCount(), 16);
}

TEST_F(CharacterSelectPageTest, ARiderLoadsOnceAndIsPlacedFromTheCacheWhenTheCursorComesBack) {
  Open();
  Frames(1);
  ASSERT_EQ(mJobs.mJobs.size(), 1u);
  EXPECT_EQ(mJobs.mJobs[0].mFile, "characters/zorvexs/rider1/rider1.rom");
  EXPECT_EQ(mJobs.mSearchPath, "characters/zorvexs/rider1");
  EXPECT_EQ(mJobs.mFlags, 0x246au);
  EXPECT_TRUE(mPage->GetLoadingIcon()->IsVisible());
  // The job is still in state 1, so further updates must neither place a figure nor queue the load
  // again.
  Frames(3);
  EXPECT_EQ(mPage->GetPreview().mpInstance, nullptr) << "nothing is placed while the job waits";
  LoadCurrent();
  const cCharacterSelectPage::PreviewSlot& slot = mPage->GetPreview();
  ASSERT_NE(slot.mpInstance, nullptr);
  EXPECT_NE(mPage->GetCachedModel(0), nullptr);
  EXPECT_FALSE(mPage->GetLoadingIcon()->IsVisible());
  EXPECT_FALSE(slot.mpView->IsVisible()) << "the view is hidden for the placing update";
  EXPECT_EQ(mPage->GetIdleTimer(), -1.0f);
  Frames(1);
  EXPECT_TRUE(slot.mpView->IsVisible());
  // The scene draws nothing for eleven calls after the placement.
  for (int call = 0; call < cCharacterSelectPage::kSkippedDraws; ++call) mPage->DrawRider();
  EXPECT_EQ(mPage->GetDrawCounter(), cCharacterSelectPage::kSkippedDraws);

  // Away to rider 2 and back: rider 1 is placed again without a job.
  Press(6);
  // Leaving a rider drops the placed instance but keeps the cached model, which is what lets the
  // way back skip the loader.
  Frames(1);
  EXPECT_EQ(slot.mpInstance, nullptr);
  ASSERT_EQ(mJobs.mJobs.size(), 2u);
  EXPECT_EQ(mJobs.mJobs[1].mFile, "characters/zorvexs/rider2/rider2.rom");
  Press(5);
  Frames(1);
  EXPECT_EQ(mJobs.mJobs.size(), 2u) << "no second load of a cached rider";
  // Rider 2's job had not been started, so it could be cancelled outright and will never deliver.
  EXPECT_TRUE(mJobs.mJobs[1].mCancelled);
  Frames(1);
  ASSERT_NE(slot.mpInstance, nullptr);
  EXPECT_EQ(slot.mpInstance->mpModel, mPage->GetCachedModel(0));
  // Placing a figure sets the count of skipped draws back to 0, for a cached rider just as for one
  // freshly loaded.
  EXPECT_EQ(mPage->GetDrawCounter(), 0);
  ASSERT_NE(slot.mpAnim, nullptr);
}

TEST_F(CharacterSelectPageTest, AFinishedLoadWithoutAModelPlacesNothing) {
  DebugCapture log;
  Open();
  Frames(1);
  mJobs.Start();
  // State 3 arrives with a null result. The page has to report the file, hide the loading icon and
  // return its load state to 0, or the next rider could not be loaded.
  mJobs.Finish(false);
  Frames(2);
  EXPECT_EQ(mPage->GetPreview().mpInstance, nullptr);
  EXPECT_EQ(mPage->GetPreview().mLoadState, 0u);
  EXPECT_EQ(mPage->GetCachedModel(0), nullptr);
  EXPECT_FALSE(mPage->GetLoadingIcon()->IsVisible());
  EXPECT_NE(log.Text().find("characters/zorvexs/rider1/rider1.rom did not load"), std::string::npos) << log.Text();
  // The next rider still loads and is placed.
  Press(6);
  Frames(1);
  LoadCurrent();
  EXPECT_NE(mPage->GetPreview().mpInstance, nullptr);
}

TEST_F(CharacterSelectPageTest, AModelDeliveredAfterTheCursorMovedOnIsGivenBack) {
  Open();
  Frames(1);
  mJobs.Start();
  mJobs.Finish();
  // No update runs between the delivery and this press, so the page has not yet taken the model
  // into its cache. The next update finds a model for a rider no longer under the cursor and
  // releases it, hence exactly one release.
  Press(6);
  Frames(1);
  EXPECT_EQ(mJobs.mModelReleases, 1);
  EXPECT_EQ(mPage->GetCachedModel(0), nullptr);
  EXPECT_EQ(mPage->GetPreview().mpInstance, nullptr);
  ASSERT_EQ(mJobs.mJobs.size(), 2u);
  LoadCurrent();
  EXPECT_NE(mPage->GetCachedModel(1), nullptr);
}

TEST_F(CharacterSelectPageTest, AcceptDuringALoadStoresTheRiderAndLeavesNothingBehind) {
  Open();
  // Five updates bring the page to the point where it unpauses the loader, which the pause counts
  // below depend on. Rider 1's job is still waiting then and must be cancelled by the move, or
  // Start would pick it instead of rider 3's.
  Frames(5);
  Press(6);
  Press(6);
  Frames(1);
  mJobs.Start();  // rider 3's job runs and cannot be cancelled
  EXPECT_TRUE(Press(0));
  EXPECT_TRUE(mPage->IsFinished());
  const PlayerSelection& selection = GetGameSetup().mSelections[0];
  // The stored number counts from 1 while the cursor counts from 0: two steps from rider 1 give
  // cursor 2, stored as 3 and named rider3.
  EXPECT_EQ(selection.mRiderIndex, 3);
  EXPECT_STREQ(selection.GetCharacterName(), "zorvexs/rider3");
  EXPECT_FALSE(Press(6)) << "a finished page takes no input";
  // The running job ends after the page let go: its model is released.
  mJobs.Finish();
  EXPECT_EQ(mJobs.OpenCount(), 0);
  EXPECT_EQ(mJobs.mUnpauses, 1);
  EXPECT_EQ(mJobs.mPauses, 1) << "the loader is paused again when the page is left";
  // Updates after the page has finished must not pick up the model of the job that ended late.
  Frames(2);
  EXPECT_EQ(mPage->GetPreview().mpInstance, nullptr);
}

TEST_F(CharacterSelectPageTest, TheLoaderRunsFromTheFifthUpdate) {
  Open();
  for (int update = 1; update <= 4; ++update) {
    Frames(1);
    EXPECT_EQ(mJobs.mUnpauses, 0) << update;
  }
  Frames(1);
  EXPECT_EQ(mJobs.mUnpauses, 1);
  // Fifteen updates have now run and the count is still 1, so the loader is let go once and not on
  // every update from the fifth on.
  Frames(10);
  EXPECT_EQ(mJobs.mUnpauses, 1);
  EXPECT_EQ(mJobs.mPauses, 0);
  LoadCurrent();
  EXPECT_TRUE(Press(1));
  EXPECT_EQ(mJobs.mPauses, 1);
  EXPECT_GE(mJobs.mModelReleases, 1) << "the cached rider goes with the page";
}

TEST_F(CharacterSelectPageTest, TwoPlayersChooseInTurnUnderTheBanner) {
  // The player count is set before the page is opened, because the banner is expected to be there
  // straight after the constructor.
  GetGameSetup().mPlayerCount = 2;
  Open();
  ASSERT_NE(mPage->GetPlayerText(), nullptr);
  EXPECT_STREQ(mPage->GetPlayerText()->mpLabelText, "Player 1");
  Frames(1);
  EXPECT_FALSE(Press(6, 1)) << "player 2's pad waits for player 1";
  EXPECT_TRUE(Press(6, 0));
  EXPECT_TRUE(Press(6, 0));
  EXPECT_TRUE(Press(0, 0));
  EXPECT_FALSE(mPage->IsFinished());
  EXPECT_EQ(GetGameSetup().mSelections[0].mRiderIndex, 3);
  EXPECT_EQ(mPage->GetChoosingSlot(), 1);
  EXPECT_EQ(mPage->GetChoosingPad(), 1);
  EXPECT_EQ(mPage->GetSelectedRider(), 0) << "the cursor restarts at rider 1";
  EXPECT_EQ(mPage->GetList()->GetSelectedIndex(), 0);
  EXPECT_STREQ(mPage->GetPlayerText()->mpLabelText, "Player 2");
  EXPECT_EQ(mPage->GetPlayerText()->mpTextStrategy->mTopColour, cARGB(0.7882353f, 0.007843138f, 0.007843138f, 1.0f));
  // Out in 0.25 s, then in again.
  ASSERT_TRUE(mPage->IsBannerSliding());
  EXPECT_EQ(mPage->GetBannerSlide()->mFromTarget, 0);
  // Twenty frames are 0.33 s, so the 0.25 s slide out has ended and the slide in has begun. Forty
  // frames are 0.67 s, past the 0.5 s that both slides need.
  Frames(20);
  EXPECT_EQ(mPage->GetBannerPhase(), 1);
  EXPECT_EQ(mPage->GetBannerSlide()->mFromTarget, 1);
  Frames(20);
  EXPECT_FALSE(mPage->IsBannerSliding());
  EXPECT_FALSE(Press(6, 0)) << "player 1 has chosen";
  // Player 2 starts at cursor 0, so one step back wraps to index 15, the devil rider, stored as
  // 16. No model was finished in this test: a rider can be accepted without being loaded.
  EXPECT_TRUE(Press(5, 1));
  EXPECT_TRUE(Press(0, 1));
  EXPECT_TRUE(mPage->IsFinished());
  EXPECT_EQ(GetGameSetup().mSelections[1].mRiderIndex, 16);
  EXPECT_STREQ(GetGameSetup().mSelections[1].GetCharacterName(), "zorvexs/rider16");
}

TEST_F(CharacterSelectPageTest, BackInTheMiddleKeepsTheEarlierChoices) {
  GetGameSetup().mPlayerCount = 2;
  Open();
  Frames(1);
  Press(6, 0);
  Press(0, 0);
  // Going back as player 2 ends the whole page instead of returning to player 1. Player 1's cursor
  // 1 stays stored as rider 2, and slot 1 keeps the -1 from SetUp.
  EXPECT_TRUE(Press(1, 1));
  EXPECT_TRUE(mPage->IsFinished());
  EXPECT_EQ(GetGameSetup().mSelections[0].mRiderIndex, 2);
  EXPECT_EQ(GetGameSetup().mSelections[1].mRiderIndex, -1);
}

TEST_F(CharacterSelectPageTest, ThePressThatEndedAMovieIsSwallowed) {
  Open();
  Frames(1);
  // The flag is global and good for one press: the first press clears it and moves nothing, the
  // second moves the cursor as usual.
  MoviePlayedFlag = 1;
  EXPECT_FALSE(Press(6));
  EXPECT_EQ(MoviePlayedFlag, 0u);
  EXPECT_EQ(mPage->GetSelectedRider(), 0);
  EXPECT_TRUE(Press(6));
  EXPECT_EQ(mPage->GetSelectedRider(), 1);
  EXPECT_FALSE(Press(6, 3)) << "a pad that is not active";
}

TEST_F(CharacterSelectPageTest, TheStatsFollowTheCursorAndHideForARiderWithoutAnEntry) {
  Open();
  Frames(1);
  cCharacterStatsWindow* stats = mPage->GetStatsWindow();
  ASSERT_NE(stats, nullptr);
  EXPECT_TRUE(stats->IsVisible());
  EXPECT_STREQ(stats->GetLabel(0)->mpLabelText, "Air control");
  // While the rider loads the window keeps rider 1; once placed it follows.
  Press(6);
  Frames(1);
  LoadCurrent();
  EXPECT_TRUE(stats->IsVisible());
  // A stats file without rider 2: the window hides while rider 2 is shown.
  delete mPage;
  const std::string one =
      "<Root FileVersion=\"1.0\"><CharacterStats><Character CharacterName=\"rider1\" AirControlTitle=\"STATS_FLIGHT\" "
      "AirControlVal=\"3\"/></CharacterStats></Root>";
  Put("Settings/FECharacterStats.xml", rendertest::Bytes(one.begin(), one.end()));
  Open();
  Frames(1);
  ASSERT_NE(mPage->GetStatsWindow(), nullptr);
  EXPECT_TRUE(mPage->GetStatsWindow()->IsVisible());
  Press(6);
  Frames(1);
  LoadCurrent();
  EXPECT_FALSE(mPage->GetStatsWindow()->IsVisible());
}

TEST_F(CharacterSelectPageTest, WithoutTheStatsFileThePageHasNoStatsWindow) {
  DebugCapture quiet;
  // Empty contents take the place of the real stats. The page must then do without the window and
  // still load and place its rider.
  Put("Settings/FECharacterStats.xml", rendertest::Bytes());
  Open();
  Frames(1);
  EXPECT_EQ(mPage->GetStatsWindow(), nullptr);
  LoadCurrent();
  EXPECT_NE(mPage->GetPreview().mpInstance, nullptr);
}

TEST_F(CharacterSelectPageTest, ALongRiderNameIsCutAtACharacterBoundary) {
  std::string strings = ReadContent("Strings/text_en_US.txt");
  const std::string from = "CHARACTER1\tQuilo";
  const size_t at = strings.find(from);
  // Replacing at npos would throw, so a changed content text ends the test here with a clear
  // message.
  ASSERT_NE(at, std::string::npos);
  // 62 bytes, then a two-byte character across the 63-byte limit.
  strings.replace(at, from.size(), "CHARACTER1\t" + std::string(62, 'a') + "\xC3\xA9" + "bc");
  ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
  DebugCapture quiet;
  Open();
  // The two-byte character would end at byte 64, so it is dropped whole and 62 letters remain, in
  // upper case like the other names.
  EXPECT_EQ(std::string(mPage->GetRiderName(0)), std::string(62, 'A'));
  EXPECT_STREQ(mPage->GetRiderName(1), "VELLUM");
}

// The page in its state with rider 1 placed and drawn.
TEST_F(CharacterSelectPageTest, GoldenImageOfARiderPlaced) {
  // Registers the page with the front end so that the state builds it itself. The state owns that
  // page and mPage stays null; the registration is taken back in the last line of the test.
  InstallCharacterSelectPage();
  cFrontEndState* state = cFrontEndState::CreateByIndex(kFrontEndStateCharacterSelect, nullptr);
  ASSERT_NE(state, nullptr);
  ASSERT_TRUE(mMachine->ChangeState(state));
  GetFrontEndDoors().mDoorsEnabled = 0;
  mManager->Update(1.0f / 30.0f);
  auto* page = static_cast<cCharacterSelectPage*>(state->mpPage);
  ASSERT_NE(page, nullptr);
  ASSERT_STREQ(page->GetClassName(), "cCharacterSelectPage");
  mJobs.Start();
  mJobs.Finish();
  // Thirty frames of 1/30 s give the page a full second to place the delivered model and bring its
  // moving parts to rest before the picture is taken.
  for (int frame = 0; frame < 30; ++frame) mManager->Update(1.0f / 30.0f);
  ASSERT_NE(page->GetPreview().mpInstance, nullptr);
  // The draws skipped while the pose settles.
  for (int call = 0; call < cCharacterSelectPage::kSkippedDraws; ++call) page->DrawRider();
  Fill(0xFF000000u);
  mManager->Render();
  // Pixels are stored row by row, with alpha forced to full so that whatever the drawing left
  // there does not reach the golden file.
  std::vector<uint32_t> captured;
  for (uint32_t y = 0; y < fegolden::kHeight; ++y)
    for (uint32_t x = 0; x < fegolden::kWidth; ++x) captured.push_back(Pixel(x, y) | 0xFF000000u);
  const std::filesystem::path path = Source() / "tests/frontend/select/golden/character_select.tga";
  const char* update = std::getenv("ZORVEX_UPDATE_GOLDEN");
  // Only the exact value 1 rewrites the golden image. That run compares nothing, so it cannot show
  // a difference.
  if (update != nullptr && std::string(update) == "1") {
    EXPECT_TRUE(goldenimage::WriteTarga(path, fegolden::kWidth, fegolden::kHeight, captured));
  } else {
    std::vector<uint32_t> expected;
    ASSERT_TRUE(goldenimage::ReadTarga(path, fegolden::kWidth, fegolden::kHeight, &expected)) << path;
    int differing = 0;
    for (size_t i = 0; i < captured.size(); ++i) {
      // The shifts pick the three colour bytes and leave alpha out. The break counts a pixel once
      // even when several of its bytes are off.
      for (int shift : {0, 8, 16}) {
        if (std::abs(int((expected[i] >> shift) & 0xFF) - int((captured[i] >> shift) & 0xFF)) > fegolden::kTolerance) {
          ++differing;
          break;
        }
      }
    }
    EXPECT_EQ(differing, 0);
  }
  // The state is left and one empty update carries the change out, so the page is gone before
  // TearDown takes away the job object and the model manager it uses.
  mMachine->ChangeState(nullptr);
  mMachine->Update(0.0f);
  mManager->DeleteAllObjects();
  SetFrontEndPageMaker(kFrontEndStateCharacterSelect, nullptr);
}

}  // namespace
