// The gauges drawn on the software device with the demo content's art:
// golden images (640 x 480) of a single view (nitro half spent, the ZF
// gauge in a tier colour with a running combo, laps 2/3, position 1/3 and
// the time, the radar with a marker beyond its range and one above), two
// stacked viewports in their reduced forms, and the notices (prompt, icon
// bar, objective line with its sign).
//
// ZORVEX_UPDATE_GOLDEN=1 writes the images anew instead of comparing (look
// at them before committing them).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/GuiDrawSupport.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/Elements.h"
#include "hud/frame/Frame.h"
#include "hud/gauges/Gauges.h"
#include "hud/layout/Layout.h"
#include "support/GoldenImage.h"
#include "tests/hud/HudDrawFixture.h"
#include "tests/hud/HudTestSupport.h"

namespace {

using hudtest::kFrame;
constexpr uint32_t kGrey = 0xFF406080u;

class GaugesDrawTest : public hudtest::HudDrawFixture {
 protected:
  void SetUp() override {
    HudDrawFixture::SetUp();
    if (HasFatalFailure()) return;
    UseDigitFont(true);
  }
  void TearDown() override {
    GetGameSession().Viewports().SetRadarFlag(0);
    HudDrawFixture::TearDown();
  }
};

TEST_F(GaugesDrawTest, GoldenSingleViewGauges) {
  GetHudSwitches().mRadarEnabled = 1;
  GetGameSession().Viewports().SetRadarFlag(1);
  cDisplayObject* root = Root();
  Hud* hud = Hud::Create(0);
  ASSERT_NE(hud, nullptr);
  ASSERT_TRUE(root->AddChild(hud, 0));
  hud->SetVisible(true);
  auto* nitro = hud->GetElementAs<cHudNitroGauge>(kHudNitroGauge);
  for (int i = 0; i < 128; ++i) nitro->UpdateNitro(kFrame, 0.5f, false, false);
  auto* zf = hud->GetElementAs<cHudZFGauge>(kHudZFGauge);
  float rgb[3];
  cHudZFGauge::TierColour(1, rgb);
  zf->mpFill->mpSprite->SetColour(rgb[0], rgb[1], rgb[2], 1.0f);
  std::snprintf(zf->mNumberText, sizeof zf->mNumberText, "1450");
  zf->StartCombo();
  zf->UpdateCombo(0.3f);
  auto* laps = hud->GetElementAs<cHudLapsBar>(kHudLapsBar);
  laps->mRace = 1;
  laps->mLapTotal = 3;
  laps->mRacerCount = 3;
  std::snprintf(laps->mLapTotalText, sizeof laps->mLapTotalText, "/3");
  std::snprintf(laps->mRacerText, sizeof laps->mRacerText, "/3");
  laps->ShowRaceState(1, 1);
  laps->mTimeShown = 1;
  laps->ShowClock(95);
  nitro->UpdateBalance(0.5f);
  Settle(root);
  root->Render(mManager->GetRootContext());
  Settle(root);
  // The session has no markers, so each update hides the targets: place
  // them after the last one and put them on at once.
  auto* radar = hud->GetElementAs<cHudRadar>(kHudRadar);
  const cVector3 at(0.0f, 0.0f, 0.0f);
  radar->AddTargetFrom(cVector3(-60.0f, 0.0f, 60.0f), 0, kFrame, at, 0.0f, 1.0f);
  radar->AddTargetFrom(cVector3(15.0f, 8.0f, 20.0f), 0, kFrame, at, 0.0f, 1.0f);
  for (int i = 0; i < 2; ++i) radar->mpTargets[i]->mDisplayState = cDisplayObjectBase::ACTIVE;
  Fill(kGrey);
  root->Render(mManager->GetRootContext());
  ExpectGolden("gauges_single_view.tga");
}

TEST_F(GaugesDrawTest, GoldenTwoViewportsReduced) {
  GetGameSetup().mPlayerCount = 2;
  GetHudSwitches().mGameMode = kGameModeMultiplayer;
  host.count = 2;
  cDisplayObject* root = Root();
  for (int32_t v = 0; v < 2; ++v) {
    cDisplayObject* view = new cDisplayObject(cRect(-1.0f, v == 0 ? 0.0f : -1.0f, 2.0f, 1.0f), "VIEW");
    ASSERT_TRUE(root->AddChild(view, 0));
    Hud* hud = Hud::Create(v);
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(view->AddChild(hud, 0));
    hud->SetVisible(true);
    auto* nitro = hud->GetElementAs<cHudNitroGauge>(kHudNitroGauge);
    ASSERT_NE(nitro->mpReducedHolder, nullptr);
    nitro->UpdateNitro(kFrame, v == 0 ? 0.35f : 0.8f, false, false);
    auto* zf = hud->GetElementAs<cHudZFGauge>(kHudZFGauge);
    std::snprintf(zf->mNumberText, sizeof zf->mNumberText, "%d", 300 + 200 * v);
  }
  Settle(root);
  root->Render(mManager->GetRootContext());
  Settle(root);
  Fill(kGrey);
  root->Render(mManager->GetRootContext());
  ExpectGolden("gauges_two_viewports.tga");
}

TEST_F(GaugesDrawTest, GoldenNotices) {
  cDisplayObject* root = Root();
  Hud* hud = Hud::Create(0);
  ASSERT_NE(hud, nullptr);
  ASSERT_TRUE(root->AddChild(hud, 0));
  hud->SetVisible(true);
  auto* notices = hud->GetElementAs<cHudNotices>(kHudNotices);
  notices->ShowMessage("Talk to 42", 1);
  notices->ShowIconMessage(0, "button rleft", 0);
  notices->ShowMessage("Mission 7 failed", 2);
  for (int i = 0; i < 48; ++i) hud->Update(kFrame);
  Settle(root);
  root->Render(mManager->GetRootContext());
  Settle(root);
  Fill(kGrey);
  root->Render(mManager->GetRootContext());
  ExpectGolden("gauges_notices.tga");
}

}  // namespace
