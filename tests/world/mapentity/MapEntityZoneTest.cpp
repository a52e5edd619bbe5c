// The zone base: the two inside tests, the member list and its capacity,
// the filter modes and what Deactivate and a destroyed member do.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/world/mapentity/MapEntityFakes.h"
#include "world/mapentity/MapEntityZone.h"

using mapentity_fakes::FakeVehicle;
using mapentity_fakes::MapEntityFixture;

namespace {

// Writes down the enter and leave calls in the order they come, so a test can tell a member that
// left from one that was dropped silently.
class RecordingZone : public cMapEntityZone {
 public:
  uint32_t GetDataSize() override { return 1; }
  void* GetData() override { return nullptr; }
  void OnEnter(PhysicalEntity* entity) override { mLog.push_back("enter " + Name(entity)); }
  void OnLeave(PhysicalEntity* entity) override { mLog.push_back("leave " + Name(entity)); }
  // Indexing the map adds a missing entity with the number 0, so an object that a test did not
  // name is logged as 0.
  std::string Name(PhysicalEntity* entity) { return std::to_string(mNames[entity]); }
  std::map<PhysicalEntity*, int> mNames;
  std::vector<std::string> mLog;
};

cBBox Around(const cVector3& centre, float half) {
  const cVector3 h(half, half, half);
  return cBBox(centre - h, centre + h);
}

class MapEntityZoneTest : public MapEntityFixture {
 protected:
  // The zone is listed and updating, so UpdateAll reaches it and TearDown destroys it. Its id, 77,
  // is what members report as their camera box.
  RecordingZone* MakeZone() {
    auto* zone = new RecordingZone();
    zone->LoadData(77, nullptr, 0);
    zone->Reset();
    zone->SetUpdating(true);
    return zone;
  }
};

TEST(MapEntityZoneShapes, CubeFacesAreLopsided) {
  const cVector3 centre(0.0f, 0.0f, 0.0f);
  // Touching the lower face from below counts; the upper face from above not.
  EXPECT_TRUE(MapEntityCubeContains(centre, 1.0f, cBBox({-0.5f, -2.0f, -0.5f}, {0.5f, -1.0f, 0.5f})));
  EXPECT_FALSE(MapEntityCubeContains(centre, 1.0f, cBBox({-0.5f, 1.0f, -0.5f}, {0.5f, 2.0f, 0.5f})));
}

TEST(MapEntityZoneShapes, ThinBoxCornersAreConservative) {
  const cVector3 half(1.0f, 0.01f, 1.0f);
  // Diagonally off the corner, yet within the sphere round the object's box.
  EXPECT_TRUE(MapEntityBoxContains({0, 0, 0}, half, kMatrix33Identity, Around({1.5f, 0.0f, 1.5f}, 0.5f)));
  // The sphere round a box of half 0.5 has a radius of 0.5 × √3, about 0.87. At 1.5 the centre is
  // 0.5 past the faces and inside that reach; at 2.5 it is 1.5 past them and outside.
  EXPECT_FALSE(MapEntityBoxContains({0, 0, 0}, half, kMatrix33Identity, Around({2.5f, 0.0f, 2.5f}, 0.5f)));
}

TEST_F(MapEntityZoneTest, AnEleventhObjectWaitsForAFreePlace) {
  RecordingZone* zone = MakeZone();
  zone->SetShapeCube(0, {0, 0, 0}, 5.0f);
  std::vector<std::unique_ptr<FakeVehicle>> objects;
  for (int i = 0; i < 11; ++i) {
    objects.push_back(std::make_unique<FakeVehicle>());
    // The number must be set before the test, since OnEnter logs it at once.
    zone->mNames[objects.back().get()] = i;
    zone->TestEntity(objects.back().get(), Around({0, 0, 0}, 0.5f));
  }
  // The list holds ten. Object 10 is refused without an OnEnter, so the last line is that of
  // object 9.
  EXPECT_EQ(zone->GetMembers().GetCount(), 10);
  EXPECT_EQ(zone->mLog.back(), "enter 9");
  // Order matters here: object 3 has to leave and free its place before object 10 is tested again.
  zone->TestEntity(objects[3].get(), Around({50, 0, 0}, 0.5f));
  zone->TestEntity(objects[10].get(), Around({0, 0, 0}, 0.5f));
  EXPECT_EQ(zone->mLog[zone->mLog.size() - 2], "leave 3");
  EXPECT_EQ(zone->mLog.back(), "enter 10");
  // A member's camera box names the zone until it leaves.
  EXPECT_EQ(objects[0]->GetCamBox(), 77);
  EXPECT_EQ(objects[3]->GetCamBox(), 0) << "left";
  EXPECT_EQ(objects[10]->GetCamBox(), 77);
  // Deactivating calls no OnLeave and drops every member.
  zone->mLog.clear();
  zone->Deactivate();
  EXPECT_TRUE(zone->mLog.empty());
  EXPECT_EQ(zone->GetMembers().GetCount(), 0);
  // No OnLeave was called, yet the camera box of each former member is cleared, so none still
  // names a zone that is about to go.
  for (const auto& object : objects) EXPECT_EQ(object->GetCamBox(), 0);
  delete zone;
}

TEST_F(MapEntityZoneTest, FilterModesChooseWhatIsTested) {
  mServices.AddPlayer(0, {0, 0, 0});
  mServices.AddPlayer(1, {0, 0, 0}, 0.5f, false);
  struct Case {
    uint32_t mMode;
    int mMembers;
  };
  // A human and an AI player both stand inside the cube, so the count shows how many the mode lets
  // through: one for 0 and 1, both for 2, and none for 9, a mode the zone does not know.
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{9, 0}}) {
    // The zones of earlier rounds stay listed and are updated too; the check holds because each
    // zone keeps its own members.
    RecordingZone* zone = MakeZone();
    zone->SetShapeCube(c.mMode, {0, 0, 0}, 5.0f);
    cMapEntity::UpdateAll(0.1f);
    EXPECT_EQ(zone->GetMembers().GetCount(), c.mMembers) << "mode " << c.mMode;
  }
}

