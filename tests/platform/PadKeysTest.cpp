// The keyboard table: key names, the bindings a text makes, refused texts,
// the file read from the content, and the record held keys make.
#include "Platform/PadKeys.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Files.h"
#include "support/DebugCapture.h"

namespace {

namespace fs = std::filesystem;
using namespace Platform;

bool Parse(const std::string& text, PadKeyTable* table) {
  return ParsePadKeyTable(text.data(), text.size(), "test", table);
}

TEST(PadKeysTest, KeyNamesGiveTheirPlacesCodes) {
  struct Case {
    const char* name;
    int code;  // -1: unknown
  };
  // The codes agree with the USB HID keyboard usage numbers: letters count up from 4, and 0 comes
  // after 9, both in the digit row (38, 39) and on the keypad (97, 98). Case is ignored, but
  // numbers must be exact: F011 is not F11, and KP10 is no key.
  const Case cases[] = {
      {"A", 4},          {"z", 29},         {"1", 30},     {"9", 38},   {"0", 39},    {"Return", 40},
      {"escape", 41},    {"SPACE", 44},     {"Grave", 53}, {"F1", 58},  {"f12", 69},  {"F11", 68},
      {"Up", 82},        {"Right", 79},     {"KP1", 89},   {"kp9", 97}, {"KP0", 98},  {"KPPeriod", 99},
      {"LeftCtrl", 224}, {"RightAlt", 230}, {"F13", -1},   {"F0", -1},  {"F011", -1}, {"KP", -1},
      {"KP10", -1},      {"AA", -1},        {"Enter", -1}, {"", -1},    {"!", -1},
  };
  for (const Case& c : cases) {
    uint16_t code = 0;
    const bool found = FindPadKey(c.name, std::char_traits<char>::length(c.name), &code);
    EXPECT_EQ(found, c.code >= 0) << c.name;
    // The code is compared only after a hit, so the test asks nothing of its value for an unknown
    // name.
    if (found) {
      EXPECT_EQ(code, c.code) << c.name;
    }
  }
}

TEST(PadKeysTest, HeldKeysMakeTheRecordTheTableSays) {
  PadKeyTable table;
  // Leading blanks, tabs, a carriage return and mixed case must all be accepted, and the comment
  // and empty line must make no binding.
  ASSERT_TRUE(
      Parse("# comment\n"
            "\n"
            "  W   LY+\r\n"
            "S\tLY-\n"
            "a lx-\n"
            "D LX+\n"
            "Up UP\n"
            "Return START\n"
            "Return a\n"  // one key, two controls
            "Space A\n"
            "LeftShift rtrigger\n"
            "KP8 RY+\n",
            &table));
  // Ten binding lines from nine keys, since Return is bound twice and both bindings are kept.
  EXPECT_EQ(table.count, 10u);

  struct Case {
    std::vector<uint16_t> held;
    PadState expected;
  };
  // Starts from a default record and sets just the listed entries, so the comparison also catches
  // controls that should have stayed untouched.
  auto record = [](uint16_t buttons, std::vector<std::pair<int, uint8_t>> analogue,
                   std::vector<std::pair<int, int16_t>> sticks) {
    PadState s;
    s.buttons = buttons;
    for (auto [i, v] : analogue) s.analogue[i] = v;
    for (auto [i, v] : sticks) s.sticks[i] = v;
    return s;
  };
  // Opposite keys must give a centred stick, though the full throws 32767 and -32768 would add up
  // to -1. Return gives both the start bit and 255 on the analogue A.
  const Case cases[] = {
      {{}, PadState{}},
      {{26}, record(0, {}, {{kPadLeftY, 32767}})},                          // W
      {{22}, record(0, {}, {{kPadLeftY, -32768}})},                         // S
      {{26, 22}, PadState{}},                                               // both ways cancel
      {{4, 26}, record(0, {}, {{kPadLeftX, -32768}, {kPadLeftY, 32767}})},  // A and W
      {{82, 40}, record(kPadDPadUp | kPadStart, {{kPadA, 255}}, {})},       // Up, Return
      {{44}, record(0, {{kPadA, 255}}, {})},                                // Space
      {{225, 96}, record(0, {{kPadRightTrigger, 255}}, {{kPadRightY, 32767}})},
      {{27, 200}, PadState{}},  // keys the table does not bind
  };
  for (const Case& c : cases) {
    // Indexed directly by key code, so each code in a case must be below kPadKeyCodes.
    bool held[kPadKeyCodes] = {};
    for (uint16_t k : c.held) held[k] = true;
    const PadState s = PadStateFromKeys(table, held);
    EXPECT_EQ(s.buttons, c.expected.buttons) << c.held.size();
    for (int i = 0; i < kPadAnalogueButtons; ++i) EXPECT_EQ(s.analogue[i], c.expected.analogue[i]) << i;
    for (int i = 0; i < kPadStickWords; ++i) EXPECT_EQ(s.sticks[i], c.expected.sticks[i]) << i;
  }
}

TEST(PadKeysTest, ABadTableIsRefusedWholeWithItsLineNamed) {
  std::string tooMany;
  for (uint32_t i = 0; i <= kMaxPadKeyBindings; ++i) tooMany += "A START\n";
  struct Case {
    std::string text;
    const char* problem;
  };
  // The over-long text is all spaces, which would otherwise make a valid empty table, so only its
  // length can refuse it.
  const Case cases[] = {
      {"W LY+\nF11 START\n", "test line 2: F11 is the window's full-screen key"},
      {"Win START\n", "line 1: unknown key"},
      {"W LZ+\n", "unknown control"},
      {"W LY\n", "unknown control"},
      {"W LY*\n", "unknown control"},
      {"W JUMP\n", "unknown control"},
      {"W\n", "expected <key> <control>"},
      {"W LY+ LX+\n", "expected <key> <control>"},
      {"W LY+ a b c d e\n", "expected <key> <control>"},
      {tooMany, "line 129: too many bindings"},
      {std::string(kMaxPadKeyFileBytes + 1, ' '), "the text is too long"},
  };
  for (const Case& c : cases) {
    DebugCapture capture;
    PadKeyTable table;
    // A good table is loaded first, so a count of 0 afterwards proves that a refusal clears old
    // bindings. The F11 case also shows that a good first line is not kept.
    ASSERT_TRUE(Parse("W LY+\n", &table));
    EXPECT_FALSE(Parse(c.text, &table)) << c.text.substr(0, 40);
    EXPECT_EQ(table.count, 0u);
    EXPECT_TRUE(capture.Contains(c.problem)) << c.problem << " not in " << capture.Text();
    EXPECT_TRUE(capture.Contains("the table is refused")) << capture.Text();
  }
  PadKeyTable table;
  EXPECT_TRUE(ParsePadKeyTable(nullptr, 0, nullptr, &table));
  // This text has 129 lines but no bindings, so the limit counts bindings, not lines.
  EXPECT_TRUE(Parse(std::string(kMaxPadKeyBindings, '\n') + "# only comments\n", &table));
  EXPECT_EQ(table.count, 0u);
}

class PadKeysFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps runs at the same time out of each other's directory.
    mTop = fs::temp_directory_path() / ("zorvex_padkeys_" + std::to_string(std::random_device{}()));
    fs::create_directories(mTop / "Host");
    ASSERT_TRUE(SetContentRoot(mTop.c_str()));
  }
  void TearDown() override {
    // The content root is dropped before its directory is deleted, so it does not go on naming a
    // removed path.
    SetContentRoot(nullptr);
    fs::remove_all(mTop);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next load; each call replaces the earlier text. The Host directory from SetUp must exist.
  void Put(const std::string& text) { std::ofstream(mTop / "Host" / "Keyboard.txt", std::ios::binary) << text; }
  fs::path mTop;
};

