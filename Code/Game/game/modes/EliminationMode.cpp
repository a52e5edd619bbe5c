// The letter game (see GameModes.h).
#include <cstdio>
#include <cstring>
#include <utility>

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "game/modes/GameModes.h"
#include "game/setup/Setup.h"

namespace {

// Runs the letter game as a state machine stepped by Update: pause, countdown, ride, second phase
// and judging. Begin picks the holder, EndAttempt closes the ride after a crash or when time is
// up, and Judge either sets a new score to pass or gives a letter, then calls Begin for the next
// turn. mpHolder and mHolderIndex must name the same participant. State changes go through
// SetState so that the session hears of each one.
constexpr int32_t kStatePause = 4;
constexpr int32_t kStateCountdown = 5;
constexpr int32_t kStateSecondPhase = 3;
constexpr int32_t kStateTurnOver = 6;
constexpr float kFirstPause = 2.0f;
// Uses the same timer as kFirstPause, which is not reset in between: the pause ends past 2 s and
// the countdown past 5 s, so the countdown itself lasts about 3 s.
constexpr float kCountdown = 5.0f;
constexpr float kSecondPhase = 3.0f;
constexpr float kStopSpeed = 0.3f;
// Compared with mPauseTime, which stands just over 5 s when the ride starts and does not advance
// during it, so the limit is met about 5 s after the attempt ends.
constexpr float kJudgeWait = 10.0f;
constexpr const char* kDefaultWord = "LOSER";
// Must hold at least 7 dots, the longest word, because FormatHolderLine cuts its dots from here.
constexpr const char* kDots = ".............................";

EliminationMode* gpCurrent = nullptr;

}  // namespace

EliminationMode* EliminationMode::GetCurrentGame() { return gpCurrent; }

// out needs room for kWordBytes; null text gives an empty word. Take six letters and a two-byte
// UTF-8 character, 8 bytes in all: the cut at 7 would split the character, and since byte 7 is a
// continuation byte the length drops to 6.
void EliminationMode::CutWord(const char* text, char* out) {
  size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length > kWordBytes - 1) {
    length = kWordBytes - 1;
    // Back off a character split by the cut.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0u) == 0x80u) --length;
  }
  if (length > 0) std::memcpy(out, text, length);
  out[length] = '\0';
}

EliminationMode::EliminationMode() {
  const StringTable* table = GetStringTable();
  const int32_t id = table != nullptr && table->IsLoaded() ? table->FindIndexByName("MP_DEFAULT_INSULT") : -1;
  const char* word = id >= 0 ? table->GetString(id) : nullptr;
  // Falling back on an empty string matters because with an empty word the first lost turn would
  // already finish the game.
  CutWord(word != nullptr && word[0] != '\0' ? word : kDefaultWord, mWord);
  SetupParticipants();
  gpCurrent = this;
}

EliminationMode::~EliminationMode() {
  // A newer game may have taken the pointer over, and destroying the older one must not clear it.
  if (gpCurrent == this) gpCurrent = nullptr;
}

void EliminationMode::SetState(int32_t state) {
  mState = state;
  GetPartyWorld().SendSessionEvent(kEliminationChanged);
}

void EliminationMode::SetupParticipants() {
  PartyWorld& world = GetPartyWorld();
  mCount = 0;
  for (int32_t slot = 0; slot < PartyWorld::kSlots && mCount < kMaxParticipants; ++slot) {
    Player* player = world.GetPlayer(slot);
    if (player == nullptr) continue;
    mParticipants[mCount++] = Participant{slot, 0, 0, 1};
    world.SetInputLocked(*player, true);
  }
  Shuffle();
  mpHolder = nullptr;
}

