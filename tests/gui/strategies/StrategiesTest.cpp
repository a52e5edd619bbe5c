// The slide, jitter and zoom strategies on owners stepped through their
// display states, and every timed step with a zero duration.
#include "gui/strategies/cDSSlide.h"

#include <cmath>

#include <gtest/gtest.h>

#include "gui/GuiTestSupport.h"
#include "gui/base/Base.h"

namespace {

using guitest::ExpectRect;
using guitest::tObject;

// Only place, size and alpha vary between the tests; the last three arguments stay the same for
// all of them.
cDisplayContext Context(float x, float y, float w, float h, float alpha = 1.0f) {
  return cDisplayContext(x, y, w, h, alpha, 0.0f, 3, 3);
}

// A page in a root list, to be stepped through its states.
struct Owner {
  // The list and the page are both made by their initialisers before the constructor body runs, so
  // AddChild gets a finished page.
  cDisplayObjectList root;
  tObject* page = new tObject("OWNER");
  Owner() { root.AddChild(page, 0); }
};

TEST(Slide, ASlideInOverExactlyItsDurationEndsInTheFrameItArrives) {
  Owner owner;
  cDSSlide* slide = new cDSSlide(1.0f, 0.0f, 0, 0.5f, cDSSlide::kSlideIn, 0.0f);
  owner.page->AddStrategy(slide, 0);
  // Stepping the root list rather than the slide lets the page's display state move along with its
  // strategy: 0.25 of 0.5 seconds is progress 0.5, so the page is still in transition.
  owner.root.Update(0.25f);
  EXPECT_EQ(owner.page->mDisplayState, cDisplayObject::TRANSITION_IN);
  EXPECT_FLOAT_EQ(slide->mProgress, 0.5f);
  EXPECT_EQ(slide->mShown, 1);

  cDisplayContext c = Context(-1.0f, -1.0f, 2.0f, 2.0f, 0.75f);
  slide->PreRender(c);
  // With the third argument 0 the slide runs from the place to the target (1, 0): x = -1 + (1 + 1)
  // x 0.5 = 0, y = -1 + (0 + 1) x 0.5 = -0.5.
  ExpectRect(c.GetRect(), cRect(0.0f, -0.5f, 2.0f, 2.0f));
  EXPECT_EQ(c.alpha, 0.75f);  // no fade: alpha untouched

  owner.root.Update(0.25f);
  EXPECT_EQ(owner.page->mDisplayState, cDisplayObject::ACTIVE);
  EXPECT_EQ(slide->mProgress, 1.0f);
}

TEST(Slide, ASlideFromItsTargetWithAFadeAndTheOneShotMode) {
  Owner owner;
  cDSSlide* slide = new cDSSlide(0.0f, -1.0f, 1, 1.0f, cDSSlide::kSlideInAndOut, 0.5f);
  owner.page->AddStrategy(slide, 0);
  owner.root.Update(0.25f);
  EXPECT_FLOAT_EQ(slide->mProgress, 0.25f);
  // The factor is 1 + 0.25 / 0.5 = 1.5, which turns the context's alpha of 0.5 into 0.75 below.
  EXPECT_FLOAT_EQ(slide->mAlphaFactor, 1.5f);  // starts at 1 and is clamped only in the context
  cDisplayContext c = Context(0.5f, 1.0f, 1.0f, 1.0f, 0.5f);
  slide->PreRender(c);
  EXPECT_FLOAT_EQ(c.x, 0.125f);  // target + (place - target) x progress
  EXPECT_FLOAT_EQ(c.y, -0.5f);
  EXPECT_FLOAT_EQ(c.alpha, 0.75f);

  // Hidden: the strategy forgets its progress and alpha.
  slide->OnHide();
  EXPECT_EQ(slide->mShown, 0);
  EXPECT_EQ(slide->mAlphaFactor, 0.0f);

  cDSSlide shot(2.0f, 0.0f, 0, 0.5f, cDSSlide::kSlideWhenTriggered, 0.25f);
  owner.page->AddStrategy(&shot, 0);
  // Until it is triggered the one-shot slide reports busy and counts no time, so this 0.1 is not
  // part of the 0.5 seconds that follow.
  EXPECT_EQ(shot.Update(0.1f), kUpdateBusy);
  EXPECT_EQ(shot.mProgress, 0.0f);
  shot.mTriggered = 1;
  EXPECT_EQ(shot.Update(0.25f), kUpdateBusy);
  EXPECT_EQ(shot.Update(0.25f), kUpdateNone);
  EXPECT_EQ(shot.mProgress, 1.0f);
  EXPECT_EQ(shot.mAlphaFactor, 0.0f);
  EXPECT_EQ(shot.mTriggered, 0);
  // The slide is a local declared after the owner and so destroyed first; left linked, the page
  // would keep a pointer to a dead object.
  owner.page->UnlinkStrategy(&shot);
}

TEST(Zoom, OutAndBackTakesHalfTheDurationEachWay) {
  Owner owner;
  cDSZoomTransition* zoom = new cDSZoomTransition(1.0f, 1.0f, 2.0f, 3);
  owner.page->AddStrategy(zoom, 0);
  int frames = 0;
  float largest = 0.0f;
  // The update that finishes ends the loop without counting itself, hence frames + 1 below: 30
  // steps out and 30 back at 60 a second.
  for (; frames < 200 && zoom->Update(1.0f / 60.0f) == kUpdateBusy; ++frames) {
    cDisplayContext c = Context(-1.0f, -1.0f, 2.0f, 2.0f);
    zoom->PreRender(c);
    largest = std::fmax(largest, c.w);
  }
  EXPECT_EQ(frames + 1, 60);
  EXPECT_FLOAT_EQ(largest, 4.0f);
  EXPECT_EQ(zoom->mProgress, 0.0f);
  EXPECT_TRUE(zoom->IsEnabled());
}

TEST(Zoom, GrowOnceWaitsForAVisibleOwnerAndModeFourBacksOffFromOneThenStops) {
  Owner owner;
  cDSZoomTransition* grow = new cDSZoomTransition(0.5f, 0.5f, 1.0f, 1);
  owner.page->AddStrategy(grow, 0);
  owner.page->SetVisible(false);
  // While the owner is hidden the zoom stays busy without moving, so the full 0.5 seconds still
  // lie ahead once it shows.
  EXPECT_EQ(grow->Update(0.25f), kUpdateBusy);
  EXPECT_EQ(grow->mProgress, 0.0f);
  owner.page->SetVisible(true);
  EXPECT_EQ(grow->Update(0.25f), kUpdateBusy);
  EXPECT_EQ(grow->Update(0.25f), kUpdateNone);
  // A finished grow rests just past 1, a gap that EXPECT_FLOAT_EQ does tell from 1, and a further
  // update still reports kUpdateNone.
  EXPECT_FLOAT_EQ(grow->mProgress, 1.0001f);
  EXPECT_EQ(grow->Update(0.25f), kUpdateNone);

  cDSZoomTransition* pop = new cDSZoomTransition(1.0f, 0.5f, 2.0f, 4);
  owner.page->AddStrategy(pop, 0);
  EXPECT_EQ(pop->Update(0.25f), kUpdateBusy);
  EXPECT_EQ(pop->mProgress, 0.0f);
  pop->mTriggered = 1;
  // Each way takes half of the 1 second duration, so a step of 0.25 moves the progress by 0.5.
  pop->Update(0.25f);  // 0.5
  pop->Update(0.25f);  // 1: turning back
  ASSERT_EQ(pop->mReturning, 1);
  pop->Update(0.25f);  // 0.5 on the way back
  cDisplayContext c = Context(-1.0f, -1.0f, 2.0f, 2.0f);
  pop->PreRender(c);
  EXPECT_FLOAT_EQ(c.w, 3.0f);  // 1 + (2 - 1) x 0.5, not 0.5 + 1.5 x 0.5
  // The zoom keeps the centre: the width grows from 2 to 3, so the left edge moves out by half of
  // that, from -1 to -1.5.
  EXPECT_FLOAT_EQ(c.x, -1.5f);
  // Landing exactly on 0 does not end mode 4; only the next step, which would go below 0, finishes
  // it and disables the strategy.
  pop->Update(0.25f);  // 0: not below yet
  EXPECT_TRUE(pop->IsEnabled());
  EXPECT_EQ(pop->Update(0.25f), kUpdateNone);
  EXPECT_FALSE(pop->IsEnabled());

  // New parameters also clear the progress, direction and trigger left from the last run, so mode
  // 2 makes no progress in the update below.
  pop->SetParams(2.0f, 1.0f, 3.0f, 2);
  EXPECT_EQ(pop->mProgress, 0.0f);
  EXPECT_EQ(pop->mReturning, 0);
  EXPECT_EQ(pop->mTriggered, 0);
  EXPECT_EQ(pop->Update(0.5f), kUpdateBusy);
  EXPECT_EQ(pop->mProgress, 0.0f);
}

TEST(Jitter, ShakesAboutThePlaceFromTheSharedGeneratorAndStandsStillWithoutAmplitude) {
  cDSJitter still;
  cDisplayContext c = Context(0.25f, -0.5f, 1.0f, 0.5f);
  for (int i = 0; i < 5; ++i) {
    still.Update(0.02f);
    // The same context goes through all five frames, so even a small shift would add up and show.
    still.PreRender(c);
    ExpectRect(c.GetRect(), cRect(0.25f, -0.5f, 1.0f, 0.5f));
  }

  cDSJitter shake;
  shake.mAmplitudeX = 0.01f;
  shake.mAmplitudeY = 0.1f;
  shake.mRestart = 0;
  shake.mBlend = 1.0f;
  shake.mOffsetX = 0.25f;  // at rest on the place: a new target is picked
  shake.mOffsetY = -0.5f;
  // The copy foretells the draws without advancing the shared generator. Declarators are evaluated
  // in order, so r1 to r4 match the order in which PreRender draws.
  cRandom copy = GetGuiRandom();
  const float r1 = copy.GetFloat(1.0f), r2 = copy.GetFloat(1.0f), r3 = copy.GetFloat(1.0f), r4 = copy.GetFloat(1.0f);
  cDisplayContext shaken = Context(0.25f, -0.5f, 1.0f, 0.5f);
  shake.PreRender(shaken);
  // Each axis takes the difference of two draws, scaled by the context's size and the amplitude:
  // width 1 x 0.01 here, height 0.5 x 0.1 for y.
  EXPECT_FLOAT_EQ(shaken.x, 0.25f + (r3 - r1) * 1.0f * 0.01f);
  EXPECT_FLOAT_EQ(shaken.y, -0.5f + (r4 - r2) * 0.5f * 0.1f);
  EXPECT_EQ(shake.mContextWidth, 1.0f);
  // Equal seeds show that PreRender drew exactly as many numbers as the copy did.
  EXPECT_EQ(GetGuiRandom().GetSeed(), copy.GetSeed());

  // Stopped, or in state 3 without hold: nothing moves.
  shake.mStop = 1.0f;
  cDisplayContext stopped = Context(0.25f, -0.5f, 1.0f, 0.5f);
  shake.PreRender(stopped);
  EXPECT_EQ(stopped.x, 0.25f);
  shake.mStop = 0.0f;
  shake.mState = 3;
  shake.PreRender(stopped);
  EXPECT_EQ(stopped.x, 0.25f);

  // The blend rises over the period, then falls back.
  cDSJitter blend;
  // Half the blend after 0.025 means a default period of 0.05 each way; the direction turns in the
  // step that reaches an end.
  blend.Update(0.025f);
  EXPECT_FLOAT_EQ(blend.mBlend, 0.5f);
  blend.Update(0.025f);
  EXPECT_EQ(blend.mBlend, 1.0f);
  EXPECT_EQ(blend.mRising, 0);
  blend.Update(0.05f);
  EXPECT_EQ(blend.mBlend, 0.0f);
  EXPECT_EQ(blend.mRising, 1);
}

TEST(Strategies, ZeroDurationsCompleteAtOnceAndNeverPutANaNInAContext) {
  Owner owner;
  cDSSlide* slide = new cDSSlide(1.0f, 1.0f, 0, 0.0f, cDSSlide::kSlideInAndOut, 0.0f);
  cDSZoomTransition* zoom = new cDSZoomTransition(0.0f, 1.0f, 2.0f, 1);
  cDSJitter* jitter = new cDSJitter();
  jitter->mPeriod = 0.0f;
  jitter->mAmplitudeX = jitter->mAmplitudeY = 0.5f;
  owner.page->AddStrategy(slide, 0);
  owner.page->AddStrategy(zoom, 0);
  owner.page->AddStrategy(jitter, 0);
  owner.page->mFocusTime = 0.0f;
  owner.page->Focus();
  // A modal loop's frame of time 0: the page turns on at once.
  owner.root.Update(0.0f);
  EXPECT_EQ(owner.page->mDisplayState, cDisplayObject::ACTIVE);
  EXPECT_EQ(owner.page->mFocusState, cDisplayObject::FOCUSED);
  EXPECT_EQ(slide->mProgress, 1.0f);
  EXPECT_EQ(jitter->mBlend, 1.0f);
  cDisplayContext c = Context(-1.0f, -1.0f, 2.0f, 2.0f);
  EXPECT_TRUE(owner.page->PreRender(c));
  // A NaN survives sums and products, so one from any strategy that changed the context would
  // still show in these values.
  for (float v : {c.x, c.y, c.w, c.h, c.alpha}) EXPECT_FALSE(std::isnan(v));
}

}  // namespace
