// The multiplayer join page: the four port bars, the countdown on the
// speedometer digits and the hand-over of the joined ports.
#include "frontend/multiplayer/cMultiplayerJoinPage.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundSystem.h"
#include "frontend/menus/Menus.h"
#include "frontend/multiplayer/MapPageParts.h"
#include "game/controls/Controls.h"
#include "game/setup/Setup.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "render/device/Device.h"
#include "render/image/Image.h"

namespace {

// Row positions by port, in the units mapparts::Pixels takes. A label's y is two less than its
// bar's, so port 0 has its bar at 178 and its texts at 176; move the two tables together.
constexpr float kBarY[cMultiplayerJoinPage::kPorts] = {178.0f, 232.0f, 283.0f, 335.0f};
constexpr float kLabelY[cMultiplayerJoinPage::kPorts] = {176.0f, 230.0f, 281.0f, 333.0f};
constexpr const char* kBarIDs[cMultiplayerJoinPage::kPorts] = {"ID_PLAYERTEXTBAR1", "ID_PLAYERTEXTBAR2",
                                                               "ID_PLAYERTEXTBAR3", "ID_PLAYERTEXTBAR4"};
constexpr const char* kNameIDs[cMultiplayerJoinPage::kPorts] = {"ID_PLAYERTEXT1", "ID_PLAYERTEXT2", "ID_PLAYERTEXT3",
                                                                "ID_PLAYERTEXT4"};
constexpr const char* kStatusIDs[cMultiplayerJoinPage::kPorts] = {"ID_PLAYERSTATUS1", "ID_PLAYERSTATUS2",
                                                                  "ID_PLAYERSTATUS3", "ID_PLAYERSTATUS4"};
constexpr const char* kPlayerNames[cMultiplayerJoinPage::kPorts] = {"MP_PLAYER1", "MP_PLAYER2", "MP_PLAYER3",
                                                                    "MP_PLAYER4"};
constexpr const char* kHyphen = " - ";
constexpr const char* kDigits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr float kTextScale = 0.5f;
constexpr float kQuarterTurn = 1.5708f;
constexpr float kLegendFade = 0.5f;
constexpr const char* kTickCue = "UIPoints";
const cARGB kGold{1.0f, 0.757f, 0.0118f, 1.0f};
const cARGB kStatusColour{0.937f, 0.82f, 0.549f, 1.0f};
const cARGB kDoneColour{1.0f, 0.463f, 0.008f, 1.0f};
const cARGB kWaitColour{0.949f, 0.863f, 0.663f, 1.0f};

// Makes a label and hands it to the page. If allocation fails or AddChild refuses, the label is
// deleted here and null comes back, so the stored pointers may be null and need a test before use.
cDOLabel* AddLabel(cDisplayObject* page, float x, float y, const char* id, const char* text, const cARGB& colour,
                   uint32_t layout) {
  cDOLabel* label = new (std::nothrow) cDOLabel(mapparts::Pixels(x, y, 512.0f, 32.0f), id, kTextScale, 0);
  if (label == nullptr || !page->AddChild(label, 0)) {
    delete label;
    return nullptr;
  }
  if (label->mpTextStrategy != nullptr) {
    label->mpTextStrategy->mTopColour = label->mpTextStrategy->mBottomColour = colour;
    label->mpTextStrategy->SetTextSize(kTextScale);
    label->mpTextStrategy->mLayout = layout;
  }
  label->SetText(text);
  label->SetVisible(true);
  return label;
}

// Runs for all four rows on each Update, so it must bear repeated calls. Colour, size and layout
// are set again after the text, and a label that AddLabel could not make is skipped.
void SetStatus(cDOLabel* label, const char* text, const cARGB& colour) {
  if (label == nullptr) return;
  label->SetText(text);
  if (label->mpTextStrategy != nullptr) {
    label->mpTextStrategy->mTopColour = label->mpTextStrategy->mBottomColour = colour;
    label->mpTextStrategy->SetTextSize(kTextScale);
    label->mpTextStrategy->mLayout = 0x10;
  }
}

}  // namespace

