// The binary serialiser: the exact bytes of keyed and unkeyed files, round
// trips of every value type in both, keyed search in any order, lists of
// objects, versions and markers, and the mended faults (reads bounded by the
// buffer, counts capped by the bytes left, texts cut at their buffers).
#include "core/serial/cBinSerialiser.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/KeyValueTable.h"
#include "Kiln/Maths.h"
#include "core/files/Files.h"
#include "core/serial/cSerialiseObject.h"
#include "support/DebugCapture.h"
#include "support/SerialiserEverything.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Body = std::function<void(cBinSerialiser&)>;

// The count in kTable must match the number of pairs. cEverything passes on the table's address,
// so the table has to outlive those objects, which it does at namespace scope.
constexpr KeyValuePair kPairs[] = {{0, "none"}, {1, "zlib"}, {2, "lzss"}};
constexpr KeyValueTable kTable{kPairs, 3};

// Options of 0 give a keyed file. The serialiser is destroyed at the end of the inner block,
// before the stream's length decides how many of the 65536 bytes are returned.
Bytes Save(const Body& body, uint32_t options = 0) {
  std::vector<char> memory(1 << 16);
  cFixedMemoryStream stream(memory.data(), static_cast<uint32_t>(memory.size()), 0, kOpenWrite);
  {
    cBinSerialiser serialiser(&stream, options, 1.0f);
    EXPECT_TRUE(serialiser.Open());
    body(serialiser);
    EXPECT_TRUE(serialiser.Close());
  }
  return Bytes(memory.begin(), memory.begin() + stream.GetLength());
}

// Loads bytes; the body runs when Open succeeds. Returns the log.
std::string Load(Bytes bytes, const Body& body, bool* opened = nullptr, int* errors = nullptr) {
  // A copy of exactly the file's size, so that any read past it is caught.
  std::vector<char> memory(bytes.begin(), bytes.end());
  DebugCapture quiet;
  cFixedMemoryStream stream(memory.data(), static_cast<uint32_t>(memory.size()), static_cast<int32_t>(memory.size()),
                            kOpenRead);
  // UnkeyedBinary is not passed, although unkeyed files are loaded too: the header in the file
  // says which kind it is.
  cBinSerialiser serialiser(&stream, cSerialiser::TextLog, 1.0f);
  const bool open = serialiser.Open();
  if (opened != nullptr) *opened = open;
  // Without a successful Open neither the body nor Close runs, but the error count and the log are
  // collected either way.
  if (open) {
    body(serialiser);
    serialiser.Close();
  }
  if (errors != nullptr) *errors = serialiser.GetErrorCount();
  return serialiser.GetLogText() != nullptr ? serialiser.GetLogText() : "";
}

// Lowest byte first on any machine: 0x00020040 becomes 40 00 02 00.
Bytes Words(std::initializer_list<uint32_t> words) {
  Bytes bytes;
  for (uint32_t word : words) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
  }
  return bytes;
}

void SaveVibro(cBinSerialiser& s) {
  int32_t count = 7;
  ASSERT_TRUE(s.BeginObject("Vibro", cSerialiser::kObjectPlain));
  EXPECT_TRUE(s.Serialise("Count", &count, 0, 10));
  EXPECT_TRUE(s.EndObject("Vibro"));
}

// The keys are stored in the files, so a change of the hash would make the fields of existing
// files impossible to find. The first three values turn up again as words in the next test.
TEST(BinSerialiser, KeysAreTheCrcOfTheNameWithoutInversion) {
  EXPECT_EQ(cBinSerialiser::Key("Root"), 0x4939A99Au);
  EXPECT_EQ(cBinSerialiser::Key("FileVersion"), 0x48E65B4Bu);
  EXPECT_EQ(cBinSerialiser::Key("Vibro"), 0x43F7F2F3u);
  EXPECT_EQ(cBinSerialiser::Key("_OBJECT_NAME_"), 0x489C80F9u);
  EXPECT_EQ(cBinSerialiser::Key(nullptr), 0u);
}

