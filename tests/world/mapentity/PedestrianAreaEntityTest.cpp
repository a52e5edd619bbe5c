// The pedestrian area map entity: its box and count go to the level's
// pedestrian manager at Initialise; a count below 1 makes 3 and the disable
// word 1 makes none.
#include <cstring>

#include <gtest/gtest.h>

#include "tests/world/WorldFakes.h"
#include "world/ObjectList.h"
#include "world/mapentity/SpawnerEntities.h"
#include "world/pedestrians/Pedestrians.h"

namespace {

class PedestrianAreaEntityTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ObjectList::InitDefaults()); }
  void TearDown() override {
    DestroyPedestrianManager();
    ObjectList::DeleteAutoDeleteEntities();
  }
  world_fakes::HookScope mHooks;
};

TEST_F(PedestrianAreaEntityTest, AreaEntityAddsThreeForACountBelowOneAndNothingWhenDisabled) {
  PedestrianManager* manager = CreatePedestrianManager();
  ASSERT_NE(manager, nullptr);
  manager->AddModel(nullptr, 1, false);
  manager->CreatePedestrians(2);
  cPedestrianAreaEntity::Payload payload{{0, 1, 0}, {5, 1, 5}, {0, 0, 0}, 0, 0};
  cPedestrianAreaEntity area;
  std::memcpy(area.GetData(), &payload, sizeof payload);
  area.Initialise();
  ASSERT_EQ(manager->GetAreaCount(), 1);
  EXPECT_EQ(manager->GetArea(0)->GetCount(), 3);
  payload.mbDisabled = 1;
  std::memcpy(area.GetData(), &payload, sizeof payload);
  area.Initialise();
  EXPECT_EQ(manager->GetAreaCount(), 1);
  DestroyPedestrianManager();
  EXPECT_EQ(GetPedestrianManager(), nullptr);
}

}  // namespace
