// The notices: the prompt line, the button-press bar, the objective line
// under the first warning sign (a queue of three) and the right-hand notice
// over the globe (fifteen queued records, then the objective-passed
// notices with the passport stamped onto the globe).
#include <cstdio>
#include <cstring>
#include <utility>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "game/replay/Replay.h"
#include "game/session/Session.h"
#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/Elements.h"
#include "hud/gauges/GaugeParts.h"
#include "hud/gauges/Gauges.h"
#include "render/device/Device.h"
#include "vehicles/Vehicle.h"

using namespace gauges;

namespace {

void Show(cDisplayObject* object, bool shown) {
  if (object != nullptr) object->SetVisible(shown);
}

bool GameEnding() {
  const cInGame* game = GetInGame();
  return game != nullptr && game->IsLeaving();
}

// Gives an empty string and not null when the table or the entry is missing, so callers can use
// the result directly.
const char* TableText(int32_t index) {
  const StringTable* table = GetStringTable();
  const char* text = table != nullptr ? table->GetString(index) : nullptr;
  return text != nullptr ? text : "";
}

const char* LabelId() {
  const StringTable* table = GetStringTable();
  // The index stays -1 without a table, so the test for a valid index below also guards the use of
  // the table pointer.
  const int32_t index = table != nullptr ? table->FindIndexByName("ZORVEX") : -1;
  const char* text = index >= 0 ? table->GetString(index) : nullptr;
  return text != nullptr ? text : "ZORVEX";
}

}  // namespace

// The destination must hold kTextBytes bytes, as the cut leaves room for the closing zero. A null
// text copies as empty.
void cHudNotices::CopyNoticeText(char* out, const char* text) {
  // Mended: a text longer than the buffer is cut at 255 bytes, on the start
  // of a character, not in the middle of one.
  if (text == nullptr) text = "";
  size_t n = std::strlen(text);
  if (n > size_t(kTextBytes - 1)) {
    // The byte at the cut is the first one dropped. If it continues a UTF-8 character, the cut
    // steps back to that character's lead byte: a two-byte character at 254 and 255 moves the cut
    // from 255 to 254, and the whole character goes.
    n = size_t(kTextBytes - 1);
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u) --n;
  }
  std::memcpy(out, text, n);
  out[n] = '\0';
}

cHudNotices::cHudNotices(int32_t viewport) : cDisplayObject(nullptr), mViewport(viewport) {
  const char* id = LabelId();
  mpPrompt = NewLabel(mPromptRect, id, 1, 0x01, kGold, 0.75f, cDSText::kMarkup);
  SetLabelColour(mpPrompt, kGold, kOrange);
  Show(mpPrompt, false);
  mpPrompt = Adopt(this, mpPrompt);

  // The bar starts at its outer place, and ShowIconMessage later sends it in. UpdateBar places the
  // four pieces again with the same offsets, so a change here has to be made there too.
  mpBar = NewSprite(Px(kBarOut, 126, 194, 21), "idButtonPressBar", "gui/mission_bar", "bar", false);
  mpCap = NewSprite(Px(kBarOut + 193, 126, 15, 21), "idButtonPressBar", "gui/mission_bar", "cap", false);
  mpButton = NewSprite(Px(kBarOut + 187, 125, 24, 24), "idButtonPressBar", "gui/xbox_buttons", "button rleft", false);
  mpBarText = NewLabel(Px(kBarOut + 48, 127, 133, 19), "idButtonPressText", 1, 0x12, kCream, 0.6f);
  if (mpBarText != nullptr) mpBarText->SetText(HudText("HUD_PRESS_TO_TALK"));
  Show(mpBarText, false);
  mpBar = Adopt(this, mpBar);
  mpCap = Adopt(this, mpCap);
  mpButton = Adopt(this, mpButton);
  mpBarText = Adopt(this, mpBarText);

  mObjectiveRect = Px(48, 285, 544, 24);
  mFirstSignRect = Px(286, 231, 64, 52);
  // The objective label and the first sign are not adopted here, unlike the other pieces. The
  // destructor deletes them as long as mOwnsObjectivePieces is set.
  mpObjective = NewLabel(mObjectiveRect, id, 0, 0x01, kGold, 0.75f);
  SetLabelColour(mpObjective, kGold, kOrange);
  Show(mpObjective, false);
  mpFirstSign = new (std::nothrow) cHudWarningSign(mFirstSignRect, viewport);
  Show(mpFirstSign, false);
  mpSecondSign = new (std::nothrow) cHudWarningSign(Px(493, 189, 64, 52), viewport);
  Show(mpSecondSign, false);

  mpRight = NewLabel(Px(363, 240, 229, 99), id, 1, 0x22, kGold, 0.75f);
  SetLabelColour(mpRight, kGold, kOrange);
  if (mpRight != nullptr) mpRight->SetText(mText);
  Show(mpRight, false);

  mpGlobe = Adopt(this, NewSprite(Px(487, 161, 128, 128), "ID_DEP_GLOBE", "GUI/deportation_globe", nullptr, false));
  mpSecondSign = Adopt(this, mpSecondSign);
  mpPassport =
      Adopt(this, NewSprite(Px(487, 161, 64, 128), "ID_DEP_PPORT", "gui/deportation_passport", nullptr, false));
  for (auto [widget, zoom] : {std::pair<cDOWidget*, cDSZoomTransition**>{mpGlobe, &mpGlobeZoom},
                              std::pair<cDOWidget*, cDSZoomTransition**>{mpPassport, &mpPassportZoom}}) {
    if (widget == nullptr) continue;
    cDSZoomTransition* made = new (std::nothrow) cDSZoomTransition(1.0f, 1.0f, 1.0f, 2);
    // A widget that refuses the transition has not taken it over, so it is deleted here. The zoom
    // pointer then stays null, which UpdateRightNotice accepts.
    if (made != nullptr && !widget->AddStrategy(made, kStrategyAtFront)) {
      delete made;
      made = nullptr;
    }
    *zoom = made;
  }
  mpRight = Adopt(this, mpRight);
}