cMultiplayerJoinPage::cMultiplayerJoinPage(const char* pageID, const cRect& rect)
    : cFrontEndPage(rect, pageID, true),
      mSingleDigit(295.0f, 118.0f, 43.0f, 16.0f),
      mTensDigit(289.0f, 118.0f, 43.0f, 16.0f),
      mUnitsDigit(299.0f, 118.0f, 43.0f, 16.0f) {
  std::snprintf(mTimerText, sizeof mTimerText, "%d", int(kCountdownStart));
  // Paired with the call passing false at the end of the constructor; the pictures are asked for
  // by name between the two, so new sprites belong there as well.
  mapparts::BuildSearchPath(true);
  SetBackground("gui/bground_texture2");
  const int32_t title = MenuStringId("MP_JOIN_TITLE");
  // A negative id is kept out because the cast would turn -1 into 4294967295.
  if (title >= 0) SetTitle(uint32_t(title), 0);
  for (int32_t k = 0; k < kPorts; ++k) {
    mpBars[k] = mapparts::AddSprite(this, mapparts::Pixels(-290.0f, kBarY[k], 512.0f, 32.0f), kBarIDs[k],
                                    "gui/menubar_hilight");
    if (mpBars[k] != nullptr) mpBars[k]->FlipHorizontal();
    mpNames[k] = AddLabel(this, -306.0f, kLabelY[k], kNameIDs[k], MenuString(kPlayerNames[k]), kGold, 0x12);
    mpHyphens[k] = AddLabel(this, 229.0f, kLabelY[k], "ID_HYPHEN", kHyphen, kGold, 0x10);
    mpStatus[k] = AddLabel(this, 252.0f, kLabelY[k], kStatusIDs[k], MenuString("MP_PRESS_START"), kStatusColour, 0x10);
  }
  mpTimerLogo = mapparts::AddSprite(this, mapparts::Pixels(228.0f, 73.0f, 138.0f, 118.0f), "ID_TIMERLOGO", "gui/items");
  // The rectangles given here are placeholders: ShowDigit takes the real size from the atlas frame
  // and sets the position.
  mpTens = mapparts::AddSprite(this, cRect{0.0f, 0.0f, 0.1f, 0.1f}, "ID_TIMERDIGIT", "gui/speedo", "1");
  mpUnits = mapparts::AddSprite(this, cRect{0.0f, 0.0f, 0.1f, 0.1f}, "ID_TIMERDIGIT", "gui/speedo", "0");
  ShowDigit(mpTens, "1", mTensDigit);
  ShowDigit(mpUnits, "0", mUnitsDigit);

  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(7, MenuStringId("SELECT"), true);
    mpLegend->SetEntry(6, MenuStringId("BACK"), true);
    mpLegend->SetEntry(0, -1, true);
    for (int32_t entry : {7, 6}) {
      if (cDOWidget* icon = mpLegend->GetEntryIcon(entry)) icon->SetAlphaFade(kLegendFade);
      if (cDOLabel* text = mpLegend->GetEntryText(entry)) text->SetAlphaFade(kLegendFade);
    }
    // The legend is filled before it is handed over. If the page refuses it, it is deleted and the
    // pointer cleared, since Render tests that pointer on each frame.
    if (!AddChild(mpLegend, 0)) {
      delete mpLegend;
      mpLegend = nullptr;
    }
  }
  for (int32_t k = 0; k < kPorts; ++k) {
    if (mpStatus[k] == nullptr) continue;
    cDSJitter* jitter = new (std::nothrow) cDSJitter();
    if (jitter == nullptr) continue;
    jitter->mState = 2;
    jitter->mPeriod = 0.05f;
    jitter->mAmplitudeX = 0.01f;
    jitter->mAmplitudeY = 0.1f;
    jitter->mRestart = 1;
    // mpJitters gets the pointer only once the label has accepted the strategy, so RefreshRows
    // never touches one that was deleted here.
    if (!mpStatus[k]->AddStrategy(jitter, 0)) {
      delete jitter;
      continue;
    }
    mpJitters[k] = jitter;
  }
  mZedOffset = -0.1f;
  // Arms the single accept request; Update clears this once it has sent it.
  mbStartAllowed = 1;
  mapparts::BuildSearchPath(false);
}

bool cMultiplayerJoinPage::IsTensShown() const { return mpTens != nullptr && mpTens->IsVisible(); }