// The upper half of the first word is version 2, and 0x40 marks a keyed file. A begin marker opens
// each object, and 0x3F800000 is the file version 1.0f. The unkeyed file leaves out the four keys
// (Root, FileVersion, Vibro, Count), which takes 11 words down to 7.
TEST(BinSerialiser, KeyedAndUnkeyedFilesHoldTheDocumentedBytes) {
  const uint32_t count = cBinSerialiser::Key("Count");
  EXPECT_EQ(Save(SaveVibro), Words({0x00020040, 0xCDAB0DF0, 0x4939A99A, 0x48E65B4B, 0x3F800000, 0xCDAB0DF0, 0x43F7F2F3,
                                    count, 7, 0xBADCADDE, 0xBADCADDE}));
  EXPECT_EQ(Save(SaveVibro, cSerialiser::UnkeyedBinary),
            Words({0x00020000, 0xCDAB0DF0, 0x3F800000, 0xCDAB0DF0, 7, 0xBADCADDE, 0xBADCADDE}));
}

TEST(BinSerialiser, PayloadsOfTextsNamedObjectsAndRawBlocks) {
  const Bytes bytes = Save(
      [](cBinSerialiser& s) {
        s.BeginObject("A b", cSerialiser::kObjectNamed);
        s.Serialise("T", "");
        bool flag = true;
        s.Serialise("B", &flag);
        const uint8_t raw[3] = {1, 2, 3};
        s.SerialiseRawConst("R", raw, 3);
        int64_t wide = 5;
        EXPECT_FALSE(s.Serialise("W", &wide, INT64_MIN, INT64_MAX));
        uint64_t unsignedWide = 5;
        EXPECT_FALSE(s.Serialise("U", &unsignedWide, uint64_t{0}, UINT64_MAX));
        s.EndObject(nullptr);
      },
      cSerialiser::UnkeyedBinary);
  // Object: marker, the name as passed in (with its space), then the empty
  // text (length 0 only), "true", the raw bytes without a size, nothing for
  // the 64-bit values.
  Bytes expected = Words({0x00020000, 0xCDAB0DF0, 0x3F800000, 0xCDAB0DF0});
  // Texts start with a 16-bit length, low byte first, and have no closing zero: 3, 0 for "A b", 0,
  // 0 for the empty "T" and 4, 0 for the flag, which is saved as a text.
  const Bytes tail = {3, 0, 'A', ' ', 'b', 0, 0, 4, 0, 't', 'r', 'u', 'e', 1, 2, 3};
  expected.insert(expected.end(), tail.begin(), tail.end());
  // One end marker closes the named object, the other the root.
  const Bytes end = Words({0xBADCADDE, 0xBADCADDE});
  expected.insert(expected.end(), end.begin(), end.end());
  EXPECT_EQ(bytes, expected);
}

// The shared object of every value type in its binary form.
struct cEverything : cEverythingObject {
  cEverything() : cEverythingObject(Form::kBinary, &kTable, nullptr) {}
};