cHudNotices::~cHudNotices() {
  if (!mOwnsObjectivePieces) return;
  delete mpObjective;
  delete mpFirstSign;
}

// Kinds 0 and 1 replace the prompt at once, for 2 and 20 seconds. Kinds 2 to 4 join the objective
// queue and kind 5 the record queue. The queues keep the pointer and not a copy, so the text must
// live until its notice has started.
void cHudNotices::ShowMessage(const char* text, int32_t kind) {
  if (text == nullptr) text = "";
  if (kind == 0 || kind == 1) DebugTrace("HUD: prompt \"%.64s\"\n", text);
  switch (kind) {
    case 1:
      if (mpPrompt != nullptr) mpPrompt->SetText(text);
      Show(mpPrompt, true);
      mPromptTimer = 20.0f;
      mPromptShown = true;
      return;
    case 0: {
      if (mpPrompt != nullptr) mpPrompt->SetText(text);
      Show(mpPrompt, true);
      mPromptTimer = 2.0f;
      mPromptShown = true;
      const float width = MeasureWidth(text, 0.75f);
      float size = 0.75f;
      if (width > 1.93f) {
        // Shrinks a long prompt in proportion until it is 1.93 wide on a screen 2 wide: a measured
        // width of 3.86 halves the size from 0.75 to 0.375.
        size = 1.93f / width * 0.75f;
        size = size > 0.0f ? (size < 0.75f ? size : 0.75f) : 0.0f;
      }
      SetLabelSize(mpPrompt, size);
      return;
    }
    case 2:
    case 3:
    case 4:
      // A full queue drops the message.
      if (mObjectiveCount >= kObjectiveQueue) return;
      // New entries go in at index 0 and push the older ones up, so the oldest is always at count
      // - 1, where UpdateObjectives takes it.
      for (int32_t i = mObjectiveCount; i > 0; --i) mObjectives[i] = mObjectives[i - 1];
      // Kinds 2, 3 and 4 become the looks 0, 1 and 2 of ApplyObjectiveLook. The full 1.5 seconds
      // also mark an entry that has not started.
      mObjectives[0] = Entry{text, kind - 2, 1.5f};
      ++mObjectiveCount;
      return;
    case 5:
      if (mRecordCount >= kRecordQueue) return;
      for (int32_t i = mRecordCount; i > 0; --i) mRecords[i] = mRecords[i - 1];
      mRecords[0] = Entry{text, 3, 1.5f};
      ++mRecordCount;
      return;
    default: return;
  }
}

