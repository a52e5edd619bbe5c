// The map-entity file: records, the factory over the kind table, the
// payload copy, the used-entity skip, damaged files and the initialisation
// order.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Kiln/HashName.h"
#include "tests/world/mapentity/MapEntityFakes.h"
#include "world/mapentity/RespotEntities.h"

using mapentity_fakes::MapEntityFixture;

namespace {

class MapEntityFile : public MapEntityFixture {};

// Build adds the end marker unless told not to, so even an empty writer gives a complete file. The
// marker is what makes the load succeed: DamagedFilesStopWithAFailure shows a file without it
// failing.
TEST_F(MapEntityFile, AnEndMarkerAloneMakesNothing) {
  MapEntityWriter writer;
  EXPECT_TRUE(Load(writer));
  EXPECT_EQ(cMapEntity::GetCount(), 0);
}

TEST_F(MapEntityFile, ShortPayloadsAreZeroFilledAndEmptyKindsMade) {
  MapEntityWriter writer;
  // No payload is written for this record, which must still make an entity.
  writer.Begin(104, "failed");
  writer.Begin(48, "point");
  // This word fills bytes 0 to 3, so the position starts at offset 4: 1.0 lands in x and 2.0, at
  // offset 8, in y.
  writer.U32(0);
  writer.F32(1.0f);
  writer.F32(2.0f);  // 12 bytes: the position's z and everything after are 0
  ASSERT_TRUE(Load(writer));
  cMapEntity* notice = cMapEntity::FindById(HashName("failed"));
  ASSERT_NE(notice, nullptr);
  // A kind without data of its own reports one byte, not zero. Zero is the answer for a kind
  // outside the table, as SizesOfSomeKinds shows for 112.
  EXPECT_EQ(notice->GetDataSize(), 1u);
  EXPECT_EQ(notice->GetKind(), 104u);
  auto* point = Find<cRespotPointEntity>("point");
  ASSERT_NE(point, nullptr);
  const cRespotPointEntity::Payload& data = point->GetPayload();
  EXPECT_FLOAT_EQ(data.mPosition.y, 2.0f);
  EXPECT_FLOAT_EQ(data.mPosition.z, 0.0f);
  EXPECT_FLOAT_EQ(data.mAngles.x, 0.0f);
  EXPECT_EQ(data.mSpread, 0u);
  EXPECT_EQ(data.mRespotMessage.mTarget, 0u);
}

TEST_F(MapEntityFile, ALongerPayloadIsCut) {
  MapEntityWriter writer;
  // Eight bytes are offered to a kind that holds four: the 1 is kept and the second word must not
  // be written past the payload.
  writer.Begin(121, "radar");
  writer.U32(1);
  writer.U32(0xDEADBEEF);
  ASSERT_TRUE(Load(writer));
  cMapEntity* radar = cMapEntity::FindById(HashName("radar"));
  ASSERT_NE(radar, nullptr);
  EXPECT_EQ(radar->GetDataSize(), 4u);
  EXPECT_EQ(*static_cast<uint32_t*>(radar->GetData()), 1u);
}

TEST_F(MapEntityFile, KindsOutsideTheTableAreSkipped) {
  MapEntityWriter writer;
  // An unknown kind is not damage. The load has to step over the record and read the next header
  // at the right place, which the entity "after" proves.
  for (uint32_t kind : {112u, 44u, 11u, 9u, 142u}) writer.BeginId(kind, kind);
  writer.Begin(100, "after");
  ASSERT_TRUE(Load(writer));
  EXPECT_EQ(cMapEntity::GetCount(), 1);
  EXPECT_NE(cMapEntity::FindById(HashName("after")), nullptr);
}

TEST_F(MapEntityFile, RecordsAreMadeInFileOrderAndListedNewestFirst) {
  MapEntityWriter writer;
  writer.Begin(100, "first");
  writer.Begin(100, "second");
  ASSERT_TRUE(Load(writer));
  // A new entity goes in at the head of the list, so the last record read comes first and GetNext
  // leads back towards the start of the file.
  ASSERT_EQ(cMapEntity::GetFirst(), cMapEntity::FindById(HashName("second")));
  EXPECT_EQ(cMapEntity::GetFirst()->GetNext(), cMapEntity::FindById(HashName("first")));
}

TEST_F(MapEntityFile, UsedEntitiesAreSkippedOnlyWhenTheSetupAsks) {
  struct Case {
    bool mbSkipOn;
    bool mbMade;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}}) {
    mServices.mbSkipUsed = c.mbSkipOn;
    // The id is marked as used in both rounds, so the switch alone decides whether the entity is
    // made.
    mServices.mUsed = {HashName("collected")};
    MapEntityWriter writer;
    writer.Begin(100, "collected");
    writer.Begin(100, "kept");
    ASSERT_TRUE(Load(writer));
    EXPECT_EQ(cMapEntity::FindById(HashName("collected")) != nullptr, c.mbMade);
    EXPECT_NE(cMapEntity::FindById(HashName("kept")), nullptr);
    // Both rounds load the same names. Entities left from the first would let the check for "kept"
    // pass in the second without anything being loaded.
    cMapEntity::DestroyAll();
  }
}