// Floats are compared exactly, with no tolerance. The memcmp calls are stricter still, as they
// also tell 0.0 from -0.0.
void ExpectEverythingEqual(const cEverything& a, const cEverything& b) {
  EXPECT_EQ(a.mS8, b.mS8);
  EXPECT_EQ(a.mU8, b.mU8);
  EXPECT_EQ(a.mS16, b.mS16);
  EXPECT_EQ(a.mU16, b.mU16);
  EXPECT_EQ(a.mS32, b.mS32);
  EXPECT_EQ(a.mU32, b.mU32);
  EXPECT_EQ(a.mF32, b.mF32);
  EXPECT_EQ(a.mF64, b.mF64);
  EXPECT_EQ(a.mBool, b.mBool);
  EXPECT_STREQ(a.mText, b.mText);
  EXPECT_STREQ(a.mBounded, b.mBounded);
  EXPECT_STREQ(a.mpNewText, b.mpNewText);
  EXPECT_STREQ(a.mFixed.Text(), b.mFixed.Text());
  EXPECT_STREQ(a.mGrowable.Text(), b.mGrowable.Text());
  // ASSERT rather than EXPECT: a different count ends the function before the loop could index b's
  // array past its end.
  ASSERT_EQ(a.mIntCount, b.mIntCount);
  for (uint32_t i = 0; i < a.mIntCount; ++i) EXPECT_EQ(a.mpInts[i], b.mpInts[i]);
  ASSERT_EQ(a.mFloatCount, b.mFloatCount);
  for (uint32_t i = 0; i < a.mFloatCount; ++i) EXPECT_EQ(a.mpFloats[i], b.mpFloats[i]);
  EXPECT_EQ(a.mEnum, b.mEnum);
  EXPECT_EQ(a.mLooseEnum, b.mLooseEnum);
  EXPECT_EQ(a.mBits, b.mBits);
  EXPECT_EQ(0, std::memcmp(a.mRaw, b.mRaw, sizeof a.mRaw));
  EXPECT_EQ(a.mMin, b.mMin);
  EXPECT_EQ(a.mMax, b.mMax);
  EXPECT_EQ(a.mV2, b.mV2);
  EXPECT_EQ(a.mV3, b.mV3);
  EXPECT_EQ(a.mV4, b.mV4);
  EXPECT_EQ(a.mQuat, b.mQuat);
  EXPECT_EQ(a.mRect, b.mRect);
  EXPECT_EQ(0, std::memcmp(&a.mM33, &b.mM33, sizeof a.mM33));
  EXPECT_EQ(0, std::memcmp(&a.mM43, &b.mM43, sizeof a.mM43));
  EXPECT_EQ(0, std::memcmp(&a.mM44, &b.mM44, sizeof a.mM44));
  EXPECT_EQ(0, std::memcmp(&a.mBox, &b.mBox, sizeof a.mBox));
  EXPECT_EQ(0, std::memcmp(&a.mOBox, &b.mOBox, sizeof a.mOBox));
  EXPECT_EQ(0, std::memcmp(&a.mSphere, &b.mSphere, sizeof a.mSphere));
  EXPECT_EQ(0, std::memcmp(&a.mPlane, &b.mPlane, sizeof a.mPlane));
}

class BinRoundTrip : public ::testing::TestWithParam<uint32_t> {};

// The parameter is the options word for Save. One Serialise method both saves and loads, so the
// fields are met in the same order, which the unkeyed file depends on. The target is cleared first
// so that a field that was not read shows up as a difference.
TEST_P(BinRoundTrip, EveryValueTypeComesBack) {
  cEverything saved;
  saved.Fill();
  const Bytes bytes = Save(
      [&](cBinSerialiser& s) {
        ASSERT_TRUE(s.BeginObject("Everything", cSerialiser::kObjectPlain));
        EXPECT_TRUE(saved.Serialise(&s));
        s.EndObject("Everything");
      },
      GetParam());
  cEverything loaded;
  loaded.Clear();
  int errors = -1;
  const std::string log = Load(
      bytes,
      [&](cBinSerialiser& s) {
        ASSERT_TRUE(s.BeginObject("Everything", cSerialiser::kObjectPlain));
        EXPECT_TRUE(loaded.Serialise(&s));
        EXPECT_TRUE(s.EndObject("Everything"));
      },
      nullptr, &errors);
  EXPECT_EQ(errors, 0) << log;
  ExpectEverythingEqual(saved, loaded);
}

INSTANTIATE_TEST_SUITE_P(KeyedAndUnkeyed, BinRoundTrip, ::testing::Values(0u, cSerialiser::UnkeyedBinary));