// Only the low 16 bits select the string, so 0x00020005 shows entry 5.
void cHudNotices::ShowString(uint32_t textReference, int32_t kind) {
  ShowMessage(TableText(int32_t(textReference & 0xFFFFu)), kind);
}

// Returns a number that the caller hands to HideIconMessage to take this message away. It returns
// -1 and changes nothing when the game is ending.
int32_t cHudNotices::ShowIconMessage(uint16_t stringIndex, const char* buttonFrame, int32_t iconKind) {
  if (GameEnding()) return -1;
  if (mpButton != nullptr && mpButton->mpSprite != nullptr && buttonFrame != nullptr) {
    mpButton->mpSprite->SetAtlasFrame(buttonFrame);
  }
  if (mpBarText != nullptr) mpBarText->SetText(TableText(stringIndex));
  ++mIconCounter;
  mBarTarget = 0.0f;
  if (mpButton != nullptr && mpButton->mpSprite != nullptr && buttonFrame != nullptr) {
    const cTexture* texture = mpButton->mpSprite->mpTexture;
    BoxFrame box;
    if (texture != nullptr && GetBoxFrame(texture->FindBox(buttonFrame), &box)) {
      // The box is given in fractions of the texture, so it is multiplied by the texture's size to
      // get pixels: 64 by 32 gives an aspect of 2. An empty box leaves the previous aspect in
      // place.
      const float w = (box.right - box.left) * float(texture->GetWidth());
      const float h = (box.bottom - box.top) * float(texture->GetHeight());
      if (w > 0.0f && h > 0.0f) mButtonAspect = w / h;
    }
  }
  mIconKind = iconKind;
  return mIconCounter;
}

// Only the newest number works, so a late call for an older message cannot remove the one that
// replaced it. A bar already on its way out is left alone.
void cHudNotices::HideIconMessage(int32_t number) {
  if (mBarTarget == 0.0f && number == mIconCounter) mBarTarget = kBarOut;
}

void cHudNotices::HidePrompt() {
  if (!mPromptShown) return;
  Show(mpPrompt, false);
  mPromptShown = false;
}

// Clears the objective queue and its pieces only; the prompt, the button bar and the right-hand
// notices carry on.
void cHudNotices::Reset() {
  for (Entry& entry : mObjectives) entry = Entry();
  mObjectiveCount = 0;
  Show(mpObjective, false);
  Show(mpFirstSign, false);
}

// Queued records and passed objectives count even before they appear, while a queued objective
// counts once its label is shown. The button-press bar does not count at all.
bool cHudNotices::IsBusy() const {
  const bool prompt = mpPrompt != nullptr && mpPrompt->GetDisplayState() != INACTIVE;
  const bool objective = mpObjective != nullptr && mpObjective->GetDisplayState() != INACTIVE;
  const bool sign = mpSecondSign != nullptr && mpSecondSign->IsVisible();
  return prompt || objective || mPassedActive || sign || mRecordCount != 0 || mPassedCount != 0;
}

void cHudNotices::ShowObjectivePassed(int32_t stringIndex) {
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayUIDeportObjPassed();
  // The sound has already played by now, so an objective whose text is too long for the buffer, or
  // that finds the list full, is heard but not shown.
  if (std::strlen(TableText(stringIndex)) > size_t(kTextBytes - 1)) return;
  // Mended: the list holds 23 ids; a further one is ignored.
  if (mPassedCount >= kPassedIds) return;
  mPassedIds[mPassedCount++] = stringIndex;
  // Only the first id starts the timer. For the ids behind it UpdateRightNotice reloads it when
  // the notice in front ends.
  if (mPassedCount == 1) mPassedTimer = 2.5f;
}

UpdateResult cHudNotices::Update(float dt) {
  // A game that is ending sends the bar out, even if nobody calls HideIconMessage.
  if (GameEnding() && mBarTarget == 0.0f) mBarTarget = kBarOut;
  UpdateBar(dt);
  if (mPromptShown) {
    mPromptTimer -= dt;
    if (mPromptTimer <= 0.0f) {
      Show(mpPrompt, false);
      mPromptShown = false;
    }
  }
  UpdateObjectives(dt);
  UpdateRightNotice(dt);
  return cDisplayObject::Update(dt);
}

