// The profile pages: the slots, the window's texts, deletion and the last
// slot picked; the keyboard's layouts, cursor, limits, Done and its
// questions; the road from story mode through the name to character select.
#include <cstring>

#include "core/shell/Shell.h"
#include "frontend/menus/MenuPagesSupport.h"
#include "gui/widgets/Widgets.h"

namespace {

using menutest::Answers;

class ProfilePagesTest : public menutest::MenuPageTest {
 protected:
  void SetUp() override {
    MenuPageTest::SetUp();
    const std::string strings = "CREATE_PROFILE Create a profile\nENTER_NAME Enter a name\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    LastProfileSlot = 0;
  }
  void TearDown() override {
    GetStringTable()->Unload();
    LastProfileSlot = 0;
    MenuPageTest::TearDown();
  }
  // The keyboard over the text; the prompt when it is null.
  cVirtualKeyboardPage* Keyboard(const char* initial) {
    if (Current() != nullptr) Clear();
    cVirtualKeyboardPage* page = new cVirtualKeyboardPage(
        "ID_PROFILE_NAME_SELECT_STATE", initial != nullptr ? initial : "Enter a name", 0, initial == nullptr);
    mManager->GetTopLevelPage()->AddChild(page, 0);
    Frame(0.1f);
    return page;
  }
  // The cursor moved to the key of that row and column by pad presses.
  static void MoveTo(cVirtualKeyboardPage* page, int32_t row, int32_t column) {
    for (int i = 0; i < 5 && page->mCursor.mRow != row; ++i) page->HandleInput(Press(kActionDown));
    for (int i = 0; i < 10 && page->mCursor.mColumn != column; ++i) page->HandleInput(Press(kActionLeft));
  }
  static void Type(cVirtualKeyboardPage* page, int32_t row, int32_t column, int times = 1) {
    MoveTo(page, row, column);
    for (int i = 0; i < times; ++i) page->HandleInput(Press(kActionSelect));
  }
};

TEST_F(ProfilePagesTest, EmptySlotsShowTheCreateTexts) {
  cProfileSelectPage* page = Open<cProfileSelectPage>(27);
  ASSERT_NE(page, nullptr);
  for (int32_t slot = 0; slot < cProfileSelectPage::kSlots; ++slot) {
    ASSERT_FALSE(mProfiles->GetProfile(slot)->IsInUse());
  }
  EXPECT_STREQ(page->GetText(0), "Create a profile");
  EXPECT_STREQ(page->GetText(2), "0%");
  EXPECT_STREQ(page->GetText(4), "0");
  EXPECT_FALSE(page->mpHead->IsVisible());
  // Y on an empty slot asks nothing.
  EXPECT_TRUE(page->HandleInput(Press(kActionCircleRed)));
  EXPECT_TRUE(Answers::Get().mAsked.empty());
}

TEST_F(ProfilePagesTest, AProfileShowsItsNamePlayTimeAndHead) {
  ProfileRecord* profile = mProfiles->GetProfile(0);
  profile->SetName("Rider");
  profile->mRider = 3;
  profile->mLevels[0].mClock = 3600.9f;
  profile->mLevels[1].mClock = 125.5f;
  cProfileSelectPage* page = Open<cProfileSelectPage>(27);
  ASSERT_NE(page, nullptr);
  EXPECT_STREQ(page->GetText(0), "Rider");
  EXPECT_STREQ(page->GetText(4), "1:02:05");
  // No objectives in the level table: 0%, not a division by zero.
  EXPECT_EQ(page->mTotalObjectives, 0);
  EXPECT_STREQ(page->GetText(2), "0%");
  EXPECT_TRUE(page->mpHead->IsVisible());
  EXPECT_STREQ(page->mpHeadFrame, "vellum");
  // A rider number outside the heads hides the head.
  for (int32_t rider : {0, 17, -1}) {
    profile->mRider = rider;
    page->mRefresh = 1;
    Frame(0.0f);
    EXPECT_FALSE(page->mpHead->IsVisible()) << rider;
  }
}

TEST_F(ProfilePagesTest, CompletionAndPlayTimeFormats) {
  EXPECT_EQ(cProfileSelectPage::Completion(1, 3), 33);
  EXPECT_EQ(cProfileSelectPage::Completion(5, 0), 0);
  char text[32];
  cProfileSelectPage::FormatPlayTime(3725, text, sizeof text);
  EXPECT_STREQ(text, "1:02:05");
  cProfileSelectPage::FormatPlayTime(59, text, sizeof text);
  EXPECT_STREQ(text, "0:00:59");
  EXPECT_STREQ(cProfileSelectPage::GetHeadFrame(16), "devil");
  EXPECT_EQ(cProfileSelectPage::GetHeadFrame(0), nullptr);
}

TEST_F(ProfilePagesTest, TheSlotsWrapAndDeletionAsksFirst) {
  mProfiles->GetProfile(4)->SetName("Last");
  cProfileSelectPage* page = Open<cProfileSelectPage>(27);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->HandleInput(Press(kActionRight)));
  EXPECT_EQ(page->GetSelectedSlot(), 4);
  Frame(0.0f);
  EXPECT_STREQ(page->GetText(0), "Last");
  Answers::Get().mYes = false;
  EXPECT_TRUE(page->HandleInput(Press(kActionCircleRed)));
  EXPECT_EQ(Answers::Get().mAsked, std::vector<std::string>{"PROFILE_DELETE"});
  EXPECT_TRUE(Answers::Get().mStartedOnNo) << "a deletion is never the answer A takes at once";
  EXPECT_TRUE(mProfiles->GetProfile(4)->IsInUse());
  Answers::Get().mYes = true;
  EXPECT_TRUE(page->HandleInput(Press(kActionCircleRed)));
  EXPECT_FALSE(mProfiles->GetProfile(4)->IsInUse());
  Frame(0.0f);
  EXPECT_STREQ(page->GetText(0), "Create a profile");
  EXPECT_TRUE(page->HandleInput(Press(kActionLeft)));
  EXPECT_EQ(page->GetSelectedSlot(), 0);
  // A pad that is not an active port is not heard.
  EXPECT_FALSE(page->HandleInput(Press(kActionLeft, 1)));
  EXPECT_EQ(page->GetSelectedSlot(), 0);
}

