// PEffect: the "peffect_" points of a point file become emitters that turn
// with their owner, within the capacity the owner reserves.
#include "worldfx/effects/PEffect.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/cHandleTable.h"
#include "core/serial/Serial.h"
#include "particles/ParticleManager.h"
#include "particles/ParticleSystemLoader.h"
#include "particles/cParticleSystem.h"
#include "support/ContentFolder.h"
#include "tools/level/writers/PointFileWriter.h"

namespace {

// "Wake" gives every particle Velocity (0, 1, 0) and Position (0, 0, 0).
constexpr char kSystems[] =
    "<Root FileVersion=\"1.0\"><ParticleSystem Name=\"Wake\" MaxParticles=\"16\">"
    "<Behaviour Name=\"cBehaviourMomentum\"/><Renderer Name=\"cRendererFlatFaceme\">"
    "<ParticleInfo Texture=\"t\" Box=\"b\"/></Renderer>"
    "<Initialiser Name=\"cInitialiserFixVector3\" ValueName=\"Velocity\"><Value X=\"0\" Y=\"1\" Z=\"0\"/>"
    "</Initialiser></ParticleSystem></Root>\n";

PointFilePoint Point(const std::string& name, float x, float y = 0.0f, float z = 0.0f) {
  PointFilePoint p;
  p.mName = name;
  p.mPosition[0] = x;
  p.mPosition[1] = y;
  p.mPosition[2] = z;
  return p;
}

class PEffectTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    // The - 1 drops the literal's terminating zero, so the stream holds the XML text alone. The
    // vector must outlive the load, which reads from it.
    std::vector<char> bytes(kSystems, kSystems + sizeof kSystems - 1);
    cFixedMemoryStream stream(bytes.data(), uint32_t(bytes.size()), int32_t(bytes.size()), kOpenRead);
    cXMLSerialiser serialiser(&stream, 0, 1.0f);
    serialiser.SetReportMask(cSerialiser::kSeverityMissing);
    ASSERT_TRUE(mLoader.Load(&serialiser));
  }
  void Points(const std::vector<PointFilePoint>& points) { ASSERT_TRUE(SavePointFile("D:\\Boat.pts", points)); }
  cParticleSystem* Wake() const { return mManager.FindSystem("Wake").Get(); }
  // Offsets of the listed points, in list order; bound points only.
  std::vector<float> ListedX(const PEffect& effect) const {
    // Unbound points are reported as -1 so that they keep their place in the result. Test points
    // therefore need offsets of 0 or more, or a bound one could pass for unbound.
    std::vector<float> x;
    for (PooledListNode* n = effect.GetList().Head(); n != nullptr; n = n->mpNext) {
      const PEffectPoint* p = PayloadOf<PEffectPoint>(n);
      x.push_back(p->IsBound() ? p->GetOffset().x : -1.0f);
    }
    return x;
  }

  // Members are built in this order and destroyed in reverse, so the handle table exists before
  // the manager and the loader and outlasts them both. Keep it first.
  cHandleTable mTable{kHandleTableSlots};
  ParticleManager mManager{80};
  ParticleSystemLoader mLoader;
};

