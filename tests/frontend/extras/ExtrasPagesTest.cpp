// The extras wing: the photo strip's layout, scroll and refusals; the extras
// page's categories and its screens behind the doors; the photo and movie
// screens; the bios' wrap, scrolling and portraits; the jukebox's tracks,
// row texts, wraps, ticks and repeat; the trick editor's rows, candidates,
// swaps and restore.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Pads.h"
#include "Platform/SoundMedia.h"
#include "audio/GameSoundHooks.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundCueDatabase.h"
#include "core/shell/Shell.h"
#include "frontend/FrontEndStateSupport.h"
#include "frontend/extras/Extras.h"
#include "frontend/loading/Loading.h"
#include "game/controls/Controls.h"
#include "game/objectives/Objectives.h"
#include "game/profiles/Profiles.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "vehicles/TrickTable.h"

namespace {

// Every item: those listed locked behind a score, the others free.
std::string ItemsXml(const std::vector<int32_t>& locked) {
  std::string xml = "<Root FileVersion=\"1.0000000\">\n";
  for (int32_t item = 0; item < UnlockManager::kItemCount; ++item) {
    bool isLocked = false;
    for (int32_t l : locked) isLocked = isLocked || l == item;
    xml += std::string("<UnlockableItem ID=\"") + UnlockManager::GetItemKeyName(item) +
           "\" Description=\"A\" HintString=\"A\" Category=\"A\" NotifyFlag=\"no\">" +
           (isLocked ? "<Criteria Type=\"ComboScore\" LevelNumber=\"1\" ComboScore=\"500\" />"
                     : "<Criteria Type=\"AvailableFromStart\" />") +
           "</UnlockableItem>\n";
  }
  return xml + "</Root>\n";
}

void Lock(const std::vector<int32_t>& items) {
  const std::string xml = ItemsXml(items);
  UnlockManager::Get().LoadItemsFromMemory(xml.data(), uint32_t(xml.size()));
}

// Keeps what the pages send their state.
class Recorder : public cDisplayObject {
 public:
  Recorder() : cDisplayObject(cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "ID_RECORDER") {}
  bool HandleMessage(const cDisplayMessage& message) override {
    mCodes.push_back(message.mMessageID);
    mInts.push_back({message.mIntData1, message.mIntData2});
    return true;
  }
  std::vector<uint32_t> mCodes;
  std::vector<std::pair<uint32_t, uint32_t>> mInts;
};

std::vector<std::string> sCues;
void RecordCue(const char* name) { sCues.emplace_back(name); }

class ExtrasTest : public festate::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    mProfiles = GameDataManager::Create();
    ASSERT_NE(mProfiles, nullptr);
    mProfiles->SetCurrentProfile(0);
    mProfiles->GetProfile(0)->SetName("Tester");
    Lock({});
    InstallExtrasPages();
    sCues.clear();
    SetFrontEndCuePlayer(&RecordCue);
    const std::string strings =
        "EXTRAS_CATEGORY_PHOTOS Photos here\nEXTRAS_CATEGORY_MOVIES Movies here\nEXTRAS_CATEGORY_RIDERS Riders\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
  }
  void TearDown() override {
    for (int32_t state :
         {kFrontEndStatePlaylistSelect, kFrontEndStateJukebox, kFrontEndStateExtras, kFrontEndStateTrickEditor})
      SetFrontEndPageMaker(state, nullptr);
    if (mMachine != nullptr) Clear();
    SetFrontEndCuePlayer(nullptr);
    GetStringTable()->Unload();
    Lock({});
    StateTest::TearDown();
    GameDataManager::Destroy();
  }
  template <typename Page>
  Page* Open(int32_t index) {
    if (Current() != nullptr) Clear();
    Install(index);
    Page* page = dynamic_cast<Page*>(Current()->mpPage);
    EXPECT_NE(page, nullptr);
    return page;
  }
  // A frame with the doors: the state's door step runs after the display.
  void Frame(float dt = 1.0f / 60.0f) {
    mManager->Update(dt);
    mMachine->Update(dt);
  }
  void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }
  // A close (0.75 s), the page's step behind the shut doors and the open
  // (0.5 s), with room to spare.
  void SettleDoors() { Frames(150); }
  template <typename Page, typename... Args>
  Page* Adopt(Args... args) {
    mRecorder = new Recorder;
    mManager->AddObject(mRecorder, 0);
    Page* page = new Page(args...);
    EXPECT_TRUE(mRecorder->AddChild(page, 0));
    return page;
  }
  ProfileRecord& Profile() { return *mProfiles->GetProfile(0); }

  GameDataManager* mProfiles = nullptr;
  Recorder* mRecorder = nullptr;
};

// ---- Photo strip ----