void EliminationMode::Shuffle() {
  int32_t keys[kMaxParticipants] = {};
  // Each participant gets a random key, and the bubble sort below moves key and participant
  // together. Equal keys are not swapped, so those participants keep their order.
  for (int32_t i = 0; i < mCount; ++i) keys[i] = 49 - 2 * mRandom.GetInt(50);
  for (int32_t pass = 0; pass < mCount; ++pass) {
    for (int32_t i = 0; i + 1 < mCount - pass; ++i) {
      if (keys[i] <= keys[i + 1]) continue;
      std::swap(keys[i], keys[i + 1]);
      std::swap(mParticipants[i], mParticipants[i + 1]);
    }
  }
}

void EliminationMode::Begin() {
  PartyWorld& world = GetPartyWorld();
  if (mCount == 0) {
    DebugPrintf("Elimination: no players; the game ends\n");
    SetState(kStateFinished);
    return;
  }
  int32_t inPlay = 0;
  for (int32_t i = 0; i < mCount; ++i) inPlay += mParticipants[i].mbInPlay != 0 ? 1 : 0;
  // A lost turn clears mbInPlay, so with two players each lost turn leads to a new round here.
  if (inPlay <= 1) {
    // The round is over: everyone is back and the score starts again.
    for (int32_t i = 0; i < mCount; ++i) mParticipants[i].mbInPlay = 1;
    Shuffle();
    mScoreToPass = 0;
  }
  mTurnTime = 0.0f;
  // Looks from the place after the last holder and wraps round; from -1 the first step gives place
  // 0. The reset above leaves someone in play, so mCount steps are enough.
  for (int32_t step = 0; step < mCount; ++step) {
    mHolderIndex = (mHolderIndex + 1) % mCount;
    if (mParticipants[mHolderIndex].mbInPlay != 0) break;
  }
  mpHolder = world.GetPlayer(mParticipants[mHolderIndex].mSlot);
  DebugPrintf("Elimination: player %d's turn, %d to pass\n", static_cast<int>(mParticipants[mHolderIndex].mSlot + 1),
              static_cast<int>(mScoreToPass));
  SetState(kStatePause);
  mPauseTime = 0.0f;
  // The slot's player may be gone. The turn then has no holder, and Update locks everyone once the
  // pause is over.
  if (mpHolder == nullptr) return;
  world.FollowWithViewport(*mpHolder, false);
  world.SendSessionEvent(kEliminationStarted);
  world.SetInputLocked(*mpHolder, true);
}

void EliminationMode::LockEveryone() {
  PartyWorld& world = GetPartyWorld();
  for (int32_t i = 0; i < mCount; ++i) {
    if (Player* player = world.GetPlayer(mParticipants[i].mSlot)) world.SetInputLocked(*player, true);
  }
}

int32_t EliminationMode::Update(float dt) {
  PartyWorld& world = GetPartyWorld();
  // The cases for these states dereference mpHolder, so a missing holder has to be caught before
  // the switch.
  if (mpHolder == nullptr && (mState == kStateRunning || mState == kStateSecondPhase || mState == kStateTurnOver ||
                              mState == kStateCountdown)) {
    LockEveryone();
    return mState;
  }
  switch (mState) {
    case kStateStarting:
      SetState(kStatePause);
      mPauseTime = 0.0f;
      break;
    case kStatePause:
      mPauseTime += dt;
      if (mPauseTime > kFirstPause) SetState(kStateCountdown);
      break;
    case kStateCountdown:
      mPauseTime += dt;
      if (mPauseTime > kCountdown) {
        DebugPrintf("Elimination: player %d rides\n", static_cast<int>(mParticipants[mHolderIndex].mSlot + 1));
        world.SetInputLocked(*mpHolder, false);
        SetState(kStateRunning);
      }
      break;
    case kStateRunning:
    case kStateSecondPhase:
      mTurnTime += dt;
      if (mState == kStateRunning && mTurnTime > kSecondPhase) SetState(kStateSecondPhase);
      // A combo still running at the limit may be finished: at 10.1 s the ride goes on until
      // mbComboActive is 0, while a crash ends it at once.
      if (world.IsCrashed(*mpHolder) || (mTurnTime > mTurnLimit && mpHolder->Combo().mbComboActive == 0)) EndAttempt();
      break;
    case kStateTurnOver:
      mPauseTime += dt;
      // Judging waits for the ragdoll to end, but mPauseTime keeps counting meanwhile.
      if (world.IsRagdollActive(*mpHolder)) {
        world.SetInputLocked(*mpHolder, false);
        break;
      }
      if ((!world.IsCrashed(*mpHolder) && world.GetSpeed(*mpHolder) < kStopSpeed) || mPauseTime > kJudgeWait) {
        world.SetInputLocked(*mpHolder, true);
        Judge();
      }
      break;
    default: LockEveryone(); break;
  }
  return mState;
}

