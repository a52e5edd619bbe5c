// The collision-file reader: the file's values as they are stored (x
// mirrored, moved by the offset), the last non-empty group winning, and
// refusal of short, oversized or corrupt files without any change.
#include "world/CollisionModel.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FixtureFiles.h"
#include "physics/collision/CollisionHull.h"
#include "physics/collision/CollisionSphereSet.h"
#include "support/DebugCapture.h"

namespace {

// Builds a collision file: groups of planes, then spheres.
class HscWriter {
 public:
  // Appends the value as four bytes, lowest first. The shift works on the unsigned form, so a
  // negative count keeps its two's complement bits: -3 becomes FD FF FF FF.
  HscWriter& Count(int32_t n) {
    for (int i = 0; i < 4; ++i) mBytes.push_back(static_cast<char>((static_cast<uint32_t>(n) >> (8 * i)) & 0xFF));
    return *this;
  }
  // Writes one plane or sphere as 16 bytes. Copying the bits rather than converting the value lets
  // NaN and infinity reach the file unchanged.
  HscWriter& Floats(float a, float b, float c, float d) {
    for (float f : {a, b, c, d}) {
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      Count(static_cast<int32_t>(bits));
    }
    return *this;
  }
  std::string Bytes() const { return mBytes; }

 private:
  std::string mBytes;
};

// mModel is given the addresses of its two siblings, so a copied Model would still load into the
// original's hull and spheres.
struct Model {
  CollisionHull mHull;
  CollisionSphereSet mSpheres;
  CollisionModel mModel{&mHull, &mSpheres};

