// The player item bars: a mission bar with a pick-up icon and a count such
// as 3/10 for a per-player collection task; the numbers live in the session.
#include <cstdio>

#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/widgets/Widgets.h"
#include "hud/gauges/GaugeParts.h"
#include "hud/gauges/Gauges.h"
#include "hud/layout/Layout.h"

using namespace gauges;

cHudPlayerItemBar::cHudPlayerItemBar(int32_t viewport, int32_t item)
    : cDisplayObject(nullptr), mViewport(viewport), mItem(item) {
  // The score-watcher bar keeps the first row.
  const int32_t row = item + (GetHudSwitches().mScoreWatcher != 0 ? 1 : 0);
  mpBar = Adopt(this, NewSprite(HudBarRect(row, kHudBarBody, 6), "ID_ITEMCOLLECTBAR", "GUI/mission_bar", "bar", true));
  mpCap = Adopt(this, NewSprite(HudBarRect(row, kHudBarCap, 6), "ID_ITEMCOLLECTBAR", "GUI/mission_bar", "cap", true));
  mpIcon = Adopt(this,
                 NewSprite(HudBarRect(row, kHudBarIcon, 4), "ID_ITEMCOLLECTICON", "gui/mission_icons", "pickup", true));
  mCountRect = HudBarRect(row, kHudBarText, 6);
  mBaseWidth = mCountRect.w;
  mpCount = Adopt(this, NewLabel(mCountRect, "ID_ITEMS", 1, 2, kAmber, 0.6f));
  mCount = Session().Viewports().GetViewportValueB(item);
  std::snprintf(mCountText, sizeof mCountText, "%d", int(mCount));
  if (mpCount != nullptr) mpCount->SetText(mCountText);
  mpTotal = Adopt(this, NewLabel(mCountRect, "ID_ITEMTOTAL", 1, 2, kWhite, 0.6f));
  mTotal = Session().Viewports().GetViewportValueA(item);
  std::snprintf(mTotalText, sizeof mTotalText, "/%d", int(mTotal));
  if (mpTotal != nullptr) mpTotal->SetText(mTotalText);
  // Mended: the count is fitted before the total from the start, or a bar
  // built with its numbers already set reads "/10" over a hidden count.
  if (mpCount != nullptr) mpCount->SetSize(mBaseWidth - MeasureWidth(mTotalText, 0.6f), mCountRect.h);
  mpListener = new (std::nothrow) Listener<cHudPlayerItemBar>(this);
  if (mpListener != nullptr) Session().Subscribe(kViewportValuesChanged, mpListener);
}

cHudPlayerItemBar::~cHudPlayerItemBar() {
  if (mpListener == nullptr) return;
  Session().Unsubscribe(kViewportValuesChanged, mpListener);
  delete mpListener;
}

UpdateResult cHudPlayerItemBar::Update(float dt) {
  if (mRefreshPending != 0) {
    if (HudMessageSlot* slots = HudMessageSlot::Get()) slots->Revert();
    Refresh();
    mRefreshPending = 0;
  }
  return cDisplayObject::Update(dt);
}

void cHudPlayerItemBar::Refresh() {
  mCount = Session().Viewports().GetViewportValueB(mItem);
  std::snprintf(mCountText, sizeof mCountText, "%d", int(mCount));
  mTotal = Session().Viewports().GetViewportValueA(mItem);
  std::snprintf(mTotalText, sizeof mTotalText, "/%d", int(mTotal));
  if (mpCount != nullptr) {
    mpCount->SetText(mCountText);
    mpCount->SetPosition(mCountRect.x, mCountRect.y);
    mpCount->SetSize(mBaseWidth - MeasureWidth(mTotalText, 0.6f), mCountRect.h);
  }
  if (mpTotal != nullptr) mpTotal->SetText(mTotalText);
}

// The event carries no index: every change refreshes both bars.
void cHudPlayerItemBar::OnSessionEvent(int32_t, intptr_t) { mRefreshPending = 1; }
