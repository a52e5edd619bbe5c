// The stats windows: the files read from memory (entries in file order,
// refused documents, a wrong version still read, a second load replacing
// the first), the key search (the entry named by the key, any case),
// segments lit to the value in the byte-rounded column colours, a greyed
// vehicle, a missing entry, and titles taken as plain text.
#include <gtest/gtest.h>

#include <string>

#include "core/shell/Shell.h"
#include "frontend/select/Select.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "support/DebugCapture.h"

namespace {

// Checks the stats windows on their own, without a page or a loader. Small XML documents are built
// as strings, read by LoadFromMemory, and a key given to SetStats then picks the entry whose
// values light the segments and whose titles fill the labels. The grid has to be built before
// icons or labels are looked at, while reading entries works without it. The fixture supplies a
// rider window and the label texts; the vehicle test makes its own window.
std::string Rider(const std::string& name, int air, int flight, int tough, int trick) {
  return "<Character CharacterName=\"" + name + "\" AirControlTitle=\"STATS_AIR_CONTROL\" AirControlVal=\"" +
         std::to_string(air) + "\" FlightTitle=\"STATS_FLIGHT\" FlightVal=\"" + std::to_string(flight) +
         "\" ToughnessTitle=\"STATS_TOUGHNESS\" ToughnessVal=\"" + std::to_string(tough) +
         "\" TrickSkillTitle=\"STATS_TRICK_SKILL\" TrickSkillVal=\"" + std::to_string(trick) + "\"/>";
}

std::string RiderFile(const std::string& entries, const char* version = "1.0") {
  return std::string("<Root FileVersion=\"") + version + "\"><CharacterStats>" + entries + "</CharacterStats></Root>";
}

// All six stats get the same value, so a single expected number serves for every row.
std::string VehicleFile(const std::string& name, int value) {
  std::string v = std::to_string(value);
  return "<Root FileVersion=\"1.0\"><VehicleStats><Vehicle VehicleName=\"" + name +
         "\" WheelieTitle=\"STATS_WHEELIE\" WheelieVal=\"" + v + "\" StoppieTitle=\"STATS_STOPPIE\" StoppieVal=\"" + v +
         "\" SpinTitle=\"STATS_SPIN\" SpinVal=\"" + v + "\" NitroFillTitle=\"STATS_NITRO_FILL\" NitroFillVal=\"" + v +
         "\" NitroCapacityTitle=\"STATS_NITRO_CAPACITY\" NitroCapacityVal=\"" + v +
         "\" SpeedTitle=\"STATS_SPEED\" SpeedVal=\"" + v + "\"/></VehicleStats></Root>";
}

class StatsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // In each line the key ends at the first space and the rest, spaces included, is the text:
    // STATS_AIR_CONTROL gives "Air control".
    const std::string strings =
        "STATS_AIR_CONTROL Air control\nSTATS_FLIGHT Flight\nSTATS_TOUGHNESS Toughness\nSTATS_TRICK_SKILL Trick skill\n"
        "STATS_WHEELIE Wheelie\nSTATS_SPEED Speed\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    // Four rows of eight segments, one row for each of a rider's four stats.
    mRider = new cCharacterStatsWindow(4, 8, "ID_CHARACTER_STATS");
    mRider->Build();
  }
  void TearDown() override {
    delete mRider;
    GetStringTable()->Unload();
  }
  // The text may be a temporary: tests read names and titles after it is gone, so the window has
  // to keep its own copies.
  bool LoadRiders(const std::string& text) { return mRider->LoadFromMemory(text.data(), uint32_t(text.size())); }
  // Number of lit (shown) segments of a row.
  static int Lit(const cStatsWindow& window, int row) {
    // Counts visible segments whatever their colour, so a greyed row counts as fully lit. It does
    // not check that they are the leftmost ones.
    int lit = 0;
    for (int c = 0; c < window.GetColumns(); ++c) lit += window.GetIcon(c, row)->IsVisible() ? 1 : 0;
    return lit;
  }

  DebugCapture mQuiet;
  cCharacterStatsWindow* mRider = nullptr;
};

