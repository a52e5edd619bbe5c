// The countdown: its sprites, stages, cues and zoom.
#include "hud/elements/cHudCountdown.h"

#include <cstdio>
#include <initializer_list>
#include <new>

#include "audio/GameSoundSystem.h"
#include "game/race/Race.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/layout/Layout.h"

namespace {

// Runs the race-start light as a state machine on mStage, stepped by Update once Trigger has set
// mStarted. When a step is due, ShowStage picks the visible sprites for the current stage, and the
// switch then starts a zoom, waits for one or plays a cue before moving the stage on. The cue
// stages are paced by mTimer against mStepTime, while the zoom stages poll the progress of mpZoom.
struct Sprite {
  const char* frame;
  // Pixels inside the 103 x 102 wheel picture, not on the layout screen.
  float x, y, w, h;
};
// The index here is also the index in mpSprites and the bit in the stage rows, so all three must
// keep the same order: wheel, lit bars 1 to 4, dark bars 5 to 8, go lit, go dark.
constexpr Sprite kSprites[cHudCountdown::kSprites] = {
    {"wheel", 0, 0, 103, 102},   {"bar1on", 26, 12, 49, 40},  {"bar2on", 51, 27, 40, 48},  {"bar3on", 28, 51, 49, 38},
    {"bar4on", 14, 26, 39, 48},  {"bar1off", 26, 12, 49, 40}, {"bar2off", 51, 27, 40, 48}, {"bar3off", 28, 51, 49, 38},
    {"bar4off", 14, 26, 39, 48}, {"goon", 39, 39, 27, 26},    {"gooff", 39, 39, 27, 26},
};

// Visible sprites per stage, bit i for sprite i.
constexpr uint32_t Row(std::initializer_list<int> bits) {
  // The first value becomes bit 0: Row({1, 0, 1}) gives 5.
  uint32_t mask = 0;
  int i = 0;
  for (int b : bits) mask |= uint32_t(b != 0) << i++;
  return mask;
}
constexpr uint32_t kIdle = Row({1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1});
// One row for each stage 0 to 10. Stage 11 has none, which is why Update skips ShowStage at
// kLastStage.
constexpr uint32_t kStageRows[cHudCountdown::kLastStage] = {
    kIdle,
    kIdle,
    Row({1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1}),
    Row({1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1}),
    Row({1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1}),
    Row({1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1}),
    Row({1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1}),
    Row({1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0}),
    Row({1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0}),
    Row({1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0}),
    Row({1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0}),
};

// A missing zoom counts as finished, so the countdown still reaches "go" without it.
bool ZoomDone(const cDSZoomTransition* zoom) { return zoom == nullptr || zoom->mProgress >= 1.0f; }

}  // namespace

cHudCountdown::cHudCountdown(int32_t viewport) : cDisplayObject(nullptr), mViewport(viewport) {
  cRect rect(285.0f, 45.0f, 103.0f, 102.0f);
  PixelRectToScreenRect(&rect, kLayoutWidth, kLayoutHeight);
  SetPosition(rect.x, rect.y);
  SetSize(rect.w, rect.h);
  char id[32];
  for (int32_t i = 0; i < kSprites; ++i) {
    const Sprite& s = ::kSprites[i];
    cRect part(s.x, s.y, s.w, s.h);
    // Scaled by the wheel's size, so each part is placed relative to the countdown's own
    // rectangle.
    PixelRectToScreenRect(&part, 103.0f, 102.0f);
    std::snprintf(id, sizeof id, "ID_COUNTDOWN_%d", int(i));
    cDOWidget* sprite = new (std::nothrow) cDOWidget(part, id, "gui/321_go", s.frame, 1.0f);
    if (sprite == nullptr) continue;
    sprite->mAlpha = 1.0f;
    sprite->SetVisible(false);
    if (!AddChild(sprite, 0)) {
      delete sprite;
      continue;
    }
    mpSprites[i] = sprite;
  }
  mpZoom = new (std::nothrow) cDSZoomTransition(1.0f, 1.0f, 1.0f, 2);
  if (mpZoom != nullptr && !AddStrategy(mpZoom, 0)) {
    delete mpZoom;
    mpZoom = nullptr;
  }
}

cHudCountdown::~cHudCountdown() = default;

