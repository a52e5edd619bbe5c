// The collision diagnostic: off by default, and when on it draws only the
// skin triangles under the focus vehicle's volume, lifted off the surface,
// in the colour made from the sines of their centres.
#include "world/CollisionDebugView.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "TestEntities.h"
#include "core/shell/Shell.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/CollisionTriMesh.h"

namespace {

using namespace testing_world;

// Runs the physical list's render pass with a hook table that hands back a chosen focus entity and
// skin mesh and records each triangle sent for drawing. The callbacks and the test body share the
// globals below, so a test sets the focus and skin, empties the record and installs the hooks
// before it renders. Both the hooks and the switch outlive a test, which is why the fixture's
// teardown clears them.
struct Drawn {
  cVector3 mCorners[3];
  PackedColour mColour;
};
std::vector<Drawn> gDrawn;
int gBegins = 0;
Entity* gpFocus = nullptr;
const CollisionTriMesh* gpSkin = nullptr;

// The lambdas capture nothing and can reach a test only through the globals. The corners arrive as
// a pointer, so their values are copied out before the call ends.
const CollisionDebugHooks kHooks{[] { return gpFocus; }, [] { return gpSkin; }, [] { ++gBegins; },
                                 [](const cVector3 corners[3], PackedColour colour) {
                                   gDrawn.push_back({{corners[0], corners[1], corners[2]}, colour});
                                 },
                                 nullptr};

class CollisionDebugViewTest : public ObjectListFixture {
 protected:
  void TearDown() override {
    SetCollisionDebugHooks(nullptr);
    SetRenderCollisionInfo(false);
    ObjectListFixture::TearDown();
  }
};

TEST_F(CollisionDebugViewTest, DrawsTheSkinUnderTheFocusVehicle) {
  std::vector<CollisionTriangle> triangles(2);
  triangles[0].Set({0, 0, 0}, {0, 0, 2}, {2, 0, 0}, 0);
  // Some 50 units outside the volume's bounds, so a second entry in gDrawn would mean that the
  // skin was not culled.
  triangles[1].Set({50, 0, 50}, {50, 0, 52}, {52, 0, 50}, 0);
  CollisionTriMesh skin;
  ASSERT_NE(skin.Create(triangles.data(), 2, 1), 0u);

  auto* vehicle = new LoggingPhysical(nullptr, "vehicle");
  CollisionSphereSet volume;
  volume.mBounds = cBBox({0.5f, -1, 0.5f}, {1, 1, 1});
  vehicle->SetCollisionVolume(&volume);
  ObjectList::AddToPhysicalList(vehicle);
  vehicle->Activate();
  gpFocus = vehicle;
  gpSkin = &skin;
  gDrawn.clear();
  gBegins = 0;
  SetCollisionDebugHooks(&kHooks);

  EXPECT_EQ(ObjectList::RenderPhysicalList(), 0) << "off until switched on";
  SetRenderCollisionInfo(true);
  ASSERT_EQ(ObjectList::RenderPhysicalList(), 1);
  ASSERT_EQ(gDrawn.size(), 1u);
  EXPECT_EQ(gBegins, 1);
  cVector3 centre{0, 0, 0};
  for (const cVector3& corner : gDrawn[0].mCorners) {
    EXPECT_NEAR(corner.y, 0.02f, 1e-6f);
    centre += corner * (1.0f / 3.0f);
  }
  EXPECT_NEAR(centre.x, 2.0f / 3.0f, 1e-5f);
  // The y term is sin(0), not sin(0.02): the colour comes from the triangle's centre before the
  // lift.
  const PackedColour expected(1.0f, std::sin(2.0f / 3.0f), std::sin(0.0f), std::sin(2.0f / 3.0f));
  EXPECT_EQ(gDrawn[0].mColour.value, expected.value);

  vehicle->Deactivate();
  EXPECT_EQ(ObjectList::RenderPhysicalList(), 0) << "only a Live focus is drawn";
  // The volume is a local while the vehicle is on the heap, so it is detached before it goes out
  // of scope.
  vehicle->SetCollisionVolume(nullptr);
}

// The script function RenderCollisionInfo writes the debug-switch word; the
// view must follow that word, and ResetDebugSwitches turns it off again.
TEST_F(CollisionDebugViewTest, FollowsTheScriptSwitchWord) {
  EXPECT_FALSE(GetRenderCollisionInfo());
  GetDebugSwitches().mRenderCollisionInfo = 1;
  EXPECT_TRUE(GetRenderCollisionInfo());
  ResetDebugSwitches();
  EXPECT_FALSE(GetRenderCollisionInfo());
  SetRenderCollisionInfo(true);
  EXPECT_EQ(GetDebugSwitches().mRenderCollisionInfo, 1);
}

}  // namespace