TEST_F(ExtrasTest, StripSlotsOfTenItems) {
  cPhotoStrip strip;
  ASSERT_TRUE(strip.Load(GetExtrasGallery(0)));
  ASSERT_EQ(strip.GetCount(), 10);
  const int32_t slots[10] = {0, 1, 2, 3, 4, 5, -4, -3, -2, -1};
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(strip.SlotOf(i), slots[i]) << i;
}

TEST_F(ExtrasTest, StripScrollChangesItemAtTheMidpointAndTurnsAtTheEnd) {
  struct Case {
    int32_t mDirection;
    int32_t mExpected;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 9}}) {
    SCOPED_TRACE(c.mDirection);
    cPhotoStrip strip;
    ASSERT_TRUE(strip.Load(GetExtrasGallery(0)));
    ASSERT_TRUE(strip.StartScroll(1.0f / 3.0f, c.mDirection));
    // A second scroll while one runs changes nothing.
    EXPECT_FALSE(strip.StartScroll(1.0f / 3.0f, 1 - c.mDirection));
    strip.Update(1.0f / 6.0f - 0.001f);
    EXPECT_EQ(strip.GetCurrent(), 0);
    strip.Update(0.002f);
    EXPECT_EQ(strip.GetCurrent(), c.mExpected);
    EXPECT_EQ(strip.ItemOfElement(0), 0);
    strip.Update(1.0f / 6.0f);
    EXPECT_FALSE(strip.IsScrolling());
    EXPECT_EQ(strip.ItemOfElement(0), c.mExpected);
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(strip.ItemOfElement(i), (c.mExpected + i) % 10);
  }
}

TEST_F(ExtrasTest, StripRefusesAGalleryOutsideOneToThirtyTwo) {
  cPhotoStrip strip;
  ASSERT_TRUE(strip.Load(GetExtrasGallery(1)));
  ExtrasGallery bad = *GetExtrasGallery(0);
  for (int32_t count : {0, 33, -1}) {
    bad.mItemCount = count;
    EXPECT_FALSE(strip.Load(&bad)) << count;
    EXPECT_EQ(strip.GetCount(), 0);
    EXPECT_STREQ(strip.GetCurrentPicture(), "");
    EXPECT_FALSE(strip.StartScroll(0.3f, 0) && (strip.Update(0.4f), false));
  }
}

TEST_F(ExtrasTest, LockedItemsShowTheLockedPictureAndCaption) {
  // The first babe photo locked, and unlocked only in another named profile
  // for the second.
  Lock({207, 208});
  mProfiles->GetProfile(2)->SetName("Other");
  mProfiles->GetProfile(2)->mUnlocks[208] = 1;
  cPhotoStrip strip;
  ASSERT_TRUE(strip.Load(GetExtrasGallery(0)));
  EXPECT_TRUE(strip.IsCurrentLocked());
  EXPECT_STREQ(strip.GetCurrentCaption(), "EXTRAS_PHOTO_CAPTION_LOCKED_BABES_01");
  strip.StepCurrent(0);
  EXPECT_FALSE(strip.IsCurrentLocked());
  EXPECT_STREQ(strip.GetCurrentCaption(), "EXTRAS_PHOTO_CAPTION_BABES_02");
}

TEST_F(ExtrasTest, GalleryRecords) {
  const ExtrasGallery* movies = GetExtrasGallery(kExtrasMovieGallery);
  ASSERT_NE(movies, nullptr);
  EXPECT_EQ(movies->mItemCount, 20);
  EXPECT_STREQ(movies->mItems[14].mpFullPicture, "Movies/Extras/Rider/rq");
  EXPECT_STREQ(movies->mItems[19].mpLockedCaption, "EXTRAS_MOVIE_BABE_CAPTION_LOCKED_05");
  const ExtrasGallery* riders = GetExtrasGallery(1);
  EXPECT_EQ(riders->mItemCount, 25);
  EXPECT_STREQ(riders->mItems[0].mpThumbnail, "GUI/Extras/riders_heskett01");
  EXPECT_STREQ(riders->mItems[24].mpCaption, "EXTRAS_PHOTO_CAPTION_RIDERS_DRAVHOLM05");
  EXPECT_EQ(riders->mItems[5].mUnlockItem, 172);
  EXPECT_EQ(GetExtrasGallery(5), nullptr);
  EXPECT_EQ(GetExtrasGallery(-1), nullptr);
}

// ---- Extras page ----

