// The shared stacking of the mission bars: rows move up past empty rows
// above them, and every move is undone exactly.
#include <memory>

#include <gtest/gtest.h>

#include "hud/layout/Layout.h"
#include "tests/hud/HudTestSupport.h"

namespace {

using hudtest::HudTest;

// A bar of row `row` as the HUD lays it out: the body's rectangle.
std::unique_ptr<cDisplayObject> Bar(int32_t row) {
  return std::make_unique<cDisplayObject>(HudBarRect(row, kHudBarBody, 6), "BAR");
}

const float kRowHeight = HudBarRect(0, kHudBarBody, 6).h;

class MessageSlotTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    slot = HudMessageSlot::Get();
    ASSERT_NE(slot, nullptr);
    host.count = 2;
    for (int32_t k = 0; k < 3; ++k) {
      bars[k] = Bar(k);
      ASSERT_TRUE(slot->Register(bars[k].get(), k, 0));
    }
  }
  void Flags(uint32_t r0, uint32_t r1, uint32_t r2, int32_t viewport = 0) {
    slot->SetFlag(r0, 0, viewport);
    slot->SetFlag(r1, 1, viewport);
    slot->SetFlag(r2, 2, viewport);
  }
  float Y(int32_t k) const { return bars[k]->mRect.y; }
  HudMessageSlot* slot = nullptr;
  std::unique_ptr<cDisplayObject> bars[3];
};

TEST_F(MessageSlotTest, RowsMoveUpPastTheEmptyRowsAboveThem) {
  struct Case {
    uint32_t r0, r1;
    float up1, up2;  // rows moved up
  };
  const Case cases[] = {{1, 1, 0, 0}, {0, 1, 1, 1}, {0, 0, 0, 2}, {1, 0, 0, 1}};
  const float y1 = Y(1), y2 = Y(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rows " << c.r0 << c.r1);
    Flags(c.r0, c.r1, 1);
    slot->Update();
    const float step = kRowHeight * HudMessageSlot::kRowShiftFactor;
    // Row 1 is laid out only while its own flag is set.
    EXPECT_NEAR(Y(1), y1 + (c.r1 != 0 ? c.up1 * step : 0.0f), 1e-6f);
    EXPECT_NEAR(Y(2), y2 + c.up2 * step, 1e-6f);
    slot->Revert();
    EXPECT_FLOAT_EQ(Y(1), y1);
    EXPECT_FLOAT_EQ(Y(2), y2);
  }
}

TEST_F(MessageSlotTest, OnOffCyclesNeverDrift) {
  const float y[3] = {Y(0), Y(1), Y(2)};
  for (int i = 0; i < 50; ++i) {
    Flags(i % 2, (i / 2) % 2, 1);
    slot->Update();
  }
  Flags(1, 1, 1);
  slot->Update();
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(Y(k), y[k]) << k;
}

TEST_F(MessageSlotTest, ABarRegisteredWhileAppliedIsLaidOutAtTheNextUpdate) {
  Flags(0, 1, 1);
  slot->Update();
  ASSERT_TRUE(slot->IsApplied());
  std::unique_ptr<cDisplayObject> second = Bar(1);
  const float y = second->mRect.y;
  ASSERT_TRUE(slot->Register(second.get(), 1, 0));
  EXPECT_TRUE(slot->IsDirty());
  slot->Update();
  // Two bars of one row move together, and back on the undo.
  EXPECT_FLOAT_EQ(second->mRect.y - y, slot->GetShift(1, 0));
  EXPECT_FLOAT_EQ(Y(1) - HudBarRect(1, kHudBarBody, 6).y, slot->GetShift(1, 0));
  slot->Revert();
  EXPECT_FLOAT_EQ(second->mRect.y, y);
}

TEST_F(MessageSlotTest, AHolderAndItsPartsMoveByTwiceTheShift) {
  auto holder = std::make_unique<cDisplayObject>(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "HOLDER");
  cDisplayObject* part = new cDisplayObject(HudBarRect(2, kHudBarBody, 6), "PART");
  ASSERT_TRUE(holder->AddChild(part, 0));
  slot->ResetViewport(1);
  ASSERT_TRUE(slot->Register(holder.get(), 2, 1));
  Flags(0, 0, 1, 1);
  slot->Update();
  const float shift = slot->GetShift(2, 1);
  EXPECT_NEAR(shift, part->mRect.h * 0.65f * 2.0f, 1e-6f);
  // The holder moves, and its part within it: drawn twice as far.
  EXPECT_FLOAT_EQ(holder->mRect.y, -1.0f + shift);
  EXPECT_FLOAT_EQ(part->mRect.y, HudBarRect(2, kHudBarBody, 6).y + shift);
}

TEST_F(MessageSlotTest, ResettingOneViewportLeavesTheOthersMovedUntilTheNextUndo) {
  // Viewport 0's registrations give the shared row kinds; viewport 1 uses them.
  std::unique_ptr<cDisplayObject> other = Bar(2);
  const float y = other->mRect.y;
  ASSERT_TRUE(slot->Register(other.get(), 0, 1));
  ASSERT_TRUE(slot->Register(nullptr, 1, 1));
  Flags(0, 1, 1);
  Flags(1, 1, 1, 1);
  slot->Update();
  const float moved = Y(2);
  slot->ResetViewport(1);
  EXPECT_EQ(Y(2), moved);
  // The new HUD of viewport 1 registers its bars again, in the same order.
  ASSERT_TRUE(slot->Register(other.get(), 0, 1));
  ASSERT_TRUE(slot->Register(nullptr, 1, 1));
  ASSERT_TRUE(slot->Register(nullptr, 2, 1));
  slot->Update();
  EXPECT_EQ(Y(2), moved);
  slot->Revert();
  EXPECT_FLOAT_EQ(Y(2), HudBarRect(2, kHudBarBody, 6).y);
  EXPECT_EQ(other->mRect.y, y);
}

TEST_F(HudTest, AHudThatGoesLeavesNoBarBehindInTheMessageSlot) {
  host.count = 2;
  GetHudSwitches().mRushScore = 1;
  HudMessageSlot* slot = HudMessageSlot::Get();
  Hud* first = Hud::Create(1);
  ASSERT_NE(first, nullptr);
  // The item-collect bar and the laps bar's holder.
  EXPECT_EQ(slot->GetCount(1), 2);
  first->Render(cDisplayContext());
  delete first;
  EXPECT_EQ(slot->GetCount(1), 0);
  // The next layout and undo touch nothing of the HUD that went.
  slot->Revert();
  slot->Update();
  slot->Revert();
}

TEST_F(MessageSlotTest, BadRowKindsViewportsAndAFifthBarAreRefused) {
  std::unique_ptr<cDisplayObject> extra = Bar(0);
  EXPECT_FALSE(slot->Register(extra.get(), 3, 0));
  EXPECT_FALSE(slot->Register(extra.get(), 0, 4));
  EXPECT_FALSE(slot->Register(extra.get(), 0, -1));
  EXPECT_TRUE(slot->Register(extra.get(), 0, 0));
  EXPECT_FALSE(slot->Register(extra.get(), 0, 0));
  EXPECT_EQ(slot->GetCount(0), 4);
  slot->SetFlag(1, 5, 0);
  slot->SetFlag(1, 0, 9);
  slot->ResetViewport(7);
  EXPECT_EQ(slot->GetCount(0), 4);
}

}  // namespace