// The fields are saved as A, B, C with an object in between and asked for as C, A, B, so the
// search has to go back as well as forward. 1 * 100 + 2 * 10 + 3 gives the 123.
TEST(BinSerialiser, KeyedFieldsAreFoundInAnyOrderButNotInNestedObjects) {
  const Bytes bytes = Save([](cBinSerialiser& s) {
    int32_t a = 1, b = 2, c = 3, inner = 4;
    s.Serialise("A", &a, 0, 9);
    s.BeginObject("Child", cSerialiser::kObjectPlain);
    s.Serialise("Inner", &inner, 0, 9);
    s.EndObject("Child");
    s.Serialise("B", &b, 0, 9);
    s.Serialise("C", &c, 0, 9);
  });
  Load(bytes, [](cBinSerialiser& s) {
    int32_t a = 0, b = 0, c = 0, inner = 0;
    EXPECT_TRUE(s.Serialise("C", &c, 0, 9));
    EXPECT_TRUE(s.Serialise("A", &a, 0, 9));
    EXPECT_TRUE(s.Serialise("B", &b, 0, 9));
    EXPECT_EQ(a * 100 + b * 10 + c, 123);
    // The search at this level steps over the contents of "Child", so "Inner" is found only once
    // that object has been entered.
    EXPECT_FALSE(s.Serialise("Inner", &inner, 0, 9));
    ASSERT_TRUE(s.BeginObject("Child", cSerialiser::kObjectPlain));
    EXPECT_TRUE(s.Serialise("Inner", &inner, 0, 9));
    EXPECT_EQ(inner, 4);
    EXPECT_TRUE(s.EndObject("Child"));
  });
}

// Without keys it is the begin marker, standing where a value should be, that gives the mismatch
// away. The read leaves value at -1 and the cursor where it was, so BeginObject still finds the
// object there.
TEST(BinSerialiser, UnkeyedReadOfAFieldWhereAnObjectBeginsFailsAndConsumesNothing) {
  const Bytes bytes = Save(
      [](cBinSerialiser& s) {
        int32_t inner = 4;
        s.BeginObject("Child", cSerialiser::kObjectPlain);
        s.Serialise("Inner", &inner, 0, 9);
        s.EndObject("Child");
      },
      cSerialiser::UnkeyedBinary);
  const std::string log = Load(bytes, [](cBinSerialiser& s) {
    int32_t value = -1;
    EXPECT_FALSE(s.Serialise("Value", &value, 0, 9));
    EXPECT_EQ(value, -1);
    ASSERT_TRUE(s.BeginObject("Child", cSerialiser::kObjectPlain));
    EXPECT_TRUE(s.Serialise("Inner", &value, 0, 9));
    EXPECT_EQ(value, 4);
    s.EndObject("Child");
  });
  EXPECT_NE(log.find("ERROR: Couldn't find 'Value' under parent node"), std::string::npos) << log;
}

// The range passed to Serialise does not change the integer in either direction: 500 survives 0 to
// 10 twice. For the NaN the call returns true, yet the variable keeps its 0.25 and no error is
// counted.
TEST(BinSerialiser, NumbersAreNotClampedAndNaNIsRefused) {
  const Bytes bytes = Save([](cBinSerialiser& s) {
    int32_t big = 500;
    float nan = std::nanf("");
    s.Serialise("Big", &big, 0, 10);
    s.Serialise("NaN", &nan, 0.0f, 1.0f);
  });
  int errors = -1;
  const std::string log = Load(
      bytes,
      [](cBinSerialiser& s) {
        int32_t big = 0;
        float value = 0.25f;
        EXPECT_TRUE(s.Serialise("Big", &big, 0, 10));
        EXPECT_EQ(big, 500);
        EXPECT_TRUE(s.Serialise("NaN", &value, 0.0f, 1.0f));
        EXPECT_EQ(value, 0.25f);
      },
      nullptr, &errors);
  EXPECT_EQ(errors, 0) << log;
}