TEST_F(StatsWindowTest, BuildsTheGridWithEveryChildInPlace) {
  cDOWidget* border = mRider->GetBorder();
  ASSERT_NE(border, nullptr);
  EXPECT_STREQ(border->GetID(), "ID_STATSBORDER");
  // Column by column: icon (c, r) one icon step right of (c - 1, r) and one
  // row step below (c, r - 1), in display units.
  cRect first, right, below;
  mRider->GetIcon(0, 0)->GetRect(&first);
  mRider->GetIcon(1, 0)->GetRect(&right);
  mRider->GetIcon(0, 1)->GetRect(&below);
  // The display is 2 units wide and high, so 27 of 640 pixels make 0.084375 units. Height grows
  // upwards, hence the row below has the smaller y. The first icon at pixel 385 lands at 385 * 2 /
  // 640 - 1 = 0.203125.
  EXPECT_NEAR(right.x - first.x, 27.0f * 2.0f / 640.0f, 1e-5f);
  EXPECT_NEAR(first.y - below.y, 23.0f * 2.0f / 480.0f, 1e-5f);
  EXPECT_NEAR(first.x, 385.0f * 2.0f / 640.0f - 1.0f, 1e-5f);
  // Before any stats every segment shows the unlit grey.
  const cARGB grey = mRider->GetIcon(7, 3)->mpSprite->mColour;
  EXPECT_EQ(grey, cARGB(70.0f / 255.0f, 70.0f / 255.0f, 70.0f / 255.0f, 0.5f));
  EXPECT_EQ(mRider->mZedOffset, -0.7f);
}

TEST_F(StatsWindowTest, LoadRefusesDocumentsWithoutEntriesAndReadsAWrongVersion) {
  struct Case {
    const char* what;
    std::string text;
    bool loaded;
    int entries;
  };
  const Case cases[] = {
      {"two riders", RiderFile(Rider("rider1", 1, 2, 3, 4) + Rider("rider2", 5, 6, 7, 8)), true, 2},
      {"version 2.0 is only a warning", RiderFile(Rider("rider1", 1, 2, 3, 4), "2.0"), true, 1},
      {"no entries", RiderFile(""), false, 0},
      {"no container", "<Root FileVersion=\"1.0\"><Other/></Root>", false, 0},
      {"root of another name",
       "<Top FileVersion=\"1.0\"><CharacterStats>" + Rider("rider1", 1, 1, 1, 1) + "</CharacterStats></Top>", false, 0},
      {"not XML", "rider1 1 2 3 4", false, 0},
      {"empty", "", false, 0},
  };
  for (const Case& c : cases) {
    // A fresh window for each case keeps entries of an earlier document out of the count. It is
    // never built, since loading needs no grid.
    cCharacterStatsWindow window(4, 8, "ID_CHARACTER_STATS");
    EXPECT_EQ(window.LoadFromMemory(c.text.data(), uint32_t(c.text.size())), c.loaded) << c.what;
    EXPECT_EQ(window.IsLoaded(), c.loaded) << c.what;
    EXPECT_EQ(window.GetEntryCount(), c.entries) << c.what;
  }
}

TEST_F(StatsWindowTest, MissingAttributesLeaveEmptyFieldsAndFullRangeValuesAreKept) {
  ASSERT_TRUE(
      LoadRiders(RiderFile("<Character CharacterName=\"rider1\" FlightVal=\"-2147483648\" "
                           "TrickSkillVal=\"2147483647\"/>")));
  // Stats are numbered by their place in the entry: air control 0, flight 1, toughness 2, trick
  // skill 3. The smallest integer lights nothing and the largest lights all 8 segments, so the
  // value is held to the row's length.
  const CharacterStatsEntry* entry = mRider->GetEntry(0);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->mStats[0].mTitle.Text(), "");
  EXPECT_EQ(entry->mStats[0].mValue, 0);
  EXPECT_EQ(entry->mStats[1].mValue, INT32_MIN);
  EXPECT_EQ(entry->mStats[3].mValue, INT32_MAX);
  ASSERT_TRUE(mRider->SetStats("rider1"));
  EXPECT_EQ(Lit(*mRider, 1), 0);
  EXPECT_EQ(Lit(*mRider, 3), 8);
}