TEST_F(ProfilePagesTest, TheLastSlotPickedIsHighlightedOnReturn) {
  cProfileSelectPage* page = Open<cProfileSelectPage>(27);
  ASSERT_NE(page, nullptr);
  page->HandleInput(Press(kActionLeft));
  page->HandleInput(Press(kActionLeft));
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  EXPECT_EQ(LastProfileSlot, 2);
  EXPECT_EQ(mProfiles->GetCurrentProfile(), mProfiles->GetProfile(2));
  // An empty slot goes on to the name.
  EXPECT_EQ(NextState(), 28);
  page = Open<cProfileSelectPage>(27);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetSelectedSlot(), 2);
}

TEST_F(ProfilePagesTest, TheLayoutsHoldTheirKeys) {
  struct Case {
    int32_t mMode, mRow, mColumn;
    const char* mText;
  };
  const Case cases[] = {{0, 1, 0, "A"},        {0, 3, 5, "Z"},        {1, 2, 9, "t"},        {2, 2, 7, "'"},
                        {2, 2, 8, "\xC2\xBF"}, {2, 2, 9, "\xC2\xA1"}, {3, 1, 1, "\xC3\xAB"}, {3, 3, 0, "\xC3\xBE"},
                        {4, 1, 1, "\xC3\x8C"}, {4, 3, 0, "\xC3\x9F"}, {4, 2, 2, "\xC3\x97"}};
  cKeyLayout layout;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mText);
    BuildKeyLayout(c.mMode, &layout);
    EXPECT_EQ(layout.GetUsed(), 50);
    EXPECT_STREQ(layout.Cell(c.mRow, c.mColumn).mText, c.mText);
  }
  BuildKeyLayout(0, &layout);
  EXPECT_EQ(layout.Cell(3, 6).mKind, KeyCell::kSpace);
  EXPECT_EQ(layout.Cell(4, 1).mKind, KeyCell::kDelete);
  EXPECT_EQ(layout.Cell(4, 5).mKind, KeyCell::kDone);
  EXPECT_EQ(layout.Cell(4, 0).mKind, KeyCell::kEmpty);
}