TEST_F(ExtrasTest, PageOpensOnMoviesAndWrapsCategories) {
  auto* page = Open<cExtrasPage>(21);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetCategory(), 1);
  // Input before the first update is refused.
  EXPECT_FALSE(page->HandleInput(Press(kActionDown)));
  Frame();
  page->HandleInput(Press(kActionDown));
  EXPECT_EQ(page->GetCategory(), 2);
  page->HandleInput(Press(kActionDown));
  EXPECT_EQ(page->GetCategory(), 0);
  page->HandleInput(Press(kActionUp));
  EXPECT_EQ(page->GetCategory(), 2);
}

TEST_F(ExtrasTest, BackOnTheMenuReturnsToTheMainMenu) {
  auto* page = Open<cExtrasPage>(21);
  Frame();
  page->HandleInput(Press(kActionCancel));
  Frames(120);
  ASSERT_NE(Current(), nullptr);
  EXPECT_EQ(Current()->GetIndex(), 10);
}

TEST_F(ExtrasTest, ScreensOpenAndCloseBehindTheDoorsWithoutAStateChange) {
  auto* page = Open<cExtrasPage>(21);
  GetFrontEndDoors().mDoorsEnabled = 1;
  Frame();
  page->HandleInput(Press(kActionSelect));
  EXPECT_EQ(page->GetMode(), cExtrasPage::kEntering);
  // With no screen yet, a press changes nothing.
  page->HandleInput(Press(kActionDown));
  EXPECT_EQ(page->GetCategory(), 1);
  SettleDoors();
  EXPECT_EQ(page->GetMode(), cExtrasPage::kScreen);
  ASSERT_NE(page->GetHost()->GetSubScreen(), nullptr);
  EXPECT_STREQ(page->GetHost()->GetSubScreen()->GetID(), cExtrasMoviesScreen::kID);
  EXPECT_EQ(Current()->GetIndex(), 21);
  // Back goes to the screen, which leaves to the menu.
  page->HandleInput(Press(kActionCancel));
  EXPECT_EQ(page->GetMode(), cExtrasPage::kLeaving);
  SettleDoors();
  EXPECT_EQ(page->GetMode(), cExtrasPage::kMenu);
  EXPECT_EQ(page->GetHost()->GetSubScreen(), nullptr);
  EXPECT_EQ(Current()->GetIndex(), 21);
  EXPECT_EQ(GetFrontEndDoors().mApplyQueuedRequest, 1u);
  // The list and title bar no longer slide in; the ticker runs again.
  ASSERT_NE(page->GetFrame().mpListSlide, nullptr);
  EXPECT_FALSE(page->GetFrame().mpListSlide->IsEnabled());
  EXPECT_FALSE(page->GetFrame().mpTitleZoom->IsEnabled());
  EXPECT_TRUE(page->GetFrame().mpTickerSlide->IsEnabled());
}

// Through the page's list, as the pads reach it: a swallowed B must not go
// on to the state as its back message.
TEST_F(ExtrasTest, TheFirstPressAfterAMovieIsSwallowed) {
  auto* page = Open<cExtrasPage>(21);
  Frame();
  ASSERT_NE(page->GetParentList(), nullptr);
  MoviePlayedFlag = 1;
  EXPECT_TRUE(page->GetParentList()->HandleInput(Press(kActionDown)));
  EXPECT_EQ(MoviePlayedFlag, 0u);
  EXPECT_EQ(page->GetCategory(), 1);
  MoviePlayedFlag = 1;
  page->GetParentList()->HandleInput(Press(kActionCancel));
  Frames(120);
  ASSERT_NE(Current(), nullptr);
  EXPECT_EQ(Current()->GetIndex(), 21);
}

// ---- Photo and movie screens ----

TEST_F(ExtrasTest, PhotoScreenGalleriesWrapAndLockedPhotosAreRefused) {
  auto* page = Open<cExtrasPage>(21);
  page->StepCategory(false);
  Frame();
  page->HandleInput(Press(kActionSelect));
  SettleDoors();
  auto* photos = dynamic_cast<cExtrasPhotosScreen*>(page->GetHost()->GetSubScreen());
  ASSERT_NE(photos, nullptr);
  EXPECT_EQ(photos->GetGallery(), 0);
  photos->HandleInput(Press(kActionUp));
  SettleDoors();
  EXPECT_EQ(photos->GetGallery(), 3);
  EXPECT_EQ(photos->GetStrip()->GetCurrent(), 0);
  photos->HandleInput(Press(kActionDown));
  SettleDoors();
  EXPECT_EQ(photos->GetGallery(), 0);
  // A locked photo keeps the strip browsing.
  Lock({207});
  photos->GetStrip()->Load(GetExtrasGallery(0));
  photos->HandleInput(Press(kActionSelect));
  EXPECT_EQ(photos->GetState(), cExtrasPhotosScreen::kBrowsing);
}

