// The text string table: the compiled-in names and their index, the text
// file parser (separators, escapes, line ends, unknown and missing names,
// the ends of the buffer), lookups, loading by language and the registry.
#include "core/shell/StringTable.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/HashName.h"
#include "core/shell/StringNames.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"

namespace {

const char* const kNames[] = {"ALPHA", "BETA", "BETA_TWO", "EMPTY", "GAMMA", "LAST"};
constexpr int32_t kNameCount = 6;

class ParserTest : public ::testing::Test {
 protected:
  void SetUp() override { StringTable::BuildFirstLetterIndex(kNames, kNameCount, mIndex); }
  std::string Text(const char* name) const { return mTable.GetString(mTable.FindIndexByName(name)); }
  bool Load(const std::string& bytes) {
    return mTable.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
  }

  int32_t mIndex[StringTable::kInitials];
  StringTable mTable{"Strings/text_%s.txt", kNames, kNameCount, mIndex, 7};
};

TEST_F(ParserTest, SeparatorsBlanksAndEscapes) {
  struct Case {
    const char* file;
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      // The first tab separates, the second is skipped, trailing blanks go.
      {"ALPHA\t\tword  \r\n", "ALPHA", "word"},
      {"ALPHA word\tand more \t\r\n", "ALPHA", "word\tand more"},
      {"ALPHA one\\ntwo\r\n", "ALPHA", "one\ntwo"},
      {"ALPHA back\\\\slash\r\n", "ALPHA", "back\\slash"},
      {"ALPHA keep\\tboth\r\n", "ALPHA", "keep\\tboth"},
      {"ALPHA x\r\nALPHA last wins\r\n", "ALPHA", "last wins"},
      // A separator of any byte but a name byte.
      {"ALPHA=value\r\n", "ALPHA", "value"},
      {"ALPHA caf\xC3\xA9\r\n", "ALPHA", "caf\xC3\xA9"},
      // A backslash before a line end keeps both and carries the text on.
      {"ALPHA one\\\ntwo\n", "ALPHA", "one\\\ntwo"},
      // A last line without a line end ends at the end of the file.
      {"ALPHA x\r\nBETA no line end", "BETA", "no line end"},
      // A backslash as the very last byte stays as it is.
      {"ALPHA ends in \\", "ALPHA", "ends in \\"},
      {"EMPTY\r\n", "EMPTY", ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Load(c.file)) << c.file;
    EXPECT_EQ(Text(c.name), c.text) << c.file;
    EXPECT_EQ(mTable.GetLength(mTable.FindIndexByName(c.name)), static_cast<int32_t>(std::strlen(c.text)));
  }
}

TEST_F(ParserTest, LineEndsEmptyLinesAndUnknownNames) {
  // CR LF: empty lines are skipped; unknown names are ignored.
  ASSERT_TRUE(Load("ALPHA a\r\n\r\nUNKNOWN zzz\r\nBETA b\r\n\r\n"));
  EXPECT_EQ(Text("ALPHA"), "a");
  EXPECT_EQ(Text("BETA"), "b");
  EXPECT_EQ(Text("GAMMA"), StringTable::kMissingText);
  EXPECT_EQ(mTable.GetLength(mTable.FindIndexByName("GAMMA")), 11);

  // LF only: an empty line makes the next line the text of an empty name, so
  // that entry is lost; a name alone on a line takes the next line likewise.
  ASSERT_TRUE(Load("ALPHA a\n\nBETA b\nGAMMA\nLAST c\n"));
  EXPECT_EQ(Text("ALPHA"), "a");
  EXPECT_EQ(Text("BETA"), StringTable::kMissingText);
  EXPECT_EQ(Text("GAMMA"), "LAST c");
  EXPECT_EQ(Text("LAST"), StringTable::kMissingText);

  // A byte-order mark costs the first entry.
  ASSERT_TRUE(
      Load("\xEF\xBB\xBF"
           "ALPHA a\r\nBETA b\r\n"));
  EXPECT_EQ(Text("ALPHA"), StringTable::kMissingText);
  EXPECT_EQ(Text("BETA"), "b");
}

TEST_F(ParserTest, LookupsBeforeLoadingAndOutsideTheList) {
  EXPECT_STREQ(mTable.GetString(0), StringTable::kNotLoadedText);
  EXPECT_STREQ(mTable.GetString(-1), StringTable::kNotLoadedText);
  ASSERT_TRUE(Load(""));
  EXPECT_STREQ(mTable.GetString(0), StringTable::kMissingText);
  EXPECT_STREQ(mTable.GetString(-1), StringTable::kMissingText);
  EXPECT_STREQ(mTable.GetString(kNameCount), StringTable::kMissingText);
  EXPECT_STREQ(mTable.GetString(0x7FFF), StringTable::kMissingText);
  mTable.Unload();
  EXPECT_STREQ(mTable.GetString(0), StringTable::kNotLoadedText);
}

TEST_F(ParserTest, NameLookups) {
  EXPECT_EQ(mTable.FindIndexByName("BETA_TWO"), 2);
  EXPECT_EQ(mTable.FindIndexByName("beta"), -1);  // case-sensitive with an index
  EXPECT_EQ(mTable.FindIndexByName("ZETA"), -1);  // no name with that initial
  EXPECT_EQ(mTable.FindIndexByName("_x"), -1);
  EXPECT_EQ(mTable.FindIndexByName(nullptr), -1);
  EXPECT_EQ(mTable.FindIndexByHash(HashName("GAMMA")), 4);
  EXPECT_EQ(mTable.FindIndexByHash(HashName("NOPE")), -1);
  // A name listed twice is found at its first place.
  const char* const twice[] = {"ZETA", "ALPHA", "ZETA", "ALPHA"};
  StringTable repeated("x%s", twice, 4, nullptr, 9);
  EXPECT_EQ(repeated.FindIndexByHash(HashName("ZETA")), 0);
  EXPECT_EQ(repeated.FindIndexByHash(HashName("ALPHA")), 1);
  // So by name, with an index; names differing only in case stay apart.
  const char* const cased[] = {"ZETA", "alpha", "ALPHA", "ZETA", "ALPHA", "Alpha"};
  int32_t casedIndex[StringTable::kInitials];
  StringTable::BuildFirstLetterIndex(cased, 6, casedIndex);
  StringTable repeatedCased("x%s", cased, 6, casedIndex, 9);
  for (const auto& [name, id] : {std::pair<const char*, int32_t>{"ZETA", 0},
                                 {"alpha", 1},
                                 {"ALPHA", 2},
                                 {"Alpha", 5},
                                 {"ALPHa", -1},
                                 {"ZET", -1},
                                 {"ZETAS", -1}})
    EXPECT_EQ(repeatedCased.FindIndexByName(name), id) << name;

  StringTable noIndex("x%s", kNames, kNameCount, nullptr, 8);
  EXPECT_EQ(noIndex.FindIndexByName("beta_two"), 2);

  // A lookup stops where the initials pass its own only in a list whose
  // initials ascend: a name out of that order is still found.
  const char* const unordered[] = {"ALPHA", "BETA", "ANT"};
  int32_t index[StringTable::kInitials];
  StringTable::BuildFirstLetterIndex(unordered, 3, index);
  StringTable outOfOrder("x%s", unordered, 3, index, 9);
  EXPECT_EQ(outOfOrder.FindIndexByName("ANT"), 2);
}

TEST(StringNames, TheCompiledInList) {
  EXPECT_STREQ(kStringNames[0], "AAA1Fudge");
  EXPECT_STREQ(kStringNames[kStringNameCount - 1], "ZORVEXFACTOR_TITLE");
  int32_t index[StringTable::kInitials];
  StringTable::BuildFirstLetterIndex(kStringNames, kStringNameCount, index);
  for (char unused : {'K', 'Q', 'W', 'X'}) EXPECT_EQ(index[unused - 'A'], -1) << unused;
  EXPECT_EQ(index[0], 0);
  EXPECT_EQ(index['Z' - 'A'], kStringNameCount - 18);

  // Every name, also those that stand out of sorted order, is found at its
  // own id, by name and by hash.
  StringTable* table = GetStringTable();
  ASSERT_EQ(table->GetCount(), kStringNameCount);
  for (int32_t id = 0; id < kStringNameCount; ++id) {
    const char* name = kStringNames[id];
    ASSERT_TRUE(name[0] >= 'A' && name[0] <= 'Z') << name;
    EXPECT_EQ(table->FindIndexByName(name), id) << name;
    EXPECT_EQ(table->FindIndexByHash(HashName(name)), id) << name;
  }
  EXPECT_EQ(table->FindIndexByName("TRICK_ICECREAMVAN_RIDER_STAND_AND_SHAKE"), 1772);
  EXPECT_EQ(table->FindIndexByName("VEHICLE_CHANGE_CHANGE_DIALOG"), 1874);
}

class LanguageFileTest : public ContentFolderTest {
 protected:
  int32_t mIndex[StringTable::kInitials];
  void SetUp() override {
    ContentFolderTest::SetUp();
    StringTable::BuildFirstLetterIndex(kNames, kNameCount, mIndex);
  }
};

TEST_F(LanguageFileTest, LoadsByLanguageAndKeepsOneRegistryEntry) {
  Put("Strings/text_en_GB.txt", "ALPHA colour\r\n");
  Put("Strings/text_de.txt", "ALPHA Farbe\r\n");
  StringTable table("Strings/text_%s.txt", kNames, kNameCount, mIndex, 11);
  EXPECT_EQ(StringTable::FindById(11), nullptr);
  ASSERT_TRUE(table.Load(1));
  EXPECT_STREQ(table.GetString(0), "colour");
  EXPECT_EQ(StringTable::FindById(11), &table);
  ASSERT_TRUE(table.Load(1));
  ASSERT_TRUE(table.Load(3));
  EXPECT_STREQ(table.GetString(0), "Farbe");
  EXPECT_EQ(table.GetLoadedLanguage(), 3);
  EXPECT_EQ(StringTable::FindById(11), &table);
  table.Unload();
  EXPECT_EQ(StringTable::FindById(11), nullptr);
}

TEST_F(LanguageFileTest, AnUnreadableFileLeavesTheTableNotLoaded) {
  DebugCapture capture;
  Put("Strings/text_en_US.txt", "ALPHA a\r\n");
  StringTable table("Strings/text_%s.txt", kNames, kNameCount, mIndex, 12);
  ASSERT_TRUE(table.Load(0));
  EXPECT_FALSE(table.Load(2));  // no French file
  EXPECT_FALSE(table.IsLoaded());
  EXPECT_STREQ(table.GetString(0), StringTable::kNotLoadedText);
  EXPECT_EQ(StringTable::FindById(12), nullptr);
  EXPECT_TRUE(capture.Contains("Strings/text_fr.txt"));
  EXPECT_FALSE(table.Load(kLanguageCount));
  EXPECT_FALSE(table.Load(-1));
}

TEST_F(LanguageFileTest, TheRegistryRefusesASeventeenthTable) {
  DebugCapture capture;
  Put("Strings/text_en_US.txt", "ALPHA a\r\n");
  std::vector<std::unique_ptr<StringTable>> tables;
  for (uint16_t id = 0; id < StringTable::kRegistryEntries + 1; ++id) {
    tables.push_back(std::make_unique<StringTable>("Strings/text_%s.txt", kNames, kNameCount, mIndex, 100 + id));
    ASSERT_TRUE(tables.back()->Load(0));
  }
  EXPECT_EQ(StringTable::FindById(100 + StringTable::kRegistryEntries), nullptr);
  EXPECT_STREQ(tables.back()->GetString(0), "a");  // loaded all the same
  EXPECT_TRUE(capture.Contains("registry"));
  tables.front()->Unload();
  EXPECT_EQ(StringTable::FindById(100), nullptr);
  EXPECT_EQ(StringTable::FindById(101), tables[1].get());
}

}  // namespace
