// The world objects on real point files: the "box01" smasher fixture of the
// world tests, its parts' points written as a ".pts" file and read through
// the installed point-file hooks.
#include <filesystem>

#include "physics/collision/CollisionSphereSet.h"
#include "support/DebugCapture.h"
#include "tools/level/writers/PointFileWriter.h"
#include "world/Smasher.h"
#include "world/SmasherWorld.h"
#include "worldfx/points/Points.h"

namespace {

using namespace smasher_world;

class PointFileWorldTest : public SmasherWorldTest {
 protected:
  void SetUp() override {
    SmasherWorldTest::SetUp();
    ASSERT_TRUE(BodyContact::InitPool(64));
    PutBox01();
    // The fixture's points, as a file.
    std::vector<PointFilePoint> points;
    for (const auto& [name, position] : mHooks.mPointFiles.mFiles.begin()->second) {
      PointFilePoint point;
      point.mName = name;
      point.mPosition[0] = position.x;
      point.mPosition[1] = position.y;
      point.mPosition[2] = position.z;
      points.push_back(point);
    }
    ASSERT_EQ(mHooks.mPointFiles.mFiles.size(), 1u);
    mHooks.mPointFiles.mFiles.clear();
    ASSERT_TRUE(SavePointFile(kBox01Points, points));
    InstallPointFileHooks();
  }
  void TearDown() override {
    RemovePointFileHooks();
    SmasherWorldTest::TearDown();
  }
};

TEST_F(PointFileWorldTest, TheSmasherBuildsItsPartsFromTheFile) {
  DebugCapture log;
  Smasher* s = Smasher::Create("box01", {5, 1, 5}, kMatrix33Identity, kDefaultSmasherDef);
  ASSERT_NE(s, nullptr) << log.Text();
  ASSERT_EQ(s->GetPartCount(), 3) << log.Text();
  EXPECT_NE(s->GetPart(0)->mpBoxVolume, nullptr);  // "part1forcebox" found in the file
  ASSERT_NE(s->GetPart(2)->mpSphereSet, nullptr);
  EXPECT_EQ(s->GetPart(2)->mpSphereSet->mCount, 4);  // "part3nocentralsphere" found too
  EXPECT_EQ(mHooks.mPointFiles.mLoads, 0);
  delete s;

  // Without the file the smasher stands whole, with no parts.
  std::filesystem::remove(mTop / "Smashers" / kLevel / "box01_parts.pts");
  s = Smasher::Create("box01", {5, 1, 5}, kMatrix33Identity, kDefaultSmasherDef);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetPartCount(), 0);
  delete s;
}

}  // namespace
