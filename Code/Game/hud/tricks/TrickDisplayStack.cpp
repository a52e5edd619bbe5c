// The trick display's stack of rows: opening, pushing, holding and sliding
// the rows off, and the two calls of the map entities.
#include <algorithm>
#include <new>

#include "Kiln/DebugOutput.h"
#include "game/controls/Controls.h"
#include "gui/strategies/Strategies.h"
#include "hud/layout/Layout.h"
#include "hud/tricks/TrickDisplayParts.h"
#include "hud/tricks/TrickDisplayQueries.h"
#include "hud/tricks/cHudTrickDisplay.h"
#include "hud/tricks/cHudTrickLine.h"

using namespace tricks;

namespace {

// Runs the rows as a ring of reused line objects, with mCurrentLine marking the newest while a
// combo runs. UpdateLines opens a row for a new scoring entry and PlaceLine moves the older ones
// to their next depth. Once the combo closes, mHoldTime counts down, StartLineHold raises
// mSlideOffRequest, and SlideLinesOff is then called over several frames until the rows have left.
// BuildLines has to run before BuildLineStrategies, which attaches each row's slides and zoom.
constexpr float kMoveSeconds = 0.2f;
constexpr float kOffX = -2.5f;
constexpr float kOffSeconds = 0.5f;
constexpr float kLineW = 1.344f;
constexpr float kLineH = 0.125f;

// Clears both run flags but leaves mProgress as it was. Code that starts a slide again must
// therefore zero the progress itself, as PlaceLine and SlideLinesOff do.
void StopSlide(cDSSlide* slide) {
  if (slide == nullptr) return;
  slide->mTriggered = 0;
  slide->mEnabled = 0;
}

// A row as it stood when the stack left it: a new row pushed it down or the
// combo closed.
void LogLeftRow(const cHudTrickLine* line, const Player& player) {
  // A row without points text has nothing to report, so a cleared row leaves no log line.
  if (line == nullptr || line->GetPointsText()[0] == '\0') return;
  DebugTrace("Trick display: player %d row \"%s\"%s%s%s%s %s points %s\n", static_cast<int>(player.mPlayerNumber),
             line->GetNameText(), line->GetSpinText()[0] != '\0' ? " + " : "", line->GetSpinText(),
             line->GetFlipText()[0] != '\0' ? " + " : "", line->GetFlipText(), line->GetPointsText(),
             line->GetMultiplierText());
}

}  // namespace

void cHudTrickDisplay::BuildLines() {
  mpLineContainer = Adopt(this, new (std::nothrow) cDisplayObject(cRect(-1.0f, -1.0f, 2.0f, 2.0f), nullptr));
  if (mpLineContainer == nullptr) return;
  for (cHudTrickLine*& line : mpLines) {
    line = new (std::nothrow) cHudTrickLine(cRect(kLineX, -0.442f, 1.34f, kLineH));
    if (line == nullptr) continue;
    line->Init(mBaseTextSize);
    line->SetVisible(false);
    line->SetAvailable(true);
    line->mZedOffset = -0.9f;
    line = Adopt(mpLineContainer, line);
  }
  mpLineContainer->SetVisible(true);
}