void cHudNotices::UpdateBar(float dt) {
  // Mended: without a player or vehicle the bar counts as not crashed.
  const bool crashed = IsVehicleCrashed(ViewportVehicle(mViewport));
  // A crash hides the pieces but does not stop the slide, so the bar may reappear at a different
  // place.
  const bool shown = !crashed && mBarX != kBarOut;
  for (cDisplayObject* piece : {static_cast<cDisplayObject*>(mpBar), static_cast<cDisplayObject*>(mpCap),
                                static_cast<cDisplayObject*>(mpButton), static_cast<cDisplayObject*>(mpBarText)}) {
    Show(piece, shown);
  }
  bool settled = true;
  if (mBarTarget > mBarX) {
    // The step is limited to the target, so a long frame cannot carry the bar past it.
    mBarX = mBarX + kBarSpeed * dt < mBarTarget ? mBarX + kBarSpeed * dt : mBarTarget;
  } else if (mBarTarget < mBarX) {
    mBarX = mBarX - kBarSpeed * dt > mBarTarget ? mBarX - kBarSpeed * dt : mBarTarget;
    settled = false;
  }
  mExtension = 0.0f;
  if (settled && mpBarText != nullptr && mpBarText->mpTextStrategy != nullptr) {
    const char* text = mpBarText->mpTextStrategy->GetText();
    const float width = MeasureWidth(text, mpBarText->mpTextStrategy->mTextSize);
    // The limit is the text box of 133 pixels in screen units, 133 × 2 / 640. A text 0.515625 wide
    // is 0.1 too wide, and 0.1 × 0.5 × 640 lengthens the bar by 32 pixels.
    if (width > 0.415625f) mExtension = (width - 0.415625f) * 0.5f * 640.0f;
  }
  float bw = 24.0f, bh = 24.0f, ox = 0.0f, oy = 0.0f;
  // Fits the button picture into a box of 24 pixels and centres it. An aspect of 2 gives 24 by 12
  // with 6 pixels above; an aspect of 0.5 gives a width of 4/3 × 0.5 × 24 = 16 with 4 pixels at
  // the left.
  if (mButtonAspect > 1.0f) {
    bh = 24.0f / mButtonAspect;
    oy = (24.0f - bh) * 0.5f;
  } else if (mButtonAspect < 1.0f) {
    bw = (640.0f / 480.0f) * mButtonAspect * 24.0f;
    ox = (24.0f - bw) * 0.5f;
  }
  mButtonBox[0] = ox;
  mButtonBox[1] = oy;
  mButtonBox[2] = bw;
  mButtonBox[3] = bh;
  const float X = mBarX;
  const float E = mExtension;
  auto place = [](cDisplayObject* piece, const cRect& r) {
    if (piece == nullptr) return;
    piece->SetPosition(r.x, r.y);
    piece->SetSize(r.w, r.h);
  };
  // The extension widens the bar and moves the other three pieces by the same amount, so cap,
  // button and text keep their distance from the right end.
  place(mpBar, Px(X, 126, 194 + E, 21));
  place(mpCap, Px(X + E + 193, 126, 15, 21));
  place(mpButton, Px(X + ox + E + 187, 125 + oy, bw, bh));
  place(mpBarText, Px(X + E + 48, 127, 133, 19));
}

void cHudNotices::ApplyObjectiveLook(int32_t entryKind) {
  switch (entryKind) {
    case 0:
      if (mpFirstSign != nullptr) mpFirstSign->Show(3, 4);
      SetLabelColour(mpObjective, kCrimson, kCrimson);
      break;
    case 1:
      if (mpFirstSign != nullptr) mpFirstSign->Show(3, 1);
      SetLabelColour(mpObjective, kGold, kOrange);
      break;
    default:
      if (mpFirstSign != nullptr) mpFirstSign->Show(1, 2);
      SetLabelColour(mpObjective, kOrange, kOrange);
      break;
  }
}