TEST_F(MapEntityZoneTest, ARiderBackOnItsVehicleStaysAMember) {
  mServices.AddPlayer(0, {0, 0, 0});
  mServices.mPlayers[0].mbRiderOn = false;
  RecordingZone* zone = MakeZone();
  zone->mNames[&mServices.mPlayers[0].mRider] = 0;
  // In mode 4 the zone tests riders that are off their vehicles; the member entered here is
  // mRider, not mVehicle.
  zone->SetShapeCube(4, {0, 0, 0}, 5.0f);
  cMapEntity::UpdateAll(0.1f);
  EXPECT_EQ(zone->mLog, std::vector<std::string>{"enter 0"});
  mServices.mPlayers[0].mbRiderOn = true;
  // Far outside the cube. If the rider were still tested while on its vehicle, this would log a
  // leave.
  mServices.mPlayers[0].mRiderPosition = cVector3(100, 0, 0);
  cMapEntity::UpdateAll(0.1f);
  EXPECT_EQ(zone->GetMembers().GetCount(), 1);
  EXPECT_EQ(zone->mLog.size(), 1u);
}

TEST_F(MapEntityZoneTest, ADestroyedMemberLeavesWithoutOnLeave) {
  mServices.AddPlayer(0, {0, 0, 0});
  RecordingZone* zone = MakeZone();
  zone->SetShapeCube(0, {0, 0, 0}, 5.0f);
  cMapEntity::UpdateAll(0.1f);
  ASSERT_EQ(zone->GetMembers().GetCount(), 1);
  // The event carries the entity as an integer. The cast to PhysicalEntity comes first so that the
  // number is the base pointer the receiver turns it back into.
  mServices.NotifySession(MapEntityServices::kEventEntityDestroyed,
                          reinterpret_cast<intptr_t>(static_cast<PhysicalEntity*>(&mServices.mPlayers[0].mVehicle)));
  EXPECT_EQ(zone->GetMembers().GetCount(), 0);
  // The one line is the enter from before; the destroyed vehicle left the list without a call.
  EXPECT_EQ(zone->mLog.size(), 1u);
  // The player's index is looked up apart from the member list, so it is still found after the
  // vehicle was dropped.
  EXPECT_EQ(zone->FindPlayerIndex(&mServices.mPlayers[0].mVehicle), 0);
}

}  // namespace