void EliminationMode::EndAttempt() {
  PartyWorld& world = GetPartyWorld();
  SetState(kStateTurnOver);
  if (!world.IsRagdollActive(*mpHolder) && !world.IsCrashed(*mpHolder)) world.SetInputLocked(*mpHolder, true);
  Participant& record = mParticipants[mHolderIndex];
  if (mpHolder->Combo().mBestCombo > record.mBestCombo) record.mBestCombo = mpHolder->Combo().mBestCombo;
}

void EliminationMode::Judge() {
  Participant& record = mParticipants[mHolderIndex];
  // The first turn of a round faces a score of 0, so a rider without a combo still passes.
  if (mpHolder->Combo().mBestCombo < mScoreToPass) {
    ++record.mLetters;
    record.mbInPlay = 0;
    DebugPrintf("Elimination: player %d takes a letter (%d)\n", static_cast<int>(record.mSlot + 1),
                static_cast<int>(record.mLetters));
    if (record.mLetters >= static_cast<int32_t>(std::strlen(mWord))) {
      SetState(kStateFinished);
      LogRanking(record.mSlot);
    }
  } else {
    // A tie passes too, and sets the same score again.
    mScoreToPass = mpHolder->Combo().mBestCombo;
    DebugPrintf("Elimination: player %d passes with %d\n", static_cast<int>(record.mSlot + 1),
                static_cast<int>(mScoreToPass));
  }
  if (mState == kStateFinished) return;
  mPauseTime = 0.0f;
  SetState(kStateStarting);
  // Has to come before Begin, which moves mpHolder on to the next player.
  GetPartyWorld().ResetTurnCounters(*mpHolder);
  Begin();
}

// The game has no results page: the ranking goes to the log, fewest letters
// first (equal letters share a place).
void EliminationMode::LogRanking(int32_t loserSlot) const {
  DebugPrintf("Elimination: player %d spells %s\n", static_cast<int>(loserSlot + 1), mWord);
  for (int32_t letters = 0; letters <= static_cast<int32_t>(std::strlen(mWord)); ++letters) {
    for (int32_t i = 0; i < mCount; ++i) {
      if (mParticipants[i].mLetters != letters) continue;
      int32_t place = 1;
      // Letter counts of 1, 1 and 3 give places 1, 1 and 3.
      for (int32_t j = 0; j < mCount; ++j) place += mParticipants[j].mLetters < letters ? 1 : 0;
      DebugPrintf("Elimination: place %d player %d, %d letters\n", static_cast<int>(place),
                  static_cast<int>(mParticipants[i].mSlot + 1), static_cast<int>(letters));
    }
  }
}

void EliminationMode::FormatHolderLine(char* out, size_t bytes) const {
  if (bytes == 0) return;
  out[0] = '\0';
  if (mHolderIndex < 0 || mHolderIndex >= mCount) return;
  const int32_t length = static_cast<int32_t>(std::strlen(mWord));
  int32_t letters = mParticipants[mHolderIndex].mLetters;
  if (letters > length) letters = length;
  // With the word LOSER and 2 letters the line reads "LO...".
  std::snprintf(out, bytes, "%.*s%.*s", static_cast<int>(letters), mWord, static_cast<int>(length - letters), kDots);
}