TEST_F(ProfilePagesTest, TheCursorWrapsAndKeepsItsPlaceAcrossLayouts) {
  cVirtualKeyboardPage* page = Keyboard(nullptr);
  // Right on the pad steps to the next column on screen, wrapping from the
  // space key to U; Left comes back.
  MoveTo(page, 3, 6);
  EXPECT_TRUE(page->HandleInput(Press(kActionRight)));
  EXPECT_EQ(page->mCursor.mColumn, 0);
  EXPECT_TRUE(page->HandleInput(Press(kActionLeft)));
  EXPECT_EQ(page->mCursor.mColumn, 6);
  // Up from done lands in row 3, the same column or the nearest to its left.
  MoveTo(page, 4, 5);
  EXPECT_EQ(page->GetCursorCell().mKind, KeyCell::kDone);
  page->HandleInput(Press(kActionUp));
  EXPECT_EQ(page->mCursor.mRow, 3);
  EXPECT_EQ(page->mCursor.mColumn, 5);
  // Down from row 3, column 0 onto row 4's empty cell: the delete key.
  MoveTo(page, 3, 0);
  page->HandleInput(Press(kActionDown));
  EXPECT_EQ(page->GetCursorCell().mKind, KeyCell::kDelete);
  // Symbols, row 2, column 9, back to capitals: T.
  page->HandleInput(Press(10));
  page->HandleInput(Press(10));
  ASSERT_EQ(page->mMode, 2);
  MoveTo(page, 2, 9);
  page->HandleInput(Press(9));
  page->HandleInput(Press(9));
  EXPECT_EQ(page->mMode, 0);
  EXPECT_STREQ(page->GetCursorCell().mText, "T");
  page->HandleInput(Press(9));
  EXPECT_EQ(page->mMode, 4);
}

TEST_F(ProfilePagesTest, TheFirstEditReplacesTheInitialText) {
  cVirtualKeyboardPage* page = Keyboard("Old");
  EXPECT_STREQ(ProfileNameBuffer, "Old");
  Type(page, 1, 0);
  EXPECT_STREQ(ProfileNameBuffer, "A");
  page = Keyboard("Old");
  EXPECT_TRUE(page->HandleInput(Press(kActionSquareBlue)));
  EXPECT_STREQ(ProfileNameBuffer, " ");
  page = Keyboard("Old");
  EXPECT_TRUE(page->HandleInput(Press(kActionCircleRed)));
  EXPECT_STREQ(ProfileNameBuffer, "");
}

TEST_F(ProfilePagesTest, NamesStopAtFifteenCharactersAndDeleteWhole) {
  cVirtualKeyboardPage* page = Keyboard(nullptr);
  page->HandleInput(Press(9));
  ASSERT_EQ(page->mMode, 4);
  Type(page, 0, 0, 20);
  EXPECT_EQ(page->mEntry.CharCount(), 15);
  EXPECT_EQ(page->mEntry.ByteCount(), 30);
  EXPECT_EQ(page->mEntry.mMultiByteCount, 15);
  // X checks bytes: no room for a space.
  EXPECT_TRUE(page->HandleInput(Press(kActionSquareBlue)));
  EXPECT_EQ(page->mEntry.ByteCount(), 30);
  page->RefreshField();
  EXPECT_EQ(std::strlen(page->GetFieldText()), 30u);
  EXPECT_TRUE(page->HandleInput(Press(kActionCircleRed)));
  EXPECT_EQ(page->mEntry.ByteCount(), 28);
  EXPECT_EQ(page->mEntry.mMultiByteCount, 14);
  EXPECT_TRUE(IsValidUtf8(ProfileNameBuffer));
  page->RefreshField();
  EXPECT_EQ(std::string(page->GetFieldText()).substr(28), "_");
}

