// The trick display's blood bag and blood-skid meter.
#include <initializer_list>
#include <new>

#include "Kiln/strformat.h"
#include "audio/GameSoundSystem.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"
#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/Elements.h"
#include "hud/tricks/TrickDisplayParts.h"
#include "hud/tricks/TrickDisplayQueries.h"
#include "hud/tricks/cHudTrickDisplay.h"

using namespace tricks;

namespace {

// Shows blood draining from a hanging bag after a crash and, when mSkidLength is above 0, a meter
// and counter for the blood skid. UpdateBlood is the driver, a state machine on mBloodState: idle,
// bag swinging in, draining, crash ended, bag swinging out, finish and back to idle. BuildBlood
// makes the widgets and saves the full bag's rectangle and UVs, which StartBag puts back and
// draining scales down. MeterStep moves the meter through UpdateSkidMeter and PlaceMarker, and
// points are given out in the crash-ended and finish states.
constexpr int32_t kBloodSkidKind = 30;
constexpr int32_t kBloodSkidRecord = 18;
constexpr int32_t kPointsPerUnit = 75;
constexpr float kMeterH = 1.25f;
constexpr float kMeterBottom = -0.85f;
constexpr float kRepeat = 7.4999995f;
constexpr float kMeterSeconds = 75.0f;

struct BagPart {
  float x, y, w, h;
  const char* frame;
};
constexpr BagPart kBagParts[cHudTrickDisplay::kBagParts] = {
    {522.0f, 161.0f, 158.0f, 28.0f, "hook back"}, {464.0f, 140.0f, 132.0f, 227.0f, "bag"},
    {470.0f, 181.0f, 118.0f, 165.0f, "blood"},    {522.0f, 116.0f, 14.0f, 45.0f, "hook bottom"},
    {496.0f, 218.0f, 68.0f, 61.0f, "label"},      {542.0f, 352.0f, 7.0f, 100.0f, "blood stretch"},
};
// Positions in kBagParts: reordering that table means changing these too.
enum : int32_t { kHookBack = 0, kBloodPart = 2, kLabelPart = 4 };

GameSoundSystem* Sound() { return GetGameSoundSystem(); }

void SetUV(cDOWidget* widget, float u0, float v0, float u1, float v1) {
  if (widget != nullptr && widget->mpSprite != nullptr) widget->mpSprite->SetUVRect(u0, v0, u1, v1);
}

}  // namespace