// Serves one entry at a time, the oldest. A full timer starts it, a timer below zero removes it,
// and the next entry starts on the following update.
void cHudNotices::UpdateObjectives(float dt) {
  if (mObjectiveCount == 0) {
    Show(mpObjective, false);
    return;
  }
  Entry& entry = mObjectives[mObjectiveCount - 1];
  if (entry.mTimer >= 1.5f) {
    if (mpObjective != nullptr) mpObjective->SetText(entry.mpText);
    ApplyObjectiveLook(entry.mKind);
    entry.mTimer -= dt;
  } else if (entry.mTimer < 0.0f) {
    entry = Entry();
    --mObjectiveCount;
  } else {
    entry.mTimer -= dt;
  }
  // The label follows the first sign and is visible only while that sign is in its active state;
  // without a sign it stays hidden.
  Show(mpObjective, mpFirstSign != nullptr && mpFirstSign->mState == cHudWarningSign::kActive);
}

void cHudNotices::UpdateRightNotice(float dt) {
  // Switching a zoom off leaves its parameters alone, so the zeros passed in that case have no
  // effect.
  auto zoom = [](cDSZoomTransition* z, bool on, float duration, float from, float to) {
    if (z == nullptr) return;
    z->mEnabled = on ? 1 : 0;
    if (on) z->SetParams(duration, from, to, 1);
  };
  // A notice that has not started waits while the replay plays back: the
  // playback's own respot banks the ride's score, and the card it passes
  // would slide over the replay as it starts.
  const bool replay = ReplayRecorder::IsPlaying();
  // Records go before passed objectives, but they do not interrupt a passed notice already on
  // screen, since both share the label, the globe and the text buffer.
  if (mRecordCount != 0 && !mPassedActive) {
    Entry& entry = mRecords[mRecordCount - 1];
    if (entry.mTimer >= 1.5f && replay) return;
    if (entry.mTimer >= 1.5f) {
      CopyNoticeText(mText, entry.mpText);
      if (mpRight != nullptr) mpRight->SetText(mText);
      Show(mpRight, true);
      zoom(mpGlobeZoom, true, 0.25f, 0.1f, 1.0f);
      Show(mpGlobe, true);
      if (mpSecondSign != nullptr) {
        mpSecondSign->Show(2, 0);
        mpSecondSign->mState = cHudWarningSign::kAppearing;
        if (mpSecondSign->mpSkullA != nullptr) {
          const float from = 0.0f, to = 0.8f;
          mpSecondSign->mpSkullA->ZoomBetween(&from, &to);
        }
      }
      entry.mTimer -= dt;
    } else if (entry.mTimer < 0.0f) {
      entry = Entry();
      --mRecordCount;
      Show(mpSecondSign, false);
      Show(mpRight, false);
      zoom(mpGlobeZoom, false, 0, 0, 0);
      Show(mpGlobe, false);
    } else {
      entry.mTimer -= dt;
    }
    // Returning here makes the passed objectives wait until the record queue is empty.
    return;
  }
  if (mPassedCount == 0) return;
  if (mPassedTimer >= 2.5f && replay) return;
  if (mPassedTimer >= 2.5f) {
    // This list is served from the front, unlike the two queues: index 0 is the oldest id.
    CopyNoticeText(mText, TableText(mPassedIds[0]));
    DebugPrintf("HUD: viewport %d objective passed: %s\n", static_cast<int>(mViewport), mText);
    if (mpRight != nullptr) mpRight->SetText(mText);
    Show(mpRight, true);
    zoom(mpGlobeZoom, true, 0.25f, 0.1f, 1.0f);
    zoom(mpPassportZoom, true, 0.275f, 2.5f, 1.1f);
    Show(mpGlobe, true);
    Show(mpPassport, true);
    mPassedActive = true;
    mPassedTimer -= dt;
  } else if (mPassedTimer < 0.0f) {
    Show(mpRight, false);
    zoom(mpGlobeZoom, false, 0, 0, 0);
    zoom(mpPassportZoom, false, 0, 0, 0);
    Show(mpGlobe, false);
    Show(mpPassport, false);
    // The remaining ids move down one place so that the next is at index 0, and the freed last
    // slot is zeroed.
    for (int32_t i = 1; i < mPassedCount; ++i) mPassedIds[i - 1] = mPassedIds[i];
    mPassedIds[--mPassedCount] = 0;
    // A full timer marks the next id as not yet started. With the active flag cleared as well, a
    // record queued meanwhile gets its turn before that id.
    if (mPassedCount > 0) mPassedTimer = 2.5f;
    mPassedActive = false;
  } else {
    mPassedTimer -= dt;
  }
}
