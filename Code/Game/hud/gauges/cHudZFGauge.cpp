// The ZF gauge: the logo over a fill in the colour of the multiplier tier,
// the last combo's points with a cross after a lost one, and the combo
// display that breathes, pulses and pops as the player's combo runs.
#include <cmath>
#include <cstdio>

#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/Elements.h"
#include "hud/gauges/GaugeParts.h"
#include "hud/gauges/Gauges.h"
#include "hud/layout/Layout.h"
#include "world/mapentity/MapEntities.h"

using namespace gauges;

namespace {

// Draws the gauge's logo, fill, number and combo display. The constructor makes the parts its
// layout needs, then hands them to one container; parts a layout lacks are null, which is why this
// helper and the methods below test for it. Update refreshes the number and the fill colour but
// does not advance the combo. StartCombo, ExtendCombo and EndCombo set timers and flags that
// UpdateCombo runs down, and ResetCombo puts them back to idle. In mPopTimer a negative value
// means that no ending is playing.
void Show(cDisplayObject* object, bool shown) {
  if (object != nullptr) object->SetVisible(shown);
}

}  // namespace

cHudZFGauge::Layout cHudZFGauge::ChooseLayout() {
  const GameSetup& setup = GetGameSetup();
  // Type 16 gets its own layout only with several players; alone it falls through to the
  // single-player one.
  if (setup.mMissionType == 16 && setup.mPlayerCount > 1) return kLayoutA;
  return setup.mPlayerCount == 1 ? kLayoutB : kLayoutC;
}

void cHudZFGauge::TierColour(int32_t tier, float rgb[3]) {
  static constexpr uint8_t kTiers[5][3] = {
      {210, 2, 2}, {241, 127, 6}, {236, 247, 253}, {144, 179, 183}, {58, 153, 205}};
  // Tiers outside 0 to 4 take the nearest end of the table: tier 7 uses the last row, about 0.23,
  // 0.6, 0.8 after the division.
  const int32_t t = tier < 0 ? 0 : (tier > 4 ? 4 : tier);
  for (int32_t i = 0; i < 3; ++i) rgb[i] = float(kTiers[t][i]) / 255.0f;
}