void cHudTrickDisplay::BuildBlood() {
  mpBloodContainer = Adopt(this, new (std::nothrow) cDisplayObject(cRect(-1.0f, -1.0f, 2.0f, 2.0f), nullptr));
  Show(mpBloodContainer, false);
  for (int32_t i = 0; i < kBagParts; ++i) {
    // The leading :: picks the table; without it the name would mean the class's own count of
    // parts.
    const BagPart& part = ::kBagParts[i];
    char id[24];
    strnformat(id, sizeof(id), "ID_BLOODBAG_%s", NumberToText(i));
    cDOWidget* widget = nullptr;
    if (mpBloodContainer != nullptr) {
      widget = Adopt(mpBloodContainer,
                     new (std::nothrow) cDOWidget(PixelRect(part.x, part.y, part.w, part.h, 640.0f, 480.0f), id,
                                                  "gui/blood_bag", part.frame, 1.0f));
    }
    mpBagParts[i] = widget;
    Show(widget, false);
  }
  if (cDOWidget* blood = mpBagParts[kBloodPart]) {
    // Draining changes this widget's rectangle and UVs, so the full-bag values are taken now,
    // before the first drain.
    blood->GetRect(&mSavedBloodRect);
    if (const cDSSprite* sprite = blood->mpSprite) {
      mSavedBloodUV[0] = sprite->mU0;
      mSavedBloodUV[1] = sprite->mV0;
      mSavedBloodUV[2] = sprite->mU1;
      mSavedBloodUV[3] = sprite->mV1;
    }
  }
  if (cDOWidget* hook = mpBagParts[kHookBack]; hook != nullptr && hook->mpSprite != nullptr) {
    // The two U values are kept so that StartBag can mirror from them each time; swapping the
    // sprite's current ones would flip it back on the second crash.
    mHookUV[0] = hook->mpSprite->mU0;
    mHookUV[1] = hook->mpSprite->mU1;
  }
  if (cDOWidget* label = mpBagParts[kLabelPart]) {
    label->mCaptionSize = 0.7f;
    label->SetCaption(mBagLabelText);
    label->SetCaptionColours(kBlood.r, kBlood.g, kBlood.b, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    if (cDSText* caption = label->GetCaption()) caption->SetTextSize(0.7f);
  }
  mpSkidTitle = Adopt(this, MakeLabel(PixelRect(48.0f, 128.0f, 208.0f, 17.0f, 640.0f, 480.0f), "ID_BLOOD_SKID_TITLE",
                                      0.5f, 0, kBlood, kBlood));
  if (mpSkidTitle != nullptr) {
    mpSkidTitle->SetText(HudText("BLOOD_SKID"));
    mpSkidTitle->SetVisible(false);
    mpSkidTitle->SetAlphaFade(0.4f);
  }
  auto bar = [this](const cRect& rect, const char* id, bool blood) -> cDOWidget* {
    cDOWidget* widget = Adopt(this, new (std::nothrow) cDOWidget(rect, id, "gui/blood_skid", nullptr, 1.0f));
    if (widget == nullptr) return nullptr;
    widget->SetVisible(false);
    widget->SetAlphaFade(0.4f);
    widget->mAddressV = 1;
    if (blood && widget->mpSprite != nullptr) widget->mpSprite->SetColour(kBlood.r, kBlood.g, kBlood.b, 1.0f);
    return widget;
  };
  // The bars' starting places match meter level 0.1, set below: the red part is 1.25 * 0.1 = 0.125
  // high, and the white part covers the other 1.125, starting at -0.725.
  mpWhiteBar = bar(cRect(-0.85f, -0.725f, 0.1f, 1.125f), "ID_SKID_LENGTH_WHITE", false);
  mpBloodBar = bar(cRect(-0.85f, -0.85f, 0.1f, 0.125f), "ID_SKID_LENGTH_RED", true);
  mMarkerRect = PixelRect(85.0f, 240.0f, 16.0f, 16.0f, 640.0f, 480.0f);
  mpMarker = Adopt(this, new (std::nothrow) cDOWidget(mMarkerRect, "ID_ARR_MARKER", "gui/fe_arrow", nullptr, 1.0f));
  if (mpMarker != nullptr) {
    mpMarker->SetVisible(false);
    mpMarker->SetAlphaFade(0.4f);
    if (mpMarker->mpSprite != nullptr) mpMarker->mpSprite->SetColour(kBlood.r, kBlood.g, kBlood.b, 1.0f);
  }
  mpCounter = Adopt(this, MakeLabel(mMarkerRect, "IS_SKID_COUNTER", 0.5f, 0, kBlood, kBlood));
  if (mpCounter != nullptr) {
    SetTextSize(mpCounter, 0.6f);
    mpCounter->SetText(mCounterText);
    mpCounter->SetVisible(false);
    mpCounter->SetAlphaFade(0.4f);
  }
  mpBloodSlide = new (std::nothrow) cDSSlide(0.0f, -1.0f, 1, 0.4f, cDSSlide::kSlideWhenTriggered, 0.0f);
  if (mpBloodSlide != nullptr) {
    mpBloodSlide->mEnabled = 0;
    mpBloodSlide->mTriggered = 0;
    // Without a container to drive, or if it refuses the strategy, the slide is deleted and left
    // null; UpdateBlood then treats each swing as already done.
    if (mpBloodContainer == nullptr || !mpBloodContainer->AddStrategy(mpBloodSlide, 4)) {
      delete mpBloodSlide;
      mpBloodSlide = nullptr;
    }
  }
  mBloodState = kIdle;
  mBloodTotal = mUnitsShown = mDrained = mSkidLength = mCounterValue = 0;
  mSkidScroll = 1.0f;
  mMeterLevel = 0.1f;
  mMeterValue = mMeterTime = mMeterStep = 0.0f;
  UpdateSkidMeter();
}

bool cHudTrickDisplay::IsRiderSettled() const { return GetTrickDisplayQueries().IsRiderSettled(GetPlayer()); }

// Splits the meter at mMeterLevel, red from kMeterBottom to the level and white for the rest,
// sharing one edge. The V values run on from one bar to the other, so the texture looks like one
// strip while the edge moves. At level 0.5 each bar is 0.625 high and covers about 4.69 repeats.
void cHudTrickDisplay::UpdateSkidMeter() {
  const float l = mMeterLevel;
  if (mpWhiteBar != nullptr) {
    mpWhiteBar->SetPosition(-0.85f, kMeterH * l + kMeterBottom);
    mpWhiteBar->SetSize(0.1f, kMeterH * (1.0f - l));
    SetUV(mpWhiteBar, 0.0f, mSkidScroll + kRepeat * kMeterH * (1.0f - l), 1.0f, mSkidScroll);
  }
  if (mpBloodBar != nullptr) {
    mpBloodBar->SetPosition(-0.85f, kMeterBottom);
    mpBloodBar->SetSize(0.1f, kMeterH * l);
    const float top = mSkidScroll + kRepeat * kMeterH * (1.0f - l);
    SetUV(mpBloodBar, 0.0f, top + kRepeat * kMeterH * l, 1.0f, top);
  }
}

void cHudTrickDisplay::HideBloodBag() {
  Show(mpBloodContainer, false);
  if (mpBloodSlide != nullptr) {
    mpBloodSlide->mEnabled = 0;
    mpBloodSlide->mTriggered = 0;
    mpBloodSlide->mProgress = 0.0f;
    mpBloodSlide->mAlphaFactor = 1.0f;
  }
  for (cDOWidget* part : mpBagParts) Show(part, false);
}

void cHudTrickDisplay::HideSkidMeter() {
  for (cDisplayObject* object : {static_cast<cDisplayObject*>(mpWhiteBar), static_cast<cDisplayObject*>(mpBloodBar),
                                 static_cast<cDisplayObject*>(mpSkidTitle), static_cast<cDisplayObject*>(mpMarker),
                                 static_cast<cDisplayObject*>(mpCounter)}) {
    Show(object, false);
  }
}

void cHudTrickDisplay::PlaceMarker() {
  // Centres the marker on the edge between the two bars; at level 0.5 that edge is at -0.225.
  mMarkerRect.y = mMeterLevel * kMeterH + kMeterBottom - mMarkerRect.h * 0.5f;
  if (mpMarker != nullptr) mpMarker->SetRect(mMarkerRect);
  if (mpCounter != nullptr) {
    mpCounter->SetRect(cRect(mMarkerRect.x + 1.2f * mMarkerRect.w, mMarkerRect.y, 0.25f, mMarkerRect.h));
  }
}

void cHudTrickDisplay::StartBag() {
  TrickDisplayQueries& queries = GetTrickDisplayQueries();
  const bool drops = queries.AreDropletsActive();
  // The amount is scaled to units and cut to a whole number: 0.5 gives 40. With no droplets the
  // total is 0 and the bag still swings in, but nothing drains.
  mBloodTotal = drops ? static_cast<int32_t>(queries.GetDropletAmount() * 80.0f) : 0;
  mDrained = 0;
  mSkidsScored = 0;
  mBloodState = kBagIn;
  Show(mpBloodContainer, true);
  if (mpBloodSlide != nullptr) {
    mpBloodSlide->mFromTarget = 1;
    mpBloodSlide->mEnabled = 1;
    mpBloodSlide->mProgress = 0.0f;
    mpBloodSlide->mAlphaFactor = 1.0f;
    mpBloodSlide->mTriggered = 1;
  }
  if (GameSoundSystem* sound = Sound()) sound->PlayUIBloodBagSwing(true);
  for (cDOWidget* part : mpBagParts) {
    if (!IsOn(part)) Show(part, true);
  }
  if (cDOWidget* hook = mpBagParts[kHookBack]; hook != nullptr && hook->mpSprite != nullptr) {
    // Mirrored (a sprite scale of -1 across) and turned a quarter.
    hook->mpSprite->SetUVRect(mHookUV[1], hook->mpSprite->mV0, mHookUV[0], hook->mpSprite->mV1);
    hook->mpSprite->mRotation = kPi / 2.0f;
  }
  if (cDOWidget* blood = mpBagParts[kBloodPart]) {
    blood->SetRect(mSavedBloodRect);
    SetUV(blood, mSavedBloodUV[0], mSavedBloodUV[1], mSavedBloodUV[2], mSavedBloodUV[3]);
  }
  if (mSkidLength > 0) {
    mMeterValue = mMeterTime = mMeterStep = 0.0f;
    for (cDisplayObject* object : {static_cast<cDisplayObject*>(mpWhiteBar), static_cast<cDisplayObject*>(mpBloodBar),
                                   static_cast<cDisplayObject*>(mpSkidTitle), static_cast<cDisplayObject*>(mpMarker),
                                   static_cast<cDisplayObject*>(mpCounter)}) {
      Show(object, true);
    }
    UpdateSkidMeter();
    PlaceMarker();
    strnformat(mCounterText, sizeof(mCounterText), "%d", mCounterValue);
  }
  SharedStartDelay() = kStartDelay;
}

void cHudTrickDisplay::MeterStep(float dt) {
  const int32_t rider = GetPlayer() != nullptr ? GetPlayer()->GetRiderIndex() : 0;
  mMeterTime += dt;
  const float target = static_cast<float>(mSkidLength) * 10.0f;
  if (mMeterTime < kMeterSeconds) {
    // Spreads what is left over the time that is left; the test above keeps the divisor above 0. A
    // skid length of 6 gives target 60, and at dt 1/60 a step of about 0.0133. The level rises by
    // the same step from 0.1, so it meets the 0.5 cap after some 30 updates.
    mMeterStep = (target - mMeterValue) / (kMeterSeconds - mMeterTime) * dt;
    mMeterValue += mMeterStep;
  } else {
    mMeterValue = target;
  }
  if (mMeterValue > target) {
    mMeterLevel = target;
  } else {
    mMeterLevel += mMeterStep;
  }
  // The cap grows with the skid: lengths up to 3 stop at 0.25, 4 to 8 at 0.5, longer ones at 0.85.
  const float cap = mSkidLength <= 3 ? 0.25f : (mSkidLength <= 8 ? 0.5f : 0.85f);
  if (mMeterLevel > cap) mMeterLevel = cap;
  UpdateSkidMeter();
  PlaceMarker();
  const int32_t whole = static_cast<int32_t>(target);
  if (mCounterValue < whole) {
    if (GameSoundSystem* sound = Sound()) sound->SetBloodNumbersLoop(1, rider);
    const int32_t step = static_cast<int32_t>(mMeterStep * 200.0f);
    // At least 1 per update, so the counter reaches its end however small the step is. For a
    // length of 6 at dt 1/60, 0.0133 * 200 is cut to 2, and 60 is reached in 30 updates.
    mCounterValue += step > 1 ? step : 1;
    mSkidScroll -= static_cast<float>(static_cast<int32_t>(mMeterStep * 18.000002f));
    if (mSkidScroll <= 0.0f) mSkidScroll = 1.0f;
  }
  if (mCounterValue >= whole) {
    mCounterValue = whole;
    if (GameSoundSystem* sound = Sound()) sound->SetBloodNumbersLoop(0, rider);
  }
  strnformat(mCounterText, sizeof(mCounterText), "%d", mCounterValue);
}

// A length of 6 scores 450 points and submits 60 to the record. Points go to the player passed in,
// whoever that is; the record is kept for the player of viewport 0 alone, and just when
// mRecordStats is set.
void cHudTrickDisplay::ScoreSkids(Player& player) {
  if (mSkidLength <= 0) return;
  // Static, so the text is looked up once, at the first scored skid.
  static const int32_t sText = ComboTextId("BLOOD_SKID");
  player.AddComboScore(kBloodSkidKind, sText, mSkidLength * kPointsPerUnit);
  const GameSetup& setup = GetGameSetup();
  if (&player != GetHudViewportPlayer(0) || setup.mRecordStats == 0) return;
  GameDataManager* data = GetGameDataManager();
  ProfileRecord* profile = data != nullptr ? data->GetCurrentProfile() : nullptr;
  MissionBlock* block = profile != nullptr ? profile->GetMissionBlock(setup.mLevel, setup.mMissionSlot) : nullptr;
  // Each lookup passes null on to the next, so a missing profile, block or record just skips the
  // submission.
  if (PlayerRecord* record = block != nullptr ? block->GetRecord(kBloodSkidRecord) : nullptr) {
    record->SubmitFloat(static_cast<float>(mSkidLength) * 10.0f);
  }
}

// Returns 1 while the bag is swinging in or draining and 0 in the other states. No case here leads
// from draining to crash ended, so mBloodState has to be set from outside this function for the
// bag to leave.
int32_t cHudTrickDisplay::UpdateBlood(float dt) {
  Player* player = GetPlayer();
  if (player == nullptr) return 0;
  TrickDisplayQueries& queries = GetTrickDisplayQueries();
  const bool settled = IsRiderSettled();
  float loss = 0.0f;
  // Runs before the switch, so blood loss is reported in every state.
  if (player->GetRider() != nullptr && queries.TakeBloodLoss(player, &loss)) {
    player->GetEvents().FireEvent20(static_cast<uint32_t>(player->mPlayerNumber), loss);
  }
  const int32_t rider = player->GetRiderIndex();
  GameSoundSystem* sound = Sound();
  switch (mBloodState) {
    case kIdle: {
      if (!settled) return 0;
      int32_t& delay = SharedStartDelay();
      // The wait counts updates, not seconds, and counts just while the rider is settled; active
      // droplets cut it short.
      if (delay != 0 && !queries.AreDropletsActive()) {
        delay -= 1;
        return 0;
      }
      StartBag();
      return 0;
    }
    case kBagIn:
      if (mpBloodSlide == nullptr || mpBloodSlide->mProgress >= 1.0f) mBloodState = kDraining;
      return 1;
    case kDraining: {
      if (!settled) return 1;
      // One unit drains per update; the loops stop with the dead tone.
      if (mDrained != mBloodTotal) {
        mDrained += 1;
        if (sound != nullptr) {
          sound->SetSlowmoHeartLoop(false);
          sound->SetBloodBagLoops(true, true, rider);
        }
      } else if (sound != nullptr) {
        sound->SetBloodBagLoops(false, true, rider);
      }
      // Ten drained units make one shown unit: at 37 the label reads 3, and a new number is
      // written when the count reaches a multiple of ten.
      mUnitsShown = mDrained / 10;
      cDOWidget* label = mpBagParts[kLabelPart];
      if (mUnitsShown > 0 && mDrained % 10 == 0) {
        if (label != nullptr && label->GetCaption() != nullptr) label->GetCaption()->mEnabled = 1;
        strnformat(mBagLabelText, sizeof(mBagLabelText), "%s", NumberToText(mUnitsShown));
      } else if (mUnitsShown == 0) {
        if (label != nullptr && label->GetCaption() != nullptr) label->GetCaption()->mEnabled = 0;
        strnformat(mBagLabelText, sizeof(mBagLabelText), "%s", NumberToText(0));
      }
      // Falls from 1 to 0.2 over 80 units, as 0.0125 is 1/80; 40 drained units give 0.6. A fifth
      // of the blood stays visible at 80.
      const float fill = (1.0f - static_cast<float>(mDrained) * 0.0125f) * 0.8f + 0.2f;
      if (cDOWidget* blood = mpBagParts[kBloodPart]) {
        // Drains from the top: the rectangle keeps its lower edge.
        blood->SetRect(cRect(mSavedBloodRect.x, mSavedBloodRect.y, mSavedBloodRect.w, mSavedBloodRect.h * fill));
        // The V range shrinks with the rectangle, so the picture is cropped instead of squashed.
        SetUV(blood, mSavedBloodUV[0], mSavedBloodUV[1], mSavedBloodUV[2],
              mSavedBloodUV[1] + (mSavedBloodUV[3] - mSavedBloodUV[1]) * fill);
      }
      if (mSkidLength > 0) MeterStep(dt);
      return 1;
    }
    case kCrashEnded:
      if (IsOn(mpBloodContainer)) {
        if (sound != nullptr) sound->PlayUIBloodBagSwing(false);
        if (mpBloodSlide != nullptr) {
          mpBloodSlide->mFromTarget = 0;
          mpBloodSlide->mProgress = 0.0f;
          mpBloodSlide->mAlphaFactor = 1.0f;
          mpBloodSlide->mTriggered = 1;
        }
        mBloodState = kBagOut;
      }
      HideSkidMeter();
      // Mended: with the container off this state runs again every update;
      // the skids are scored and recorded once.
      if (mSkidsScored == 0) {
        ScoreSkids(*player);
        mSkidsScored = 1;
      }
      return 0;
    case kBagOut:
      if (IsOn(mpBloodContainer) &&
          (mpBloodSlide == nullptr || mpBloodSlide->mProgress >= 1.0f || mpBloodSlide->mProgress <= 0.0f)) {
        HideBloodBag();
        mBloodState = kFinish;
      }
      return 0;
    case kFinish:
      if (mBloodTotal > 0) {
        // Multiplying before dividing keeps part units: a total of 45 gives 337 points, where
        // whole tens would give 300. The units passed are those drained so far, which can be fewer
        // than the total.
        player->Combo().AddBloodLoss(static_cast<float>(mUnitsShown), mBloodTotal * kPointsPerUnit / 10);
      }
      if (sound != nullptr) {
        sound->SetBloodNumbersLoop(0, rider);
        sound->SetSlowmoHeartLoop(false);
        sound->SetBloodBagLoops(false, false, rider);
      }
      mMeterLevel = 0.1f;
      // Cleared after the blood loss is added above, which still needs the totals; the values
      // match those BuildBlood starts with.
      mBloodTotal = mDrained = mSkidLength = mCounterValue = mUnitsShown = 0;
      mSkidScroll = 1.0f;
      strnformat(mCounterText, sizeof(mCounterText), " ");
      mBloodState = kIdle;
      return 0;
    default: return 0;
  }
}