TEST_F(ExtrasTest, FullScreenStepsSkipLockedPhotos) {
  Lock({208, 209});  // the second and third babe photos
  auto* page = Open<cExtrasPage>(21);
  page->StepCategory(false);
  Frame();
  page->HandleInput(Press(kActionSelect));
  SettleDoors();
  auto* photos = dynamic_cast<cExtrasPhotosScreen*>(page->GetHost()->GetSubScreen());
  ASSERT_NE(photos, nullptr);
  photos->HandleInput(Press(kActionSelect));
  SettleDoors();
  ASSERT_EQ(photos->GetState(), cExtrasPhotosScreen::kFullScreen);
  EXPECT_TRUE(photos->GetFullScreenPhoto()->IsVisible());
  photos->HandleInput(Press(kActionRight));
  EXPECT_EQ(photos->GetState(), cExtrasPhotosScreen::kFadingToNext);
  Frames(31);  // the fade out: 0.5 s
  EXPECT_EQ(photos->GetState(), cExtrasPhotosScreen::kFadingIn);
  EXPECT_EQ(photos->GetStrip()->GetCurrent(), 3);
  Frames(31);
  EXPECT_EQ(photos->GetState(), cExtrasPhotosScreen::kFullScreen);
  // Back returns to the strip.
  photos->HandleInput(Press(kActionCancel));
  SettleDoors();
  EXPECT_EQ(photos->GetState(), cExtrasPhotosScreen::kBrowsing);
  EXPECT_FALSE(photos->GetFullScreenPhoto()->IsVisible());
}

TEST_F(ExtrasTest, MovieIsQueuedAndBackDuringTheCountdownEndsIt) {
  auto* page = Open<cExtrasPage>(21);
  Frame();
  page->HandleInput(Press(kActionSelect));
  SettleDoors();
  auto* movies = dynamic_cast<cExtrasMoviesScreen*>(page->GetHost()->GetSubScreen());
  ASSERT_NE(movies, nullptr);
  PendingMovieName[0] = '\0';
  movies->HandleInput(Press(kActionSelect));
  for (int i = 0; i < 400 && movies->GetState() != cExtrasMoviesScreen::kCountingDown; ++i) Frame();
  ASSERT_EQ(movies->GetState(), cExtrasMoviesScreen::kCountingDown);
  EXPECT_STREQ(PendingMovieName, "Movies/Extras/Outtake/ot1");
  movies->HandleInput(Press(kActionCancel));
  EXPECT_EQ(movies->GetState(), cExtrasMoviesScreen::kClosingAfter);
  SettleDoors();
  EXPECT_EQ(movies->GetState(), cExtrasMoviesScreen::kBrowsing);
  // The press that ends a movie does not reach the strip.
  MoviePlayedFlag = 1;
  EXPECT_FALSE(movies->HandleInput(Press(kActionRight)));
  EXPECT_FALSE(movies->GetStrip()->IsScrolling());
  // A locked movie is refused.
  Lock({24});
  movies->GetStrip()->Load(GetExtrasGallery(kExtrasMovieGallery));
  movies->HandleInput(Press(kActionSelect));
  EXPECT_EQ(movies->GetState(), cExtrasMoviesScreen::kBrowsing);
}

// ---- Bios ----

TEST(ExtrasWrapTest, ValuesWrapAtBlanks) {
  cGenString lines[4];
  EXPECT_EQ(WrapText("", 1, 305.0f, 0.5f, lines, 4), 0);
  EXPECT_EQ(WrapText("word", 1, 305.0f, 0.5f, lines, 0), 0);
  // Without a font every word measures nothing: one line, blanks folded.
  EXPECT_EQ(WrapText("a  b   c", 1, 305.0f, 0.5f, lines, 4), 1);
  EXPECT_STREQ(lines[0].Text(), "a b c ");
}

TEST_F(ExtrasTest, BiosWrapRidersScrollAndLockedRiders) {
  Lock({171});  // rider 4's bio
  cExtrasBiosScreen bios;
  EXPECT_EQ(bios.GetRider(), 0);
  // 8 heading rows, 23 labels, 23 blanks and one row a value.
  EXPECT_EQ(bios.GetRowCount(), 8 + 23 + 23 + 23);
  EXPECT_STREQ(bios.GetRowText(0), StringTable::kMissingText);
  bios.HandleInput(Press(kActionLeft));
  EXPECT_EQ(bios.GetRider(), 4);
  EXPECT_EQ(bios.GetRowCount(), 3);  // the locked heading, a blank, the hint
  EXPECT_EQ(bios.GetSelectedRow(), 0);
  bios.HandleInput(Press(kActionRight));
  EXPECT_EQ(bios.GetRider(), 0);
  // Scrolling stops at the row count - 13, and at row 0.
  for (int i = 0; i < 200; ++i) bios.HandleInput(Press(kActionDown));
  EXPECT_EQ(bios.GetSelectedRow(), bios.GetRowCount() - cExtrasBiosScreen::kShownRows);
  const int32_t scrolled = bios.GetSelectedRow();
  bios.HandleInput(Press(kActionRight));  // rider 1, unlocked: the position stays
  EXPECT_EQ(bios.GetSelectedRow(), scrolled);
  for (int i = 0; i < 200; ++i) bios.HandleInput(Press(kActionUp));
  EXPECT_EQ(bios.GetSelectedRow(), 0);
}