// The file is outside data: a header that does not fit or a length past the
// end stops the load; what came before stays.
TEST_F(MapEntityFile, DamagedFilesStopWithAFailure) {
  MapEntityWriter good;
  good.Begin(100, "good");
  // Built without the end marker, so that each tail is read as the record following the good one.
  const LevelBytes base = good.Build(false);
  struct Case {
    const char* mName;
    std::vector<uint8_t> mTail;
  };
  // Read as little-endian words this is kind 100, id 1 and length 0x7FFFFFFF, with three bytes
  // behind it. A length this near the signed 32-bit limit also catches a bounds check that
  // overflows when it adds the length to an offset.
  const uint8_t huge[] = {100, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
  // Six bytes, half of the twelve a header takes.
  const uint8_t cut[] = {100, 0, 0, 0, 1, 0};
  // The header is whole and asks for four bytes, but two follow.
  const uint8_t exact[] = {100, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 1, 2};
  const Case cases[] = {
      {"no end marker", {}},
      {"a length past the end", std::vector<uint8_t>(huge, huge + sizeof huge)},
      {"a cut header", std::vector<uint8_t>(cut, cut + sizeof cut)},
      {"a payload cut short", std::vector<uint8_t>(exact, exact + sizeof exact)},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(base.Data(), base.Data() + base.Size());
    bytes.insert(bytes.end(), c.mTail.begin(), c.mTail.end());
    EXPECT_FALSE(cMapEntity::LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), c.mName)) << c.mName;
    // The good record was made before the damage was met and stays; the damaged one must not leave
    // a half-made entity behind.
    EXPECT_EQ(cMapEntity::GetCount(), 1) << c.mName;
    cMapEntity::DestroyAll();
  }
  EXPECT_FALSE(cMapEntity::LoadFromMemory(nullptr, 0, "nothing"));
}

TEST_F(MapEntityFile, EveryKindHasItsSizeAndInitialisesInTableOrder) {
  const uint32_t* kinds = nullptr;
  const int32_t count = GetMapEntityKinds(&kinds);
  ASSERT_EQ(count, 54);
  MapEntityWriter writer;
  for (int32_t i = 0; i < count; ++i) {
    // Adding 1000 gives each record an id that differs from its kind, so a mix-up of the two
    // fields would show.
    writer.BeginId(kinds[i], 1000 + kinds[i]);
    // Payloads of zeros, so no kind reaches out to another.
    writer.Zeros(GetMapEntityKindSize(kinds[i]) + 8);
  }
  ASSERT_TRUE(Load(writer));
  ASSERT_EQ(cMapEntity::GetCount(), 54);
  for (int32_t i = 0; i < count; ++i) {
    cMapEntity* entity = cMapEntity::FindById(1000 + kinds[i]);
    ASSERT_NE(entity, nullptr) << kinds[i];
    EXPECT_EQ(entity->GetKind(), kinds[i]);
    // Each record carried eight bytes more than its kind needs, so a match shows that the size
    // comes from the kind and not from the record.
    EXPECT_EQ(entity->GetDataSize(), GetMapEntityKindSize(kinds[i])) << GetMapEntityKindName(kinds[i]);
  }
  // The hook is a lambda without captures, which can use a static but not a local. Being static,
  // the vector keeps its contents between runs and is cleared first.
  static std::vector<uint32_t> sSeen;
  sSeen.clear();
  cMapEntity::SetInitialiseHook([](cMapEntity& entity) { sSeen.push_back(entity.GetKind()); });
  cMapEntity::InitialiseAll();
  const uint32_t* order = nullptr;
  const int32_t steps = GetMapEntityInitialiseOrder(&order);
  ASSERT_EQ(steps, 56);
  std::vector<uint32_t> expected;
  // The order also names 44 and 112, which the loader skips, so no entity reaches the hook for
  // them. Taking these out of the 56 steps gives the sequence the hook must have seen.
  for (int32_t i = 0; i < steps; ++i)
    if (order[i] != 44 && order[i] != 112) expected.push_back(order[i]);
  EXPECT_EQ(sSeen, expected);
}

// The table can be asked without services or a loaded file, so no fixture is needed.
TEST(MapEntityKindTable, SizesOfSomeKinds) {
  EXPECT_EQ(GetMapEntityKindSize(126), 116u);
  EXPECT_EQ(GetMapEntityKindSize(118), 1u);
  EXPECT_EQ(GetMapEntityKindSize(112), 0u);
  EXPECT_STREQ(GetMapEntityKindName(105), "cRaceGateEntity");
}

}  // namespace