TEST_F(PEffectTest, OnlyPointsWithThePrefixInItsOwnCaseAreTakenUpToTheCapacity) {
  struct Case {
    const char* what;
    int32_t capacity;
    std::vector<PointFilePoint> points;
    std::vector<float> listed;  // offset x of each listed point, -1 when unbound
  } cases[] = {
      {"prefix in capitals and other points are passed over",
       4,
       {Point("PEFFECT_Wake", 1), Point("light_0", 2), Point("peffect_Wake", 3)},
       {3}},
      {"a bare prefix names no system", 4, {Point("peffect_", 1), Point("peffect_Wake", 2)}, {-1, 2}},
      {"a missing system leaves its point silent", 4, {Point("peffect_Spray", 1)}, {-1}},
      {"the first four of six in file order",
       4,
       {Point("peffect_Wake", 1), Point("peffect_Wake", 2), Point("peffect_Wake", 3), Point("peffect_Wake", 4),
        Point("peffect_Wake", 5), Point("peffect_Wake", 6)},
       {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Points(c.points);
    PEffect effect;
    // The capacity has to be reserved before Load fills the list. A point without a usable system
    // still takes an entry, shown as -1, while a point without the exact prefix takes none.
    effect.Reserve(c.capacity);
    effect.Load("D:\\Boat.pts");
    EXPECT_EQ(ListedX(effect), c.listed);
  }
}

TEST_F(PEffectTest, ParticlesLeaveTurnedByTheOwnerFirstThenByThePoint) {
  PointFilePoint p = Point("peffect_Wake", 1, 0, 0);
  // The point's own frame: a quarter turn about z (up becomes -x).
  const float rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  // Vectors are rows multiplied from the left, so a unit axis times a matrix reads out one of its
  // rows: up gives the middle row, (-1, 0, 0).
  std::copy(rows, rows + 9, p.mOrientation);
  Points({p});
  PEffect effect;
  effect.Reserve(4);
  effect.Load("D:\\Boat.pts");
  // The owner turned a quarter about x: up becomes +z, x stays.
  const cMatrix33 owner{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  effect.EmitAll(0, cVector3(10, 0, 0), owner);
  char* record = Wake()->GetFirstLiveParticle();
  ASSERT_NE(record, nullptr);
  cFieldLayout::Handle position, velocity;
  Wake()->GetLayout().GetField(position, "Position");
  Wake()->GetLayout().GetField(velocity, "Velocity");
  const cVector3 at = cFieldLayout::Field<cVector3>(record, position);
  const cVector3 v = cFieldLayout::Field<cVector3>(record, velocity);
  // The system starts its particles at (0, 0, 0), so the position read is the emitter's own: the
  // owner at 10 plus the point's offset of 1. The owner's turn is about x and leaves that offset
  // as it is.
  EXPECT_EQ(at.x, 11.0f);
  // (0, 1, 0) × owner = (0, 0, 1); × point frame = (0, 0, 1). The other
  // order would give (-1, 0, 0) × owner = (-1, 0, 0).
  EXPECT_NEAR(v.x, 0.0f, 1e-6f);
  EXPECT_NEAR(v.y, 0.0f, 1e-6f);
  EXPECT_NEAR(v.z, 1.0f, 1e-6f);
}

TEST_F(PEffectTest, EveryListedPointEmitsOnceAFrameAndDeleteAllEmptiesTheList) {
  Points({Point("peffect_Wake", 1), Point("peffect_Wake", 2), Point("peffect_Nothing", 3)});
  PEffect effect;
  effect.Reserve(4);
  effect.Load("D:\\Boat.pts");
  // Three points are listed but only two are bound. The one naming no known system is passed over
  // without stopping the others, hence two live particles.
  effect.EmitAll(0, cVector3(0, 0, 0), kMatrix33Identity);
  EXPECT_EQ(Wake()->GetLiveCount(), 2);
  effect.DeleteAll();
  EXPECT_EQ(effect.GetList().Count(), 0);
  effect.EmitAll(0, cVector3(0, 0, 0), kMatrix33Identity);
  // Still two: the emptied list emits nothing more, and deleting the points does not take away the
  // particles they have already sent out.
  EXPECT_EQ(Wake()->GetLiveCount(), 2);
  // The pool is whole again.
  effect.Load("D:\\Boat.pts");
  // There is no second Reserve here. With a capacity of 4, all three points fit again only if
  // DeleteAll gave the earlier three entries back; otherwise there would be room for one.
  EXPECT_EQ(effect.GetList().Count(), 3);
}

TEST_F(PEffectTest, AMissingPointFileListsNothing) {
  PEffect effect;
  // Room is reserved first, so the empty list below comes from the missing file and not from a
  // capacity of zero.
  effect.Reserve(4);
  effect.Load("D:\\Missing.pts");
  EXPECT_EQ(effect.GetList().Count(), 0);
}

}  // namespace
