// Point files: lookups, the magic report, refusal of files whose counts or
// numbers do not hold, names read within their 32-byte field, and the hooks
// through which the world objects load them.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "tools/level/writers/PointFileWriter.h"
#include "world/WorldHooks.h"
#include "worldfx/points/Points.h"

namespace {

// Points are written to bytes in memory, or to files in a content folder, then read back through
// PointFile and checked by the count returned, the records held and the captured debug text.
// Damaged input starts as a well-formed file and is patched afterwards, at offsets worked out from
// the header, record and name sizes. The last tests go through the file layer and the global
// point-file hooks, which have to be removed again so that later tests start from the default.
PointFilePoint Point(const std::string& name, float x, float y, float z) {
  PointFilePoint point;
  point.mName = name;
  point.mPosition[0] = x;
  point.mPosition[1] = y;
  point.mPosition[2] = z;
  return point;
}

int32_t ReadBytes(PointFile& file, const LevelBytes& bytes, const char* name = "test.pts") {
  return file.Read(bytes.Data(), bytes.Size(), name);
}

// Copies the bits through memcpy, so a NaN or an infinity goes into the file unchanged. The offset
// counts bytes from the start of the file, header included.
void SetFloat(LevelBytes& bytes, size_t at, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  bytes.PatchU32(at, bits);
}

}  // namespace

TEST(PointFile, ReadsRecordsAndFindsNamesWithoutCase) {
  PointFilePoint turned = Point("HEADLIGHT_1", 1.0f, 2.0f, 3.0f);
  const float rows[9] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  // Copies 36 bytes, so mOrientation has to be nine packed floats in row order; rows 0 and 2 are
  // compared below.
  std::memcpy(turned.mOrientation, rows, sizeof rows);
  const LevelBytes bytes = WritePointFile({Point("centre4", 0.5f, 0, 0), turned, Point("headlight_1", 9, 9, 9)});
  DebugCapture log;
  PointFile file;
  ASSERT_EQ(ReadBytes(file, bytes), 3);
  EXPECT_EQ(log.Text(), "");

  const PointRecord* found = file.FindPoint("HeadLight_1");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, &file.GetPoints()[1]);  // the first of two equal names
  EXPECT_EQ(found->mPosition, cVector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(found->mOrientation.row[0], cVector3(0.0f, 0.0f, -1.0f));
  EXPECT_EQ(found->mOrientation.row[2], cVector3(1.0f, 0.0f, 0.0f));
  // A stored name that merely begins with the wanted text is no match.
  EXPECT_EQ(file.FindPoint("headlight"), nullptr);
  EXPECT_EQ(file.FindPoint(nullptr), nullptr);

  file.Free();
  EXPECT_EQ(file.GetCount(), 0);
  // A lookup after Free has to find nothing, although the name was in the file a moment ago.
  EXPECT_EQ(file.FindPoint("centre4"), nullptr);
}

TEST(PointFile, OtherMagicIsReportedAndReadAllTheSame) {
  struct Case {
    const char* mMagic;
    const char* mName;
    const char* mMessage;
  };
  const Case cases[] = {
      {"POINT 1.10", "a.pts", "Dodgy Magic POINT 1.10 in Point File a.pts\n"},
      {"point 1.00", nullptr, "Dodgy Magic point 1.00 in Point File 'unknown'\n"},
      {"", "b.pts", "Dodgy Magic  in Point File b.pts\n"},
  };
  for (const Case& c : cases) {
    const LevelBytes bytes = WritePointFile({Point("p", 1, 2, 3)}, c.mMagic);
    // A new capture for each case lets the whole text be compared, so a second message would fail
    // the test too.
    DebugCapture log;
    PointFile file;
    EXPECT_EQ(file.Read(bytes.Data(), bytes.Size(), c.mName), 1) << c.mMagic;
    EXPECT_EQ(log.Text(), c.mMessage);
  }
  // A magic field without a terminator is read within its 16 bytes.
  LevelBytes bytes = WritePointFile({Point("p", 1, 2, 3)});
  std::vector<uint8_t> raw = bytes.Vector();
  // Overwrites all 16 magic bytes and leaves the count behind them intact, so the single point is
  // still read.
  std::memset(raw.data(), 'M', PointFile::kMagicBytes);
  DebugCapture log;
  PointFile file;
  EXPECT_EQ(file.Read(raw.data(), raw.size(), "c.pts"), 1);
  EXPECT_EQ(log.Text(), "Dodgy Magic MMMMMMMMMMMMMMMM in Point File c.pts\n");
}