TEST_F(ExtrasTest, FirstPortraitIsShownAfterOneSecond) {
  cExtrasBiosScreen bios;
  // The first fade starts at the first update, over the plain tint, and
  // ends a second later.
  int frames = 0;
  while (bios.GetPortraitIndex() == 0 && frames < 120) {
    bios.Update(1.0f / 60.0f);
    ++frames;
  }
  EXPECT_GE(frames, 60);
  EXPECT_LE(frames, 62);
  ASSERT_NE(bios.GetUpperPortrait(), nullptr);
  EXPECT_FLOAT_EQ(bios.GetUpperPortrait()->mpSprite->mColour.a, 1.0f);
  // Then each portrait is held 5 s before the next 1 s fade.
  bios.Update(4.9f);
  bios.Update(1.0f);
  EXPECT_EQ(bios.GetPortraitIndex(), 1);
  bios.Update(0.2f);
  bios.Update(1.0f);
  EXPECT_EQ(bios.GetPortraitIndex(), 2);
}

// ---- Jukebox ----

float ByteWidth(const char* text) { return 0.05f * float(std::strlen(text)); }

TEST(JukeboxTrackTest, NamesAreCutAtACharacterBoundary) {
  JukeboxTrack track;
  // 300 bytes of two-byte characters: the cut must not split one.
  std::string title;
  for (int i = 0; i < 150; ++i) title += "\xC3\xA9";
  BuildJukeboxTrack(&track, 0, 3, ("x" + title).c_str(), title.c_str());
  EXPECT_EQ(std::strlen(track.mTitle), 255u);
  EXPECT_EQ(std::strlen(track.mSoundtrackName), 254u);
  EXPECT_EQ(track.mSong, 3);
  // A built-in song has no soundtrack name.
  BuildJukeboxTrack(&track, -1, 0, "Song", "ignored");
  EXPECT_STREQ(track.mSoundtrackName, "");
}