// Shows an atlas frame centred on a point. Only x and y of the pixel rectangle place the digit;
// its size comes from the frame's box with the sides swapped for the quarter turn. Half that size
// is taken off the position, so a narrow "1" and a wide "0" keep the same middle. With no texture
// or box the size is zero.
void cMultiplayerJoinPage::ShowDigit(cDOWidget* digit, const char* frame, const cRect& pixels) {
  if (digit == nullptr || digit->mpSprite == nullptr) return;
  digit->mpSprite->SetAtlasFrame(frame);
  digit->mpSprite->mRotation = kQuarterTurn;
  digit->mpSprite->SetColour(0.1f, 0.1f, 0.1f, 1.0f);
  float w = 0.0f;
  float h = 0.0f;
  const cTexture* texture = digit->mpSprite->mpTexture;
  if (const TextureBox* box = texture != nullptr ? texture->FindBox(frame) : nullptr) {
    // Drawn turned by a quarter: the box's height across.
    w = box->mHeight;
    h = box->mWidth;
  }
  const cRect corner = mapparts::Pixels(pixels.x, pixels.y, pixels.w, pixels.h);
  digit->SetSize(w, h);
  digit->SetPosition(corner.x - w * 0.5f, corner.y - h * 0.5f);
}

// The order matters: lost ports are dropped first, so the rows, the start test and the countdown
// all work from the same mJoinedCount. The start and back tests read mCountdown before it is
// lowered or restarted further down.
UpdateResult cMultiplayerJoinPage::Update(float dt) {
  ControllerPortManager& ports = ControllerPortManager::Get();
  for (int32_t p = 0; p < kPorts; ++p) {
    if (ports.IsFreePort(p) || mJoined[p] == 0) continue;
    mJoined[p] = 0;
    --mJoinedCount;
  }
  RefreshRows();
  // Looks one step ahead: with 0.01 s left and a dt of 0.016 the result is below zero, so the page
  // starts on this frame. The setup is written before the request, so whoever handles it finds the
  // ports in place. The countdown then rests at zero and this test stays true, which is why the
  // flag must be cleared.
  if (mJoinedCount >= 2 && mCountdown - dt <= 0.0f && mbStartAllowed != 0) {
    WriteSetup();
    SendMenuRequest(this, kCodeAccept, GetID());
    mbStartAllowed = 0;
  }
  // Reached when the countdown had run out and players then left or were dropped. The restart
  // below lifts mCountdown back to 11, so one such drop sends one request.
  if (mJoinedCount < 2 && mCountdown <= 0.0f) SendMenuRequest(this, kCodeBack, GetID());
  if (mJoinedCount >= 2) {
    if (mCountdown - dt >= 0.0f) {
      Countdown(dt);
    } else {
      // OnAccept can take a whole second off without a check, so the value is pinned to zero here;
      // the zero step just redraws the digit.
      mCountdown = 0.0f;
      Countdown(0.0f);
    }
  } else {
    mCountdown = kCountdownStart;
    Countdown(0.0f);
  }
  mbInputReady = 1;
  return cFrontEndPage::Update(dt);
}

// Brings labels, jitter and port manager into line with mJoined, which is the state that counts. A
// joined row takes the slot of its own number. For the others the port recorded in the slot is
// removed, and a negative answer means there is none to remove.
void cMultiplayerJoinPage::RefreshRows() {
  ControllerPortManager& ports = ControllerPortManager::Get();
  for (int32_t k = 0; k < kPorts; ++k) {
    if (mJoined[k] != 0) {
      SetStatus(mpStatus[k], MenuString("MP_DONE"), kDoneColour);
      if (mpJitters[k] != nullptr) mpJitters[k]->mState = 3;
      ports.Assign(k, k);
    } else {
      SetStatus(mpStatus[k], MenuString("MP_SELECT_TO_JOIN"), kWaitColour);
      if (mpJitters[k] != nullptr) mpJitters[k]->mState = 2;
      const int32_t recorded = ports.GetSlotPort(k);
      if (recorded >= 0) ports.Remove(recorded);
    }
  }
}

