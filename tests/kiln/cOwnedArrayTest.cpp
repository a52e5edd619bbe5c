// The owning array: every array it held is destroyed once, at Reset, at a
// move over it or at its end, and never when handed on by Take.
#include "Kiln/cOwnedArray.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

int gLive = 0;

struct Counted {
  Counted() { ++gLive; }
  ~Counted() { --gLive; }
  int mValue = 7;
};

TEST(cOwnedArrayTest, EachArrayIsFreedOnceByItsLastOwner) {
  gLive = 0;
  {
    cOwnedArray<Counted> a;
    EXPECT_FALSE(a);
    ASSERT_TRUE(a.Allocate(3));
    EXPECT_EQ(gLive, 3);
    EXPECT_EQ(a[2].mValue, 7);
    a.Reset(new Counted[2]);
    EXPECT_EQ(gLive, 2) << "the first array freed when the second came";
    cOwnedArray<Counted> b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(gLive, 2);
    cOwnedArray<Counted> c(new Counted[4]);
    c = std::move(b);
    EXPECT_EQ(gLive, 2) << "the array moved over was freed";
    Counted* taken = c.Take();
    EXPECT_FALSE(c);
    delete[] taken;
    EXPECT_EQ(gLive, 0);
    c.Reset(new Counted[1]);
  }
  EXPECT_EQ(gLive, 0) << "the owner's end freed what it held";
}

TEST(cOwnedArrayTest, AllocateValueInitialisesAndReadsAsItsPointer) {
  cOwnedArray<int> a;
  ASSERT_TRUE(a.Allocate(4));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], 0);
  a[1] = 5;
  EXPECT_EQ(a.Get()[1], 5);
  a.Reset();
  EXPECT_EQ(a.Get(), nullptr);
}

}  // namespace