TEST_F(ProfilePagesTest, TheInitialTextIsCutAtACharacterBoundary) {
  struct Case {
    const char* mInitial;
    const char* mKept;
    int32_t mMultiByte;
  };
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOP", 0},
      // The 16th byte is the first of a two-byte character: cut before it.
      {"ABCDEFGHIJKLMNO\xC3\xA9", "ABCDEFGHIJKLMNO", 0},
      {"\xC3\xA9\xC3\xA9x", "\xC3\xA9\xC3\xA9x", 2},
      // Broken bytes from a save are dropped.
      {"A\xFF"
       "B\xC3",
       "AB", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mKept);
    char buffer[cNameEntry::kBufferBytes];
    cNameEntry entry(buffer);
    entry.SetInitial(c.mInitial);
    EXPECT_STREQ(buffer, c.mKept);
    EXPECT_EQ(entry.mMultiByteCount, c.mMultiByte);
  }
}

TEST_F(ProfilePagesTest, DoneChecksTheName) {
  mProfiles->GetProfile(1)->SetName("A");
  // The untouched prompt is no name.
  cVirtualKeyboardPage* page = Keyboard(nullptr);
  Type(page, 4, 5);
  EXPECT_TRUE(page->IsVisible());
  EXPECT_TRUE(Answers::Get().mAsked.empty());
  // Another profile's name: the notice, and the page stays.
  Type(page, 1, 0);
  Type(page, 4, 5);
  EXPECT_EQ(Answers::Get().mAsked, std::vector<std::string>{"VKEY_PROFILE_WARNING_TITLE VKEY_PROFILE_EXISTS"});
  EXPECT_TRUE(page->IsVisible());
  // A profile's own name, unchanged, is checked as it stands.
  page = Keyboard("A");
  Type(page, 4, 5);
  EXPECT_EQ(Answers::Get().mAsked.size(), 2u);
  // A new name hides the page.
  Type(page, 1, 1);
  Type(page, 4, 5);
  EXPECT_STREQ(ProfileNameBuffer, "B");
  EXPECT_FALSE(page->IsVisible());
}

TEST_F(ProfilePagesTest, StoryModeNamesAProfileAndGoesToCharacterSelect) {
  std::vector<std::string> movies;
  static std::vector<std::string>* sMovies = nullptr;
  sMovies = &movies;
  SetFrontEndMoviePlayer([](const char* name) { sMovies->push_back(name); });
  cProfileSelectPage* select = Open<cProfileSelectPage>(27);
  ASSERT_NE(select, nullptr);
  EXPECT_TRUE(select->HandleInput(Press(kActionSelect)));
  ASSERT_EQ(NextState(), 28);
  auto* keyboard = dynamic_cast<cVirtualKeyboardPage*>(Current()->mpPage);
  ASSERT_NE(keyboard, nullptr);
  EXPECT_TRUE(keyboard->mInitialIsPrompt);
  Frame(0.1f);
  Type(keyboard, 1, 2);
  Type(keyboard, 4, 5);
  EXPECT_EQ(NextState(), 22);
  EXPECT_STREQ(mProfiles->GetProfile(0)->mName, "C");
  EXPECT_EQ(movies, std::vector<std::string>{"Movies/int"});
  SetFrontEndMoviePlayer(nullptr);
}

}  // namespace