cHudZFGauge::cHudZFGauge(int32_t viewport) : cDisplayObject(nullptr), mViewport(viewport) {
  const int32_t views = HudViewportCount();
  // The scale goes into the label text sizes: with two views the number is drawn at 0.85 * 0.7 =
  // 0.595.
  mScale = views == 2 ? 0.85f : (views >= 3 ? 0.75f : 1.0f);
  mLayout = ChooseLayout();
  cRect numberRect;
  // This layout makes no fill and no score cross, and the other branch makes no bars. The pointers
  // left unset must already be null, because the adoption further down passes them all.
  if (mLayout == kLayoutC) {
    mpBar[0] = NewSprite(Px(0, 56, 242, 26), "ID_LOGO1SBAR", "GUI/nitro", "mp bar", true);
    mpBarCap[0] = NewSprite(Px(241, 56, 20, 26), "ID_LOGO1SBARCAP", "GUI/nitro", "mp cap left", true);
    mpBar[1] = NewSprite(Px(0, 104, 242, 26), "ID_LOGO2BAR", "GUI/nitro", "mp bar", true);
    mpBarCap[1] = NewSprite(Px(241, 104, 20, 26), "ID_LOGO2SBARCAP", "GUI/nitro", "mp cap left", true);
    mpLogo = NewSprite(Px(48, 52, 72, 74), "ID_ZFLOGO", "GUI/nitro", "mp skull", true);
    numberRect = Px(72, 56, 150, 26);
  } else {
    const float y = mLayout == kLayoutA ? 22.0f : 0.0f;
    mpFill = NewSprite(Px(-23, 84 + y, 256, 32), "ID_ZFFILL", "GUI/temp_guage", nullptr, true);
    mpLogo = NewSprite(Px(-21, 15 + y, 256, 128), "ID_ZFLOGO", "GUI/zorvex_factor", nullptr, true);
    if (mLayout == kLayoutB) {
      mpScoreFail = NewSprite(Px(139, 48, 63, 32), "ID_SCOREFAILICON", "gui/mini_vehicle_icons", "cross", false);
    }
    numberRect = mLayout == kLayoutA ? Px(112, 82, 122, 23) : Px(72, 55, 122, 23);
  }
  std::snprintf(mNumberText, sizeof mNumberText, "%d", 0);
  mpNumber = NewLabel(numberRect, "ID_ZFTEXT", 1, mLayout == kLayoutA ? 0u : 2u, kGold, mScale * 0.7f);
  SetLabelColour(mpNumber, kGold, kOrange);
  if (mpNumber != nullptr) mpNumber->SetText(mNumberText);

  const char* comboText = HudText("COMBO_ICON");
  mpCombo = NewLabel(Px(214, 84, 99, 33), "ID_ZFCOMBOTEXT", 0, 0x11, kGold, mScale * 0.7f);
  if (mpCombo != nullptr) {
    mpCombo->SetText(comboText);
    mpCombo->SetVisible(false);
    mpJitter = new (std::nothrow) cDSJitter();
    if (mpJitter != nullptr) {
      mpJitter->mAmplitudeX = 0.0f;
      mpJitter->mAmplitudeY = 0.02f;
      mpJitter->mPeriod = 0.05f;
      // Once added, the jitter belongs to the label, so it is deleted here only if the label
      // refuses it.
      if (!mpCombo->AddStrategy(mpJitter, 0)) {
        delete mpJitter;
        mpJitter = nullptr;
      }
    }
  }
  cARGB ghost = kGold;
  ghost.a = 120.0f / 255.0f;
  mpGhost = NewLabel(Px(214, 84, 99, 33), "ID_ZFCOMBOTEXT", 0, 0x11, ghost, mScale * 0.7f);
  if (mpGhost != nullptr) {
    mpGhost->SetText(comboText);
    mpGhost->SetVisible(false);
  }
  mFailRect = Px(220, 82, 78, 39);
  mpFailIcon = NewSprite(mFailRect, "ID_ZFCOMBOFAILED", "GUI/mini_vehicle_icons", "cross", false);

  mpContainer = new (std::nothrow) cDisplayObject(nullptr);
  if (mpContainer == nullptr) return;
  for (int32_t i = 0; i < 2; ++i) {
    mpBar[i] = Adopt(mpContainer, mpBar[i]);
    mpBarCap[i] = Adopt(mpContainer, mpBarCap[i]);
  }
  mpFill = Adopt(mpContainer, mpFill);
  mpLogo = Adopt(mpContainer, mpLogo);
  mpNumber = Adopt(mpContainer, mpNumber);
  mpCombo = Adopt(mpContainer, mpCombo);
  mpGhost = Adopt(mpContainer, mpGhost);
  mpFailIcon = Adopt(mpContainer, mpFailIcon);
  mpScoreFail = Adopt(mpContainer, mpScoreFail);
  // If the label was not adopted, its jitter can no longer be relied on, so the pointer is dropped
  // as well.
  if (mpCombo == nullptr) mpJitter = nullptr;
  mpContainer->SetVisible(true);
  mpContainer = Adopt(this, mpContainer);
}

cHudZFGauge::~cHudZFGauge() = default;

UpdateResult cHudZFGauge::Update(float dt) {
  RefreshNumber();
  UpdateFillColour();
  return cDisplayObject::Update(dt);
}

void cHudZFGauge::RefreshNumber() {
  const Player* player = ViewportPlayer(mViewport);
  if (player == nullptr) return;
  const int32_t type = GetGameSetup().mMissionType;
  bool set = false;
  int32_t value = 0;
  // In activity type 1 the last combo's score shows even while a new combo runs; in other
  // activities it waits until no combo is active. When no branch supplies a value, the previous
  // text stays.
  if (GetGameSession().GetActivityType() == 1) {
    if (type == 16) {
      value = player->mMissionScore;
      set = true;
    } else if (type == 9) {
      // The score the player on turn has to beat; nothing while no mode runs.
      GameMode* mode = GameMode::GetCurrent();
      if (mode != nullptr) {
        value = mode->GetTargetScore();
        set = true;
      }
    } else if (player->Combo().mBestCombo > 0 && player->Combo().mLastComboScore > 0) {
      value = player->Combo().mLastComboScore;
      set = true;
      Show(mpScoreFail, mComboFailed == 1);
    }
  } else if (player->Combo().mbComboActive == 0 && player->Combo().mLastComboScore > 0) {
    value = player->Combo().mLastComboScore;
    set = true;
    Show(mpScoreFail, mComboFailed == 1);
  }
  if (!set) return;
  std::snprintf(mNumberText, sizeof mNumberText, "%d", int(value));
  if (mpNumber != nullptr) mpNumber->SetText(mNumberText);
}