TEST(JukeboxTrackTest, RowTextsShortenTheNameFirstThenTheTitle) {
  struct Case {
    int32_t mSoundtrack;
    const char* mTitle;
    const char* mName;
    const char* mRow;
  };
  // 0.05 a byte: 21 bytes fit in 1.05.
  const Case cases[] = {
      {-1, "Short", "", "> Short"},
      {-1, "A very long built-in title", "", "> A very long built-"},
      {0, "Tune", "Mine", "> Tune(Mine)"},
      // The name down to 12 characters, then the two in turn, title first.
      {0, "Tune", "A very long soundtrack", "> T...(A very lo...)"},
      // The title down to 17 characters, then the two in turn.
      {0, "Twenty chars long!!", "Mix", "> Twenty cha...(...)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mTitle);
    JukeboxTrack track;
    BuildJukeboxTrack(&track, c.mSoundtrack, 0, c.mTitle, c.mName);
    MakeJukeboxRowText(&track, &ByteWidth);
    EXPECT_STREQ(track.mRowText, c.mRow);
    EXPECT_LE(ByteWidth(track.mRowText), kJukeboxFitWidth + 1e-6f);
  }
}

TEST_F(ExtrasTest, JukeboxOpensOnTrackNineAndWraps) {
  auto* page = Adopt<cJukeboxPage>(cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "ID_JUKEBOX_PAGE", 1u);
  ASSERT_EQ(page->GetTrackCount(), MusicPlayer::kBuiltInSongs);
  const int32_t shown[5] = {9, 10, 11, 0, 1};
  for (int32_t r = 0; r < 5; ++r) EXPECT_EQ(page->TrackAtRow(r), shown[r]);
  EXPECT_EQ(page->GetCursor(), 0);
  EXPECT_FALSE(page->HandleInput(Press(kActionDown)));  // before the first update
  page->Update(0.0f);
  for (int i = 0; i < 4; ++i) page->HandleInput(Press(kActionDown));
  EXPECT_EQ(page->GetCursor(), 4);
  page->HandleInput(Press(kActionDown));
  EXPECT_EQ(page->GetFirstShown(), 10);
  EXPECT_EQ(page->TrackAtRow(4), 2);
  page->HandleInput(Press(kActionUp));
  EXPECT_EQ(page->GetCursor(), 3);
  for (int i = 0; i < 4; ++i) page->HandleInput(Press(kActionUp));
  EXPECT_EQ(page->GetFirstShown(), 9);
  // Held: the 15th held event acts, then the count starts again.
  InputEvent held = Press(kActionDown);
  held.mPressed = 0;
  for (int i = 0; i < 14; ++i) page->HandleInput(held);
  EXPECT_EQ(page->GetCursor(), 0);
  page->HandleInput(held);
  EXPECT_EQ(page->GetCursor(), 1);
  EXPECT_EQ(page->GetHoldCounter(), 0);
}

TEST_F(ExtrasTest, JukeboxMatchesTheStoredSelectionAndTicksStopAtThirtyTwo) {
  // Two user soundtracks of fifteen songs: 42 tracks in all.
  static Platform::SoundtrackSongSpec songs[15];
  static const char16_t* const kNames[15] = {u"s1", u"s2", u"s3", u"s4", u"s5", u"s6", u"s7", u"s8",
                                             u"s9", u"sA", u"sB", u"sC", u"sD", u"sE", u"sF"};
  for (int i = 0; i < 15; ++i) songs[i] = {kNames[i], "none"};
  const Platform::SoundtrackSpec list[2] = {{0, u"Road Mix", songs, 15}, {1, u"Night", songs, 15}};
  ASSERT_TRUE(Platform::SetSoundtracks(list, 2));
  MusicPlayer::Destroy();
  // Stored: built-in song 3 by its title, and the Night mix's "s2".
  char title[MusicPlayer::kTextBytes], name[MusicPlayer::kTextBytes];
  MusicPlayer::GetSongTitle(-1, 3, title, sizeof title);
  MusicPlayer::GetSoundtrackName(-1, name, sizeof name);
  SoundSettingsLevels& stored = GetSoundSettingsLevels();
  stored.mJukeboxCount = 2;
  stored.mJukebox[0][0] = HashCueName(name);
  stored.mJukebox[0][1] = HashCueName(title);
  stored.mJukebox[1][0] = HashCueName("Night");
  stored.mJukebox[1][1] = HashCueName("s2");

  auto* page = Adopt<cJukeboxPage>(cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "ID_JUKEBOX_PAGE", 1u);
  ASSERT_EQ(page->GetTrackCount(), 42);
  EXPECT_EQ(page->GetTickedCount(), 2);
  EXPECT_EQ(page->GetTrack(3)->mTicked, 1);
  EXPECT_EQ(page->GetTrack(4)->mTicked, 0);
  EXPECT_EQ(page->GetTrack(12 + 1)->mTicked, 0);  // "s2" of the other mix
  EXPECT_EQ(page->GetTrack(27 + 1)->mTicked, 1);
  EXPECT_STREQ(page->GetTrack(27)->mSoundtrackName, "Night");
  page->Update(0.0f);
  // X on every track: ticks stop at 32.
  for (int i = 0; i < 42; ++i) {
    const JukeboxTrack* track = page->GetTrack(page->TrackAtRow(page->GetCursor()));
    if (track->mTicked == 0) page->HandleInput(Press(kActionSquareBlue));
    page->HandleInput(Press(kActionDown));
  }
  EXPECT_EQ(page->GetTickedCount(), cJukeboxPage::kMaxTicks);
  // Back leaves the stored selection as it was.
  page->HandleInput(Press(kActionCancel));
  EXPECT_EQ(mRecorder->mCodes, (std::vector<uint32_t>{1}));
  EXPECT_EQ(GetSoundSettingsLevels().mJukeboxCount, 2u);
  Platform::SetSoundtracks(nullptr, 0);
  MusicPlayer::Destroy();
}

// ---- Trick editor ----

// A small trick table: dirt-bike air 7, 10 (and 13, another rider's),
// motorbike air 56, 57, 58, dirt-bike ground 9, 12, poses 100 and 101.
class TrickEditorTest : public ExtrasTest {
 protected:
  void SetUp() override {
    ExtrasTest::SetUp();
    TrickTable* table = TrickTable::Create();
    ASSERT_NE(table, nullptr);
    for (TrickRecord& record : table->mTricks) {
      record.mIsAirTrick = record.mIsGroundTrick = record.mIsBailPose = 0;
      record.mRestrictedToRider = -1;
    }
    for (int32_t t : {7, 10, 13, 56, 57, 58}) table->mTricks[t].mIsAirTrick = 1;
    for (int32_t t : {9, 12}) table->mTricks[t].mIsGroundTrick = 1;
    for (int32_t t : {100, 101}) table->mTricks[t].mIsBailPose = 1;
    table->mTricks[13].mRestrictedToRider = 5;
    ProfileRecord& p = Profile();
    p.mRider = 3;
    const int32_t dirtAir[8] = {7, -1, 0, 0, 0, 0, 0, 0};
    std::memcpy(p.mDirtAirSlots, dirtAir, sizeof dirtAir);
    const int32_t streetAir[8] = {56, 9999, 0, 0, 0, 0, 0, 0};
    std::memcpy(p.mStreetAirSlots, streetAir, sizeof streetAir);
    const int32_t dirtGround[4] = {9, 0, 0, 0}, zero[4] = {0, 0, 0, 0}, poses[4] = {100, 0, 0, 0};
    std::memcpy(p.mDirtGroundSlots, dirtGround, sizeof dirtGround);
    std::memcpy(p.mStreetGroundSlots, zero, sizeof zero);
    std::memcpy(p.mBailPoseSlots, poses, sizeof poses);
  }
  void TearDown() override {
    TrickTable::Destroy();
    ExtrasTest::TearDown();
  }
  cTrickEditorPage* OpenEditor(int32_t bike) {
    auto* page = Adopt<cTrickEditorPage>(cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "ID_TRICKEDITOR_PAGE", 1u, bike, 7);
    page->Update(0.0f);
    return page;
  }
  static std::vector<int32_t> Candidates(const cTrickEditorPage* page) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < page->GetCandidateCount(); ++i) ids.push_back(page->GetCandidate(i));
    return ids;
  }
  void Press(cTrickEditorPage* page, uint32_t action, int times = 1) {
    for (int i = 0; i < times; ++i) page->HandleInput(festate::StateTest::Press(action));
  }
};