  bool Load(const std::string& bytes, cVector3 offset = {0, 0, 0}) {
    return mModel.LoadFromMemory(bytes.data(), bytes.size(), offset);
  }
};

TEST(CollisionModelTest, PlanesAndSpheresAreMirroredAndMoved) {
  Model m;
  const std::string file =
      HscWriter().Count(1).Count(2).Floats(1, 0, 0, 2).Floats(0, 1, 0, -1).Count(1).Floats(1, 2, 3, 0.5f).Bytes();
  ASSERT_TRUE(m.Load(file, {3, 0, 0}));
  ASSERT_EQ(m.mHull.mCount, 2);
  // Mirroring turns the normal to (-1, 0, 0). Moving a plane subtracts normal · offset from its
  // distance: 2 - (-1 * 3) = 5.
  EXPECT_EQ(m.mHull.mpLocal[0], cPlane({-1, 0, 0}, 5));
  // This normal is at right angles to the offset, so the distance stays -1.
  EXPECT_EQ(m.mHull.mpLocal[1], cPlane({0, 1, 0}, -1));
  ASSERT_EQ(m.mSpheres.mCount, 1);

  Model moved;
  ASSERT_TRUE(moved.Load(file, {10, 0, 0}));
  // The mirror comes before the move: -1 + 10 = 9. The other order would give -(1 + 10) = -11.
  EXPECT_EQ(moved.mSpheres.mpLocal[0], cSphere({9, 2, 3}, 0.5f));
}

TEST(CollisionModelTest, TheLastNonEmptyGroupWins) {
  Model m;
  // Four groups holding 1, 2, 0 and -3 planes, then a sphere count of 0. The second group replaces
  // the first instead of adding to it, and the empty or negative ones after it do not clear it.
  const std::string file = HscWriter()
                               .Count(4)
                               .Count(1)
                               .Floats(1, 0, 0, 1)
                               .Count(2)
                               .Floats(0, 0, 1, 2)
                               .Floats(0, 0, -1, 3)
                               .Count(0)
                               .Count(-3)
                               .Count(0)
                               .Bytes();
  ASSERT_TRUE(m.Load(file));
  ASSERT_EQ(m.mHull.mCount, 2);
  EXPECT_EQ(m.mHull.mpLocal[0], cPlane({0, 0, 1}, 2));
  EXPECT_EQ(m.mHull.mpLocal[1], cPlane({0, 0, -1}, 3));
}

TEST(CollisionModelTest, EmptyCountsLoadAndLeaveTheModelAlone) {
  Model m;
  ASSERT_TRUE(m.mSpheres.Allocate(1));
  // A marker sphere: a load that cleared or reallocated the set for a count of zero or less would
  // lose it.
  m.mSpheres.mpLocal[0] = cSphere({7, 7, 7}, 1);
  for (const std::string& file : {HscWriter().Count(0).Count(0).Bytes(), HscWriter().Count(-2).Count(-1).Bytes()}) {
    EXPECT_TRUE(m.Load(file));
    EXPECT_EQ(m.mHull.mCount, 0);
    ASSERT_EQ(m.mSpheres.mCount, 1);
    EXPECT_EQ(m.mSpheres.mpLocal[0], cSphere({7, 7, 7}, 1));
  }
}

TEST(CollisionModelTest, MissingPartsOfTheModelAreSkipped) {
  CollisionSphereSet spheres;
  CollisionModel onlySpheres(nullptr, &spheres);
  const std::string file = HscWriter().Count(1).Count(1).Floats(1, 0, 0, 1).Count(1).Floats(0, 0, 0, 2).Bytes();
  // With no hull to fill, the plane's 16 bytes must still be stepped over, or the sphere count
  // would be read from the wrong place.
  EXPECT_TRUE(onlySpheres.LoadFromMemory(file.data(), file.size(), {0, 0, 0}));
  EXPECT_EQ(spheres.mCount, 1);
  CollisionModel none;
  EXPECT_TRUE(none.LoadFromMemory(file.data(), file.size(), {0, 0, 0}));
}

TEST(CollisionModelTest, ShortOrCorruptFilesChangeNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // 44 bytes: group count at 0, plane count at 4, plane at 8, sphere count at 24, sphere at 28.
  // The cuts below at 2, 4, 20, 24 and 43 bytes each end inside or just before one of these.
  const std::string whole = HscWriter().Count(1).Count(1).Floats(1, 0, 0, 1).Count(1).Floats(0, 0, 0, 2).Bytes();
  struct Case {
    const char* mpWhat;
    std::string mBytes;
  };
  // The huge counts also test the size arithmetic: 0x40000000 spheres of 16 bytes is 2^34, which
  // wraps to 0 in 32 bits and would then seem to fit.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"half a group count", whole.substr(0, 2)},
      {"no plane count", whole.substr(0, 4)},
      {"a plane cut short", whole.substr(0, 20)},
      {"no sphere count", whole.substr(0, 24)},
      {"a sphere cut short", whole.substr(0, whole.size() - 1)},
      {"a plane count past the file", HscWriter().Count(1).Count(0x7FFFFFFF).Floats(1, 0, 0, 1).Count(0).Bytes()},
      {"a sphere count past the file", HscWriter().Count(0).Count(0x40000000).Floats(0, 0, 0, 1).Bytes()},
      {"more groups than the file holds", HscWriter().Count(0x7FFFFFFF).Count(0).Count(0).Bytes()},
      {"a NaN plane", HscWriter().Count(1).Count(1).Floats(nan, 0, 0, 1).Count(0).Bytes()},
      {"an infinite sphere", HscWriter().Count(0).Count(1).Floats(0, 0, 0, inf).Bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpWhat);
    Model m;
    ASSERT_TRUE(m.mHull.Allocate(1));
    m.mHull.mpLocal[0] = cPlane({0, 1, 0}, 9);
    // Several cases hold a good plane and fail only at the spheres. The old plane must survive
    // those too, so nothing may be stored until the whole file has been checked.
    EXPECT_FALSE(m.Load(c.mBytes));
    ASSERT_EQ(m.mHull.mCount, 1);
    EXPECT_EQ(m.mHull.mpLocal[0], cPlane({0, 1, 0}, 9));
    EXPECT_EQ(m.mSpheres.mCount, 0);
  }
}

TEST(CollisionModelTest, LoadsThroughTheFileSystems) {
  DebugCapture capture;
  fixture::Files files;
  files.Put("vehicles\\ATVs\\Quad\\Quad.hsc", HscWriter().Count(0).Count(1).Floats(1, 1, 1, 1).Bytes());
  files.Put("broken.hsc", HscWriter().Count(1).Bytes());
  Model m;
  EXPECT_TRUE(m.mModel.Load("vehicles\\ATVs\\Quad\\Quad.hsc", {0, 0, 0}));
  EXPECT_EQ(m.mSpheres.mCount, 1);
  EXPECT_FALSE(m.mModel.Load("vehicles\\ATVs\\Quad\\Missing.hsc", {0, 0, 0}));
  EXPECT_FALSE(m.mModel.Load("broken.hsc", {0, 0, 0}));
  EXPECT_TRUE(capture.Contains("short or corrupt"));
  // Still the sphere from the first load, as neither failed load touched the model.
  EXPECT_EQ(m.mSpheres.mCount, 1);
}

}  // namespace
