// The screen centre message.
#include "hud/elements/cViewportMessage.h"

#include <new>

#include "core/shell/Shell.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/HudText.h"

// Shows one text at a time and takes it down by a countdown. ShowString looks a name up in the
// text table and passes the text to ShowText, which turns the label on and sets the timer; Update
// counts down and hides the label. The label is made once, hidden, and is passed over if it could
// not be made.
cViewportMessage::cViewportMessage(const char* id) : cDisplayObject(id) { Init(); }

cViewportMessage::~cViewportMessage() = default;

void cViewportMessage::Init() {
  // The label's id is the text of ZORVEX, looked up by name.
  mpLabel = new (std::nothrow) cDOLabel(mLabelRect, HudText("ZORVEX"), 1.25f, 0);
  if (mpLabel != nullptr) {
    if (cDSText* text = mpLabel->mpTextStrategy) {
      text->SetFontRegister(1);
      text->mLayout = 0x01;
      text->mTopColour = cARGB(0.933f, 0.706f, 0.012f, 1.0f);
      text->mBottomColour = cARGB(1.0f, 0.463f, 0.008f, 1.0f);
      text->SetTextSize(1.25f);
    }
    mpLabel->SetVisible(false);
    if (!AddChild(mpLabel, 0)) {
      delete mpLabel;
      mpLabel = nullptr;
    }
  }
  mShown = 0;
  mTimer = 0.0f;
}

bool cViewportMessage::ShowString(const char* stringName) {
  const StringTable* table = GetStringTable();
  // A missing table, a null name and an unknown name all end as an id below zero, so past the test
  // the table is known to exist.
  const int32_t id = table != nullptr && stringName != nullptr ? table->FindIndexByName(stringName) : -1;
  if (id < 0) return false;
  ShowText(table->GetString(id));
  return true;
}

void cViewportMessage::ShowText(const char* text) {
  if (mpLabel != nullptr) {
    mpLabel->SetText(text);
    mpLabel->SetVisible(true);
  }
  mTimer = kShowSeconds;
  mShown = 1;
}

UpdateResult cViewportMessage::Update(float dt) {
  if (mShown != 0) {
    mTimer -= dt;
    if (mTimer <= 0.0f) {
      if (mpLabel != nullptr) mpLabel->SetVisible(false);
      mShown = 0;
    }
  }
  return cDisplayObject::Update(dt);
}