TEST(BinSerialiser, ListsOfObjectsAndSiblingsOfOneName) {
  const Bytes bytes = Save([](cBinSerialiser& s) {
    for (int32_t i = 0; i < 3; ++i) {
      s.BeginObject("File", cSerialiser::kObjectPlain);
      s.Serialise("Index", &i, 0, 9);
      s.EndObject("File");
    }
    for (int32_t i = 0; i < 2; ++i) {
      s.BeginObject("Directory", cSerialiser::kObjectPlain);
      s.EndObject("Directory");
    }
  });
  Load(bytes, [](cBinSerialiser& s) {
    // A null name counts children of any name: 3 + 2 = 5. Counting does not move the cursor, as
    // BeginObject below still finds the first "File".
    EXPECT_EQ(s.CountChildren("File"), 3);
    EXPECT_EQ(s.CountChildren("Directory"), 2);
    EXPECT_EQ(s.CountChildren(nullptr), 5);
    EXPECT_EQ(s.CountChildren("Nothing"), 0);
    ASSERT_TRUE(s.BeginObject("File", cSerialiser::kObjectPlain));
    int32_t sum = 0;
    int files = 0;
    // NextSibling swaps the current object for the next one, with no EndObject and BeginObject in
    // between. The indices 0 + 1 + 2 give the sum of 3.
    do {
      int32_t index = -1;
      EXPECT_TRUE(s.Serialise("Index", &index, 0, 9));
      sum += index;
      ++files;
    } while (s.NextSibling("File"));
    EXPECT_EQ(files, 3);
    EXPECT_EQ(sum, 3);
    // After the last one the cursor is back at its start: it is still the
    // current object.
    int32_t index = -1;
    EXPECT_TRUE(s.Serialise("Index", &index, 0, 9));
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(s.FirstSibling("File"));
    EXPECT_TRUE(s.Serialise("Index", &index, 0, 9));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(s.NextSibling(nullptr));
    EXPECT_TRUE(s.Serialise("Index", &index, 0, 9));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(s.EndObject("File"));
    // Moving among siblings does not nest: one EndObject is enough, and only the root is still
    // open.
    EXPECT_EQ(s.GetDepth(), 1);
  });
}

// A space and an underscore match each other when an object is looked up, while GetNodeName gives
// the name as it was saved. An object saved with kObjectNamed can be opened with kObjectPlain.
TEST(BinSerialiser, NamedObjectsKeepTheirNames) {
  const Bytes bytes = Save([](cBinSerialiser& s) {
    s.BeginObject("Front Wheel", cSerialiser::kObjectNamed);
    s.EndObject(nullptr);
  });
  Load(bytes, [](cBinSerialiser& s) {
    ASSERT_TRUE(s.BeginObject("Front_Wheel", cSerialiser::kObjectPlain));
    EXPECT_STREQ(s.GetNodeName(), "Front Wheel");
    s.EndObject(nullptr);
  });
}

TEST(BinSerialiser, VersionsAndTheirMessages) {
  struct Case {
    uint32_t mHeader;
    uint32_t mBegin;
    uint32_t mEnd;
    int mErrors;
  };
  // The version is the upper half of the header: 1 with the same markers as version 2, and 0 with
  // a pair of markers of its own. Both files still open, and "Count" is read as 7.
  const Case cases[] = {
      {0x00010040, 0xCDAB0DF0, 0xBADCADDE, 1},
      {0x00000040, 0xAAAAAAAA, 0xBBBBBBBB, 0},
  };
  for (const Case& c : cases) {
    const Bytes bytes = Words({c.mHeader, c.mBegin, 0x4939A99A, 0x48E65B4B, 0x3F800000, c.mBegin, 0x43F7F2F3,
                               cBinSerialiser::Key("Count"), 7, c.mEnd, c.mEnd});
    int errors = -1;
    bool opened = false;
    const std::string log = Load(
        bytes,
        [](cBinSerialiser& s) {
          int32_t count = 0;
          ASSERT_TRUE(s.BeginObject("Vibro", cSerialiser::kObjectPlain));
          EXPECT_TRUE(s.Serialise("Count", &count, 0, 9));
          EXPECT_EQ(count, 7);
          s.EndObject("Vibro");
        },
        &opened, &errors);
    EXPECT_TRUE(opened);
    const uint32_t version = c.mHeader >> 16;
    EXPECT_NE(
        log.find("Warning: Obsolete bin file Fixed Memory Buffer. Expected v2, found v" + std::to_string(version)),
        std::string::npos)
        << log;
    // Both versions get the warning, but only version 1 is called unknown, and only it counts an
    // error.
    EXPECT_EQ(log.find("has unknown version") != std::string::npos, version != 0) << log;
    EXPECT_EQ(errors, c.mErrors) << log;
  }
}