void cHudTrickDisplay::BuildLineStrategies() {
  for (int32_t k = 0; k < kLines; ++k) {
    cHudTrickLine* line = mpLines[k];
    if (line == nullptr) continue;
    // Gives the strategy to the row. If the row refuses it, the strategy is deleted and null is
    // stored, so the arrays hold only attached strategies or null and every later use checks for
    // null.
    auto attach = [line](auto* strategy) -> decltype(strategy) {
      if (strategy == nullptr || line->AddStrategy(strategy, 0)) return strategy;
      delete strategy;
      return nullptr;
    };
    cDSSlide* move = new (std::nothrow) cDSSlide(kLineX, -0.442f, 1, kMoveSeconds, cDSSlide::kSlideWhenTriggered, 0.0f);
    // Stopped before it is attached, so that the slide waits for PlaceLine to start it.
    StopSlide(move);
    mpMoveSlides[k] = attach(move);
    cDSSlide* off = new (std::nothrow) cDSSlide(kOffX, -0.442f, 0, kOffSeconds, cDSSlide::kSlideWhenTriggered, 0.0f);
    StopSlide(off);
    mpOffSlides[k] = attach(off);
    mpLineZooms[k] = attach(new (std::nothrow) cDSZoomTransition(0.6f, 0.6f, 1.2f, 4));
  }
  mPushCount = 0;
  mCurrentLine = 0;
  // No ring index equals -1, so the first scoring entry counts as new.
  mLastEntry = -1;
  mLineActive = 0;
  mHoldTime = kHoldSeconds;
  mSlideOffSetup = 1;
  mSlideOffRequest = 0;
  mLinesCleared = 0;
  mClearRequest = 0;
}

void cHudTrickDisplay::FinishLineMoves() {
  for (int32_t k = 0; k < kLines; ++k) {
    cDSSlide* move = mpMoveSlides[k];
    // A finished move is fixed at its exact target and full size, then switched off so this runs
    // once per move. The fade that PlaceLine may have set goes back to 0 for the row's next move.
    if (move != nullptr && move->mEnabled != 0 && move->mProgress >= 1.0f && mpLines[k] != nullptr) {
      mpLines[k]->SetPosition(kLineX, move->mTargetY);
      mpLines[k]->SetSize(kLineW, kLineH);
      StopSlide(move);
      move->mFadeDuration = 0.0f;
    }
    cDSZoomTransition* zoom = mpLineZooms[k];
    // The zoom's progress runs down, so 0 is its end, unlike the slides, which end at 1.
    if (zoom != nullptr && zoom->mEnabled != 0 && zoom->mProgress <= 0.0f) {
      zoom->mTriggered = 0;
      zoom->mEnabled = 0;
    }
  }
}

void cHudTrickDisplay::UpdateLines(float dt) {
  Player* player = GetPlayer();
  const bool replay = GetTrickDisplayQueries().IsReplayPlaying();
  if (player == nullptr) {
    // Nothing to show without a player; the children still run.
  } else if (replay || mClearRequest == 1) {
    // mLinesCleared makes the clearing happen once and not on every frame of a replay. It is
    // released when the first row of a fresh stack opens.
    if (mLinesCleared == 0) {
      ClearLines();
      mLinesCleared = 1;
    }
    mClearRequest = 0;
  } else if (player->Combo().mbComboActive != 0 && player->Crash().mbResultShown == 0) {
    const int32_t ring = player->Combo().mComboCurrent % PlayerCombo::kEntries;
    // A row opens only when the ring slot changes and the entry has scored. mLastEntry is left
    // alone while the score is 0, so the same entry is tested again each frame until it earns
    // points.
    if (ring != mLastEntry && player->Combo().GetEntry(ring).mScore > 0) {
      mLastEntry = ring;
      if (mLineActive != 0) {
        LogLeftRow(mpLines[mCurrentLine], *player);
        mPushCount += 1;
        for (cDSSlide* move : mpMoveSlides) StopSlide(move);
        int32_t i = mCurrentLine;
        // Walks back from the newest row, giving it depth 1 and the one before it depth 2. With
        // three rows and row 0 current on a later push, row 0 goes to depth 1 and row 2 to depth
        // 2, then row 1 becomes the new top row.
        for (int32_t d = 1; d <= mPushCount; ++d) {
          PlaceLine(i, d);
          i = (i + kLines - 1) % kLines;
        }
        // Capped at 1, so the next push raises it to 2 and moves at most two rows; the third is
        // the one about to be reused.
        if (mPushCount > 1) mPushCount = 1;
        mCurrentLine = (mCurrentLine + 1) % kLines;
      } else {
        // No row was open, so this is a fresh stack: rows left from the last combo are emptied and
        // hidden before row 0 is used.
        for (int32_t k = 0; k < kLines; ++k) {
          StopSlide(mpMoveSlides[k]);
          if (mpLines[k] != nullptr) {
            mpLines[k]->Clear();
            mpLines[k]->SetVisible(false);
          }
        }
        mPushCount = 0;
        mCurrentLine = 0;
        mLinesCleared = 0;
      }
      if (cHudTrickLine* line = mpLines[mCurrentLine]) {
        line->Clear();
        line->SetVisible(true);
        // A reused row still has the position of its last use, so it is put back at the top.
        line->SetRect(cRect(kLineX, kTopLineY, kLineW, kLineH));
        line->mpPlayer = player;
        // The row remembers its ring slot, through which GetCurrentLinePoints finds the score.
        line->mRingIndex = ring;
        if (cDSZoomTransition* zoom = mpLineZooms[mCurrentLine]) {
          zoom->mEnabled = 1;
          zoom->SetParams(0.6f, 0.6f, 1.2f, 4);
          zoom->mTriggered = 1;
        }
      }
      mLineActive = 1;
    }
  } else {
    // mLineActive drops right after the log, so the last row is logged once per combo and the next
    // entry starts a fresh stack.
    if (mLineActive != 0 && player != nullptr) LogLeftRow(mpLines[mCurrentLine], *player);
    mLineActive = 0;
    bool anyOn = false;
    for (cHudTrickLine* line : mpLines) anyOn = anyOn || IsOn(line);
    if (anyOn) {
      mHoldTime -= dt;
      if (!replay) StartLineHold(mHoldTime);
    }
  }
  cDisplayObject::Update(dt);
}

