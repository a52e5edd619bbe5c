// Entity: what construction sets, the base operations, object ids, the
// replay links through an installed recorder table, and the delegate holder.
#include "world/Entity.h"

#include <vector>

#include <gtest/gtest.h>

#include "TestEntities.h"
#include "support/DebugCapture.h"
#include "world/DelegateHolder.h"
#include "world/EntityReplayTable.h"

namespace {

using namespace testing_world;

// Takes entities through their life states and replay links, and tests two helpers by themselves:
// the object id counters and the delegate holder. The id counters and the installed replay table
// are shared by the whole program, so tests reset the counters before relying on exact ids and
// take the table out again when done.
class EntityTest : public ObjectListFixture {};

TEST_F(EntityTest, ConstructionSetsTheDocumentedFields) {
  auto* e = new LoggingEntity(&mLog, "e", kEntityKindPickup);
  // Pins the number itself, so inserting a kind ahead of this one in the enum would fail here.
  EXPECT_EQ(e->mKind, 14u);
  EXPECT_EQ(e->mState, kEntityIdle);
  EXPECT_EQ(e->mId, 0u);
  EXPECT_EQ(e->mbAutoDelete, 1u);
  EXPECT_EQ(e->mListFlags, ObjectList::kObjectBit);
  // -1 stands for none: without a channel, linking a record does nothing, and without a record
  // size, nothing is reserved.
  EXPECT_EQ(e->mReplayChannel, -1);
  EXPECT_EQ(e->mReplayRecordSize, -1);
  EXPECT_EQ(e->mbFirstRecord, 0u);
  EXPECT_EQ(e->GetReplayRate(), 0.0f);
  EXPECT_FALSE(e->ReplayTracksRemoval());
  EXPECT_FALSE(e->ReplaySeek(3));
  EXPECT_TRUE(e->Initialise());
}

TEST_F(EntityTest, StateOperations) {
  auto* e = new LoggingEntity(&mLog, "e");
  const cVector3 where{1, 2, 3};
  EXPECT_TRUE(e->Reset(&where, nullptr));
  EXPECT_EQ(e->mState, kEntityLive);
  e->Deactivate();
  EXPECT_EQ(e->mState, kEntityIdle);
  e->Kill();
  EXPECT_EQ(e->mState, kEntityDying);
  // Kill only marks the entity as dying; the next life-state update moves it on to Remove, where
  // further updates leave it. Activate can still bring it back from there.
  e->UpdateLifeState(0.1f);
  EXPECT_EQ(e->mState, kEntityRemove);
  e->UpdateLifeState(0.1f);
  EXPECT_EQ(e->mState, kEntityRemove);
  e->Activate();
  e->UpdateLifeState(0.1f);
  EXPECT_EQ(e->mState, kEntityLive);
  ObjectList::AddToRenderList(e);
  e->Shutdown();
  // Shutdown clears both the object bit set at construction and the render list's bit, so the
  // entity is off the lists before it is deleted.
  EXPECT_EQ(e->mListFlags, 0u);
  delete e;
}

TEST(ObjectIds, RunUpwardOneByOneAcrossKindsAndClasses) {
  ResetObjectIds();
  const uint32_t first = MakeObjectId(kEntityClassTag);
  const uint32_t second = MakeObjectId(kEntityClassTag);
  EXPECT_EQ(second, first + 1);
  // The top byte is the class tag and the low 24 bits are a counter that starts at 1, so an id
  // never equals its bare tag.
  EXPECT_EQ(first & 0xFF000000u, kEntityClassTag);
  EXPECT_GT(first, kEntityClassTag);
  // Another class byte counts on its own.
  EXPECT_EQ(MakeObjectId(0x7D000000u), 0x7D000001u);
  EXPECT_EQ(MakeObjectId(kEntityClassTag), second + 1);
}

TEST(ObjectIds, AUsedUpClassGivesNoIdRatherThanARepeat) {
  DebugCapture capture;
  constexpr uint32_t kTag = 0xFE000000u;
  ResetObjectIds();
  uint32_t last = 0;
  // Uses up all 16,777,215 ids, 0xFE000001 to 0xFEFFFFFF. One more increment would carry into the
  // class byte and give 0xFF000000, an id of another class, so 0 is returned instead.
  for (uint32_t i = 0; i < 0xFFFFFFu; ++i) last = MakeObjectId(kTag);
  EXPECT_EQ(last, 0xFEFFFFFFu);
  EXPECT_EQ(MakeObjectId(kTag), 0u);
  EXPECT_TRUE(capture.Contains("used up"));
}

class FakeReplayTable : public EntityReplayTable {
 public:
  // Only channel 3 has slots; other channels get null, which the entity has to cope with.
  void** GetSegmentSlots(int32_t channel) override { return channel == 3 ? mSlots : nullptr; }
  int32_t GetCurrentSegment() override { return mSegment; }
  void Reserve(int32_t bytes) override { mReserved.push_back(bytes); }

