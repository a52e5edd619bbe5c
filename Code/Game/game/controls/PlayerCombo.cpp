// PlayerCombo (PlayerCombo.h): the ring, trick and item scoring, the
// multiplier tiers with their area counters, the bail's salvage, banking and
// the combo lines. The HUD's combo gauge and the rider are reached through
// their hooks, the speech through the game sound system.
#include "game/controls/PlayerCombo.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "game/controls/Player.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/FeatureFlags.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "vehicles/GameplayFeatureFlags.h"
#include "vehicles/Motorbike.h"
#include "vehicles/TrickTable.h"
#include "vehicles/TrickVehicle.h"
#include "vehicles/Vehicle.h"

namespace {

// The entries are used as a ring: mComboStart is the combo's first slot, mComboCurrent the trick's
// and mComboLast the newest. The slot after mComboLast is kept blank but for the multiplier the
// next trick will start with.
constexpr int32_t kEntries = PlayerCombo::kEntries;
constexpr int32_t kActivityRace = 2;
constexpr int32_t kTierCount = 5;
// What a finished trick adds to the multiplier, by tier. At tier 0 a multiplier of 2 becomes 3; at
// tier 4 it would become 0, and EndTrick lifts it to 1.
constexpr float kTierSteps[kTierCount] = {1.0f, 0.5f, 0.0f, -1.0f, -2.0f};
// Boredom lines: speech kinds for tiers 2, 3 and 4.
constexpr int32_t kBoringSpeechKind[kTierCount] = {0, 0, 9, 10, 11};
constexpr float kBoringLinePause = 7.0f;  // seconds
constexpr int32_t kComboSpeechKind = 1;
constexpr float kComboLineScore = 1200.0f;
constexpr uint32_t kComboLinePauseMs = 514;
// A counter at or above this is not raised again, yet one raise may overshoot it: 24 with a step
// of 8 becomes 32.
constexpr int16_t kAreaCounterCeiling = 25;
constexpr int32_t kAreaStepMax = 8;
constexpr int32_t kAreaBasePerStep = 500;
// The least combo total that shows the gauge: 1000 keeps it hidden, 1001 starts it.
constexpr int32_t kGaugeThreshold = 1001;
constexpr int32_t kGaugeExtendScore = 1000;
constexpr int32_t kGaugeExtend = 4;
constexpr float kSlowMoAirTime = 0.25f;  // seconds
constexpr float kSlowMoScale = 0.5f;
constexpr float kSlowMoBlendIn = 0.5f;
constexpr float kNormalBlend = 0.2f;
// Records of the current mission block fed here.
constexpr int32_t kRecordJumpHeight = 0;
constexpr int32_t kRecordJumpDistance = 1;
constexpr int32_t kRecordAirTime = 2;
constexpr int32_t kRecordStoppie = 4;
constexpr int32_t kRecordAirTrick = 6;
constexpr int32_t kRecordAirTrickId = 7;
constexpr int32_t kRecordGroundTrick = 8;
constexpr int32_t kRecordGroundTrickId = 9;
constexpr int32_t kRecordCombo = 10;
constexpr int32_t kRecordBloodLoss = 19;
constexpr int32_t kRecordBloodTotal = 20;
constexpr int32_t kRecordCrashCombo = 27;
constexpr int32_t kRecordKindFloat = 0;

int32_t Next(int32_t index) { return (index + 1) % kEntries; }
// Slot 0 is handled apart because -1 % kEntries would be -1 in C++, not the last slot.
int32_t Previous(int32_t index) { return index == 0 ? kEntries - 1 : index - 1; }

// Five counts make a tier: 4 gives tier 0, 5 gives 1, 19 gives 3, and 20 or more stays at 4, the
// last index of the tier tables.
int32_t TierOf(int32_t count) {
  if (count < 5) return 0;
  if (count < 10) return 1;
  if (count < 15) return 2;
  if (count < 20) return 3;
  return 4;
}

// The first repeat pays half and a later one a fifth, both truncated: 180 becomes 90, then 36. Any
// other repeat value leaves the score whole.
int32_t RepeatDivide(int32_t value, int32_t repeat) {
  if (repeat == 1) return value / 2;
  if (repeat == 2) return value / 5;
  return value;
}

const TrickTable* Table() { return TrickTable::Get(); }

// Players in the session's slots; with humanOnly those on a pad.
int32_t CountPlayers(bool humanOnly) {
  int32_t count = 0;
  for (int32_t slot = 0; slot < kSessionMaxPlayers; ++slot) {
    const Player* player = GetSessionPlayer(slot);
    if (player == nullptr) continue;
    if (!humanOnly || player->mControllerType == VehiclePlayer::kControllerPad) ++count;
  }
  return count;
}

void SetWorldTimeScale(float scale, float blend) {
  if (cSimWorld* world = GetSimWorld()) world->SetTimeScale(scale, blend);
}

// The level clock in whole milliseconds. A negative, NaN or too large clock gives 0, since
// converting such a value to uint32_t would be undefined.
uint32_t FrameClockMs() {
  if (!HasInGameState()) return 0;
  const double ms = static_cast<double>(GetSessionLevelClock()) * 1000.0;
  return ms > 0.0 && ms < 4294967295.0 ? static_cast<uint32_t>(ms) : 0u;
}

// Height is left out, so a jump straight up covers no distance.
float Horizontal(const cVector3& a, const cVector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

// ---- Helpers shared with the crash scoring ----

int32_t ComboSaturatingAdd(int32_t a, int64_t b) {
  // The sum is made in 64 bits and then clamped, because a signed 32-bit overflow is undefined:
  // 2147483000 + 1000 gives 2147483647. Adding to 0 serves callers as a plain clamp of a 64-bit
  // value.
  const int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

int32_t ComboSaturatingTruncate(double value) {
  // NaN and out-of-range values are sorted out before the cast, which is undefined for them.
  // Truncation goes towards zero: -3.7 gives -3.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t ComboTextId(const char* name) {
  // A linear search with string compares, which is why the callers here keep the result in a
  // function static. An unknown name logs and gives 0, which is also the id of the first string.
  for (int32_t id = 0; id < kStringNameCount; ++id) {
    if (std::strcmp(kStringNames[id], name) == 0) return id;
  }
  DebugPrintf("Player: no string \"%s\" for a combo item\n", name);
  return 0;
}

// ---- ComboEntry ----

void ComboEntry::Reset() {
  // The text words are not cleared here, so mText means something only while mPoints is set;
  // AddComboScore tests mPoints before it compares texts. The multiplier returns to 1, not 0, as
  // scores are multiplied by it.
  mTrickId = 0;
  mKind = 0;
  mFlips = 0;
  mSpins = 0;
  mPoints = 0;
  mHoldTime = 0.0f;
  mScore = 0;
  mBase = 0;
  mRepeat = 0;
  mQuarters = 0;
  mbFire = 0;
  mTier = 0;
  mMultiplier = 1.0f;
}

// Rescores the entry from its hold time, points and rotations. An ordinary trick is worked out
// afresh at each call, so calling again changes nothing; a held ground trick pays for the quarters
// of a second gained since the last call and adds them up. An entry without a trick returns 0 with
// its fields untouched.
int32_t ComboEntry::ComputeScore(const TrickTable& table, float speed) {
  if (mTrickId == 0) return 0;
  const TrickRecord* r = table.GetTrick(mTrickId);
  if (r == nullptr) return 0;
  const int32_t old = mQuarters;
  // Quarter seconds held beyond the trick's minimum: 1.5 s with a minimum of 0.5 s gives 4. A hold
  // shorter than the minimum comes out negative and counts as 0.
  const int32_t q = ComboSaturatingTruncate((static_cast<double>(mHoldTime) - r->mMinHoldingTime) * 4.0);
  mQuarters = q < 0 ? 0 : q;

  const bool held = r->mIsGroundTrick != 0 && mTrickId != kTrickPowerDown;
  int32_t d = 0;
  if (!held) {
    // An initial score of 100 and a holding score of 20 over 4 quarters give 180; as a first
    // repeat, 90.
    const int32_t b =
        RepeatDivide(ComboSaturatingAdd(r->mInitialScore, static_cast<int64_t>(r->mHoldingScore) * mQuarters), mRepeat);
    mBase = b;
    d = b;
  } else {
    // The speed sets where the rate lies between the minimum and the full holding score. With a
    // minimum speed of 10 and a maximum of 40, speed 30 gives t = 0.5; holding scores of 20 and 60
    // then give a rate of 40, and one new quarter pays 40 * 1 * 2 = 80.
    float t = table.mMaxGTSpeed != 0.0f ? (speed - table.mMinGTSpeed) / table.mMaxGTSpeed : 1.0f;
    if (!(t > 0.0f)) t = 0.0f;  // a NaN too
    if (t > 1.0f) t = 1.0f;
    const double rate = (static_cast<double>(r->mHoldingScore) - table.mMinGTHoldingScore) * t +
                        static_cast<double>(table.mMinGTHoldingScore);
    d = RepeatDivide(ComboSaturatingTruncate(rate * static_cast<double>(mQuarters - old) * 2.0), mRepeat);
    mBase = ComboSaturatingAdd(mBase, d);
  }

  int64_t s = static_cast<int64_t>(d) + mPoints + table.GetXRotScore(mFlips) + table.GetYRotScore(mSpins);
  double m = mMultiplier;
  if (mbFire != 0) m *= table.mZorvexFireMultiplier;
  int32_t score = ComboSaturatingAdd(0, s);
  // The multiplier, with the fire factor in it, reaches just those tricks whose record allows it;
  // the others keep their plain sum.
  if (r->mMultiplierAffected != 0) score = ComboSaturatingTruncate(static_cast<double>(score) * m);
  // For a held trick the return value is this call's gain, while mScore holds the sum so far.
  // Callers that need the trick's worth read mScore.
  mScore = held ? ComboSaturatingAdd(mScore, score) : score;
  return score;
}

// ---- Small helpers ----

void PlayerCombo::StartComboAt(int32_t index) {
  // The air entry moves along with the start, so flips and spins that follow count on the combo's
  // first entry until another trick takes that role.
  mComboStart = index;
  mAirEntry = index;
  mbComboActive = 1;
}

// Prepares the slot the next trick will take; BeginTrick does not reset its entry and relies on
// this. Once the ring is full it wipes the oldest entry, whose score is still held in mComboTotal.
void PlayerCombo::ClearEntryAfterLast(float multiplier) {
  ComboEntry& next = mEntries[Next(mComboLast)];
  next.Reset();
  next.mMultiplier = multiplier;
}

void PlayerCombo::DrainTurboForPoints(int32_t points) {
  if (mPlayer.mpVehicle == nullptr) return;
  mPlayer.mpVehicle->DrainTurbo(mPlayer.mpVehicle->GetTurboPerScorePoint() * static_cast<float>(points));
}

// The gauge is for a session with exactly one pad player: with two, neither gets it. The HUD is
// asked last, after the controller and the player count have passed.
bool PlayerCombo::ShowsComboGauge() const {
  return mPlayer.mControllerType != Player::kControllerAI && CountPlayers(true) == 1 &&
         GetPlayerHudOps().HasComboGauge(mPlayer.mPlayerNumber);
}

// Works from the count Update last stored, so the area counters that EndTrick raises change the
// tier at the next Update, not within the same trick.
int32_t PlayerCombo::GetMultiplierTier() const { return TierOf(mMultiplierCount); }

// Records are player 0's, with the game setup's statistics switch on.
static bool RecordsKept(const Player& player) { return player.mPlayerNumber == 0 && GetGameSetup().mRecordStats != 0; }

// The current mission block's record, when this player feeds records (a
// motorbike unless anyClass).
static PlayerRecord* FedRecord(const Player& player, int32_t record, bool anyClass) {
  // Any missing link (data, profile, mission block) gives null, and the callers skip the record
  // then.
  if (!RecordsKept(player)) return nullptr;
  if (!anyClass && player.mVehicleClass != Player::kClassMotorbike) return nullptr;
  GameDataManager* data = GetGameDataManager();
  ProfileRecord* profile = data != nullptr ? data->GetCurrentProfile() : nullptr;
  const GameSetup& setup = GetGameSetup();
  MissionBlock* block = profile != nullptr ? profile->GetMissionBlock(setup.mLevel, setup.mMissionSlot) : nullptr;
  return block != nullptr ? block->GetRecord(record) : nullptr;
}

// ---- Counters ----

void PlayerCombo::Reset() {
  // The area counters, their count and the timers are left as they are. With all indices at 0, the
  // first trick takes slot 1, as BeginTrick moves on from mComboLast before it writes.
  for (ComboEntry& entry : mEntries) entry.Reset();
  mAirEntry = -1;
  mBailMultiplier = 1;
  mRotationDegrees = 0;
  mbComboActive = 0;
  mbInAir = 0;
  mbTrickOpen = 0;
  mbFirstTrickOfJump = 0;
  mbBailStarted = 0;
  mComboTotal = 0;
  mBestCombo = 0;
  mComboStart = mComboCurrent = mComboLast = 0;
  mbZorvexFire = 0;
  mStuntState = 0;
  mJumpDistance = mJumpHeight = 0.0f;
}

// ---- Tricks ----

int32_t PlayerCombo::BeginTrick(int32_t trickId) {
  // Fired before any test, so listeners also hear of tricks that are refused below and of repeated
  // requests for the one already running.
  mPlayer.Fire(PlayerEvents::kTrickBegun, static_cast<uint32_t>(trickId));
  // One trick runs at a time. Asking again for the open one answers 1 without a new entry; another
  // id is refused until the open one is closed.
  if (mbTrickOpen != 0) return mEntries[mComboCurrent].mTrickId == trickId ? 1 : 0;
  // On the ground the last jump's entry is let go, so a later rotation opens its own instead of
  // adding to an old trick.
  if (mbInAir == 0) mAirEntry = -1;

  const TrickTable* table = Table();
  const TrickRecord* r = table != nullptr && trickId > 0 ? table->GetTrick(trickId) : nullptr;
  if (r == nullptr || mbTricksEnabled == 0) return 0;
  // The rider has a say just in animated ground or air tricks; without a rider the trick goes
  // ahead.
  if (r->mIsAnimation != 0 && (r->mIsGroundTrick != 0 || r->mIsAirTrick != 0) && mPlayer.mpRider != nullptr &&
      !GetPlayerRiderOps().CanStartTrick(mPlayer.mpRider, trickId)) {
    return 0;
  }

  const int32_t index = Next(mComboLast);
  mComboLast = index;
  mComboCurrent = index;
  // The first trick after a take-off becomes the entry that collects the jump's flips and spins.
  if (mbFirstTrickOfJump != 0) {
    mbFirstTrickOfJump = 0;
    mAirEntry = index;
  }
  ComboEntry& entry = mEntries[index];

  // The repeat is judged against the nearest earlier animated trick that the multiplier affects;
  // items and other entries between are skipped. The sequence A, A, A, B, A gets repeats 0, 1, 2,
  // 0, 0, so one different trick restores full pay.
  if (r->mIsAnimation != 0 && r->mMultiplierAffected != 0) {
    // Indices compare as numbers: a combo wrapped past the ring's end
    // finds nothing.
    for (int32_t i = index - 1; i >= 0 && i >= mComboStart; --i) {
      const TrickRecord* other = table->GetTrick(mEntries[i].mTrickId);
      if (mEntries[i].mTrickId == 0 || other == nullptr || other->mIsAnimation == 0 ||
          other->mMultiplierAffected == 0) {
        continue;
      }
      entry.mRepeat = mEntries[i].mTrickId == trickId ? (mEntries[i].mRepeat != 0 ? 2 : 1) : 0;
      break;
    }
  }

  entry.mHoldTime = 0.0f;
  mbTrickOpen = 1;
  entry.mTrickId = trickId;

  if (r->mInitialScore >= 1 && GetGameSetup().mMissionType != kMissionTypeCrashGrab) {
    const int32_t tier = GetMultiplierTier();
    if (tier >= 2 && mTimeSinceBoringLine > kBoringLinePause) {
      if (GameSoundSystem* sound = GetGameSoundSystem()) {
        char name[256] = {};
        // The boredom lines are the same for every rider.
        sound->MakeSpeechStreamName(name, sizeof name, kBoringSpeechKind[tier], -1, 0);
        if (name[0] != '\0') sound->PlaySpeechStream(name, 0, 1, 0);
      }
      // The pause restarts even when no line could be played, so the next attempt waits its seven
      // seconds as well.
      mTimeSinceBoringLine = 0.0f;
    }
    // A trick with no initial score, or one in the crash grab, does not open the combo here;
    // Update opens it once the trick has scored something.
    if (mbComboActive == 0) StartComboAt(index);
  }
  // The fire state is fixed at the start of the trick: a change of mbZorvexFire during it does not
  // alter this entry.
  entry.mbFire = mbZorvexFire;
  return 1;
}

// Closes the open trick: final score, records, turbo, the next multiplier, area counters and the
// rider's line, in that order. A call for any trick but the open one does nothing. Update is what
// adds a running trick's growth to mComboTotal, so the total is not touched here.
void PlayerCombo::EndTrick(int32_t trickId) {
  if (mbTrickOpen == 0 || mEntries[mComboCurrent].mTrickId != trickId) return;
  const TrickTable* table = Table();
  const TrickRecord* r = table != nullptr ? table->GetTrick(trickId) : nullptr;
  ComboEntry& entry = mEntries[mComboCurrent];
  if (r == nullptr) {
    mbTrickOpen = 0;
    ClearEntryAfterLast(entry.mMultiplier);
    return;
  }
  if (r->mIsAnimation != 0 && mPlayer.mpRider != nullptr)
    GetPlayerRiderOps().EndTrickAnimation(mPlayer.mpRider, trickId);

  // After a crash the trick closes with the score it had: no records, no turbo and no multiplier
  // step, though the multiplier is still handed on.
  if (mPlayer.IsModelCrashed()) {
    mbTrickOpen = 0;
    ClearEntryAfterLast(entry.mMultiplier);
    return;
  }

  // Speed 0 does not cheapen a held trick: Update has already paid for its quarters, and the hold
  // time has not moved since, so this call finds none to pay.
  entry.ComputeScore(*table, 0.0f);
  const int32_t tier = GetMultiplierTier();
  // A trick that earned nothing gives its slot back. If it was in slot 5 and nothing followed,
  // both indices return to 4 and the next trick takes 5 again with the same multiplier. When an
  // item was added during the trick, the indices stay, or that item would be overwritten.
  if (entry.mScore <= 0) {
    const float kept = entry.mMultiplier;
    entry.Reset();
    entry.mMultiplier = kept;
    if (mComboCurrent == mComboLast) {
      mComboCurrent = Previous(mComboCurrent);
      mComboLast = Previous(mComboLast);
    }
    mbTrickOpen = 0;
    mEntries[mComboCurrent].mTier = tier;
    return;
  }

  if (mPlayer.mVehicleClass == Player::kClassMotorbike) {
    // The handling model's trick request ends with the trick. (No part of
    // the bike reads a post-trick timer, so none is kept.)
    if (trickId != kTrickWheelie && trickId != kTrickStoppie && trickId != kTrickPowerDown) {
      if (Motorbike* bike = dynamic_cast<Motorbike*>(mPlayer.mpVehicle)) bike->mModel.mTrickRequestTimer = 0.0f;
    }
    if (r->mIsGroundTrick != 0) {
      if (PlayerRecord* record = FedRecord(mPlayer, kRecordGroundTrick, false)) {
        // The trick's id is written just when its score was taken, so the two records describe the
        // same trick.
        if (record->SubmitInt(entry.mScore) != 0) {
          if (PlayerRecord* id = FedRecord(mPlayer, kRecordGroundTrickId, false)) id->SetInt(trickId);
        }
      }
    } else if (trickId == kTrickWheelie) {
      // Like the records, the wheelie and stoppie events are player 0's
      // and only while records are kept.
      if (RecordsKept(mPlayer)) {
        DebugTrace("Player 0: wheelie scored %d\n", static_cast<int>(entry.mScore));
        mPlayer.Fire(PlayerEvents::kWheelieScored, static_cast<uint32_t>(entry.mScore));
      }
    } else if (trickId == kTrickStoppie) {
      if (PlayerRecord* record = FedRecord(mPlayer, kRecordStoppie, false)) {
        record->SubmitFloat(static_cast<float>(entry.mScore));
      }
      if (RecordsKept(mPlayer)) {
        DebugTrace("Player 0: stoppie scored %d\n", static_cast<int>(entry.mScore));
        mPlayer.Fire(PlayerEvents::kStoppieScored, static_cast<uint32_t>(entry.mScore));
      }
    } else if (trickId != kTrickPowerDown) {
      if (PlayerRecord* record = FedRecord(mPlayer, kRecordAirTrick, false)) {
        if (record->SubmitInt(entry.mScore) != 0) {
          if (PlayerRecord* id = FedRecord(mPlayer, kRecordAirTrickId, false)) id->SetInt(trickId);
        }
      }
    }
  }

  DrainTurboForPoints(entry.mScore);

  // The trick itself was scored with the old multiplier; the new one goes to the next entry. At
  // tier 1 a multiplier of 2.0 is handed on as 2.5.
  const float before = entry.mMultiplier;
  float m = before;
  if (r->mMultiplierIncremented != 0) {
    m += kTierSteps[tier];
    if (m < 1.0f) m = 1.0f;
  }
  entry.mTier = tier;

  // Tricks wear out the area they are done in: the counters of up to four cells around the vehicle
  // rise, and Update turns the largest into the tier. Nothing is raised once a bail has begun.
  if (mbBailStarted == 0 && entry.mBase > 0 && r->mMultiplierAffected != 0 && mPlayer.mpVehicle != nullptr &&
      mPlayer.mpVehicle->mpModel != nullptr) {
    int32_t cells[4] = {};
    const int32_t count = GetSessionRegionCells(mPlayer.mpVehicle->mpModel->mPosition, cells);
    // The step is the multiplier truncated and held to 1..8, or the base score over 500 if that is
    // larger. A multiplier of 3.5 gives 3, but a base of 2600 raises it to 5; the cap of 8 does
    // not bind the base part.
    int32_t step = ComboSaturatingTruncate(before);
    if (step < 1) step = 1;
    if (step > kAreaStepMax) step = kAreaStepMax;
    if (entry.mBase / kAreaBasePerStep > step) step = entry.mBase / kAreaBasePerStep;
    for (int32_t i = 0; i < count; ++i) {
      const int16_t value = GetAreaCounter(cells[i]);
      if (value >= kAreaCounterCeiling) continue;
      // The sum is made in 32 bits and capped, as a large base score could otherwise wrap the
      // 16-bit counter to a negative number.
      const int32_t raised = value + step;
      SetAreaCounter(cells[i], static_cast<int16_t>(raised > 32767 ? 32767 : raised));
    }
  }

  // The multiplier is taken out again, so the line rewards the trick and not a long combo: 3000
  // points at 2.0 count as 1500 and pass. The zero test keeps the division defined.
  if (r->mIsAirTrick != 0 && entry.mMultiplier != 0.0f &&
      static_cast<float>(entry.mScore) / entry.mMultiplier > kComboLineScore) {
    const uint32_t now = FrameClockMs();
    // Unsigned subtraction: when a new level's clock starts below the last stamp, the difference
    // wraps to a large number and the line is usually allowed at once.
    if (now - mLastComboLineTime > kComboLinePauseMs) {
      DebugTrace("Combo: player %d's air trick %d is worth %d before its multiplier; the rider calls it\n",
                 static_cast<int>(mPlayer.mPlayerNumber), static_cast<int>(trickId),
                 static_cast<int>(static_cast<float>(entry.mScore) / entry.mMultiplier));
      const int32_t rider = mPlayer.GetRiderIndex();
      GameSoundSystem* sound = GetGameSoundSystem();
      if (rider >= 0 && sound != nullptr) {
        char name[256] = {};
        sound->MakeSpeechStreamName(name, sizeof name, kComboSpeechKind, -1, rider);
        if (name[0] != '\0') sound->PlaySpeechStream(name, 0, 1, 0);
      }
      mLastComboLineTime = now;
    }
  }

  if (entry.mScore >= kGaugeExtendScore && ShowsComboGauge())
    GetPlayerHudOps().ExtendCombo(mPlayer.mPlayerNumber, kGaugeExtend);

  mbTrickOpen = 0;
  // Comes last, and works from mComboLast rather than the current entry, so the multiplier passes
  // over any items added while the trick ran.
  ClearEntryAfterLast(m);
}

void PlayerCombo::CloseTrick() {
  if (mbTrickOpen != 0) EndTrick(mEntries[mComboCurrent].mTrickId);
}

int32_t PlayerCombo::StartStuntTrick(int32_t trickId) {
  // The running stunt has to be closed first, since BeginTrick refuses a second trick while one is
  // open. The state word is set and the rider starts the stunt even if BeginTrick then refuses it;
  // the caller learns that from the result.
  if (mStuntState != 0) CloseTrick();
  mStuntState = 1;
  const int32_t started = BeginTrick(trickId);
  if (mPlayer.mpRider != nullptr) GetPlayerRiderOps().StartStunt(mPlayer.mpRider, trickId);
  return started;
}

// ---- Items ----

void PlayerCombo::AddComboScore(int32_t kind, int32_t textId, int32_t points) {
  // Added before the feature test, so these points are counted even while combo bonuses are
  // switched off.
  if (kind == 10) mZFPoints = ComboSaturatingAdd(mZFPoints, points);
  if (!IsFeatureEnabled(kFeatureComboBonuses)) return;
  // -1 asks for the table's bonus for this kind.
  if (points == -1) {
    const TrickTable* table = Table();
    points = table != nullptr ? table->GetBonusScore(kind) : 0;
  }

  // Walks back from the newest slot to the combo's start for the last entry that holds a score;
  // that is the one a repeated item may merge into. The step limit ends the walk even if the start
  // is not met.
  int32_t p = -1;
  if (mbComboActive != 0) {
    int32_t i = mComboLast;
    for (int32_t steps = 0; steps < kEntries; ++steps) {
      if (mEntries[i].mBase != 0 || mEntries[i].mPoints != 0) {
        p = i;
        break;
      }
      if (i == mComboStart) break;
      i = Previous(i);
    }
  } else if (mPlayer.Crash().mbResultShown == 0) {
    StartComboAt(mComboCurrent);
  }

  int32_t repeat = 1;
  // An item earned during a trick that already has a base score counts double.
  if (mbTrickOpen != 0 && mEntries[mComboCurrent].mBase > 0) points = ComboSaturatingAdd(points, points);

  ComboEntry holder;
  holder.SetTextWord(textId);
  if (p >= 0 && mEntries[p].mPoints != 0 && mEntries[p].mText[0] == holder.mText[0] &&
      mEntries[p].mText[1] == holder.mText[1]) {
    // The same text again merges into one entry, whose multiplier serves as the count of hits.
    // With 100 points each, the first hit pays 100, the second 100 + 100 * 0.5 * 1 = 150 and the
    // third 200, 450 in all; repeat is then 3.
    ComboEntry& merged = mEntries[p];
    const float c = merged.mMultiplier + 1.0f;
    merged.mMultiplier = c;
    points = ComboSaturatingAdd(points, ComboSaturatingTruncate(static_cast<double>(points) * 0.5 * (c - 1.0)));
    merged.mPoints = ComboSaturatingAdd(merged.mPoints, points);
    merged.mScore = ComboSaturatingAdd(merged.mScore, points);
    repeat = ComboSaturatingTruncate(c);
  } else {
    // Just mComboLast moves on. The current entry stays where it is, so a trick that is open goes
    // on being scored while items line up behind it.
    mComboLast = Next(mComboLast);
    ComboEntry& entry = mEntries[mComboLast];
    entry.Reset();
    entry.mPoints = points;
    entry.SetTextWord(textId);
    entry.mScore = points;
    entry.mKind = kind;
    if (kind == 27) {
      // The bail target scores the entry just made: the current entry may be
      // an open trick that this would overwrite.
      cVector3 rider(0.0f, 0.0f, 0.0f);
      if (mPlayer.mpRider != nullptr) GetPlayerRiderOps().GetPosition(mPlayer.mpRider, &rider);
      // The distance thrown is cut to whole units: 12.7 units at 50 points make an mScore of 600,
      // while mPoints keeps 50.
      const double distance = std::trunc(static_cast<double>((rider - mPlayer.Crash().mCrashPosition).Length()));
      entry.mScore = ComboSaturatingTruncate(distance * points);
    }
  }
  // The item's own multiplier counts hits, so the trick multiplier is taken from the current entry
  // and carried past the item to the next trick.
  ClearEntryAfterLast(mEntries[mComboCurrent].mMultiplier);

  DrainTurboForPoints(points);
  mComboTotal = ComboSaturatingAdd(mComboTotal, points);
  // Each item restarts the wait on the ground, which puts off banking.
  mGroundTime = 0.0f;

  if (kind == 3) mPlayer.Fire(PlayerEvents::kSmasherHit, static_cast<uint32_t>(repeat));
  if (kind == 5) mPlayer.Fire(PlayerEvents::kCarJump, static_cast<uint32_t>(repeat));
  if (kind == 7) {
    mPlayer.Fire(PlayerEvents::kPedestrianHit, static_cast<uint32_t>(repeat));
    const int32_t rider = mPlayer.GetRiderIndex();
    GameSoundSystem* sound = GetGameSoundSystem();
    if (rider >= 0 && sound != nullptr) sound->PlayRiderHitPedLine(rider);
  }
}

void PlayerCombo::AddZFPoints(int32_t points) {
  static const int32_t sText = ComboTextId("TRICK_PICKUP");
  // The points are the whole of it: the session keeps no pickup count, as
  // nothing would read one.
  AddComboScore(10, sText, points);
}

void PlayerCombo::AddBloodLoss(float amount, int32_t points) {
  // An infinite or NaN amount becomes 0; added to the running total below, it would spoil that
  // record for good.
  if (!std::isfinite(amount)) amount = 0.0f;
  mPlayer.Fire(PlayerEvents::kBloodLoss, static_cast<uint32_t>(ComboSaturatingTruncate(amount)));
  static const int32_t sText = ComboTextId("BLOOD_LOSS");
  AddComboScore(29, sText, points);
  if (PlayerRecord* record = FedRecord(mPlayer, kRecordBloodLoss, true)) {
    if (record->mKind == kRecordKindFloat) record->SubmitFloat(amount);
  }
  // This record is a running sum, so the amount is added in place instead of being submitted as a
  // single result to beat.
  if (PlayerRecord* record = FedRecord(mPlayer, kRecordBloodTotal, true)) {
    if (record->mKind == kRecordKindFloat) {
      record->mSet = 1;
      record->mFloatValue += amount;
      record->AnnounceBroken();
    }
  }
}

// ---- Rotations ----

void PlayerCombo::AddFlip() { AddRotation(&ComboEntry::mFlips); }

void PlayerCombo::AddSpin() {
  AddRotation(&ComboEntry::mSpins);
  // The event carries degrees, 180 for each spin on the entry: 3 spins report 540.
  const int32_t air = mAirEntry >= 0 ? mAirEntry : mComboCurrent;
  mPlayer.Fire(PlayerEvents::kSpinScored, static_cast<uint32_t>(ComboSaturatingAdd(0, mEntries[air].mSpins * 180LL)));
}

// One more flip or spin on the air entry, opening one (and the combo) first
// when none is open.
void PlayerCombo::AddRotation(int32_t ComboEntry::*counter) {
  // With no air entry the rotation gets an entry without a trick, in the slot already prepared,
  // and that becomes the air entry for the rotations after it.
  if (mAirEntry == -1) {
    const float carried = mEntries[mComboCurrent].mMultiplier;
    const int32_t index = Next(mComboLast);
    mComboCurrent = mComboLast = index;
    mEntries[index].mTrickId = 0;
    mEntries[index].mHoldTime = 0.0f;
    mAirEntry = index;
    ++(mEntries[index].*counter);
    if (mbComboActive == 0) StartComboAt(index);
    // The entry counts as an open trick just for this Update, which then handles it like a running
    // one and clears the ground time, so the combo cannot bank here. A step of 0 adds no hold
    // time.
    mbTrickOpen = 1;
    Update(0.0f);
    mbTrickOpen = 0;
    ClearEntryAfterLast(carried);
    return;
  }
  ComboEntry& entry = mEntries[mAirEntry];
  ++(entry.*counter);
  // The total takes the difference, as the entry's earlier score is already in it: a rise from 300
  // to 450 adds 150.
  const int32_t old = entry.mScore;
  if (const TrickTable* table = Table()) entry.ComputeScore(*table, 0.0f);
  mComboTotal = ComboSaturatingAdd(mComboTotal, static_cast<int64_t>(entry.mScore) - old);
}

// ---- Take-off and landing ----

void PlayerCombo::OnTakeOff() {
  // A repeated call in the same jump is ignored; it would otherwise move the take-off point and
  // restart the air time.
  if (mbInAir != 0) return;
  mbInAir = 1;
  mAirTime = 0.0f;
  mbFirstTrickOfJump = 1;
  if (mPlayer.mpVehicle != nullptr && mPlayer.mpVehicle->mpModel != nullptr)
    mTakeOffPosition = mPlayer.mpVehicle->mpModel->mPosition;
}

// The limit OnLanded holds against a trick's mIsLandable: a larger value throws the rider, so a
// higher limit forgives more. In state 13 it grows with the clip: at 0.4 a trick of 0.5 throws and
// one of 0.3 does not. The value -0.001 lets even an mIsLandable of 0 throw.
float PlayerCombo::GetLandingTolerance() {
  if (mPlayer.mVehicleClass == Player::kClassVoviv || mPlayer.mpRider == nullptr) return 0.0f;
  PlayerRiderOps& rider = GetPlayerRiderOps();
  switch (rider.GetAnimState(mPlayer.mpRider)) {
    case 13: return rider.GetClipProgress(mPlayer.mpRider);
    case 9:
    case 10:
    case 12: return -0.001f;
    case 11: return rider.MayLandPose(mPlayer.mpRider) ? 0.01f : -0.001f;
    default: return 1.0f;
  }
}

void PlayerCombo::OnLanded() {
  const TrickTable* table = Table();
  if (mbInAir != 0 && mbComboActive != 0 && table != nullptr) {
    // When the current entry is a bare rotation, the entry before it tells which trick the rider
    // may still be in.
    int32_t trick = mEntries[mComboCurrent].mTrickId;
    if (trick == 0) trick = mEntries[Previous(mComboCurrent)].mTrickId;
    // These tricks are exempt from the landing test, so touching down during one does not throw
    // the rider.
    const bool held = trick == kTrickWheelie || trick == kTrickStoppie || trick == kTrickBicycle ||
                      trick == kTrickPowerDown || trick == kTrickNitro || trick == kTrickWallRide ||
                      trick == kTrickGrind;
    const TrickRecord* r = trick != 0 && !held ? table->GetTrick(trick) : nullptr;
    cPhysicalObject* model = mPlayer.mpVehicle != nullptr ? mPlayer.mpVehicle->mpModel : nullptr;
    TrickVehicle* trickVehicle = dynamic_cast<TrickVehicle*>(mPlayer.mpVehicle);
    if (r != nullptr && model != nullptr && r->mIsLandable > GetLandingTolerance() && EnableCrash != 0 &&
        model->mbCrashCheckEnabled != 0 && trickVehicle != nullptr && trickVehicle->HasAirTricks()) {
      DebugTrace("Player %d: landed inside trick %d (rider anim state %d); the rider is thrown\n",
                 static_cast<int>(mPlayer.mPlayerNumber), static_cast<int>(trick),
                 static_cast<int>(GetPlayerRiderOps().GetAnimState(mPlayer.mpRider)));
      // The crash is triggered before the bail starts, because StartBail asks for the crash reason
      // to decide what is saved, and EndTrick asks whether the model has crashed.
      model->TriggerCrash(0);
      StartBail();
    }
  }
  // Asked again after the test above, so a landing that threw the rider neither reports as landed
  // nor enters the jump records. The records must be fed before the jump values are cleared below.
  if (!mPlayer.IsModelCrashed()) {
    mPlayer.Fire(PlayerEvents::kLanded, 0);
    if (PlayerRecord* record = FedRecord(mPlayer, kRecordJumpHeight, false)) record->SubmitFloat(mJumpHeight);
    if (PlayerRecord* record = FedRecord(mPlayer, kRecordJumpDistance, false)) record->SubmitFloat(mJumpDistance);
    if (PlayerRecord* record = FedRecord(mPlayer, kRecordAirTime, false)) record->SubmitFloat(mAirTime);
  }
  mbFirstTrickOfJump = 0;
  mbInAir = 0;
  mGroundTime = 0.0f;
  mJumpHeight = 0.0f;
  mJumpDistance = 0.0f;
}

// ---- The frame ----

void PlayerCombo::Update(float dt) {
  // A bad step counts as no time; a NaN added to the timers would stay in them.
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  const TrickTable* table = Table();
  cPhysicalObject* model = mPlayer.mpVehicle != nullptr ? mPlayer.mpVehicle->mpModel : nullptr;
  const bool crashed = mPlayer.IsModelCrashed();

  // The worst-worn cell under the vehicle sets the tier. The old tier is read before the count is
  // replaced, so the event fires on a change alone: from 9 to 10 it does, from 10 to 14 it does
  // not.
  const int32_t t0 = GetMultiplierTier();
  int32_t largest = 0;
  if (model != nullptr) {
    int32_t cells[4] = {};
    const int32_t count = GetSessionRegionCells(model->mPosition, cells);
    for (int32_t i = 0; i < count; ++i) {
      const int16_t value = GetAreaCounter(cells[i]);
      if (value > largest) largest = value;
    }
  }
  mMultiplierCount = largest;
  if (GetMultiplierTier() != t0) {
    DebugTrace("Combo: player %d's multiplier tier %d (area count %d)\n", static_cast<int>(mPlayer.mPlayerNumber),
               static_cast<int>(GetMultiplierTier()), static_cast<int>(mMultiplierCount));
    mPlayer.Fire(PlayerEvents::kMultiplierTierChanged, static_cast<uint32_t>(GetMultiplierTier()));
  }

  // Runs before the banking test, so an open trick sets the ground time to 0 and holds the combo
  // open. The total grows by the difference: from 200 to 260 adds 60.
  if (mbTrickOpen != 0 && table != nullptr) {
    mGroundTime = 0.0f;
    ComboEntry& entry = mEntries[mComboCurrent];
    entry.mHoldTime += dt;
    const int32_t old = entry.mScore;
    entry.ComputeScore(*table, model != nullptr ? model->mSpeed : 0.0f);
    if (entry.mScore > 0 && mbComboActive == 0) StartComboAt(mComboCurrent);
    mComboTotal = ComboSaturatingAdd(mComboTotal, static_cast<int64_t>(entry.mScore) - old);
  }

  const bool wheels = model != nullptr && model->GetGroundContactCount() > 0;
  mWheelContactTime = wheels ? mWheelContactTime + dt : 0.0f;

  const bool aftertouch = mPlayer.mpVehicle != nullptr && mPlayer.mpVehicle->IsAftertouchActive();
  const int32_t players = CountPlayers(false);
  // Normal speed returns when there is neither aftertouch nor a crash, or when the wheels have
  // been down over a quarter second during aftertouch in a single-player session. A crash without
  // aftertouch leaves the time scale alone.
  if ((!aftertouch && !crashed) || (aftertouch && mWheelContactTime > kSlowMoAirTime && players < 2)) {
    SetWorldTimeScale(1.0f, kNormalBlend);
  }

  if (mbInAir == 0) {
    // Banks once the ground time has passed the table's safe time. A crashed player's combo is not
    // banked from here.
    if (mbComboActive != 0 && table != nullptr && mGroundTime > table->mSafeGroundTime && !crashed) Bank();
    // No vehicle kind holds the ground time (none has a ground hold), so it
    // always runs.
    mGroundTime += dt;
  } else {
    const int32_t activity = GetInGameActivity();
    // The slow motion changes the whole world's clock, so it is kept out of races and of sessions
    // with a second participant.
    if (aftertouch && activity != kActivityRace && players < 2 && mAirTime > kSlowMoAirTime) {
      SetWorldTimeScale(kSlowMoScale, kSlowMoBlendIn);
    }
    if (mbComboActive != 0 && mAirEntry != -1 && table != nullptr) mEntries[mAirEntry].ComputeScore(*table, 0.0f);
    mGroundTime = 0.0f;
    mAirTime += dt;
    if (model != nullptr) {
      // The height keeps the jump's peak, but the distance is overwritten each step, so at landing
      // it holds the length from take-off to the last position and not the farthest point.
      const float height = model->mPosition.y - mTakeOffPosition.y;
      if (height > mJumpHeight) mJumpHeight = height;
      mJumpDistance = Horizontal(model->mPosition, mTakeOffPosition);
    }
  }

  if (ShowsComboGauge()) {
    PlayerHudOps& hud = GetPlayerHudOps();
    if (mbComboActive == 0 || crashed || mComboTotal < kGaugeThreshold) {
      if (hud.IsComboShown(mPlayer.mPlayerNumber)) hud.EndCombo(mPlayer.mPlayerNumber, crashed);
    } else if (!hud.IsComboShown(mPlayer.mPlayerNumber)) {
      hud.StartCombo(mPlayer.mPlayerNumber);
    }
    hud.UpdateCombo(mPlayer.mPlayerNumber, dt);
  }

  mTimeSinceBoringLine += dt;
}

void PlayerCombo::Bank() {
  const bool crashed = mPlayer.IsModelCrashed();
  // Sent first, while the entries and the total still stand, so listeners can read them; the value
  // is 0 for a crashed combo and 1 for a good one.
  mPlayer.Fire(PlayerEvents::kComboBanked, crashed ? 0u : 1u);
  if (mbComboActive != 0 && IsFeatureEnabled(kFeatureComboBanking)) {
    mbComboActive = 0;
    mbTrickOpen = 0;
    if (mbBailStarted != 0 && mBailMultiplier > 1) {
      int32_t salvage = 0;
      for (int32_t i = mComboStart; i != mComboLast; i = Next(i)) {
        if (mEntries[i].mKind == 31) salvage = mEntries[i].mPoints;
      }
      // The salvage found is left out of the multiplication and added back: a total of 1000 with
      // 400 salvaged and a multiplier of 3 gives 600 * 3 + 400 = 2200.
      mComboTotal = ComboSaturatingAdd(
          ComboSaturatingTruncate((static_cast<double>(mComboTotal) - salvage) * mBailMultiplier), salvage);
    }
    if (mComboTotal > mBestCombo) mBestCombo = mComboTotal;
    if (PlayerRecord* record = FedRecord(mPlayer, kRecordCombo, false)) record->SubmitInt(mComboTotal);
    mPlayer.mSessionScore = ComboSaturatingAdd(mPlayer.mSessionScore, mComboTotal);
    mPlayer.mMissionScore = ComboSaturatingAdd(mPlayer.mMissionScore, mComboTotal);

    const TrickTable* table = Table();
    // One past the current entry, so the walks below include it.
    const int32_t end = Next(mComboCurrent);
    if (crashed) {
      // However many bail poses the combo holds, the event is sent once.
      bool pose = false;
      for (int32_t i = mComboStart; i != end && !pose; i = Next(i)) {
        const TrickRecord* r = table != nullptr ? table->GetTrick(mEntries[i].mTrickId) : nullptr;
        pose = mEntries[i].mTrickId != 0 && r != nullptr && r->mIsBailPose != 0;
      }
      if (pose) mPlayer.Fire(PlayerEvents::kBailPoseBanked, 0);
      if (PlayerRecord* record = FedRecord(mPlayer, kRecordCrashCombo, false)) record->SubmitInt(mComboTotal);
    } else {
      for (int32_t i = mComboStart; i != end; i = Next(i)) {
        // One event for each entry from the start to the current one; an entry without a trick
        // reports id 0.
        mPlayer.Fire(PlayerEvents::kTrickBanked, static_cast<uint32_t>(mEntries[i].mTrickId));
      }
    }
    if (mPlayer.mControllerType != Player::kControllerAI) GetPlayerHudOps().ClearComboShown(mPlayer.mPlayerNumber);
    DebugPrintf("Player %d: combo banked: %d points (best %d, session %d)\n", static_cast<int>(mPlayer.mPlayerNumber),
                static_cast<int>(mComboTotal), static_cast<int>(mBestCombo), static_cast<int>(mPlayer.mSessionScore));
  }
  // This clean-up also runs when nothing was paid out. Resetting the entries returns the
  // multiplier to 1 for the next combo.
  mLastComboScore = mComboTotal;
  mbZorvexFire = 0;
  mComboTotal = 0;
  for (ComboEntry& entry : mEntries) entry.Reset();
  mComboCurrent = mComboLast;
}

// ---- Area counters ----

bool PlayerCombo::AllocAreaCounters(int32_t count) {
  // The old counters go first, and mAreaCount stays 0 until the new block exists. After a failure
  // the accessors therefore read 0 and ignore writes.
  mpAreaCounters.Reset();
  mAreaCount = 0;
  mAreaDecayTime = 0.0f;
  if (count <= 0) return true;
  if (!mpAreaCounters.Allocate(static_cast<size_t>(count))) {
    DebugPrintf("Player: no memory for %d area counters\n", static_cast<int>(count));
    return false;
  }
  mAreaCount = count;
  return true;
}

void PlayerCombo::ClearAreaCounters() {
  for (int32_t cell = 0; cell < mAreaCount; ++cell) mpAreaCounters[cell] = 0;
  mAreaDecayTime = 0.0f;
}

// A cell outside the table reads as 0 and SetAreaCounter ignores it, so callers pass region cells
// on without checking them.
int16_t PlayerCombo::GetAreaCounter(int32_t cell) const {
  return cell >= 0 && cell < mAreaCount ? mpAreaCounters[cell] : static_cast<int16_t>(0);
}

void PlayerCombo::SetAreaCounter(int32_t cell, int16_t value) {
  if (cell >= 0 && cell < mAreaCount) mpAreaCounters[cell] = value;
}

void PlayerCombo::DecayAreaCounters(float dt) {
  mAreaDecayTime += dt;
  // Each period takes 1 off the counters above 0. The timer restarts from 0 and drops the
  // remainder, so one very long step still takes off just 1.
  if (mAreaDecayTime > kAreaDecayPeriod) {
    for (int32_t cell = 0; cell < mAreaCount; ++cell) {
      if (mpAreaCounters[cell] > 0) --mpAreaCounters[cell];
    }
    mAreaDecayTime = 0.0f;
  }
}

// ---- Bail ----

void PlayerCombo::StartBail() {
  // One bail is handled once: a second call would wipe the salvage entered at the end of the
  // first.
  if (mbBailStarted != 0) return;
  mBailMultiplier = 1;
  // Set before the trick is closed, because EndTrick leaves the area counters alone while it is
  // set.
  mbBailStarted = 1;
  CloseTrick();

  int32_t salvage = 0;
  if (mbComboActive != 0) {
    mPlayer.Fire(PlayerEvents::kComboLost, 0);
    // A deliberate bail saves half the total, so 4001 leaves 2000. Any other crash loses the
    // combo, and its total is kept just as the last combo's score. Both must be read before the
    // reset below.
    const bool bail = mPlayer.GetCrashReason() == Player::kCrashReasonBail;
    if (!bail) {
      mLastComboScore = mComboTotal;
    } else {
      salvage = mComboTotal / 2;
    }
    if (mPlayer.mControllerType != Player::kControllerAI) GetPlayerHudOps().SetComboLost(mPlayer.mPlayerNumber, !bail);
  }

  for (ComboEntry& entry : mEntries) entry.Reset();
  mbComboActive = 0;
  mbTrickOpen = 0;
  mbInAir = 0;
  mComboTotal = 0;
  mComboStart = mComboCurrent = mComboLast = 0;
  mbZorvexFire = 0;

  // Entered after the reset, so the salvage becomes an item of a fresh combo that the crash can
  // build on.
  if (salvage != 0) {
    static const int32_t sText = ComboTextId("BONUS_BAILSALVAGE");
    AddComboScore(31, sText, salvage);
  }
}

void PlayerCombo::AddBailMultiplier() {
  // Bank applies this multiplier when the combo is paid out. The item worth 0 adds nothing to the
  // total, but it restarts the ground time like any other item.
  mBailMultiplier = ComboSaturatingAdd(mBailMultiplier, 1);
  static const int32_t sText = ComboTextId("BONUS_BAILSALVAGE");
  AddComboScore(32, sText, 0);
}