void cHudTrickDisplay::PlaceLine(int32_t line, int32_t depth) {
  if (line < 0 || line >= kLines || mpLines[line] == nullptr) return;
  const float y = kTopLineY - kLineStep * static_cast<float>(depth);
  cDSSlide* move = mpMoveSlides[line];
  // A row at depth 2 or more is on its way out, so it fades for as long as it moves.
  if (depth >= 2 && move != nullptr) move->mFadeDuration = kMoveSeconds;
  // In split screen, or without a slide, the row jumps straight to its place and keeps its size.
  if (ViewportCount() > 1 || move == nullptr) {
    cRect rect;
    mpLines[line]->GetRect(&rect);
    mpLines[line]->SetPosition(kLineX, y);
    mpLines[line]->SetSize(rect.w, rect.h);
    StopSlide(move);
    return;
  }
  move->mEnabled = 1;
  move->mTargetX = kLineX;
  move->mTargetY = y;
  move->mFromTarget = 0;
  move->mTriggered = 1;
  move->mProgress = 0.0f;
  move->mAlphaFactor = 1.0f;
}

void cHudTrickDisplay::StartLineHold(float timeLeft) {
  // Does nothing until the time has run out. Then it stops the moves, so they do not compete with
  // the off slides, and refills the hold time.
  if (timeLeft > 0.0f) return;
  for (cDSSlide* move : mpMoveSlides) StopSlide(move);
  mSlideOffSetup = 1;
  mSlideOffRequest = 1;
  mPushCount = 0;
  mCurrentLine = 0;
  mHoldTime = kHoldSeconds;
}

void cHudTrickDisplay::ClearLines() {
  // A time of 0 passes the hold test at once, which gives the resets. The slide-off it also
  // requests is cancelled below, because the rows are hidden here directly.
  StartLineHold(0.0f);
  mSlideOffSetup = 0;
  mSlideOffRequest = 0;
  for (cHudTrickLine* line : mpLines) {
    if (line == nullptr) continue;
    line->Clear();
    line->SetVisible(false);
  }
}