// Packs the joined ports without gaps. With ports 1 and 3 in, the count is 2, entry 0 gets port 1
// and entry 1 gets port 3. Entries past the count keep their old values.
void cMultiplayerJoinPage::WriteSetup() {
  GameSetup& setup = GetGameSetup();
  setup.mPlayerCount = mJoinedCount;
  int32_t entry = 0;
  for (int32_t p = 0; p < kPorts && entry < GameSetup::kSelectionCount; ++p) {
    if (mJoined[p] != 0) setup.mSelections[entry++].mPort = uint32_t(p);
  }
}

void cMultiplayerJoinPage::Countdown(float step) {
  mCountdown -= step;
  std::snprintf(mTimerText, sizeof mTimerText, "%d", int(mCountdown));
  // Measured against the value at the last cue, not in frames, so the frame rate does not matter.
  // On a fresh page the first cue comes when the countdown reaches 10 or just passes it.
  if (mLastTick - mCountdown >= 1.0f) {
    if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayUICueByName(kTickCue);
    mLastTick = mCountdown;
  }
  // From 10 up the digits are fixed at "10", so the starting value of 11 also shows as 10. Below
  // that the fraction is cut off: 9.9 shows a lone 9, drawn at the single-digit place.
  if (mCountdown >= 10.0f) {
    if (mpTens != nullptr) mpTens->SetVisible(true);
    ShowDigit(mpTens, "1", mTensDigit);
    mpUnitsFrame = "0";
    ShowDigit(mpUnits, mpUnitsFrame, mUnitsDigit);
  } else {
    if (mpTens != nullptr) mpTens->SetVisible(false);
    const int32_t units = int32_t(mCountdown);
    // A value outside 0..9 falls back to "0", so a negative countdown cannot index before the
    // table.
    mpUnitsFrame = kDigits[units >= 0 && units <= 9 ? units : 0];
    ShowDigit(mpUnits, mpUnitsFrame, mSingleDigit);
  }
}

void cMultiplayerJoinPage::Render(const cDisplayContext& context) {
  if (mpLegend != nullptr) mpLegend->Layout();
  cFrontEndPage::Render(context);
}

// There is no test for active ports, because a pad that has not joined yet must be able to press.
// Once input is ready, other actions and releases are reported as taken.
bool cMultiplayerJoinPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  if (event.mPressed != 0 && event.mAction == kActionSelect) return OnAccept(event);
  if (event.mPressed != 0 && event.mAction == kActionCancel) return OnBack(event);
  return true;
}

// A pad's first press joins it. A later press takes a second off, but only with two or more in:
// 7.4 becomes 6.4, and the next Update draws it. With fewer than two, Update would restart the
// countdown anyway.
bool cMultiplayerJoinPage::OnAccept(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  if (event.mPressed == 0) return cDisplayObject::OnAccept(event);
  const int32_t p = event.mPlayer;
  // Guards mJoined, which is indexed straight from the event's player number.
  if (p < 0 || p >= kPorts) return false;
  PlayMenuAccept();
  if (mJoined[p] == 0) {
    mJoined[p] = 1;
    ++mJoinedCount;
    DebugTrace("Multiplayer join: pad %d joins (%d in)\n", int(p), int(mJoinedCount));
  } else if (mJoinedCount >= 2) {
    mCountdown -= 1.0f;
  }
  return cDisplayObject::OnAccept(event);
}

// One press takes a joined pad out and a second one asks to leave the page. Only mJoined and the
// count change here; the next RefreshRows updates the row and frees the port, and the countdown
// restarts if fewer than two remain.
bool cMultiplayerJoinPage::OnBack(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  if (event.mPressed == 0) return cDisplayObject::OnAccept(event);
  const int32_t p = event.mPlayer;
  if (p < 0 || p >= kPorts) return false;
  PlayMenuCancel();
  if (mJoined[p] != 0) {
    mJoined[p] = 0;
    --mJoinedCount;
    DebugTrace("Multiplayer join: pad %d leaves (%d in)\n", int(p), int(mJoinedCount));
  } else {
    SendMenuRequest(this, kCodeBack, GetID());
  }
  // The base back is the base accept through the virtual slot, which would
  // run this page's accept.
  return cDisplayObject::OnAccept(event);
}