TEST(PointFile, FullLengthNameIsComparedWithinItsField) {
  // The position after a 32-byte name starts with letters: a reader that ran
  // past the field would see "AAAA...ABCD" and miss the point.
  const std::string name(32, 'A');
  LevelBytes bytes = WritePointFile({Point(name, 0, 0, 0), Point("other", 0, 0, 0)});
  // The offset is 20 + 32 = 52, the x of the first position. The value has to stay finite, or the
  // file would be refused before any name is compared.
  bytes.PatchU32(PointFile::kHeaderBytes + 32, 0x00444342u);  // "BCD\0", a tiny finite float
  PointFile file;
  ASSERT_EQ(ReadBytes(file, bytes), 2);
  const PointRecord* found = file.FindPoint(std::string(32, 'a').c_str());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, &file.GetPoints()[0]);
  EXPECT_EQ(file.FindPoint((name + "BCD").c_str()), nullptr);
  // 31 letters agree with the stored name but the 32nd does not, so a comparison that stops at the
  // end of the wanted text would wrongly match.
  EXPECT_EQ(file.FindPoint(std::string(31, 'A').c_str()), nullptr);
}

TEST(PointFile, BadFilesAreRefusedWhole) {
  const LevelBytes good = WritePointFile({Point("a", 1, 2, 3), Point("b", 4, 5, 6)});
  struct Case {
    const char* mWhat;
    std::vector<uint8_t> mBytes;
    const char* mMessage;
  };
  std::vector<Case> cases;
  // Changes the count alone, so it no longer agrees with the two records that follow.
  auto withCount = [&](uint32_t count) {
    LevelBytes bytes = good;
    bytes.PatchU32(PointFile::kMagicBytes, count);
    return bytes.Vector();
  };
  auto withFloat = [&](size_t record, size_t index, float value) {
    LevelBytes bytes = good;
    // Record 1, index 0 gives 20 + 80 + 32 = 132, the x of its position; record 0, index 11 gives
    // 20 + 32 + 44 = 96, the last float of its orientation.
    SetFloat(bytes, PointFile::kHeaderBytes + record * PointFile::kRecordBytes + 32 + 4 * index, value);
    return bytes.Vector();
  };
  // The header is 16 magic bytes and a 4-byte count, so 19 bytes is the longest input that is
  // still too short.
  std::vector<uint8_t> shortHeader(good.Vector().begin(), good.Vector().begin() + 19);
  // Two records make 20 + 160 = 180 bytes; without the last one, 159 are left after the header.
  std::vector<uint8_t> shortRecord(good.Vector().begin(), good.Vector().end() - 1);
  cases.push_back({"header cut", shortHeader, "19 bytes are too few for its header"});
  cases.push_back(
      {"last record cut", shortRecord, "2 points of 80 bytes do not fit in the 159 bytes after its header"});
  cases.push_back({"count past the bytes", withCount(3), "3 points of 80 bytes do not fit in the 160 bytes"});
  // Taken as a signed 32-bit number this count would be -1 and need -80 bytes, which a plain size
  // comparison would let through.
  cases.push_back({"count of 2^32 - 1", withCount(0xFFFFFFFFu), "4294967295 points of 80 bytes do not fit"});
  cases.push_back({"NaN position", withFloat(1, 0, std::numeric_limits<float>::quiet_NaN()), "point 1 holds"});
  cases.push_back({"infinite orientation", withFloat(0, 11, -std::numeric_limits<float>::infinity()), "point 0"});
  for (const Case& c : cases) {
    PointFile file;
    // Loads two valid points first, so the checks below prove that a refused read also drops the
    // earlier contents.
    ASSERT_EQ(ReadBytes(file, good), 2);  // what was held goes either way
    DebugCapture log;
    EXPECT_EQ(file.Read(c.mBytes.data(), c.mBytes.size(), "bad.pts"), 0) << c.mWhat;
    EXPECT_EQ(file.GetCount(), 0) << c.mWhat;
    EXPECT_EQ(file.GetPoints(), nullptr) << c.mWhat;
    EXPECT_TRUE(log.Contains(std::string("Point file bad.pts: ") + c.mMessage)) << c.mWhat << ": " << log.Text();
  }
}