TEST_F(PadKeysFileTest, TheTableIsReadFromTheContentAndAMissingOrLargeFileIsNamed) {
  DebugCapture capture;
  PadKeyTable table;
  EXPECT_FALSE(LoadPadKeyTable(kPadKeyFile, &table));
  EXPECT_TRUE(capture.Contains("Pads: no keyboard table D:\\Host\\Keyboard.txt")) << capture.Text();

  Put("space a\nreturn start\n");
  ASSERT_TRUE(LoadPadKeyTable("d:/host/KEYBOARD.TXT", &table));
  ASSERT_EQ(table.count, 2u);
  EXPECT_EQ(table.bindings[1].key, 40);
  EXPECT_EQ(table.bindings[1].digital, kPadStart);

  // One long comment, which would parse as an empty table if the size were not checked. The count
  // of 0 shows that the two bindings loaded before are gone.
  Put(std::string(kMaxPadKeyFileBytes + 1, '#'));
  EXPECT_FALSE(LoadPadKeyTable(kPadKeyFile, &table));
  EXPECT_EQ(table.count, 0u);
  EXPECT_TRUE(capture.Contains("is too large; the table is refused")) << capture.Text();

  Put("space a\nF11 start\n");
  EXPECT_FALSE(LoadPadKeyTable(kPadKeyFile, &table));
  EXPECT_TRUE(capture.Contains("D:\\Host\\Keyboard.txt line 2: F11")) << capture.Text();
}

}  // namespace