TEST(BinSerialiser, FileVersionMismatchWarns) {
  // 0x40000000 is 2.0f, against the 1.0f that Load passes to the serialiser.
  const Bytes bytes = Words({0x00020040, 0xCDAB0DF0, 0x4939A99A, 0x48E65B4B, 0x40000000, 0xBADCADDE});
  const std::string log = Load(bytes, [](cBinSerialiser&) {});
  EXPECT_NE(log.find("Warning: File versions do not match.  Expected '1.0000000', file is '2.0000000'"),
            std::string::npos)
      << log;
}

// A buffer of n bytes takes n - 1 characters and the closing zero: 8 gives "0123456", 4 gives
// "012", and cGenString8 gives "a much " with its trailing space. The file is keyed, so "Long" can
// be read twice.
TEST(BinSerialiser, TextsAreCutAtTheirBuffersWithAWarning) {
  const Bytes bytes = Save([](cBinSerialiser& s) {
    char ten[] = "0123456789";
    s.Serialise("Long", ten, 4);  // warns when saving, writes it whole
    cGenString text("a much longer text than eight");
    s.Serialise("Fixed", &text);
  });
  int errors = -1;
  const std::string log = Load(
      bytes,
      [](cBinSerialiser& s) {
        char buffer[8];
        EXPECT_TRUE(s.Serialise("Long", buffer, static_cast<int32_t>(sizeof buffer)));
        EXPECT_STREQ(buffer, "0123456");
        char small[4];
        EXPECT_TRUE(s.Serialise("Long", small));
        EXPECT_STREQ(small, "012");
        cGenString8 fixed;
        EXPECT_TRUE(s.Serialise("Fixed", &fixed));
        EXPECT_STREQ(fixed.Text(), "a much ");
      },
      nullptr, &errors);
  EXPECT_NE(log.find("Warning: Warning: String 'Long: 0123456' has been truncated to 7 characters"), std::string::npos)
      << log;
  EXPECT_NE(log.find("String 'Fixed: a much ' has been truncated to 7 characters"), std::string::npos) << log;
}

// The length of a text is stored in 16 bits, so it can be 65535 at most. 70000 would wrap to 4464,
// and a reader would take the rest of the text for fields; the call returns false instead.
TEST(BinSerialiser, TextsLongerThanTheLengthWordAreRefusedWhenSaving) {
  std::string huge(70000, 'x');
  Save([&](cBinSerialiser& s) { EXPECT_FALSE(s.Serialise("Huge", huge.c_str())); });
}

// Mended: every read stops at the end of the buffer, whatever the file says.
// Each cut is a buffer of exactly its length: AddressSanitizer fails the
// test on any read past it.
TEST(BinSerialiser, EveryCutOfAFileLoadsWithoutReadingPastIt) {
  cEverything saved;
  saved.Fill();
  const Bytes whole = Save([&](cBinSerialiser& s) {
    s.BeginObject("Everything", cSerialiser::kObjectPlain);
    saved.Serialise(&s);
    s.EndObject("Everything");
  });
  // Takes every length from 0 to one byte less than the whole. If Open fails, the body does not
  // run. What the calls return is not checked, because it depends on where the cut falls.
  for (size_t length = 0; length < whole.size(); ++length) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    Load(cut, [](cBinSerialiser& s) {
      // A new object for each cut, so that a load that stopped halfway leaves nothing behind for
      // the next.
      cEverything loaded;
      if (s.BeginObject("Everything", cSerialiser::kObjectPlain)) {
        loaded.Serialise(&s);
        s.EndObject("Everything");
      }
      s.CountChildren(nullptr);
    });
  }
}