TEST(PointFile, EmptyInputsHoldNothingAndSayNothing) {
  DebugCapture log;
  PointFile file;
  // The size says 100 bytes but the pointer is null, so the pointer has to be tested before
  // anything is read.
  EXPECT_EQ(file.Read(nullptr, 100), 0);
  const LevelBytes none = WritePointFile({});
  // A header with a count of 0 is a valid file and gives no message, unlike a header that is cut
  // short.
  EXPECT_EQ(ReadBytes(file, none), 0);
  EXPECT_EQ(file.GetPoints(), nullptr);
  EXPECT_EQ(file.Read(none.Data(), 0), 0);
  EXPECT_EQ(log.Text(), "");
}

class PointFileLoadTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    std::filesystem::create_directories(mTop / "Smashers");
    std::filesystem::create_directories(mTop / "Trash");
  }
  void TearDown() override {
    // Also runs after tests that never installed the hooks or already removed them, so removal has
    // to be repeatable.
    RemovePointFileHooks();
    ContentFolderTest::TearDown();
  }
};

TEST_F(PointFileLoadTest, LoadsThroughTheFileLayerAndNamesARefusal) {
  ASSERT_TRUE(SavePointFile("Smashers\\box_parts.pts", {Point("part1point1", 1, 0, 0), Point("part1point2", 2, 0, 0)}));
  LevelBytes bad = WritePointFile({Point("a", 0, 0, 0)});
  // One record is 80 bytes, but a count of 7 asks for 560.
  bad.PatchU32(PointFile::kMagicBytes, 7);
  ASSERT_TRUE(SaveLevelFile("Smashers\\bad.pts", bad));

  DebugCapture log;
  PointFile file;
  EXPECT_EQ(file.Load("Smashers\\box_parts.pts"), 2);
  EXPECT_EQ(file.FindPoint("PART1POINT2")->mPosition, cVector3(2.0f, 0.0f, 0.0f));
  EXPECT_EQ(file.Load("Smashers\\missing.pts"), 0);
  // The two points loaded before are gone: a missing file empties the object, and does so without
  // a message.
  EXPECT_EQ(file.GetCount(), 0);
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(file.Load("Smashers\\bad.pts"), 0);
  // A refusal inside Load leaves two messages: one from the reader, which has no name to give, and
  // one with the path.
  EXPECT_TRUE(log.Contains("Point file 'unknown': 7 points of 80 bytes")) << log.Text();
  EXPECT_TRUE(log.Contains("PointFile: 'Smashers\\bad.pts' is refused")) << log.Text();
}

TEST_F(PointFileLoadTest, HooksGiveTheWorldRealPointFiles) {
  ASSERT_TRUE(SavePointFile("Trash\\bin_parts.pts", {Point("centre4", 0, 1, 0)}));
  ASSERT_TRUE(SavePointFile("Trash\\empty.pts", {}));
  // The file exists, so the null comes from the default hooks and not from a failed load.
  EXPECT_EQ(GetPointFileHooks().Load("Trash\\bin_parts.pts"), nullptr);  // the default has none

  InstallPointFileHooks();
  PointFileHooks& hooks = GetPointFileHooks();
  PointSet* points = hooks.Load("Trash\\bin_parts.pts");
  ASSERT_NE(points, nullptr);
  const cVector3* centre = points->FindPoint("Centre4");
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(*centre, cVector3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(points->FindPoint("centre1"), nullptr);
  // The set belongs to the caller until it is handed back through the same hooks.
  hooks.Free(points);
  // A file without points gives null just like a missing one, so one null check covers both.
  EXPECT_EQ(hooks.Load("Trash\\empty.pts"), nullptr);
  EXPECT_EQ(hooks.Load("Trash\\missing.pts"), nullptr);

  RemovePointFileHooks();
  // Compares addresses alone; the set of hooks in force after removal is a different object.
  EXPECT_NE(&GetPointFileHooks(), &hooks);
}
