// The pooled list: a full pool, last-in-first-out reuse, capacity changes
// and the walk that survives unlinking the visited node.
#include <gtest/gtest.h>

#include <vector>

#include "Kiln/PooledList.h"
#include "support/DebugCapture.h"

namespace {

// Each value equals its index, so a walk can be compared with plain numbers. The lists hold the
// addresses of these elements, and Find and Remove look for the same addresses.
int gItems[8] = {0, 1, 2, 3, 4, 5, 6, 7};

// Payload indices from head to tail, checking the back links and the count.
std::vector<int> Walk(const PooledList& list) {
  std::vector<int> out;
  const PooledListNode* prev = nullptr;
  for (const PooledListNode* n = list.Head(); n != nullptr; n = n->mpNext) {
    EXPECT_EQ(n->mpPrev, prev);
    out.push_back(*PayloadOf<int>(n));
    prev = n;
  }
  // After the loop prev is the last node visited, or null for an empty list, so the tail check
  // covers both cases.
  EXPECT_EQ(list.Tail(), prev);
  EXPECT_EQ(list.Count(), int32_t(out.size()));
  return out;
}

TEST(PooledListTest, APoolOfNHandsOutExactlyNNodes) {
  PooledList list;
  EXPECT_EQ(list.PushBack(&gItems[0]), 0) << "no pool yet";
  ASSERT_TRUE(list.InitPool(3));
  EXPECT_EQ(list.PushBack(&gItems[1]), 1);
  // Pushing 0 in front of 1 and then 2 at the back uses up the three nodes and gives the order 0,
  // 1, 2.
  EXPECT_TRUE(list.PushFront(&gItems[0]));
  EXPECT_EQ(list.PushBack(&gItems[2]), 1);
  EXPECT_EQ(list.PushBack(&gItems[3]), 0);
  EXPECT_FALSE(list.PushFront(&gItems[3]));
  EXPECT_EQ(Walk(list), (std::vector<int>{0, 1, 2})) << "the refused adds left the list as it was";
  EXPECT_EQ(list.GetPool()->GetFreeCount(), 0);
}

TEST(PooledListTest, FreedNodesAreReusedLastInFirstOut) {
  NodePool pool;
  ASSERT_EQ(pool.SetCapacity(4), 1);
  PooledListNode* first = pool.Take();
  PooledListNode* a = pool.Take();
  PooledListNode* b = pool.Take();
  EXPECT_EQ(a, first + 1) << "a reset pool hands out its nodes in array order";
  pool.GiveBack(a);
  pool.GiveBack(b);
  // Giving back null is ignored: the count is 3 from a, b and the one node that was never taken.
  pool.GiveBack(nullptr);
  EXPECT_EQ(pool.GetFreeCount(), 3);
  // b was returned last and so leaves first, then a, and only then the untouched fourth node; a
  // fifth take gets null.
  EXPECT_EQ(pool.Take(), b);
  EXPECT_EQ(pool.Take(), a);
  EXPECT_EQ(pool.Take(), first + 3);
  EXPECT_EQ(pool.Take(), nullptr);
}

TEST(PooledListTest, CapacityChanges) {
  DebugCapture capture;
  PooledList list;
  ASSERT_TRUE(list.InitPool(2));
  list.PushBack(&gItems[0]);
  PooledListNode* node = list.Head();

  // The same capacity keeps the array and the linked node.
  EXPECT_TRUE(list.InitPool(2));
  EXPECT_EQ(list.Head(), node);
  EXPECT_EQ(Walk(list), (std::vector<int>{0}));

  // Another capacity would delete the linked node: refused.
  EXPECT_FALSE(list.InitPool(5));
  EXPECT_TRUE(capture.Contains("capacity 5 refused"));
  EXPECT_EQ(list.GetCapacity(), 2);
  EXPECT_EQ(Walk(list), (std::vector<int>{0}));

  // On an empty list the array is made anew and every node is free.
  list.RemoveAll();
  EXPECT_TRUE(list.InitPool(5));
  EXPECT_EQ(list.GetPool()->GetFreeCount(), 5);
  // A refused capacity on an empty list still leaves it without nodes to hand out, as the failing
  // PushBack shows.
  EXPECT_FALSE(list.InitPool(0)) << "no array for a capacity below 1";
  EXPECT_EQ(list.PushBack(&gItems[0]), 0);
  EXPECT_FALSE(list.InitPool(NodePool::kMaxCapacity + 1));
}

TEST(PooledListTest, UnlinkFindRemoveAndClear) {
  PooledList list;
  ASSERT_TRUE(list.InitPool(4));
  for (int i = 0; i < 4; ++i) list.PushBack(&gItems[i]);
  EXPECT_TRUE(list.Remove(&gItems[0]));  // head
  EXPECT_TRUE(list.Remove(&gItems[3]));  // tail
  EXPECT_FALSE(list.Remove(&gItems[3])) << "not listed: nothing changes";
  EXPECT_EQ(Walk(list), (std::vector<int>{1, 2}));
  EXPECT_EQ(list.Find(&gItems[2]), list.Tail());
  // Two nodes are left, so the first call unlinks a head that has a successor and the second the
  // sole node, which must reset head and tail together.
  list.Unlink(list.Head());
  list.Unlink(list.Head());
  EXPECT_EQ(list.Head(), nullptr);
  EXPECT_EQ(list.Tail(), nullptr);

  list.PushBack(&gItems[5]);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.GetPool(), nullptr) << "clear deletes the pool";
  EXPECT_EQ(list.PushBack(&gItems[5]), 0);
}

TEST(PooledListTest, TheWalkSurvivesUnlinkingTheVisitedNode) {
  PooledList list;
  ASSERT_TRUE(list.InitPool(5));
  for (int i = 0; i < 5; ++i) list.PushBack(&gItems[i]);
  std::vector<int> visited;
  // NextWalk takes no node, so the list itself keeps the position. Reading n->mpNext after the
  // unlink would depend on a node that is already back in the pool.
  for (PooledListNode* n = list.BeginWalk(); n != nullptr; n = list.NextWalk()) {
    const int value = *PayloadOf<int>(n);
    visited.push_back(value);
    // Values 0, 2 and 4 are the head, a middle node and the tail, so each kind of unlink happens
    // during the walk.
    if (value % 2 == 0) list.Unlink(n);
  }
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Walk(list), (std::vector<int>{1, 3}));
}

}  // namespace
