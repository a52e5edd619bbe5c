// The engine tuning records: defaults, layers appended in order, the gear
// count deciding the top of the rev axis, applying twice, the refusals of
// types, indices and counts outside their arrays, and the traffic lookup.
#include <cstring>

#include "EngineFakes.h"

namespace {

// Writes engine tuning through the sound system's setters and checks what reaches an emitter. The
// setters change only the record of one engine type. ApplyVehicleEngineSetup then carries the
// record over to the engine of a sound set, so a test writes first, applies next and reads the
// emitter last. Applying appends the layers but overwrites values such as the gear count. A
// refused call returns false and leaves the records as they were.
TEST_F(EngineSoundTest, RecordsStartAtTheirDefaults) {
  const EngineTuning* dirt = mpSound->GetEngineTuning(0);
  const EngineTuning* moto = mpSound->GetEngineTuning(1);
  ASSERT_NE(dirt, nullptr);
  EXPECT_EQ(dirt->mLayerCues[0], -1);
  EXPECT_FLOAT_EQ(dirt->mRandDropRate, 0.02f);
  EXPECT_FLOAT_EQ(dirt->mRandDropAmount, 0.9f);
  EXPECT_EQ(dirt->mNoOfGears, 9);
  EXPECT_FLOAT_EQ(dirt->mGearInfoRevs[8], 0.55f);
  EXPECT_FLOAT_EQ(moto->mGearInfoRevs[8], 0.75f);  // the supermoto's ninth
  EXPECT_EQ(mpSound->GetEngineTuning(13), nullptr);
}

// Applying goes through the eight layer slots by number and skips the empty ones. Slot 2 therefore
// comes before slot 5 although it was set later, and the gaps do not show up in the emitter.
TEST_F(EngineSoundTest, LayersTwoAndFiveGiveTwoLayersInOrder) {
  mpSound->SetEngineLayerCue(3, "Mid", 5);
  mpSound->SetEngineLayerCue(3, "Low", 2);
  mpSound->SetEngineLayerCue(3, "High", 0);  // layer numbers are 1 to 8
  mpSound->SetEngineLayerCue(3, "High", 9);
  // An unknown cue name leaves its slot empty, so layer 7 adds nothing.
  mpSound->SetEngineLayerCue(3, "no such cue", 7);
  VehicleSoundSet set;
  mpSound->ApplyVehicleEngineSetup(&set, 3);
  EngineSoundEmitter* engine = set.GetEngine();
  ASSERT_EQ(engine->GetLayerCount(), 2);
  EXPECT_EQ(engine->GetLayerCue(0), Index("Low"));
  EXPECT_EQ(engine->GetLayerCue(1), Index("Mid"));
}

// The top of the rev axis is the level of the last gear in use, index 4 - 1 = 3, and the ceiling
// starts there too. Levels beyond the gear count are not carried over, so the 9.0 at index 5 stays
// in the record. The rev entry 9 is carried over even with four gears.
TEST_F(EngineSoundTest, FourGearsMakeTheFourthLevelTheTop) {
  ASSERT_TRUE(mpSound->SetEngineNoOfGears(2, 4));
  ASSERT_TRUE(mpSound->SetEngineGearLevel(2, 3, 1.5f));
  ASSERT_TRUE(mpSound->SetEngineGearLevel(2, 5, 9.0f));  // beyond the gears in use
  ASSERT_TRUE(mpSound->SetEngineTuning(2, EngineTuningField::kGearLevelsMax, 7.0f));
  ASSERT_TRUE(mpSound->SetEngineGearInfoRev(2, 9, 0.99f));
  VehicleSoundSet set;
  mpSound->ApplyVehicleEngineSetup(&set, 2);
  const EngineSoundEmitter* engine = set.GetEngine();
  EXPECT_EQ(engine->GetNoOfGears(), 4);
  EXPECT_FLOAT_EQ(engine->GetGearLevel(3), 1.5f);
  EXPECT_FLOAT_EQ(engine->GetGearLevel(5), 1.05f);  // the emitter's own
  EXPECT_FLOAT_EQ(engine->GetGearLevelsMax(), 1.5f);
  EXPECT_FLOAT_EQ(engine->GetCeiling(), 1.5f);
  EXPECT_FLOAT_EQ(engine->GetGearRev(9), 0.99f);
  EXPECT_FLOAT_EQ(mpSound->GetEngineTuning(2)->mGearLevelsMax, 7.0f);  // kept in the record only
}

// The second pass appends its five cues behind the first five, but only three fit into the eight
// places. Places 5 to 7 therefore repeat Idle, Low and Mid.
TEST_F(EngineSoundTest, ApplyingTwiceKeepsTheFirstLayers) {
  const char* names[] = {"Idle", "Low", "Mid", "High", "Big"};
  for (int32_t i = 0; i < 5; ++i) mpSound->SetEngineLayerCue(4, names[i], i + 1);
  VehicleSoundSet set;
  mpSound->ApplyVehicleEngineSetup(&set, 4);
  mpSound->ApplyVehicleEngineSetup(&set, 4);
  const EngineSoundEmitter* engine = set.GetEngine();
  ASSERT_EQ(engine->GetLayerCount(), 8);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(engine->GetLayerCue(i), Index(names[i])) << i;
  for (int32_t i = 5; i < 8; ++i) EXPECT_EQ(engine->GetLayerCue(i), Index(names[i - 5])) << i;
  mpSound->ApplyVehicleEngineSetup(&set, 4);  // full: nothing more
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(engine->GetLayerCue(i), Index(names[i])) << i;
}

TEST_F(EngineSoundTest, SettersOutsideTheirArraysAreRefusedWithAMessageOncePerSetter) {
  struct Case {
    const char* what;
    bool (*call)(GameSoundSystem*);
    bool said;  // a setter already refused once stays quiet
  };
  // The order of the cases matters. Each setter reports its first refusal only, so a later refusal
  // by the same setter is expected to be quiet even when the bad argument is a different one.
  const Case kCases[] = {
      {"type 13", [](GameSoundSystem* s) { return s->SetEngineTuning(13, EngineTuningField::kRevRate, 2.0f); }, true},
      {"type -1", [](GameSoundSystem* s) { return s->SetEngineUseSin(-1, false); }, true},
      {"pop type", [](GameSoundSystem* s) { return s->SetExhaustPopCue("Idle", 40, 1.0f, 1.0f, 1.0f); }, true},
      {"rev index 10", [](GameSoundSystem* s) { return s->SetEngineGearInfoRev(0, 10, 2.0f); }, true},
      {"level index 9", [](GameSoundSystem* s) { return s->SetEngineGearLevel(0, 9, 2.0f); }, true},
      {"level index -1", [](GameSoundSystem* s) { return s->SetEngineGearLevel(0, -1, 2.0f); }, false},
      {"no gears", [](GameSoundSystem* s) { return s->SetEngineNoOfGears(0, 0); }, true},
      {"ten gears", [](GameSoundSystem* s) { return s->SetEngineNoOfGears(0, 10); }, false},
      {"type 13 again", [](GameSoundSystem* s) { return s->SetEngineTuning(13, EngineTuningField::kRevRate, 2.0f); },
       false},
  };
  EngineTuning before[EngineTuning::kTypes];
  // Copies all the types at once, starting from the first record, which relies on the records
  // lying next to each other in one array.
  std::memcpy(before, mpSound->GetEngineTuning(0), sizeof before);
  for (const Case& c : kCases) {
    // Clearing before each call makes sure that a message found afterwards belongs to this case.
    mDebug.Clear();
    EXPECT_FALSE(c.call(mpSound)) << c.what;
    EXPECT_EQ(mDebug.Contains("refused"), c.said) << c.what;
  }
  EXPECT_EQ(std::memcmp(before, mpSound->GetEngineTuning(0), sizeof before), 0);
  // One and nine are the ends of the accepted range, next to the refused 0 and 10.
  EXPECT_TRUE(mpSound->SetEngineNoOfGears(0, 1));
  EXPECT_TRUE(mpSound->SetEngineNoOfGears(0, 9));
}

// A repeated name is added as a new entry, not written over the old one, so Taxi gives 3 instead
// of 1. Unknown and null names give type 0, which a caller cannot tell from a real entry for type
// 0.
TEST_F(EngineSoundTest, TrafficLookupTakesTheLastMatch) {
  EXPECT_TRUE(mpSound->SetTrafficEngineTypeLookup("Taxi", 1));
  EXPECT_TRUE(mpSound->SetTrafficEngineTypeLookup("Bus", 2));
  EXPECT_TRUE(mpSound->SetTrafficEngineTypeLookup("taxi", 3));  // names match in any case
  EXPECT_EQ(mpSound->FindTrafficEngineType("Taxi"), 3);
  EXPECT_EQ(mpSound->FindTrafficEngineType("Bus"), 2);
  EXPECT_EQ(mpSound->FindTrafficEngineType("Van"), 0);
  EXPECT_EQ(mpSound->FindTrafficEngineType(nullptr), 0);
  // Three entries are in use already, so the loop starts at 3 and fills the table to its last
  // place.
  for (int32_t i = 3; i < TrafficEngineLookup::kEntries; ++i)
    EXPECT_TRUE(mpSound->SetTrafficEngineTypeLookup("Van", 4));
  mDebug.Clear();
  EXPECT_FALSE(mpSound->SetTrafficEngineTypeLookup("Lorry", 1));
  EXPECT_TRUE(mDebug.Contains("refused"));
  // The refused name is not stored: the count stays at the limit and the lookup below falls back
  // to 0.
  EXPECT_EQ(mpSound->GetCueSlots().mTrafficEngineLookup.mCount, TrafficEngineLookup::kEntries);
  EXPECT_EQ(mpSound->FindTrafficEngineType("Lorry"), 0);
  // No world emitter yet: no entry.
  mpSound->SetupTrafficVehicleEngineCue("Idle", 4);
  EXPECT_EQ(mpSound->SetupTrafficEngine("Van"), -1);
}

// Adding a vehicle's set does in one call what the tests above do by hand: it applies the
// vehicle's engine type, ties the emitter to the vehicle and starts its layers.
TEST_F(EngineSoundTest, TheMotorbikeWayAppliesTheTypeAndStartsTheLayers) {
  SetFourLayers();
  FakeVehicle bike;
  VehicleSoundSet* set = AddSet(bike);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(bike.mSetups, 1);
  EXPECT_EQ(bike.mCollisionFlag, 1);
  const EngineSoundEmitter* engine = set->GetEngine();
  EXPECT_EQ(engine->GetVehicle(), &bike);
  ASSERT_EQ(engine->GetLayerCount(), 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(engine->IsLayerActive(i));
  // Reloading applies the type again: the layers append while there is room.
  mpSound->ReloadVehicleEngineSetups();
  EXPECT_EQ(bike.mSetups, 2);
  // The four layers are appended to the four already there, which fills all eight places.
  EXPECT_EQ(engine->GetLayerCount(), 8);
  // The bike is a local variable, so its sounds are removed before it goes out of scope. Removal
  // also clears the collision flag set when the set was added.
  mpSound->RemoveVehicleSounds(&bike);
  EXPECT_EQ(bike.mCollisionFlag, 0);
}

}  // namespace