void cHudCountdown::ShowStage(int32_t stage) {
  const uint32_t row = kStageRows[stage];
  for (int32_t i = 0; i < kSprites; ++i) {
    if (mpSprites[i] != nullptr) mpSprites[i]->SetVisible(((row >> i) & 1u) != 0);
  }
}

UpdateResult cHudCountdown::Update(float dt) {
  // A pause holds the count: "go" would start the race under the pause.
  if (cInGame* game = GetInGame(); game != nullptr && game->IsPaused()) dt = 0.0f;
  if (mStarted != 0) {
    mTimer += dt;
    // Both values start at 0, so stage 0 runs on the first started update with a dt above 0. The
    // timer is not reset in stages 0 and 1, so the following updates pass this test too and can
    // poll the zoom.
    if (mTimer > mStepTime) {
      if (mStage != kLastStage) {
        // Shown before the switch changes the stage, so the "go" picture, the race start and cue 0
        // fall in the same update.
        ShowStage(mStage);
        // The switch leaves stage 7 in this same update, so the race is started once.
        if (mStage == kGoStage) {
          // "Go": the race clock runs.
          if (RaceRecord* race = GetRaceRecord()) race->Start();
          if (cInGame* game = GetInGame()) game->StartMission();
        }
      }
      switch (mStage) {
        case 0:
          if (mpZoom != nullptr) {
            // The zooms chain from stage to stage: 0.0 to 1.3, 1.3 to 1.0, later 1.0 to 1.3 and
            // 1.3 to 0.0, each taking up the value where the last one ended.
            mpZoom->SetParams(0.39f, 0.0f, 1.3f, 0);
            mpZoom->mTriggered = 1;
          }
          mStage = 1;
          break;
        case 1:
          if (ZoomDone(mpZoom)) {
            if (mpZoom != nullptr) {
              mpZoom->SetParams(0.09f, 1.3f, 1.0f, 0);
              mpZoom->mTriggered = 1;
            }
            mStage = 2;
          }
          break;
        case 2:
          if (ZoomDone(mpZoom)) {
            mStage = 3;
            // Starts the first full wait: the light stays fully lit for 0.8 s before the first bar
            // goes out.
            mTimer = 0.0f;
            mStepTime = kStepSeconds;
          }
          break;
        case 3:
        case 4:
        case 5:
        case 6:
        case 7: {
          // Cues 4, 3, 2, 1 and 0.
          const int32_t cue = kGoStage - mStage;
          // Stage 5 is cue 2, two steps or about 1.6 s ahead of "go"; the race switch is set this
          // early, and only when a race is present.
          if (mStage == 5) {
            HudSwitches& switches = GetHudSwitches();
            if (switches.mRacePresent != 0) switches.mRaceStarted = 1;
          }
          ++mStage;
          mTimer = 0.0f;
          mStepTime = kStepSeconds;
          if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayUICountDown(cue);
          ++mCuesPlayed;
          mLastCue = cue;
          break;
        }
        case 8:
          if (mpZoom != nullptr) {
            mpZoom->SetParams(0.09f, 1.0f, 1.3f, 0);
            mpZoom->mTriggered = 1;
          }
          mStage = 9;
          mTimer = 0.0f;
          // With no step time the remaining stages are polled on each update instead of after a
          // wait.
          mStepTime = 0.0f;
          break;
        case 9:
          if (ZoomDone(mpZoom)) {
            if (mpZoom != nullptr) {
              mpZoom->SetParams(0.39f, 1.3f, 0.0f, 0);
              mpZoom->mTriggered = 1;
            }
            mStage = 10;
          }
          break;
        case 10:
          if (ZoomDone(mpZoom)) mStage = kLastStage;
          break;
        // Clearing mStarted ends both the stepping and the drawing.
        default: mStarted = 0; break;
      }
    }
  }
  return cDisplayObject::Update(dt);
}

void cHudCountdown::Render(const cDisplayContext& context) {
  // The last stage row leaves sprites visible, so this test is what hides the light before and
  // after the run.
  if (mStarted == 0) return;
  cDisplayObject::Render(context);
}

void cHudCountdown::AdjustForViewport() {
  const int32_t arrangement = HudSplitArrangement();
  HalveSizeCentred(arrangement == 1 ? 1 : 0);
  // Done after the halving, which may have changed mRect.x; only arrangement 1 moves the light to
  // a fixed y.
  if (arrangement == 1) SetPosition(mRect.x, 0.2f);
}