// Mended: a count that asks for more values than the file holds is refused
// before anything is allocated.
TEST(BinSerialiser, ArrayCountsAreCappedByTheBytesLeft) {
  // 0x40000000 is 1073741824 values of four bytes, 4294967296 bytes in all, a product that is 0 in
  // 32 bits. Only 12 bytes follow the count. The refusal has to leave both variables alone: ints
  // stays null and count stays 77.
  const Bytes bytes = Words({0x00020040, 0xCDAB0DF0, 0x4939A99A, 0x48E65B4B, 0x3F800000, cBinSerialiser::Key("Ints"),
                             0x40000000, 1, 2, 0xBADCADDE});
  const std::string log = Load(bytes, [](cBinSerialiser& s) {
    int32_t* ints = nullptr;
    uint32_t count = 77;
    EXPECT_FALSE(s.Serialise("Ints", &ints, &count));
    EXPECT_EQ(ints, nullptr);
    EXPECT_EQ(count, 77u);
  });
  EXPECT_NE(log.find("Array 'Ints' holds 1073741824 values"), std::string::npos) << log;
}

TEST(BinSerialiser, ATextWhoseLengthRunsPastTheFileIsMissing) {
  Bytes bytes = Words({0x00020040, 0xCDAB0DF0, 0x4939A99A, 0x48E65B4B, 0x3F800000, cBinSerialiser::Key("T")});
  // The two bytes make a length of 65535, with a single byte behind it. The string and the
  // character array overloads both have to refuse it.
  bytes.push_back(0xFF);
  bytes.push_back(0xFF);
  bytes.push_back('a');
  Load(bytes, [](cBinSerialiser& s) {
    cGenString text("kept?");
    EXPECT_FALSE(s.Serialise("T", &text));
    char buffer[8] = "x";
    EXPECT_FALSE(s.Serialise("T", buffer));
  });
}

// Two bytes are fewer than the four of the header word. The flag is set to true before each load,
// so the false has to come from Load.
TEST(BinSerialiser, ShortOrMissingFilesDoNotOpen) {
  bool opened = true;
  Load(
      Bytes{0x40, 0x00}, [](cBinSerialiser&) {}, &opened);
  EXPECT_FALSE(opened);
  opened = true;
  Load(
      Bytes{}, [](cBinSerialiser&) {}, &opened);
  EXPECT_FALSE(opened);
}

TEST(BinSerialiser, UnbalancedObjectsAreReportedAtClose) {
  // Save is not used here because it does not give back the log. EndObject is left out on purpose,
  // and the log is read after Close, which notices the object still open.
  std::vector<char> memory(256);
  cFixedMemoryStream stream(memory.data(), 256, 0, kOpenWrite);
  cBinSerialiser serialiser(&stream, cSerialiser::TextLog, 1.0f);
  serialiser.Open();
  serialiser.BeginObject("Open", cSerialiser::kObjectPlain);
  serialiser.Close();
  EXPECT_NE(std::string(serialiser.GetLogText()).find("BeginObject/EndObject pairs did not match!"), std::string::npos);
}

TEST(BinSerialiser, RawBlocksCannotBeLoadedAsConstants) {
  const Bytes bytes = Save([](cBinSerialiser& s) {
    const uint8_t raw[4] = {1, 2, 3, 4};
    s.SerialiseRawConst("Raw", raw, 4);
  });
  const std::string log = Load(bytes, [](cBinSerialiser& s) {
    uint8_t raw[4] = {};
    // A constant block can be saved, but loading would have to write to it. The refusal does no
    // harm to the field, which SerialiseRaw loads right afterwards.
    EXPECT_FALSE(s.SerialiseRawConst("Raw", raw, 4));
    EXPECT_TRUE(s.SerialiseRaw("Raw", raw, 4));
    EXPECT_EQ(raw[3], 4);
    uint8_t more[64];
    // A raw block is saved without its size, so the limit is the end of the file: 64 bytes are
    // asked for where 8 are left, the block itself and the root's end marker.
    EXPECT_FALSE(s.SerialiseRaw("Raw", more, sizeof more));
  });
  EXPECT_NE(log.find("ERROR: can't serialise Raw to const value"), std::string::npos) << log;
}

}  // namespace