TEST_F(StatsWindowTest, ASecondLoadReplacesTheFirst) {
  const std::string first = RiderFile(Rider("rider1", 1, 1, 1, 1) + Rider("rider2", 2, 2, 2, 2));
  const std::string second = RiderFile(Rider("rider7", 7, 7, 7, 7) + Rider("rider8", 8, 8, 8, 8));
  ASSERT_TRUE(LoadRiders(first));
  // The same count again (the array is kept) and then another count.
  ASSERT_TRUE(LoadRiders(second));
  EXPECT_EQ(mRider->GetEntryCount(), 2);
  EXPECT_FALSE(mRider->SetStats("rider1"));
  EXPECT_TRUE(mRider->SetStats("rider8"));
  ASSERT_TRUE(LoadRiders(RiderFile(Rider("rider3", 3, 3, 3, 3))));
  EXPECT_EQ(mRider->GetEntryCount(), 1);
  EXPECT_STREQ(mRider->GetEntry(0)->mName.Text(), "rider3");
  // A refused load still empties the window. The old entries do not come back, and the count is 0
  // instead of 1.
  EXPECT_FALSE(LoadRiders(RiderFile("")));
  EXPECT_EQ(mRider->GetEntryCount(), 0);
}

// "rider1" is rider1's entry even behind rider10; a part of a name is none.
TEST_F(StatsWindowTest, KeyFindsTheEntryOfThatNameIgnoringCase) {
  std::string inOrder, tenFirst;
  // The remainder by 9 keeps every value within the 8 segments: rider3 gets 3 and rider16 gets 7.
  // Rider1 and rider10 both get 1 here, so the second file gives them 1 and 5 to tell a wrong
  // match apart.
  for (int i = 1; i <= 16; ++i) inOrder += Rider("rider" + std::to_string(i), i % 9, 0, 0, 0);
  tenFirst = Rider("rider10", 5, 0, 0, 0) + Rider("rider1", 1, 0, 0, 0) + Rider("rider2", 2, 0, 0, 0);
  struct Case {
    std::string file;
    const char* key;
    int airLit;  // -1: no entry
  };
  const Case cases[] = {
      {RiderFile(inOrder), "rider1", 1},   {RiderFile(inOrder), "rider10", 1},  {RiderFile(inOrder), "RIDER3", 3},
      {RiderFile(tenFirst), "rider1", 1},  {RiderFile(inOrder), "rider17", -1}, {RiderFile(inOrder), "Rider16", 7},
      {RiderFile(tenFirst), "RIDER10", 5}, {RiderFile(inOrder), "ider1", -1},   {RiderFile(inOrder), "", -1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(LoadRiders(c.file));
    // Rider2 lights two segments in both files. A key that finds nothing must leave those two,
    // which is the 2 expected below.
    ASSERT_TRUE(mRider->SetStats("rider2"));  // a known state before the search
    const bool found = mRider->SetStats(c.key);
    EXPECT_EQ(found, c.airLit >= 0) << c.key;
    EXPECT_EQ(Lit(*mRider, 0), found ? c.airLit : 2) << c.key;
  }
}

TEST_F(StatsWindowTest, SegmentsLightUpToTheValueInTheirColumnColours) {
  // The values go beyond both ends of the row: -5 lights none and 12 lights all 8.
  ASSERT_TRUE(LoadRiders(RiderFile(Rider("rider1", 3, 8, 0, -5) + Rider("rider2", 12, 1, 7, 2))));
  ASSERT_TRUE(mRider->SetStats("rider1"));
  const int expected[] = {3, 8, 0, 0};
  for (int r = 0; r < 4; ++r) EXPECT_EQ(Lit(*mRider, r), expected[r]) << "row " << r;
  // Segments 0..2 of row 0: first three colours, rounded through bytes.
  const int rgb[3][3] = {{238, 158, 0}, {232, 141, 0}, {225, 119, 0}};
  for (int c = 0; c < 3; ++c) {
    const cARGB colour = mRider->GetIcon(c, 0)->mpSprite->mColour;
    // The colours are compared exactly, so the expected ones are made the same way, as a byte
    // times 1/255; a literal such as 0.933 for 238 would not match.
    EXPECT_EQ(colour,
              cARGB(rgb[c][0] * 0.003921569f, rgb[c][1] * 0.003921569f, rgb[c][2] * 0.003921569f, 255 * 0.003921569f))
        << c;
  }
  // Labels: the table's text for the title, in the label colour, scale 0.45.
  cDOLabel* label = mRider->GetLabel(1);
  EXPECT_STREQ(label->mpLabelText, "Flight");
  EXPECT_EQ(label->mpTextStrategy->mTopColour, cARGB(1.0f, 0.757f, 0.0118f, 1.0f));
  EXPECT_EQ(label->mpTextStrategy->mLayout, 2u);
  EXPECT_EQ(mRider->GetRowTitle(1), std::string("STATS_FLIGHT"));
  // A second entry replaces the lit rows.
  ASSERT_TRUE(mRider->SetStats("rider2"));
  // Row 1 falls from 8 to 1, so segments lit for the previous rider have to be switched off as
  // well.
  const int second[] = {8, 1, 7, 2};
  for (int r = 0; r < 4; ++r) EXPECT_EQ(Lit(*mRider, r), second[r]) << "row " << r;
}

TEST_F(StatsWindowTest, AMissingEntryChangesNothing) {
  ASSERT_TRUE(LoadRiders(RiderFile(Rider("rider1", 4, 4, 4, 4))));
  ASSERT_TRUE(mRider->SetStats("rider1"));
  EXPECT_FALSE(mRider->SetStats("rider9"));
  // A null key counts as not found, like an unknown name, and leaves rows and labels as they were.
  EXPECT_FALSE(mRider->SetStats(nullptr));
  EXPECT_EQ(Lit(*mRider, 2), 4);
  EXPECT_STREQ(mRider->GetLabel(0)->mpLabelText, "Air control");
}

TEST_F(StatsWindowTest, TitlesAreTakenAsPlainTextAndBounded) {
  const std::string longTitle = std::string(70, 'T');
  // A title of conversions must not be formatted; a multi-byte character
  // across the 64-byte limit is dropped whole.
  const std::string cut = std::string(62, 'x') + "\xC3\xA9" + "tail";
  const std::string file =
      RiderFile("<Character CharacterName=\"rider1\" AirControlTitle=\"%s%s%n%s\" FlightTitle=\"" + longTitle +
                "\" ToughnessTitle=\"" + cut + "\" TrickSkillTitle=\"STATS_TRICK_SKILL\"/>");
  ASSERT_TRUE(LoadRiders(file));
  ASSERT_TRUE(mRider->SetStats("rider1"));
  EXPECT_STREQ(mRider->GetRowTitle(0), "%s%s%n%s");
  EXPECT_EQ(std::string(mRider->GetRowTitle(1)), longTitle.substr(0, 63));
  EXPECT_EQ(std::string(mRider->GetRowTitle(2)), std::string(62, 'x'));
  // The title after the overlong ones is still whole, so cutting them did not spill into the next
  // field.
  EXPECT_STREQ(mRider->GetLabel(3)->mpLabelText, "Trick skill");
}

TEST_F(StatsWindowTest, VehicleWindowGreysEverySegmentOfALockedVehicle) {
  cVehicleStatsWindow window(6, 8, "ID_CHARACTER_STATS");
  window.Build();
  const std::string file = VehicleFile("bike_a", 5);
  ASSERT_TRUE(window.LoadFromMemory(file.data(), uint32_t(file.size())));
  // Not locked, the vehicle lights its value of 5 in each row. Locked, all 8 segments are shown in
  // the unlit grey, so the value can no longer be read from the row.
  ASSERT_TRUE(window.SetStats("BIKE_A", false));
  for (int r = 0; r < 6; ++r) EXPECT_EQ(Lit(window, r), 5);
  ASSERT_TRUE(window.SetStats("bike_a", true));
  const cARGB grey(70.0f / 255.0f, 70.0f / 255.0f, 70.0f / 255.0f, 0.5f);
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(Lit(window, r), 8);
    for (int c = 0; c < 8; ++c) EXPECT_EQ(window.GetIcon(c, r)->mpSprite->mColour, grey);
  }
  EXPECT_STREQ(window.GetLabel(5)->mpLabelText, "Speed");
  EXPECT_FALSE(window.SetStats("bike_b", false));
}

TEST_F(StatsWindowTest, LoadOfAMissingFileFails) {
  EXPECT_FALSE(mRider->Load("Settings/NoSuchStats.xml"));
  EXPECT_FALSE(mRider->IsLoaded());
  // A window that never held an entry answers the search with false.
  EXPECT_FALSE(mRider->SetStats("rider1"));
}

}  // namespace
