// The program's objective services keep the level's save-state movers in
// the profile's mission block: written at the exit, put back on re-entry.
#include "game/objectives/Objective.h"

#include <gtest/gtest.h>

#include "Kiln/HashName.h"
#include "game/profiles/Profiles.h"
#include "tests/world/mapentity/MapEntityFakes.h"
#include "world/mapentity/MapEntities.h"

namespace {

using mapentity_fakes::MapEntityFixture;

class SavedEntityStatesTest : public MapEntityFixture {
 protected:
  static void Node(MapEntityWriter& writer, const char* name, float x, const char* next) {
    writer.Begin(111, name);
    writer.Vector(0, 0, 0);
    writer.Id(next);
    writer.Vector(x, 0, 0);
    writer.Vector(0, 0, 0);
  }
  // A mover back and forth between x = 10 and 20 in 4 s, keeping its state.
  cPathMoverEntity* LoadMover() {
    MapEntityWriter writer;
    Node(writer, "n0", 0, "n1");
    Node(writer, "n1", 10, "n2");
    Node(writer, "n2", 20, "n3");
    Node(writer, "n3", 30, "");
    writer.Begin(110, "mover");
    writer.Id("n0");
    writer.U32(2);
    writer.U32(1);
    writer.F32(4.0f);
    writer.U32(0);
    writer.Text("", 32);
    writer.Pair("", 0);
    writer.Pair("", 0);
    writer.U32(1);
    EXPECT_TRUE(Load(writer));
    cMapEntity::InitialiseAll();
    return Find<cPathMoverEntity>("mover");
  }
  static float X(cPathMoverEntity* mover) {
    cVector3 position;
    mover->GetPosition(position);
    return position.x;
  }
};

TEST_F(SavedEntityStatesTest, AMoverComesBackWhereTheBlockKeptIt) {
  cPathMoverEntity* mover = LoadMover();
  ASSERT_NE(mover, nullptr);
  for (int i = 0; i < 20; ++i) cMapEntity::UpdateAll(0.25f);
  const float before = X(mover);

  ObjectiveServices services;
  static MissionBlock block{};
  services.SaveEntityStates(block);
  ASSERT_EQ(block.mEntityStateCount, 1);
  EXPECT_EQ(block.mEntityStates[0].mEntityId, HashName("mover"));

  mServices.mbRestarting = true;
  cMapEntity::DeactivateAll();
  cMapEntity::ResetAll();
  cMapEntity::InitialiseAll();
  mServices.mbRestarting = false;
  EXPECT_NEAR(X(mover), 10.0f, 1e-3f);

  // A state of an entity the level no longer has is passed over.
  block.mEntityStates[1] = block.mEntityStates[0];
  block.mEntityStates[1].mEntityId = HashName("gone");
  block.mEntityStateCount = 2;
  services.RestoreEntityStates(block);
  EXPECT_NEAR(X(mover), before, 1e-3f);
}

}  // namespace