void cHudZFGauge::UpdateFillColour() {
  const Player* player = ViewportPlayer(mViewport);
  if (player == nullptr || mpFill == nullptr || mpFill->mpSprite == nullptr) return;
  float rgb[3];
  TierColour(player->Combo().GetMultiplierTier(), rgb);
  mpFill->mpSprite->SetColour(rgb[0], rgb[1], rgb[2], 1.0f);
}

void cHudZFGauge::StartCombo() {
  mComboClock = 0.0f;
  SetLabelColour(mpCombo, kGold, kGold);
  Show(mpCombo, true);
  // A lost combo switches the jitter off, so it is switched on again at the resting amplitude. If
  // it is still enabled, its present amplitude is left alone.
  if (mpJitter != nullptr && !mpJitter->IsEnabled()) {
    mpJitter->mAmplitudeX = 0.0f;
    mpJitter->mAmplitudeY = 0.02f;
    mpJitter->SetEnabled(true);
  }
  // The count runs down past zero, so 4 gives five swells of the ghost label. At 0.8 per second up
  // to 0.1, each takes about 0.125 seconds.
  ExtendCombo(4);
  PlayCue("UIcombostart");
}

void cHudZFGauge::ExtendCombo(int32_t pulses) {
  mPulse = 1;
  // The count is replaced, not added to, so extending during a pulse restarts the run.
  mPulseCount = pulses;
  Show(mpGhost, true);
  PlayCue("UIcomboext");
}

void cHudZFGauge::EndCombo(bool lost) {
  // An ending already in progress is not restarted. This relies on mPopTimer resting at -1, as
  // UpdateCombo and ResetCombo leave it.
  if (mPopTimer >= 0.0f) return;
  Show(mpGhost, false);
  if (lost) {
    SetLabelColour(mpCombo, kCrimson, kCrimson);
    Show(mpFailIcon, true);
    // With the jitter off, UpdateCombo also stops the breathing, so a lost combo's label holds its
    // size until it shrinks away.
    if (mpJitter != nullptr) mpJitter->SetEnabled(false);
    if (mpFailIcon != nullptr) {
      // The previous ending shrank the icon, so its full rectangle is restored before it is used
      // again.
      mpFailIcon->SetPosition(mFailRect.x, mFailRect.y);
      mpFailIcon->SetSize(mFailRect.w, mFailRect.h);
    }
  } else {
    SetLabelColour(mpCombo, kGreen, kGreen);
    PlayCue("UIcomboend");
  }
  mGlow = 1;
  mGlowTimer = kGlowSeconds;
  if (mpJitter != nullptr) {
    mpJitter->mAmplitudeX = 0.0f;
    mpJitter->mAmplitudeY = 0.4f;
  }
  mPopTimer = kPopSeconds;
}