TEST_F(TrickEditorTest, OpensOnAHeadingAndListsTheSectionsCandidates) {
  cTrickEditorPage* page = OpenEditor(2);
  EXPECT_EQ(page->GetSection(), cTrickEditorPage::kNone);
  EXPECT_EQ(page->GetCandidateCount(), 0);
  Press(page, kActionDown);
  EXPECT_EQ(page->GetSection(), cTrickEditorPage::kAir);
  // 7 is in use, 13 is another rider's, 56-58 are the motorbike's.
  EXPECT_EQ(Candidates(page), (std::vector<int32_t>{10}));
  Press(page, kActionDown, 9);  // row 10, the first ground slot
  EXPECT_EQ(page->GetSection(), cTrickEditorPage::kGround);
  // Trick 4 needs neither the ground flag nor the name.
  EXPECT_EQ(Candidates(page), (std::vector<int32_t>{4, 12}));
  Press(page, kActionDown, 5);  // row 15, the first pose
  EXPECT_EQ(page->GetSection(), cTrickEditorPage::kPoses);
  EXPECT_EQ(Candidates(page), (std::vector<int32_t>{101}));
}

TEST_F(TrickEditorTest, RowCursorWrapsBothWays) {
  cTrickEditorPage* page = OpenEditor(2);
  Press(page, kActionUp);
  EXPECT_EQ(page->GetFirstShown(), 11);
  EXPECT_EQ(page->GetCursor(), 7);
  EXPECT_EQ(page->GetSection(), cTrickEditorPage::kPoses);
  Press(page, kActionDown);
  EXPECT_EQ(page->GetFirstShown(), 0);
  EXPECT_EQ(page->GetCursor(), 0);
  EXPECT_EQ(page->GetSection(), cTrickEditorPage::kNone);
}

TEST_F(TrickEditorTest, SwapsMoveTheReplacedTrickAndTheNoneEntryIntoTheColumn) {
  cTrickEditorPage* page = OpenEditor(2);
  Press(page, kActionDown);
  Press(page, kActionSquareBlue);  // edit slot 0 (trick 7)
  EXPECT_EQ(page->GetEditedSlot(), 1);
  Press(page, kActionSelect);  // take 10
  EXPECT_EQ(Profile().mDirtAirSlots[0], 10);
  EXPECT_EQ(Candidates(page), (std::vector<int32_t>{7}));
  EXPECT_TRUE(page->GetUsedSet(0).Has(10));
  EXPECT_FALSE(page->GetUsedSet(0).Has(7));
  // Slot 2 holds none: giving it 7 puts the none entry into the column.
  Press(page, kActionDown, 2);
  Press(page, kActionSquareBlue);
  Press(page, kActionSelect);
  EXPECT_EQ(Profile().mDirtAirSlots[2], 7);
  EXPECT_EQ(Candidates(page), (std::vector<int32_t>{0}));
  // B while browsing restores every list and asks for the map.
  Press(page, kActionCancel);
  EXPECT_EQ(Profile().mDirtAirSlots[0], 7);
  EXPECT_EQ(Profile().mDirtAirSlots[2], 0);
  ASSERT_EQ(mRecorder->mCodes, (std::vector<uint32_t>{1}));
  EXPECT_EQ(mRecorder->mInts[0], (std::pair<uint32_t, uint32_t>{2, 7}));
}

