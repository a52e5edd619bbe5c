// The item-collect and score-watcher bars.
#include "hud/elements/cHudMissionBars.h"

#include <cstdio>
#include <new>

#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/HudPlayerQueries.h"
#include "hud/layout/Layout.h"

namespace {

// Builds two HUD bars out of sprites and a number label, and keeps the number's text in a buffer
// inside each bar. Both constructors pass each new part through one helper, which returns null if
// the allocation failed and deletes the part if the parent refuses it, so every part pointer may
// be null. The first bar asks for its number again on each Update, while the second changes only
// when SetScore is called.
template <typename T>
T* Adopt(cDisplayObject* parent, T* child) {
  if (child == nullptr) return nullptr;
  if (!parent->AddChild(child, 0)) {
    delete child;
    return nullptr;
  }
  return child;
}

cDOWidget* MakeSprite(cDisplayObject* parent, const cRect& rect, const char* id, const char* texture,
                      const char* frame) {
  cDOWidget* widget = Adopt(parent, new (std::nothrow) cDOWidget(rect, id, texture, frame, 1.0f));
  if (widget != nullptr) widget->mAlpha = 1.0f;
  return widget;
}

// The label is returned even when it has no text strategy; only the styling is skipped then.
cDOLabel* MakeNumber(cDisplayObject* parent, const char* id, float size) {
  cDOLabel* label = Adopt(parent, new (std::nothrow) cDOLabel(HudBarRect(0, kHudBarText, 6), id, size, 0));
  if (label != nullptr && label->mpTextStrategy != nullptr) {
    cDSText* text = label->mpTextStrategy;
    text->SetFontRegister(1);
    text->mLayout = 2;
    text->mTopColour = text->mBottomColour = cARGB(1.0f, 1.0f, 1.0f, 1.0f);
    text->SetTextSize(size);
  }
  return label;
}

}  // namespace

cHudItemCollectBar::cHudItemCollectBar(int32_t viewport) : cDisplayObject(nullptr), mPlayer(viewport) {
  mpBar = MakeSprite(this, HudBarRect(0, kHudBarBody, 6), "ID_ITEMCOLLECTBAR", "GUI/mission_bar", "bar");
  mpCap = MakeSprite(this, HudBarRect(0, kHudBarCap, 6), "ID_ITEMCOLLECTBAR", "GUI/mission_bar", "cap");
  mpIcon = MakeSprite(this, HudBarRect(0, kHudBarIcon, 4), "ID_ITEMCOLLECTICON", "gui/mission_icons", "pickup");
  mpCount = MakeNumber(this, "ID_ITEMTOTAL", 0.6f);
  // The buffer is handed over once here. Update rewrites its bytes in place without another
  // SetText, so it has to stay a member that lives as long as the label.
  if (mpCount != nullptr) mpCount->SetText(mCountText);
}

cHudItemCollectBar::~cHudItemCollectBar() = default;

UpdateResult cHudItemCollectBar::Update(float dt) {
  // Mended: a viewport without a player keeps its count.
  if (const Player* player = GetHudViewportPlayer(mPlayer)) {
    std::snprintf(mCountText, sizeof mCountText, "%d", int(GetHudPlayerQueries().GetCollectedItems(player)));
  }
  return cDisplayObject::Update(dt);
}

cHudScoreWatcherBar::cHudScoreWatcherBar(int32_t viewport) : cDisplayObject(nullptr), mViewport(viewport) {
  mpBar = MakeSprite(this, HudBarRect(0, kHudBarBody, 6), "ID_ScoreWatcherBAR", "GUI/mission_bar", "bar");
  mpCap = MakeSprite(this, HudBarRect(0, kHudBarCap, 6), "ID_ScoreWatcherBAR", "GUI/mission_bar", "cap");
  mpIcon = MakeSprite(this, HudBarRect(0, kHudBarIcon, 4), "ID_ScoreWatcherICON", "gui/mission_icons", "pickup");
  mpValue = MakeNumber(this, "ID_ITEMS", 0.55f);
  // Runs after MakeNumber because SetScore passes the text to mpValue; called earlier, it would
  // leave the label without its first "    0".
  SetScore(0);
}

cHudScoreWatcherBar::~cHudScoreWatcherBar() = default;

void cHudScoreWatcherBar::SetScore(int32_t value) {
  mValue = value;
  // Pads to five characters, so 42 becomes "   42"; longer values widen the text, up to 11
  // characters for -2147483648.
  std::snprintf(mValueText, sizeof mValueText, "%5d", int(value));
  if (mpValue != nullptr) mpValue->SetText(mValueText);
}