void cHudZFGauge::UpdateCombo(float dt) {
  mComboClock += dt;
  const bool jitter = mpJitter != nullptr && mpJitter->IsEnabled();
  float s = 1.0f;
  if (jitter) {
    const float a = mPopTimer > 0.0f ? mPopTimer / kPopSeconds : 1.0f;
    // The size swings between 1 - 0.1a and 1. While the combo runs a is 1, giving 0.9 to 1;
    // halfway through the pop it is 0.95 to 1, so the breathing fades out.
    s = 1.0f - 0.1f * a + 0.1f * a * (std::sin(10.0f * mComboClock) + 1.0f) * 0.5f;
  }
  SetLabelSize(mpCombo, mScale * s * 0.7f);
  if (mPopTimer > 0.0f) {
    mPopTimer -= dt;
    if (mPopTimer < 0.5f) {
      // Over the last half second p falls from 1 to 0 and overrides the breathing size set above.
      // At 0.25 seconds left p is 0.5: the cross is half as wide and moved in by a quarter of its
      // width, which keeps its centre in place.
      const float p = 2.0f * (mPopTimer > 0.0f ? mPopTimer : 0.0f);
      SetLabelSize(mpCombo, mScale * p * 0.7f);
      if (mpFailIcon != nullptr) {
        const cRect& r = mFailRect;
        mpFailIcon->SetPosition(r.x + r.w * 0.5f * (1.0f - p), r.y + r.h * 0.5f * (1.0f - p));
        mpFailIcon->SetSize(r.w * p, r.h * p);
      }
    }
    if (mPopTimer < 0.0f) {
      mPopTimer = -1.0f;
      Show(mpCombo, false);
      Show(mpFailIcon, false);
    }
  }
  if (jitter) {
    mGlowTimer -= dt;
    // When the glow runs out, the jitter drops from the strong 0.4 to its resting 0.02. With the
    // timer back at -1 this repeats on later steps and holds the amplitude there.
    if (mGlowTimer < 0.0f) {
      mpJitter->mAmplitudeX = 0.0f;
      mpJitter->mAmplitudeY = 0.02f;
      mGlowTimer = -1.0f;
      mGlow = 0;
    }
  }
  if (mPulse != 0) {
    mPulseGrowth += 0.8f * dt;
    if (mPulseGrowth > 0.1f) {
      --mPulseCount;
      // The excess is carried into the next swell instead of being dropped, so the pace does not
      // depend on the frame rate at ordinary step lengths.
      mPulseGrowth -= 0.1f;
    }
    SetLabelSize(mpGhost, mScale * 0.7f + mPulseGrowth);
    if (mPulseCount < 0) {
      mPulseCount = -1;
      mPulse = 0;
      Show(mpGhost, false);
    }
  }
}

void cHudZFGauge::ResetCombo() {
  mGlow = 0;
  mGlowTimer = -1.0f;
  mPulse = 0;
  mPulseCount = -1;
  mPulseGrowth = 0.0f;
  // Without this an ending that was cut short would make the next EndCombo return at once.
  mPopTimer = -1.0f;
  Show(mpCombo, false);
  Show(mpGhost, false);
  Show(mpFailIcon, false);
}

// This stays true while an ending plays, until UpdateCombo hides the label.
bool cHudZFGauge::IsComboShown() const { return mpCombo != nullptr && mpCombo->IsVisible(); }

void cHudZFGauge::AdjustForViewport() {
  const int32_t arrangement = HudSplitArrangement();
  if (mpContainer == nullptr) return;
  if (arrangement == 1 || arrangement == 2) {
    for (cDisplayObject* child = GetChildList()->GetFirst(); child != nullptr; child = child->GetNextSibling()) {
      child->HalveSizeCentred(arrangement == 1 ? 1u : 0u);
    }
    cRect r = mpContainer->mRect;
    // Growing by a quarter and moving back by an eighth keeps the centre: width 1 becomes 1.25,
    // starting 0.125 earlier. The horizontal position is then replaced by the left edge, -1. The
    // result builds on the current rectangle, so a second call would enlarge it again.
    r = cRect(r.x - r.w / 8.0f, r.y - r.h / 8.0f, r.w * 1.25f, r.h * 1.25f);
    r.x = -1.0f;
    if (arrangement == 1 && HudIsTopRow(mViewport)) r.y -= 0.25f;
    if (arrangement == 2) {
      r.x = -1.0f;
      r.y = -0.7f;
    }
    mpContainer->SetPosition(r.x, r.y);
    mpContainer->SetSize(r.w, r.h);
  } else if (arrangement == 3 || arrangement == 4) {
    cRect r = mpContainer->mRect;
    r.x += 0.064f;
    if (HudIsTopRow(mViewport)) r.y -= 0.068f;
    mpContainer->SetPosition(r.x, r.y);
  }
}