int32_t cHudTrickDisplay::SlideLinesOff() {
  float y[kLines];
  int32_t visible = 0;
  for (int32_t k = 0; k < kLines; ++k) {
    // Rows that are not on keep -10, so the sort puts them behind the visible ones.
    y[k] = -10.0f;
    if (!IsOn(mpLines[k])) continue;
    if (mManyViewports != 0) mpLines[k]->SetVisible(false);
    ++visible;
    cRect rect;
    mpLines[k]->GetRect(&rect);
    y[k] = rect.y;
  }
  // With more than two viewports the rows vanish at once, without a slide.
  if (mManyViewports != 0) {
    mSlideOffSetup = mSlideOffRequest = 0;
    mLastEntry = -1;
    mCurrentLine = 0;
    mLineActive = 0;
    return 1;
  }
  if (visible == 0) return 1;
  // Done once per slide-off; repeating it each frame would set the progress back to 0 and the rows
  // would never leave.
  if (mSlideOffSetup != 0) {
    for (int32_t k = 0; k < kLines; ++k) {
      if (mpLines[k] == nullptr || mpOffSlides[k] == nullptr) continue;
      cRect rect;
      mpLines[k]->GetRect(&rect);
      float ty = rect.y;
      // Maps the height into the viewport's half of the screen: -0.4 becomes 0.3 in the top row
      // and -0.7 in the bottom row.
      if (ViewportCount() > 1) ty = HudIsTopRow(mViewport) ? ty * 0.5f + 0.5f : ty * 0.5f - 0.5f;
      cDSSlide* off = mpOffSlides[k];
      off->mProgress = 0.0f;
      off->mAlphaFactor = 1.0f;
      off->mTargetX = kOffX;
      off->mTargetY = ty;
      off->mEnabled = 1;
    }
    mSlideOffSetup = 0;
  }
  int32_t order[kLines] = {0, 1, 2};
  // Largest y first, so the rows leave one after another in that order.
  std::stable_sort(order, order + kLines, [&y](int32_t a, int32_t b) { return y[a] > y[b]; });
  if (mpOffSlides[order[0]] != nullptr) mpOffSlides[order[0]]->mTriggered = 1;
  for (int32_t i = 0; i + 1 < visible; ++i) {
    const cDSSlide* off = mpOffSlides[order[i]];
    // Each row starts once the one before it is halfway out.
    if (off != nullptr && off->mProgress >= 0.5f && mpOffSlides[order[i + 1]] != nullptr) {
      mpOffSlides[order[i + 1]]->mTriggered = 1;
    }
  }
  int32_t done = 0;
  for (const cDSSlide* off : mpOffSlides) done += off != nullptr && off->mProgress >= 1.0f ? 1 : 0;
  // The rows are emptied together only after as many slides have ended as there are visible rows;
  // until then the request stays up and the next frame continues.
  if (done < visible) return 0;
  for (int32_t k = 0; k < kLines; ++k) {
    if (mpLines[k] == nullptr) continue;
    mpLines[k]->SetVisible(false);
    StopSlide(mpMoveSlides[k]);
    StopSlide(mpOffSlides[k]);
    if (mpLineZooms[k] != nullptr) mpLineZooms[k]->mEnabled = 0;
    mpLines[k]->Clear();
  }
  mLastEntry = -1;
  mCurrentLine = 0;
  mLineActive = 0;
  mSlideOffRequest = 0;
  return 1;
}

int32_t cHudTrickDisplay::GetCurrentLinePoints() const {
  if (mCurrentLine < 0 || mCurrentLine >= kLines) return 0;
  const cHudTrickLine* line = mpLines[mCurrentLine];
  Player* player = GetPlayer();
  if (line == nullptr || player == nullptr || line->mRingIndex < 0 || line->mRingIndex >= PlayerCombo::kEntries) {
    return 0;
  }
  return player->Combo().GetEntry(line->mRingIndex).mScore;
}

void cHudTrickDisplay::SetLineValue(int32_t value) {
  if (mCurrentLine < 0 || mCurrentLine >= kLines) return;
  cHudTrickLine* line = mpLines[mCurrentLine];
  // An unchanged value returns early, so the pulse restarts only on a real change.
  if (line == nullptr || line->mLineValue == value) return;
  line->mLineValue = value;
  line->mPulseValue = 1.0f;
  line->mPulseRising = 0;
}
