// The credits roll: its labels, the scroll and the throw cycle.
#include "hud/elements/cHudCredits.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "game/session/GameSession.h"
#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

constexpr uint32_t kMultiplier = 31415821u;
constexpr uint32_t kMask30 = (1u << 30) - 1u;
constexpr float kPixel = 2.0f / 480.0f;
bool sThrowPendingSaid = false;

}  // namespace

cHudCredits::cHudCredits(uint32_t seed) : cDisplayObject(nullptr), mSeed(seed & kMask30) {
  mText.Load();
  Build();
}

cHudCredits::cHudCredits(const char* data, uint32_t size, uint32_t seed)
    : cDisplayObject(nullptr), mSeed(seed & kMask30) {
  mText.Parse(data, size);
  Build();
}

cHudCredits::~cHudCredits() = default;

void cHudCredits::Build() {
  SetID("ID_NONE");
  for (int32_t i = 0; i < mLabelCount; ++i) {
    cDOLabel* label =
        CreateTextLabel(320.0f, 480.0f + kLineHeight * float(i), 280.0f, kLineHeight, 1, 1.0f, "", "idCredit");
    mpLabels[i] = label;
    if (label == nullptr) continue;
    AddChild(label, 0);
    label->SetVisible(true);
    label->mAlpha = 0.0f;
    if (mNextLine < mText.GetCount()) {
      SetLine(i, mNextLine++);
      ++mShowing;
    }
  }
  Reset();
}

uint32_t cHudCredits::NextRandom() {
  mSeed = (mSeed * kMultiplier + 1u) & kMask30;
  return mSeed;
}

float cHudCredits::BandAlpha(float y) {
  float alpha = 1.0f;
  if (y > 0.2f) alpha = 1.0f - (y - 0.2f) / 0.6f;
  if (y < -0.2f) alpha = (y + 0.8f) / 0.6f;
  return alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
}

void cHudCredits::SetLine(int32_t index, int32_t line) {
  cDOLabel* label = mpLabels[index];
  if (label == nullptr) return;
  if (line >= mText.GetCount()) {
    label->SetText("");
    return;
  }
  label->SetText(mText.GetLine(line));
  if (cDSText* text = label->mpTextStrategy) {
    text->mLayout = 0x12;
    const bool big = mText.IsBig(line);
    text->mTopColour = text->mBottomColour = big ? cARGB(1.0f, 0.463f, 0.008f, 1.0f) : cARGB(1.0f, 1.0f, 1.0f, 1.0f);
    text->SetTextSize(big ? 0.8f : mText.IsSmall(line) ? 0.4f : 0.6f);
  }
}

void cHudCredits::Leave() {
  if (mLeft != 0) return;
  mLeft = 1;
  GetGameSession().ExitToFrontEnd(false);
}

void cHudCredits::Scroll(float dt) {
  const float wrap = (480.0f + kLineHeight) * kPixel - 1.0f;
  const float step = kScrollSpeed * dt * kPixel;
  for (int32_t i = 0; i < mLabelCount; ++i) {
    cDOLabel* label = mpLabels[i];
    if (label == nullptr) continue;
    cRect rect;
    label->GetRect(&rect);
    rect.y += step;
    if (rect.y >= wrap) {
      cDOLabel* before = mpLabels[i > 0 ? i - 1 : mLabelCount - 1];
      cRect above = rect;
      if (before != nullptr) before->GetRect(&above);
      rect.y = above.y - kLineHeight * kPixel;
      if (mNextLine < mText.GetCount()) {
        SetLine(i, mNextLine++);
      } else if (label->IsVisible()) {
        label->SetText("");
        label->SetVisible(false);
        if (--mShowing < 1) {
          Reset();
          Leave();
        }
      }
    }
    label->SetPosition(rect.x, rect.y);
    label->mAlpha = BandAlpha(rect.y);
  }
}

void cHudCredits::Reset() {
  // Another target than the last one, from the generator's top two bits.
  int32_t next = mTarget;
  while (next == mTarget) next = int32_t(NextRandom() >> 28);
  mTarget = next;
  mSlowed = 0;
  mImpactTime = 0.0f;
  mThrowTimer = kWaitSeconds;
  mThrown = 0;
}

void cHudCredits::Throw() {
  if (!sThrowPendingSaid) DebugTrace("cHudCredits: the rider's throw at the targets: not built yet\n");
  sThrowPendingSaid = true;
  mThrowTimer = kThrowSeconds;
  mThrown = 1;
}

UpdateResult cHudCredits::Update(float dt) {
  mThrowTimer -= dt;
  if (mThrowTimer < 0.0f) {
    if (mThrown != 0) {
      Reset();
    } else {
      Throw();
    }
  }
  Scroll(dt);
  return cDisplayObject::Update(dt);
}

void cHudCredits::Render(const cDisplayContext& context) {
  if (DisplayManager* manager = DisplayManager::Get()) manager->ClearTarget(0);
  cDisplayObject::Render(context);
}

bool cHudCredits::HandleInput(const InputEvent& event) {
  if (event.mPressed != 0 && (event.mAction == kActionSelect || event.mAction == kActionCancel)) Leave();
  return cDisplayObject::HandleInput(event);
}
