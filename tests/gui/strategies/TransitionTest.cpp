// The transition strategies and screen overlays: the alpha fade's mode rows
// and its timing on an owner stepped through its display states, the
// slide-and-zoom's sizes, the focus border's colours and frame, the aspect
// modifier's rectangles and the unsafe-region bands on a full-size screen.
#include "gui/strategies/cDSTransition.h"

#include "gui/GuiDrawSupport.h"
#include "gui/GuiTestSupport.h"
#include "gui/display/Display.h"
#include "gui/strategies/cDSAspectModifier.h"
#include "gui/strategies/cDSFocusBorder.h"

namespace guitest {
namespace {

// Only the rectangle and the alpha differ between tests; the other arguments stay fixed, so the
// effect of a PreRender can be read back from GetRect() and alpha alone.
cDisplayContext Context(float x, float y, float w, float h, float alpha = 1.0f) {
  return cDisplayContext(x, y, w, h, alpha, 0.0f, 3, 3);
}

// A page in a root list, stepped through its states.
struct Owner {
  // Tests step the page through root.Update rather than by setting its state, so the list, the
  // page and its strategy advance together, as they must for a strategy to hold back a state
  // change.
  cDisplayObjectList root;
  tObject* page = new tObject("OWNER");
  Owner() { root.AddChild(page, 0); }
};

TEST(AlphaFade, ModeRows) {
  using S = cDisplayObject;
  // Each row is one Update from a given amount. 0.5 + 0.25 = 0.75 is still on its way and reports
  // busy, while 0.9 + 0.25 would pass 1, so it is held at 1 and reports kUpdateNone; 0.1 - 0.25 is
  // held at 0 in the same way. The cut half of a mode jumps to its end value from any amount, and
  // in ACTIVE the amount stays put.
  struct Row {
    uint32_t mode, state;
    float before;
    UpdateResult result;
    float after;
  };
  // Steps of 0.25 (0.075 s of a 0.3 s fade).
  const Row rows[] = {
      {cDSAlphaFade::kCutInFadeOut, S::TRANSITION_IN, 0.5f, kUpdateNone, 1.0f},
      {cDSAlphaFade::kFadeInCutOut, S::TRANSITION_OUT, 0.5f, kUpdateNone, 0.0f},
      {cDSAlphaFade::kFadeInCutOut, S::TRANSITION_IN, 0.5f, kUpdateBusy, 0.75f},
      {cDSAlphaFade::kFadeInAndOut, S::TRANSITION_IN, 0.9f, kUpdateNone, 1.0f},
      {cDSAlphaFade::kCutInFadeOut, S::TRANSITION_OUT, 0.5f, kUpdateBusy, 0.25f},
      {cDSAlphaFade::kFadeInAndOut, S::TRANSITION_OUT, 0.1f, kUpdateNone, 0.0f},
      {cDSAlphaFade::kFadeInAndOut, S::ACTIVE, 0.5f, kUpdateBusy, 0.5f},
      {cDSAlphaFade::kManual, S::TRANSITION_IN, 0.5f, kUpdateBusy, 0.5f},  // no manual fade running
  };
  for (const Row& row : rows) {
    cDisplayObject owner("ID_OWNER");
    cDSAlphaFade* fade = new cDSAlphaFade(0.3f, row.mode);
    owner.AddStrategy(fade, 0);
    // The state is written directly, with no list involved, so the row checks what Update does in
    // that state and nothing else.
    owner.mDisplayState = row.state;
    fade->mAmount = row.before;
    EXPECT_EQ(fade->Update(0.075f), row.result) << row.mode << " " << row.state;
    EXPECT_FLOAT_EQ(fade->mAmount, row.after) << row.mode << " " << row.state;
    // The owner goes out of scope at the end of this pass, so it is put back to rest rather than
    // left in the middle of a transition.
    owner.mDisplayState = S::INACTIVE;
  }

  // Manual fades rise and fall in turn.
  cDisplayObject owner("ID_OWNER");
  cDSAlphaFade* manual = new cDSAlphaFade(0.3f, cDSAlphaFade::kManual);
  owner.AddStrategy(manual, 0);
  // A manual fade moves only while this flag is set. Two steps of 0.15 s are two halves of the 0.3
  // s, so the second one reaches 1. Finishing clears the flag and flips mManualRising, which makes
  // the next start run the other way.
  manual->mManualRunning = 1;
  EXPECT_EQ(manual->Update(0.15f), kUpdateBusy);
  EXPECT_EQ(manual->Update(0.15f), kUpdateNone);
  EXPECT_EQ(manual->mAmount, 1.0f);
  EXPECT_EQ(manual->mManualRunning, 0u);
  EXPECT_EQ(manual->mManualRising, 0u);
  manual->mManualRunning = 1;
  // A time of 0 with a step of 0 would be 0/0 if simply divided, and the NaN would spread into the
  // alpha. The fade has to land exactly on its end instead, which is 0 here because the first fade
  // left mManualRising at 0.
  manual->mFadeTime = 0.0f;  // a zero time completes at once
  EXPECT_EQ(manual->Update(0.0f), kUpdateNone);
  EXPECT_EQ(manual->mAmount, 0.0f);
  EXPECT_EQ(manual->mManualRising, 1u);

  // PreRender multiplies the context's alpha by the amount: 0.8 x 0.5 = 0.4.
  cDisplayContext c = Context(-1.0f, -1.0f, 2.0f, 2.0f, 0.8f);
  manual->mAmount = 0.5f;
  manual->PreRender(c);
  EXPECT_FLOAT_EQ(c.alpha, 0.4f);
  manual->mAmount = 3.0f;
  // PreRender changes the context in place, so the alpha has to be set again. The product would
  // now be 0.8 x 3 = 2.4.
  c.alpha = 0.8f;
  manual->PreRender(c);
  EXPECT_FLOAT_EQ(c.alpha, 1.0f);  // clamped
}

TEST(AlphaFade, AFadeInAndOutHoldsItsOwnerUntilOpaque) {
  Owner owner;
  cDSAlphaFade* fade = new cDSAlphaFade(0.3f, cDSAlphaFade::kFadeInAndOut);
  fade->mAmount = 0.7f;  // every appearance starts transparent
  owner.page->AddStrategy(fade, 0);
  for (int step = 1; step <= 3; ++step) {
    // The first step must give 0.25 and not 0.95, which shows that the 0.7 was dropped when the
    // page appeared. While the fade reports busy the page stays in TRANSITION_IN.
    owner.root.Update(0.075f);
    EXPECT_EQ(owner.page->mDisplayState, cDisplayObject::TRANSITION_IN) << step;
    EXPECT_FLOAT_EQ(fade->mAmount, 0.25f * float(step));
  }
  owner.root.Update(0.075f);  // 0.3 s after it became visible
  EXPECT_EQ(owner.page->mDisplayState, cDisplayObject::ACTIVE);
  EXPECT_EQ(fade->mAmount, 1.0f);
  // Busy is this mode's normal answer in ACTIVE, as in ModeRows. It passes up through root.Update
  // but must not move the page out of ACTIVE.
  EXPECT_EQ(fade->Update(0.075f), kUpdateBusy);
  EXPECT_EQ(owner.root.Update(0.075f), kUpdateBusy);
  EXPECT_EQ(owner.page->mDisplayState, cDisplayObject::ACTIVE);
}

TEST(AlphaFade, AFadeInCutOutVanishesInTheUpdateItsOwnerTurnsOff) {
  Owner owner;
  cDSAlphaFade* fade = new cDSAlphaFade(0.3f, cDSAlphaFade::kFadeInCutOut);
  owner.page->AddStrategy(fade, 0);
  // Four steps of 0.25 finish the fade in, so the page is fully shown before it is turned off.
  for (int step = 0; step < 4; ++step) owner.root.Update(0.075f);
  ASSERT_EQ(owner.page->mDisplayState, cDisplayObject::ACTIVE);
  // The cut reports kUpdateNone at once, so nothing holds the page in TRANSITION_OUT and a single
  // Update takes it from ACTIVE to INACTIVE.
  owner.page->SetVisible(false);
  owner.root.Update(0.075f);
  EXPECT_EQ(fade->mAmount, 0.0f);
  EXPECT_EQ(owner.page->mDisplayState, cDisplayObject::INACTIVE);
}

TEST(SlideAndZoom, SizesByModeAndProgress) {
  Owner owner;
  cDSSlideAndZoom* zoom = new cDSSlideAndZoom(0.5f, 0.0f, 0.0f, 0.001f, cDSSlideAndZoom::kScaleBoth);
  owner.page->AddStrategy(zoom, 0);
  // 0.05 s of the 0.5 s is a tenth. The scale is then 0.1009, so the 2 x 1 rectangle shrinks to
  // 0.2018 x 0.1009 and its corner moves to half of that from the centre.
  owner.root.Update(0.05f);
  EXPECT_EQ(owner.page->mDisplayState, cDisplayObject::TRANSITION_IN);
  EXPECT_EQ(zoom->mShown, 1u);
  cDisplayContext c = Context(-1.0f, -0.5f, 2.0f, 1.0f);
  zoom->PreRender(c);
  // A tenth of its size (0.1 + 0.9 x 0.001), about its centre.
  ExpectRect(c.GetRect(), cRect(-0.1009f, -0.05045f, 0.2018f, 0.1009f));
  // Nine more steps make ten, the full 0.5 s, so the rectangle must now come through unchanged.
  for (int step = 0; step < 9; ++step) owner.root.Update(0.05f);
  EXPECT_EQ(owner.page->mDisplayState, cDisplayObject::ACTIVE);
  // The earlier PreRender shrank this context in place, so a fresh one is needed.
  c = Context(-1.0f, -0.5f, 2.0f, 1.0f);
  zoom->PreRender(c);
  ExpectRect(c.GetRect(), cRect(-1.0f, -0.5f, 2.0f, 1.0f));

  // Scaling is about the centre: at 0.5 a width of 2 becomes 1 and its left edge moves from -1 to
  // -0.5, with the other axis untouched. In the pop rows the scale is twice the amount, so 0.25
  // gives half size and 0.75 one and a half times the full size.
  struct Row {
    uint32_t mode;
    float amount;
    cRect rect;
  };
  const Row rows[] = {{cDSSlideAndZoom::kScaleWidth, 0.5f, cRect(-0.5f, -1.0f, 1.0f, 2.0f)},
                      {cDSSlideAndZoom::kScaleHeight, 0.5f, cRect(-1.0f, -0.5f, 2.0f, 1.0f)},
                      {cDSSlideAndZoom::kPop, 0.25f, cRect(-0.5f, -0.5f, 1.0f, 1.0f)},
                      {cDSSlideAndZoom::kPop, 0.75f, cRect(-1.5f, -1.5f, 3.0f, 3.0f)}};
  for (const Row& row : rows) {
    cDSSlideAndZoom z(0.5f, 0.0f, 0.0f, 0.0f, row.mode);
    // No owner and no Update are needed here, because PreRender works from the mode and the
    // amount.
    z.mAmount = row.amount;
    cDisplayContext rc = Context(-1.0f, -1.0f, 2.0f, 2.0f);
    z.PreRender(rc);
    ExpectRect(rc.GetRect(), row.rect);
  }

  // A pop runs only once started; a zero time completes it at once.
  cDSSlideAndZoom pop(0.0f, 0.0f, 0.0f, 0.0f, cDSSlideAndZoom::kPop);
  // A pop that has not been started answers busy, like the manual fade without a running flag, and
  // leaves its amount alone. kUpdateNone comes with the update that finishes it, which also clears
  // mPopRunning.
  EXPECT_EQ(pop.Update(0.1f), kUpdateBusy);
  EXPECT_EQ(pop.mAmount, 0.0f);
  pop.mPopRunning = 1;
  EXPECT_EQ(pop.Update(0.0f), kUpdateNone);
  EXPECT_EQ(pop.mAmount, 1.0f);
  EXPECT_EQ(pop.mPopRunning, 0u);
}

TEST(AspectModifier, RectanglesForA169Screen) {
  DisplayManager manager(4, 0);
  // k is 4:3 divided by 16:9. Modifier 1 multiplies the width by k about the centre, so x = (1 -
  // 0.75) / 2 = 0.125. Modifier 3 divides the height by k, giving 4/3 and y = -1/6. Modifiers 2
  // and 4 go half as far: (1 + 0.75) / 2 = 0.875 and (1 + 4/3) / 2 = 7/6.
  struct Row {
    uint32_t modifier;
    cRect rect;
  };
  // The owner's 4:3 rectangle is (0, 0, 1, 1); k = 0.75.
  const Row rows[] = {{0, cRect(0.0f, 0.0f, 1.0f, 1.0f)},
                      {1, cRect(0.125f, 0.0f, 0.75f, 1.0f)},
                      {2, cRect(0.0625f, 0.0f, 0.875f, 1.0f)},
                      {3, cRect(0.0f, -1.0f / 6.0f, 1.0f, 4.0f / 3.0f)},
                      {4, cRect(0.0f, -1.0f / 12.0f, 1.0f, 7.0f / 6.0f)}};
  for (const Row& row : rows) {
    cDisplayObject* owner = new cDisplayObject(cRect(0.0f, 0.0f, 1.0f, 1.0f), "ID_ASPECT");
    ASSERT_TRUE(manager.AddObject(owner, cDisplayObjectList::kAddImmediately));
    cDSAspectModifier* aspect = new cDSAspectModifier();
    owner->AddStrategy(aspect, 0);
    aspect->SetModifier(row.modifier);
    ExpectRect(owner->mRect, cRect(0.0f, 0.0f, 1.0f, 1.0f));  // 4:3: unchanged
    manager.SetAspectMode(1);
    EXPECT_NEAR(owner->mRect.x, row.rect.x, 1e-6) << row.modifier;
    EXPECT_NEAR(owner->mRect.y, row.rect.y, 1e-6) << row.modifier;
    EXPECT_NEAR(owner->mRect.w, row.rect.w, 1e-6) << row.modifier;
    EXPECT_NEAR(owner->mRect.h, row.rect.h, 1e-6) << row.modifier;
    // Going back must restore the 4:3 rectangle itself; a modifier applied again to the changed
    // rectangle would drift with each switch.
    manager.SetAspectMode(0);
    ExpectRect(owner->mRect, cRect(0.0f, 0.0f, 1.0f, 1.0f));
    manager.DeleteAllObjects();
  }
}

TEST(AspectModifier, TheModifierRectangleKeepsEditsMadeOnA169Screen) {
  DisplayManager manager(4, 0);
  cDisplayObject* owner = new cDisplayObject(cRect(0.0f, 0.0f, 1.0f, 1.0f), "ID_ASPECT");
  ASSERT_TRUE(manager.AddObject(owner, cDisplayObjectList::kAddImmediately));
  cDSAspectModifier* aspect = new cDSAspectModifier();
  owner->AddStrategy(aspect, 0);

  // Set by property: mode 5 starts from the 4:3 rectangle.
  cPropertyList::Entry* entry = aspect->mProperties.Find("MMODIFIER", false);
  ASSERT_NE(entry, nullptr);
  // SetType takes the value by address, so the constant needs a variable, which stays in scope
  // past SetProperty.
  uint32_t five = cDSAspectModifier::kModifierRect;
  cVariant value;
  value.SetType(cVariant::kU32, &five, false);
  aspect->SetProperty(entry, value);
  ExpectRect(aspect->mModifierRect, cRect(0.0f, 0.0f, 1.0f, 1.0f));

  manager.SetAspectMode(1);
  owner->SetRect(cRect(0.2f, 0.0f, 0.5f, 1.0f));  // edited on the wide screen
  // The edit made on the wide screen belongs to the modifier rectangle. Switching back has to
  // store it there and give the owner its untouched 4:3 rectangle, so that the next switch to 16:9
  // can bring the edit back.
  manager.SetAspectMode(0);
  ExpectRect(owner->mRect, cRect(0.0f, 0.0f, 1.0f, 1.0f));
  ExpectRect(aspect->mModifierRect, cRect(0.2f, 0.0f, 0.5f, 1.0f));
  manager.SetAspectMode(1);
  ExpectRect(owner->mRect, cRect(0.2f, 0.0f, 0.5f, 1.0f));
  // On the wide screen a new modifier rectangle reaches the owner at once, without another aspect
  // switch.
  aspect->SetModifierRect(cRect(-1.0f, -1.0f, 0.5f, 0.5f));
  ExpectRect(owner->mRect, cRect(-1.0f, -1.0f, 0.5f, 0.5f));
}

class OverlayTest : public GuiDrawTest {};

TEST_F(OverlayTest, AFocusBorderShowsTheFocusAndFramesItsOwner) {
  tObject* page = new tObject("ID_PAGE");
  ASSERT_TRUE(mManager->AddObject(page, cDisplayObjectList::kAddImmediately));
  tObject* watched = new tObject("ID_ROW", cRect(-1.0f, -1.0f, 2.0f, 2.0f));
  ASSERT_TRUE(page->AddChild(watched, cDisplayObjectList::kAddImmediately));
  cDSFocusBorder* border = new cDSFocusBorder(watched, "Init\\White", nullptr);
  watched->AddStrategy(border, 0);
  tObject* inside = new tObject("ID_INSIDE");
  ASSERT_TRUE(watched->AddChild(inside, cDisplayObjectList::kAddImmediately));

  struct Row {
    uint32_t focus;
    // The expected low byte of the sampled pixel: 127 is about half of 255 and 63 about a quarter.
    // Gaining focus already counts as focused, and losing it as unfocused.
    int grey;
  };
  const Row rows[] = {{cDisplayObject::UNFOCUSED, 63},
                      {cDisplayObject::GAINING_FOCUS, 127},
                      {cDisplayObject::FOCUSED, 127},
                      {cDisplayObject::LOSING_FOCUS, 63}};
  for (const Row& row : rows) {
    watched->mFocusState = row.focus;
    // The screen is cleared in each pass so that the sampled pixel comes from this row's state
    // alone.
    Fill(0xFF000000u);
    mManager->Render();
    EXPECT_NEAR(int(At(-0.9f, 0.0f) & 255), row.grey, 1) << row.focus;
  }
  // The child draws inside the frame: a tenth of the size taken away.
  ASSERT_FALSE(inside->mContexts.empty());
  // The strategy sits on the parent, yet the child's context is the one that shrinks: 0.9 x 2 =
  // 1.8, still centred. The last recorded context is from the latest Render.
  ExpectRect(inside->mContexts.back().GetRect(), cRect(-0.9f, -0.9f, 1.8f, 1.8f));

  // The border takes the flag by address. The owner is still LOSING_FOCUS from the last row, so
  // the full green below comes from the highlight and not from the focus.
  uint32_t highlight = 1;
  border->mpHighlight = &highlight;
  border->SetColour(0.0f, 1.0f, 0.0f, 1.0f);
  mManager->Render();
  EXPECT_EQ(At(-0.9f, 0.0f), 0xFF00FF00u);
}

class FullScreenTest : public OverlayTest {
 protected:
  // gtest constructs the fixture before it calls SetUp, so the size is already in place when the
  // base class sets up. The pixel positions in the test assume exactly 640 x 480.
  FullScreenTest() {
    mScreenWidth = 640.0f;
    mScreenHeight = 480.0f;
  }
};

TEST_F(FullScreenTest, TheUnsafeRegionBandsAtTheScriptsSizes) {
  mManager->Update(0.0f);  // the top-level page turns on
  Fill(0xFF000000u);
  mManager->Render();
  for (uint32_t y : {10u, 240u, 470u})  // made disabled
    for (uint32_t x : {10u, 320u, 630u}) EXPECT_EQ(Pixel(x, y), 0xFF000000u);

  mManager->SetUnsafeRegionSize(0.07f, 0.15f);
  mManager->SetUnsafeRegionEnabled(true);
  mManager->Render();
  // 0.07 of the half width is 22.4 pixels of 640; 0.15 of the half height
  // 36 pixels of 480. Red at 0.2 over black.
  const uint32_t band = 0xFF330000u;
  // A pixel belongs to a band when its centre does. The left band ends at 22.4, so 21 (centre
  // 21.5) is in and 22 (22.5) is out; the right one starts at 617.6, so 617 is out and 618 in.
  // Down the screen the edges are at 36 and 444. The band colour's 0x33 is 51, or 0.2 x 255.
  struct Probe {
    uint32_t x, y;
    bool inBand;
  };
  const Probe probes[] = {{21, 240, true}, {22, 240, false}, {618, 240, true}, {617, 240, false},
                          {320, 35, true}, {320, 36, false}, {320, 444, true}, {320, 443, false},
                          {10, 10, true},  {630, 470, true}, {320, 240, false}};
  // The corner probes would catch overlapping bands: red blended twice gives 0.2 + 0.8 x 0.2 =
  // 0.36, far from the 0.2 allowed here.
  for (const Probe& p : probes) {
    EXPECT_TRUE(rendertest::Near(Pixel(p.x, p.y), p.inBand ? band : 0xFF000000u, 1, true))
        << p.x << "," << p.y << " " << std::hex << Pixel(p.x, p.y);
  }
  // The bands never overlap, and the usual states are back afterwards.
  EXPECT_EQ(Pixel(10, 10), Pixel(10, 240));
  // The device keeps its render states between draws, so anything the bands left changed would
  // carry over into whatever is drawn next.
  EXPECT_EQ(device->GetRenderState(Platform::RenderState::ZFunc), uint32_t(Platform::kCmpLessEqual));
  EXPECT_EQ(device->GetRenderState(Platform::RenderState::ZWriteEnable), uint32_t(Platform::kTrue));
  EXPECT_EQ(device->GetRenderState(Platform::RenderState::AlphaBlendEnable), uint32_t(Platform::kFalse));
}

}  // namespace
}  // namespace guitest
