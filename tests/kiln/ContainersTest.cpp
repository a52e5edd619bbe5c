// The small containers: the intrusive list, the pointer array, the handle
// table, the key-value table, and the field layout over its sorted name map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kiln/HeapInterface.h"
#include "Kiln/KeyValueTable.h"
#include "Kiln/cFieldLayout.h"
#include "Kiln/cHandleTable.h"
#include "Kiln/cIntrusiveList.h"
#include "Kiln/cPtrArray.h"
#include "support/DebugCapture.h"

namespace {

struct Item : cIntrusiveNode {
  explicit Item(int v) : value(v) {}
  int value;
};

// The values from head to tail, checking every back link and the count.
std::vector<int> Walk(const cIntrusiveList& list) {
  std::vector<int> values;
  const cIntrusiveNode* prev = nullptr;
  // The end is marked by End(), not by null: the last node's mpNext equals End(), while a null
  // mpNext means the node is in no list. The head's mpPrev is null, which is why prev starts out
  // null.
  for (cIntrusiveNode* n = list.Head(); n != list.End(); n = n->mpNext) {
    EXPECT_EQ(n->mpPrev, prev);
    values.push_back(static_cast<Item*>(n)->value);
    prev = n;
  }
  EXPECT_EQ(list.Tail(), prev);
  EXPECT_EQ(list.Count(), values.size());
  return values;
}

TEST(cIntrusiveListTest, PushAndRemove) {
  cIntrusiveList list;
  EXPECT_EQ(list.Head(), list.End());
  EXPECT_EQ(list.Tail(), nullptr);

  Item a(1), b(2), c(3);
  list.PushFront(&a);  // into an empty list: head and tail
  EXPECT_EQ(list.Head(), &a);
  EXPECT_EQ(list.Tail(), &a);
  EXPECT_EQ(a.mpNext, list.End());
  list.PushBack(&b);
  list.PushFront(&c);
  EXPECT_EQ(Walk(list), (std::vector<int>{3, 1, 2}));

  EXPECT_EQ(list.Remove(&a), &a);
  EXPECT_EQ(a.mpNext, nullptr);
  EXPECT_EQ(a.mpPrev, nullptr);
  EXPECT_EQ(Walk(list), (std::vector<int>{3, 2}));
  EXPECT_EQ(list.Remove(&a), nullptr);  // not in the list: nothing happens
  list.Remove(&b);
  list.Remove(&c);
  EXPECT_EQ(list.Head(), list.End());
  EXPECT_EQ(list.Tail(), nullptr);
  EXPECT_EQ(list.Count(), 0u);
}

TEST(cIntrusiveListTest, InsertBefore) {
  cIntrusiveList list;
  Item a(1), b(2), c(3), d(4), e(5);
  list.InsertBefore(nullptr, &a);  // null position appends
  list.InsertBefore(&a, &b);       // before the head: new head
  list.InsertBefore(&a, &c);       // in the middle
  list.InsertBefore(nullptr, &d);
  list.InsertBefore(list.Head(), &e);
  // After each insert the list reads 1; 2 1; 2 3 1; 2 3 1 4; 5 2 3 1 4.
  EXPECT_EQ(Walk(list), (std::vector<int>{5, 2, 3, 1, 4}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(a.mpNext, nullptr);
  EXPECT_EQ(list.Tail(), nullptr);
}

TEST(cIntrusiveListTest, Swap) {
  // a and b are zero-based positions, while the values count from 1. In the case with n = 5 the
  // nodes holding 2 and 4 change places, which gives 1 4 3 2 5. Neighbours get cases in both
  // argument orders, because there each node's link points at the other one.
  struct Case {
    int n;
    int a;
    int b;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {2, 0, 1, {2, 1}},                                    // head with tail reverses a pair
      {2, 1, 0, {2, 1}},          {4, 1, 2, {1, 3, 2, 4}},  // adjacent middle nodes
      {4, 2, 1, {1, 3, 2, 4}},    {4, 0, 3, {4, 2, 3, 1}},  // the ends
      {5, 1, 3, {1, 4, 3, 2, 5}},                           // apart
      {3, 1, 1, {1, 2, 3}},                                 // the same node: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.n << ": " << c.a << " <-> " << c.b);
    std::vector<Item> items;
    items.reserve(static_cast<size_t>(c.n));
    cIntrusiveList list;
    for (int i = 0; i < c.n; ++i) items.emplace_back(i + 1);
    // Linking waits until the vector is full, since the list keeps the addresses of its elements
    // and a reallocation would leave those links dangling.
    for (Item& item : items) list.PushBack(&item);
    EXPECT_EQ(list.Swap(&items[static_cast<size_t>(c.a)], &items[static_cast<size_t>(c.b)]),
              &items[static_cast<size_t>(c.b)]);
    EXPECT_EQ(Walk(list), c.expected);
    list.Clear();
  }
}

TEST(cPtrArrayTest, FixedSizeWithOwnedStorage) {
  cPtrArray array(kGlobalPtrArraySize);
  EXPECT_EQ(array.Count(), 256);
  for (int i = 0; i < array.Count(); ++i) EXPECT_EQ(array[i], nullptr);
  int value = 0;
  array[255] = &value;
  EXPECT_EQ(array[255], &value);
  cPtrArray empty(0);
  EXPECT_EQ(empty.Count(), 0);
}

TEST(cHandleTableTest, FillsAfterTheCursorAndWraps) {
  // A handle is the address of a slot, and slot 0 is the null handle, so a table for 4 objects has
  // 5 slots. The constructor also makes the table the one that Instance() returns.
  cHandleTable table(4);
  EXPECT_EQ(cHandleTable::Instance(), &table);
  EXPECT_EQ(table.SlotCount(), 5);
  int objects[6];
  // The cursor starts at 1 and moves before the search: slot 2 first.
  EXPECT_EQ(table.Add(&objects[0]), table.NullHandle() + 2);
  EXPECT_EQ(table.Add(&objects[1]), table.NullHandle() + 3);
  EXPECT_EQ(table.Add(&objects[2]), table.NullHandle() + 4);
  EXPECT_EQ(table.Generation(), 0u);
  // With the cursor on slot 4 the next step goes back to slot 1, passing over slot 0, and this
  // wrap is what raises the generation from 0 to 1.
  EXPECT_EQ(table.Add(&objects[3]), table.NullHandle() + 1);  // wraps to slot 1
  EXPECT_EQ(table.Generation(), 1u);
  EXPECT_EQ(table.CursorSlot(), table.NullHandle() + 1);
  EXPECT_EQ(*table.NullHandle(), nullptr);

  *(table.NullHandle() + 3) = nullptr;  // the owner deleted that system
  // The cursor moves from 1 to slot 2, which objects[0] still occupies, and goes on to the emptied
  // slot 3. Clearing the slot's pointer is all it takes to release it.
  EXPECT_EQ(table.Add(&objects[4]), table.NullHandle() + 3);
  EXPECT_EQ(*(table.NullHandle() + 3), &objects[4]);

  DebugCapture capture;
  EXPECT_EQ(table.Add(&objects[5]), table.NullHandle());  // full: the null handle
  EXPECT_TRUE(capture.Contains("table full"));
  EXPECT_EQ(*table.NullHandle(), nullptr);
}

TEST(cHandleTableTest, EachSlotKeepsTheGenerationItWasFilledIn) {
  cHandleTable table(2);
  int a, b, c;
  // The table has three slots. The first Add takes slot 2 under generation 0, the second wraps to
  // slot 1 and raises the generation to 1, and the third reuses slot 2 without another wrap. The
  // handle's address is the same both times, so the generation is what tells the two fills apart.
  void** first = table.Add(&a);  // slot 2, generation 0
  EXPECT_EQ(table.SlotGeneration(first), 0u);
  *first = nullptr;
  EXPECT_EQ(table.Add(&b), table.NullHandle() + 1);  // wraps: generation 1
  EXPECT_EQ(table.Add(&c), first);                   // slot 2 again
  EXPECT_EQ(table.SlotGeneration(first), 1u);
  EXPECT_EQ(table.SlotGeneration(table.NullHandle()), 0u);
  void* elsewhere = nullptr;
  EXPECT_FALSE(table.Holds(&elsewhere));
  EXPECT_EQ(table.SlotGeneration(&elsewhere), cHandleTable::kNoGeneration);
  EXPECT_FALSE(table.Holds(table.NullHandle() + 3));
}

TEST(cHandleTableTest, GlobalPointerClearedOnDestruction) {
  {
    cHandleTable table(kHandleTableSlots);
    EXPECT_EQ(table.SlotCount(), 1025);
    EXPECT_EQ(cHandleTable::Instance(), &table);
  }
  EXPECT_EQ(cHandleTable::Instance(), nullptr);
}

TEST(KeyValueTableTest, FirstMatchingKey) {
  static const KeyValuePair pairs[] = {{1, "one"}, {2, "two"}, {1, "uno"}, {-5, "minus five"}};
  const KeyValueTable table{pairs, 4};
  EXPECT_STREQ(table.Find(1)->mpValue, "one");
  EXPECT_STREQ(table.Find(-5)->mpValue, "minus five");
  EXPECT_EQ(table.Find(3), nullptr);
  EXPECT_EQ(KeyValueTable{}.Find(1), nullptr);
}

TEST(cFieldLayoutTest, OffsetsAndStride) {
  struct Field {
    const char* name;
    int size;
    int alignment;
    int offset;
  };
  // Each offset is the running size rounded up to the field's alignment. In the second case x ends
  // at 1, y moves up to 2 and ends at 4, and z takes byte 4, so the size is 5; the largest
  // alignment is 2, and rounding 5 up to it gives a stride of 6.
  struct Case {
    std::vector<Field> fields;
    uint32_t size;
    uint32_t alignment;
    uint32_t stride;
  };
  const Case cases[] = {
      {{{"a", 4, 4, 0}, {"b", 1, 1, 4}, {"c", 8, 4, 8}}, 16, 4, 16},
      {{{"x", 1, 1, 0}, {"y", 2, 2, 2}, {"z", 1, 1, 4}}, 5, 2, 6},
      {{{"P-SYSTEM PRIVATE DATA", 4, 4, 0}, {"Position", 12, 4, 4}, {"Colour", 16, 16, 16}}, 32, 16, 32},
  };
  for (const Case& c : cases) {
    cFieldLayout layout;
    for (const Field& f : c.fields) EXPECT_TRUE(layout.AddField(f.name, f.size, f.alignment));
    EXPECT_EQ(layout.Size(), c.size);
    EXPECT_EQ(layout.Alignment(), c.alignment);
    EXPECT_EQ(layout.Stride(), c.stride);
    for (const Field& f : c.fields) {
      cFieldLayout::Handle handle;
      layout.GetField(handle, f.name);
      EXPECT_EQ(handle.mOffset, f.offset) << f.name;
    }
    ASSERT_TRUE(layout.AllocateRecords(10));
    // Allocating records replaces the plain size by the stride, for example 5 by 6 in the second
    // case, so that record n can start at n times that size with its fields aligned.
    EXPECT_EQ(layout.Size(), c.stride);  // finalised
    EXPECT_EQ(layout.Count(), 10);
    EXPECT_EQ(layout.Fields()->Capacity(), static_cast<int>(c.fields.size()));  // shrunk to fit
    // Handles stay bound after finalisation; every record byte is reachable.
    cFieldLayout::Handle last;
    layout.GetField(last, c.fields.back().name);
    EXPECT_EQ(last.mOffset, c.fields.back().offset);
    char* record = layout.Record(9);
    cFieldLayout::Field<char>(record, last) = 'q';
    record[layout.Stride() - 1] = 'e';
  }
}

TEST(cFieldLayoutTest, NamesInAnyOrderAndReaddedNames) {
  cFieldLayout layout;
  const char* names[] = {"mid", "zeta", "alpha", "beta", "omega"};
  for (const char* n : names) layout.AddField(n, 4, 4);
  for (int i = 0; i < 5; ++i) {
    cFieldLayout::Handle h;
    layout.GetField(h, names[i]);
    EXPECT_EQ(h.mOffset, 4 * i) << names[i];
  }
  EXPECT_FALSE(layout.HasField("gamma", 4, 4));  // between two stored names
  // The empty string sorts before every stored name and "zz" after the last, "zeta", so these two
  // lookups run off either end of the sorted entries.
  EXPECT_FALSE(layout.HasField("", 4, 4));
  EXPECT_FALSE(layout.HasField("zz", 4, 4));
  cFieldLayout::Handle missing;
  missing.mOffset = 7;
  layout.GetField(missing, "nothing");
  EXPECT_EQ(missing.mOffset, -1);

  // Adding a name twice keeps one entry, moves it and grows the size.
  layout.AddField("beta", 4, 4);
  // beta was added with 4, 4 yet is found with 1, 1: HasField does not ask for an equal size or
  // alignment.
  EXPECT_TRUE(layout.HasField("beta", 1, 1));
  EXPECT_EQ(layout.Fields()->Count(), 5);
  cFieldLayout::Handle beta;
  layout.GetField(beta, "beta");
  // Five fields of 4 bytes fill 0 to 19, so beta moves to 20 and the size grows to 24. Its old
  // bytes at 12 stay in the record unused.
  EXPECT_EQ(beta.mOffset, 20);
  EXPECT_EQ(layout.Size(), 24u);

  // The map stays in ascending byte order.
  const cFieldMap& map = *layout.Fields();
  for (const cFieldMap::Entry* e = map.Begin() + 1; e < map.End(); ++e) EXPECT_LT(e[-1].mName, e->mName);
}

TEST(cFieldLayoutTest, RefusesWhatDoesNotFit) {
  DebugCapture capture;
  cFieldLayout layout;
  const std::string longName(32, 'n');  // 31 bytes is the most a name holds
  EXPECT_FALSE(layout.AddField(longName.c_str(), 4, 4));
  EXPECT_TRUE(capture.Contains("too long"));
  EXPECT_EQ(layout.Size(), 0u);
  EXPECT_TRUE(layout.AddField(longName.substr(1).c_str(), 4, 4));

  for (int i = 1; i < cFieldLayout::kMaxFields; ++i) {
    ASSERT_TRUE(layout.AddField(("f" + std::to_string(i)).c_str(), 1, 1));
  }
  capture.Clear();
  EXPECT_FALSE(layout.AddField("one too many", 1, 1));
  EXPECT_TRUE(capture.Contains("map full"));
  EXPECT_EQ(layout.Fields()->Count(), cFieldLayout::kMaxFields);

  // The map's own operator[] gives a scratch word for names it cannot take.
  cFieldMap map;
  ASSERT_TRUE(map.Reserve(1));
  map["a"] = 5;
  EXPECT_EQ(map["a"], 5u);
  map["b"] = 9;  // full
  EXPECT_EQ(map.Count(), 1);
  // The 9 written for "b" does not show here: a refused name reads as 0 whatever was last written
  // to the scratch word.
  EXPECT_EQ(map[longName.c_str()], 0u);
  EXPECT_EQ(map.Count(), 1);
}

TEST(cFieldLayoutTest, EmptyLayoutAndCallerStorage) {
  cFieldLayout empty;
  EXPECT_TRUE(empty.AllocateRecords(3));  // no fields: no division by zero
  EXPECT_EQ(empty.Stride(), 0u);

  cFieldLayout layout;
  layout.AddField("v", 8, 8);
  char* storage = new char[8 * 4];
  layout.Init(storage, 4, true);  // owned: freed with the layout
  EXPECT_EQ(layout.Records(), storage);
  EXPECT_EQ(layout.Count(), 4);
  ASSERT_TRUE(layout.AllocateRecords(2));  // replaces (and frees) the owned storage
  EXPECT_NE(layout.Records(), storage);
}

TEST(cFieldLayoutTest, FieldMapBracketLeavesTheProgramHeapPlacementAsItWas) {
  HeapInterface* heap = HeapInterface::Instance();
  ASSERT_NE(heap, nullptr);
  { cFieldLayout layout; }
  // The layout was made and destroyed just above; a placement pushed during its life and not
  // popped would still be on the heap's stack here and show.
  EXPECT_EQ(heap->GetPlacement(), AllocFromBottom);
}

}  // namespace