TEST_F(TrickEditorTest, RestoreCoversBothBikesAndThePoses) {
  cTrickEditorPage* page = OpenEditor(2);
  Press(page, kActionDown);
  Press(page, kActionSquareBlue);
  Press(page, kActionSelect);
  Press(page, kActionLeft);  // the motorbike; the dirt bike's swap stays
  EXPECT_EQ(page->GetBike(), 1);
  EXPECT_EQ(page->GetCursor(), 0);
  EXPECT_EQ(page->GetFirstShown(), 0);
  EXPECT_EQ(Profile().mDirtAirSlots[0], 10);
  Press(page, kActionDown);
  EXPECT_EQ(Candidates(page), (std::vector<int32_t>{57, 58}));
  Press(page, kActionSquareBlue);
  Press(page, kActionSelect);
  EXPECT_EQ(Profile().mStreetAirSlots[0], 57);
  Press(page, kActionUp, 5);  // row 15, the first pose
  EXPECT_EQ(page->GetSection(), cTrickEditorPage::kPoses);
  Press(page, kActionSquareBlue);
  Press(page, kActionSelect);
  EXPECT_EQ(Profile().mBailPoseSlots[0], 101);
  Press(page, kActionCancel);
  EXPECT_EQ(Profile().mDirtAirSlots[0], 7);
  EXPECT_EQ(Profile().mStreetAirSlots[0], 56);
  EXPECT_EQ(Profile().mBailPoseSlots[0], 100);
}

TEST_F(TrickEditorTest, XWhileEditingLeavesWithTheSwapsKept) {
  cTrickEditorPage* page = OpenEditor(2);
  Press(page, kActionDown);
  Press(page, kActionSquareBlue);
  Press(page, kActionSelect);
  Press(page, kActionSquareBlue);  // editing again
  ASSERT_GE(page->GetEditedSlot(), 0);
  Press(page, kActionSquareBlue);
  EXPECT_EQ(mRecorder->mCodes, (std::vector<uint32_t>{2}));
  EXPECT_EQ(Profile().mDirtAirSlots[0], 10);
}

TEST_F(TrickEditorTest, CandidateCursorWraps) {
  Profile().mDirtAirSlots[0] = 0;  // 7 and 10 both listed
  cTrickEditorPage* page = OpenEditor(2);
  Press(page, kActionDown);
  ASSERT_EQ(Candidates(page), (std::vector<int32_t>{7, 10}));
  Press(page, kActionSquareBlue);
  Press(page, kActionUp);  // from the first to the last
  EXPECT_EQ(page->GetScroll() + page->GetCursor(), 1);
  Press(page, kActionDown);  // from the last to the first
  EXPECT_EQ(page->GetScroll() + page->GetCursor(), 0);
}

TEST_F(TrickEditorTest, ABikeOtherThanOneOrTwoEditsTheMotorbikesLists) {
  cTrickEditorPage* page = OpenEditor(0);
  Press(page, kActionDown);
  EXPECT_EQ(Candidates(page), (std::vector<int32_t>{57, 58}));
  Press(page, kActionSquareBlue);
  Press(page, kActionSelect);
  EXPECT_EQ(Profile().mStreetAirSlots[0], 57);
  // The slot holding an id outside the table shows none and swaps safely.
  Press(page, kActionDown);
  Press(page, kActionSquareBlue);
  Press(page, kActionSelect);
  EXPECT_EQ(Profile().mStreetAirSlots[1], 56);
  EXPECT_EQ(page->GetCandidate(0), 9999);
}

TEST_F(TrickEditorTest, ALockedOrGatedTrickIsNeverListed) {
  // The first pair of the unlock table gates its trick for this profile.
  const TrickUnlockPair pair = GetTrickUnlockTable()[0];
  ASSERT_GE(pair.mTrick, 0);
  TrickTable::Get()->mTricks[pair.mTrick].mIsBailPose = 1;
  cTrickEditorPage* page = OpenEditor(2);
  Press(page, kActionUp, 4);  // row 15
  EXPECT_EQ(page->GetSection(), cTrickEditorPage::kPoses);
  const std::vector<int32_t> before = Candidates(page);
  EXPECT_NE(std::find(before.begin(), before.end(), pair.mTrick), before.end());
  Lock({pair.mItem});
  Press(page, kActionUp);
  Press(page, kActionDown);
  const std::vector<int32_t> after = Candidates(page);
  EXPECT_EQ(std::find(after.begin(), after.end(), pair.mTrick), after.end());
}

}  // namespace