  void* mSlots[Entity::kReplaySegmentCount] = {};
  int32_t mSegment = 0;
  std::vector<int32_t> mReserved;
};

TEST_F(EntityTest, ReplayLinksGoThroughTheRecordersTable) {
  FakeReplayTable table;
  SetEntityReplayTable(&table);
  int records[4];
  // Fills the slots with a non-null pointer, so that the clearing by ReplayBeginRecording can be
  // seen.
  for (void*& slot : table.mSlots) slot = &records[0];

  auto* e = new LoggingEntity(&mLog, "e");
  e->ReplayReserve();
  EXPECT_TRUE(table.mReserved.empty()) << "no record size announced";
  e->mReplayRecordSize = 48;
  e->ReplayReserve();
  EXPECT_EQ(table.mReserved, std::vector<int32_t>{48});

  e->SetReplayChannel(3);
  table.mSegment = 2;
  e->ReplayBeginRecording(100);
  for (void* slot : table.mSlots) EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(e->mbFirstRecord, 1u);
  e->ReplayLinkRecord(&records[1]);
  e->ReplayLinkRecord(&records[2]);
  EXPECT_EQ(table.mSlots[2], &records[1]) << "only the first record of a segment heads its chain";
  EXPECT_EQ(e->mbFirstRecord, 0u);

  table.mSegment = 3;
  // Stands for a record left from earlier use of the slot. ReplayNewSegment clears the current
  // slot alone and lets the next link head the chain again; slot 2 keeps its record.
  table.mSlots[3] = &records[0];
  e->ReplayNewSegment();
  EXPECT_EQ(table.mSlots[3], nullptr);
  e->ReplayLinkRecord(&records[3]);
  EXPECT_EQ(table.mSlots[3], &records[3]);
  EXPECT_EQ(table.mSlots[2], &records[1]);

  // A segment index the entity has no slot for is ignored.
  table.mSegment = Entity::kReplaySegmentCount;
  // One past the last slot, so a write here would run off the end of mSlots.
  e->ReplayNewSegment();
  e->ReplayLinkRecord(&records[0]);
  e->SetReplayChannel(-1);
  e->ReplayNewSegment();
  e->ReplayLinkRecord(&records[0]);
  SetEntityReplayTable(nullptr);
}

// A listener that records its events and may act on the holder from inside.
struct Listener {
  void OnEvent(int32_t event) {
    mEvents.push_back(event);
    if (event == kDelegateEventLast && mpHolder != nullptr) {
      mpHolder->Release();
      mpHolder->Fire(2);
    }
  }
  std::vector<int32_t> mEvents;
  DelegateHolder* mpHolder = nullptr;
};

TEST(DelegateHolderTest, EventFourIsAlwaysTheLast) {
  // Declared outside the holder's scope, because the holder's destructor may still call a bound
  // listener.
  Listener a;
  {
    DelegateHolder holder;
    holder.Fire(2);  // empty: nothing
    ASSERT_TRUE(holder.Bind(&a, &Listener::OnEvent));
    holder.Fire(2);
    holder.Fire(3);
    holder.Fire(4);
    EXPECT_FALSE(holder.IsBound());
    holder.Fire(3);
  }
  EXPECT_EQ(a.mEvents, (std::vector<int32_t>{2, 3, 4}));

  Listener b, c;
  {
    DelegateHolder holder;
    holder.Bind(&b, &Listener::OnEvent);
    holder.Bind(&c, &Listener::OnEvent);  // b is ended first
    holder.Fire(2);
  }  // the destructor ends c
  EXPECT_EQ(b.mEvents, (std::vector<int32_t>{4}));
  EXPECT_EQ(c.mEvents, (std::vector<int32_t>{2, 4}));

  Listener d;
  DelegateHolder holder;
  holder.Bind(&d, &Listener::OnEvent);
  holder.Release();
  holder.Release();
  EXPECT_EQ(d.mEvents, (std::vector<int32_t>{4}));
}

TEST(DelegateHolderTest, TheLastCalleeMayUseTheHolderAgain) {
  Listener a;
  DelegateHolder holder;
  a.mpHolder = &holder;
  holder.Bind(&a, &Listener::OnEvent);
  holder.Fire(4);  // the callee releases and fires an empty holder
  // The holder must empty itself before it makes the last call. If it were still bound, the
  // Release inside OnEvent would send event 4 again and recurse without end.
  EXPECT_EQ(a.mEvents, (std::vector<int32_t>{4}));
  EXPECT_FALSE(holder.IsBound());
}

}  // namespace
