// PlayerCrash (PlayerCrash.h): the injuries scored from the rider's ragdoll,
// the respot prompt and button, the fade to the respot and the end of a run.
#include "game/controls/PlayerCrash.h"

#include <cmath>

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "game/controls/Driver.h"
#include "game/controls/Player.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"
#include "physics/collision/LevelCollision.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/FeatureFlags.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "vehicles/GameplayFeatureFlags.h"
#include "vehicles/Vehicle.h"

namespace {

constexpr int32_t kActionRespot = 0;
constexpr int32_t kActionRespotBlock = 14;
constexpr float kRespotPressValue = 0.5f;
constexpr float kRespotBlockValue = 0.2f;
// The ragdoll's average speed must stay at or below this without a break for longer than
// kRagdollRestTime before a bail counts as at rest.
constexpr float kRagdollRestSpeed = 3.0f;  // world units per second
constexpr float kRagdollRestTime = 1.0f;   // seconds
// Compared with a squared velocity change, so the threshold is a change of about 7.07 in plain
// units.
constexpr float kImpactDeltaSq = 50.0f;
constexpr int32_t kFadeFadingIn = 2;
constexpr int32_t kFadeActionRespot = 1;
constexpr int32_t kActivityRace = 2;
constexpr int32_t kSessionEventRespot = 24;
constexpr int32_t kRecordCrashes = 21;
constexpr int32_t kRecordBails = 22;
constexpr int32_t kRecordBailDistance = 23;
constexpr int32_t kRecordBailRise = 24;
constexpr int32_t kRecordMostBones = 25;
constexpr int32_t kRecordTotalBones = 26;
// How far past the level's ground a vehicle may go before it counts as gone:
// beside it (x and z, beyond a jump's landing) and below its lowest point.
constexpr float kOffLevelSideMargin = 10.0f;  // world units
// With the lowest ground at y = 0 a vehicle is gone once it drops below -20. Height has no upper
// limit, so a high jump is never taken for leaving the level.
constexpr float kOffLevelDropMargin = 20.0f;  // world units

// Break flags (mBroken) and fracture flags (mFractured).
enum Break : int32_t { kBreakNeck, kBreakLeftArm, kBreakRightArm, kBreakLeftLeg, kBreakRightLeg, kBreakCount };
// These values index mFractured. The right arm has two flags because ragdoll parts 0 and 2 are
// both fractures of it, and each may score once per crash.
enum Fracture : int32_t {
  kFractureNeck,
  kFractureRightArm,
  kFractureLeftArm,
  kFractureRightArm2,
  kFractureLeftLeg,
  kFractureRightLeg,
  kFractureCount
};

// One scoring rule: which flag an injury sets and what it adds to the combo. Rows may share a
// flag, and then only the first to set it scores. Part 3 (kind 22) and joints 1 and 2 (kind 14)
// all use kBreakRightArm, so a crash pays for one of them.
struct InjuryRow {
  bool mbBreak;  // a break flag, else a fracture flag
  int32_t mFlag;
  int32_t mKind;
  const char* mpText;
};

// By ragdoll part 0..9.
constexpr InjuryRow kPartMap[PlayerRiderOps::kRagdollParts] = {
    {false, kFractureRightArm, 13, "BONUS_RIGHT_ARM_FRACTURE"},  {false, kFractureNeck, 19, "BONUS_NECK_FRACTURE"},
    {false, kFractureRightArm2, 13, "BONUS_RIGHT_ARM_FRACTURE"}, {true, kBreakRightArm, 22, "BONUS_RIGHT_WRIST_BREAK"},
    {false, kFractureLeftArm, 11, "BONUS_LEFT_ARM_FRACTURE"},    {true, kBreakLeftArm, 21, "BONUS_LEFT_WRIST_BREAK"},
    {false, kFractureRightLeg, 17, "BONUS_RIGHT_LEG_FRACTURE"},  {true, kBreakRightLeg, 24, "BONUS_RIGHT_ANKLE_BREAK"},
    {false, kFractureLeftLeg, 15, "BONUS_LEFT_LEG_FRACTURE"},    {true, kBreakLeftLeg, 23, "BONUS_LEFT_ANKLE_BREAK"},
};

// By ragdoll joint 0..8.
constexpr InjuryRow kJointMap[PlayerRiderOps::kRagdollJoints] = {
    {true, kBreakNeck, 20, "BONUS_NECK_BREAK"},          {true, kBreakRightArm, 14, "BONUS_RIGHT_ARM_BREAK"},
    {true, kBreakRightArm, 14, "BONUS_RIGHT_ARM_BREAK"}, {true, kBreakLeftArm, 12, "BONUS_LEFT_ARM_BREAK"},
    {true, kBreakLeftArm, 12, "BONUS_LEFT_ARM_BREAK"},   {true, kBreakRightLeg, 18, "BONUS_RIGHT_LEG_BREAK"},
    {true, kBreakRightLeg, 18, "BONUS_RIGHT_LEG_BREAK"}, {true, kBreakLeftLeg, 16, "BONUS_LEFT_LEG_BREAK"},
    {true, kBreakLeftLeg, 16, "BONUS_LEFT_LEG_BREAK"},
};

// The string id of a map row's text, looked up once per row.
int32_t RowText(const InjuryRow& row) {
  // The cache is keyed by the row's address. Slots fill from the front and are never cleared, so
  // the first null slot means the row has not been looked up yet.
  static const InjuryRow* sRows[32] = {};
  static int32_t sIds[32] = {};
  for (int32_t i = 0; i < 32; ++i) {
    if (sRows[i] == &row) return sIds[i];
    if (sRows[i] == nullptr) {
      sRows[i] = &row;
      sIds[i] = ComboTextId(row.mpText);
      return sIds[i];
    }
  }
  // Reached only with all 32 slots taken. The two tables hold 19 rows, so this matters only if
  // they grow, and then the id is merely looked up again on every call.
  return ComboTextId(row.mpText);
}

bool CrashScoring() { return IsFeatureEnabled(kFeatureBailScoring); }

// The current mission block's record for player 0 on a motorbike with the
// game setup's statistics switch on; null otherwise.
PlayerRecord* CrashRecord(const Player& player, int32_t record) {
  // Any missing link on the way to the record yields null, so callers must test the result before
  // counting.
  if (player.mPlayerNumber != 0 || player.mVehicleClass != Player::kClassMotorbike) return nullptr;
  const GameSetup& setup = GetGameSetup();
  if (setup.mRecordStats == 0) return nullptr;
  GameDataManager* data = GetGameDataManager();
  ProfileRecord* profile = data != nullptr ? data->GetCurrentProfile() : nullptr;
  MissionBlock* block = profile != nullptr ? profile->GetMissionBlock(setup.mLevel, setup.mMissionSlot) : nullptr;
  return block != nullptr ? block->GetRecord(record) : nullptr;
}

// Counts the session players driven by a pad; empty slots and other controllers are left out.
int32_t CountHumans() {
  int32_t count = 0;
  for (int32_t slot = 0; slot < kSessionMaxPlayers; ++slot) {
    const Player* player = GetSessionPlayer(slot);
    if (player != nullptr && player->mControllerType == VehiclePlayer::kControllerPad) ++count;
  }
  return count;
}

}  // namespace

// ---- The crash step ----

void PlayerCrash::Update(float dt) {
  // A bad time step becomes 0, so the crash timers can neither run backwards nor turn into NaN.
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  PlayerRiderOps& rider = GetPlayerRiderOps();
  const bool crashed = mPlayer.IsModelCrashed();
  // The fade-in after ContinueAfterResult: the faded-out crash is over.
  if (!crashed || GetPlayerHudOps().GetFadeState(mPlayer.mPlayerNumber) == kFadeFadingIn) {
    // A zero mCrashTime marks the first step of the next crash, so it must be reset here. The
    // injury flags and bail distances are deliberately not touched: Respot may still run below and
    // reads them for the records. UpdateInjuries clears them when the next crash begins.
    mbRespotPromptShown = 0;
    mCrashTime = 0.0f;
    mCrashRealTime = 0.0f;
    mRagdollRestTime = 0.0f;
    mbButtonReleased = 0;
    mbRespotPressed = 0;
    mbRespotReleased = 0;
  } else {
    const bool inGame = HasInGameState();
    if (mCrashTime == 0.0f) {
      // The vehicle's position at the start of the crash is the origin from which the rider's
      // resting distance is measured further down.
      mCrashPosition = mPlayer.mpVehicle->mpModel->mPosition;
      mPlayer.Fire(PlayerEvents::kCrashStarted, 0);
      // The vehicle's crash-start word would be cleared here; no vehicle
      // kind keeps one (its model holds the crash), so there is none to clear.
      const int32_t activity = GetInGameActivity();
      if (mPlayer.mpRider != nullptr && activity != kActivityRace && rider.IsRagdollActive(mPlayer.mpRider) &&
          GetSessionViewportCount() < 2 && inGame) {
        EnterInGameSlowMotion(false);
      }
      const int32_t record = mPlayer.GetCrashReason() == Player::kCrashReasonBail ? kRecordBails : kRecordCrashes;
      if (PlayerRecord* counted = CrashRecord(mPlayer, record)) counted->Increment();
    }

    // Must come before mCrashTime advances: on the first step it has to see 0 to clear the
    // previous crash's injuries.
    UpdateInjuries();

    mCrashTime += PhysicsScale * dt;
    // Kept apart from mCrashTime and not multiplied by PhysicsScale, because the minimum wait
    // before a respot is measured with it.
    mCrashRealTime += inGame ? GetSessionRawFrameTime() : dt;

    const Driver::Edge* respot = mPlayer.mpDriver != nullptr ? &mPlayer.mpDriver->GetEdge(kActionRespot) : nullptr;
    const bool held = respot != nullptr && respot->mbHeld != 0;
    // A button already held when the crash starts must be let go once before it can ask for a
    // respot. The flag then stays set until the crash is over.
    if (!held) mbButtonReleased = 1;

    // Without a rider there is no ragdoll to wait for, so the respot is requested at once, with no
    // prompt or button.
    if (mPlayer.mpRider == nullptr) {
      RequestRespot();
      return;
    }

    const float restBefore = mRagdollRestTime;
    if (rider.GetRagdollAverageSpeed(mPlayer.mpRider) <= kRagdollRestSpeed) {
      mRagdollRestTime += dt;
    } else {
      mRagdollRestTime = 0.0f;
    }
    if (mRagdollRestTime > kRagdollRestTime && mPlayer.GetCrashReason() == Player::kCrashReasonBail) {
      if (CrashScoring()) {
        static const int32_t sText = ComboTextId("BONUS_DISTANCE");
        mPlayer.Combo().AddComboScore(26, sText, -1);
      }
      // Starts at the crash position, so the distance is 0 if the call leaves it unwritten.
      cVector3 position = mCrashPosition;
      rider.GetRagdollPosition(mPlayer.mpRider, &position);
      const float distance = (position - mCrashPosition).Length();
      if (distance > mMaxBailDistance) mMaxBailDistance = distance;
      // True only on the step that crosses the rest time, which keeps the message from repeating
      // while the rider lies still.
      if (restBefore <= kRagdollRestTime) {
        DebugPrintf("Crash: player %d's rider at rest %.1f m from the bail\n", static_cast<int>(mPlayer.mPlayerNumber),
                    static_cast<double>(distance));
      }
    }
    // Clearing the timer after the test above means it never builds up beyond a single step's dt
    // while the block is set or the button has not yet been released.
    if (mbRestTimerBlocked != 0 || mbButtonReleased == 0) mRagdollRestTime = 0.0f;

    if (mCrashRealTime < GetGlobalTweaks().mMinCrashRespotTime) return;

    // Clearing the flag lets the prompt fire again once the cutscene ends.
    if (IsSessionCutsceneActive()) {
      mbRespotPromptShown = 0;
      return;
    }
    if (mbRespotPromptShown == 0 && mbRespotPromptEnabled != 0) {
      mPlayer.Fire(PlayerEvents::kRespotPrompt, 0);
      mbRespotPromptShown = 1;
    }

    const float block = mPlayer.mpDriver != nullptr ? mPlayer.mpDriver->GetEdge(kActionRespotBlock).mValue : 0.0f;
    // Three conditions must hold together: the respot input above 0.5, the blocking input below
    // 0.2, and a release since the crash began.
    if (respot != nullptr && respot->mValue > kRespotPressValue && block < kRespotBlockValue && mbButtonReleased != 0) {
      mbRespotPressed = 1;
    }
    if (mbRespotPressed != 0) {
      // The press is latched and the respot is requested only when the button is let go, so
      // holding it down just waits here.
      if (!held) mbRespotReleased = 1;
      if (mbRespotReleased != 0) {
        mbRespotPressed = 0;
        mbRespotReleased = 0;
        RequestRespot();
      }
      return;
    }
  }

  // Last stage of a respot: RequestRespot or Finish starts the fade, ContinueAfterResult sets this
  // flag, and a later Update arrives here. The flags are cleared after Respot because it reads
  // mbResultRequested to decide whether to raise kRunEnded.
  if (mbContinueRequested != 0) {
    Respot();
    mbResultRequested = 0;
    mbContinueRequested = 0;
    mbResultShown = 0;
    mbRespotPressed = 0;
    mbRespotReleased = 0;
  }
}

void PlayerCrash::UpdateInjuries() {
  // First step of a crash: wipe what the last one left and score nothing yet. Injuries are read
  // from the next step on.
  if (mCrashTime == 0.0f) {
    for (uint32_t& flag : mBroken) flag = 0;
    for (uint32_t& flag : mFractured) flag = 0;
    mbBodyBagGiven = 0;
    mBailRise = mBailAirTime = mBailDistance = mBailDrop = 0.0f;
    return;
  }
  const bool scoring = CrashScoring();
  PlayerRiderOps& rider = GetPlayerRiderOps();

  int32_t parts[PlayerRiderOps::kRagdollParts] = {};
  int32_t partCount = mPlayer.mpRider != nullptr ? rider.GetBrokenParts(mPlayer.mpRider, parts) : 0;
  if (partCount < 0) partCount = 0;
  // The count is clamped to the local array, and indices outside the table are skipped below, so
  // kPartMap is never read out of range.
  if (partCount > PlayerRiderOps::kRagdollParts) partCount = PlayerRiderOps::kRagdollParts;
  for (int32_t i = 0; i < partCount; ++i) {
    if (parts[i] < 0 || parts[i] >= PlayerRiderOps::kRagdollParts) continue;
    const InjuryRow& row = kPartMap[parts[i]];
    uint32_t& flag = row.mbBreak ? mBroken[row.mFlag] : mFractured[row.mFlag];
    if (flag == 0 && scoring) mPlayer.Combo().AddComboScore(row.mKind, RowText(row), -1);
    // Set even when scoring is off, since the bone count, the severity and the records depend on
    // it.
    flag = 1;
  }

  int32_t joints[PlayerRiderOps::kRagdollJoints] = {};
  int32_t jointCount = mPlayer.mpRider != nullptr ? rider.GetBrokenJoints(mPlayer.mpRider, joints) : 0;
  if (jointCount < 0) jointCount = 0;
  if (jointCount > PlayerRiderOps::kRagdollJoints) jointCount = PlayerRiderOps::kRagdollJoints;
  bool marked = false;
  for (int32_t i = 0; i < jointCount; ++i) {
    if (joints[i] < 0 || joints[i] >= PlayerRiderOps::kRagdollJoints) continue;
    const InjuryRow& row = kJointMap[joints[i]];
    // Joint rows are all breaks, so mbBreak is not consulted; a fracture row added to kJointMap
    // would set the wrong flag.
    uint32_t& flag = mBroken[row.mFlag];
    if (flag == 0) {
      marked = true;
      if (scoring) mPlayer.Combo().AddComboScore(row.mKind, RowText(row), -1);
    }
    flag = 1;
  }
  // Fires at most once a step, and only if a joint set a new break flag. The value is the number
  // of all broken joints, not of the new ones.
  if (marked) mPlayer.Fire(PlayerEvents::kBonesBroken, static_cast<uint32_t>(jointCount));

  // Needs all five breaks. The neck's comes only from joint 0, as part 1 is just a fracture.
  if (GetBrokenBoneCount() == kBreakCount && mbBodyBagGiven == 0) {
    mbBodyBagGiven = 1;
    if (scoring) {
      static const int32_t sText = ComboTextId("BONUS_BODYBAGBONUS");
      mPlayer.Combo().AddComboScore(25, sText, -1);
      mPlayer.Fire(PlayerEvents::kBodyBag, 0);
      mbBodyBag = 1;
    }
  }

  if (mPlayer.mpRider != nullptr)
    rider.GetTravelStats(mPlayer.mpRider, &mBailRise, &mBailAirTime, &mBailDistance, &mBailDrop);

  // An impact needs both a sharp velocity change and contact with the world.
  if (mPlayer.mpRider != nullptr && rider.GetRagdollMaxVelocityDeltaSq(mPlayer.mpRider) > kImpactDeltaSq &&
      rider.IsRagdollTouchingWorld(mPlayer.mpRider)) {
    if (scoring) {
      static const int32_t sText = ComboTextId("BONUS_IMPACT");
      mPlayer.Combo().AddComboScore(28, sText, -1);
    }
    if (mbFlightBonusGiven == 0) {
      static const int32_t sText = ComboTextId("BONUS_DISTANCEFLIGHT");
      // Pays 100 points per unit of distance, so 12.5 gives 1250. It relies on the travel stats
      // having been refreshed just above, and is paid once until Respot clears the flag.
      mPlayer.Combo().AddComboScore(2, sText, ComboSaturatingTruncate(static_cast<double>(mBailDistance) * 100.0));
      mbFlightBonusGiven = 1;
    }
  }
}

// ---- Respot and the end of a run ----

void PlayerCrash::RequestRespot() {
  // AI players respot immediately, without a fade or result state.
  if (mPlayer.mControllerType == Player::kControllerAI) {
    Respot();
    return;
  }
  // Stays set until the respot is done, so repeated requests during the fade do nothing.
  if (mbResultShown != 0) return;
  GetPlayerHudOps().FlagResults(mPlayer.mPlayerNumber);
  mbResultShown = 1;
  // Without a HUD to fade the fade is done at once.
  if (!StartSessionFadeOut(mPlayer.mPlayerNumber, kFadeActionRespot)) ContinueAfterResult();
}

bool PlayerCrash::RespotIfOffLevel() {
  // Returns true only when it has requested a respot; while one is already under way it returns
  // false.
  if (mPlayer.mpVehicle == nullptr || mPlayer.mpVehicle->mpModel == nullptr || mbResultShown != 0) return false;
  cBBox ground;
  if (!GetLevelGroundBounds(ground)) return false;
  const cVector3& at = mPlayer.mpVehicle->mpModel->mPosition;
  // A NaN position has left the world as surely as a fall.
  const bool gone = !(at.x >= ground.min.x - kOffLevelSideMargin && at.x <= ground.max.x + kOffLevelSideMargin &&
                      at.z >= ground.min.z - kOffLevelSideMargin && at.z <= ground.max.z + kOffLevelSideMargin &&
                      at.y >= ground.min.y - kOffLevelDropMargin);
  if (!gone) return false;
  DebugPrintf("Player %d: left the level at (%.1f, %.1f, %.1f); respot\n", static_cast<int>(mPlayer.mPlayerNumber),
              static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z));
  RequestRespot();
  return true;
}

void PlayerCrash::Finish() {
  // Only a pad player gets the result and fade; the others respot at once.
  if (mPlayer.mControllerType != Player::kControllerPad) {
    Respot();
    return;
  }
  if (mbResultRequested != 0 || mbResultShown != 0) return;
  // Tells Respot that kRunEnded has already been raised here, so it is not raised twice for one
  // run. RequestRespot leaves this unset, and there Respot raises the event.
  mbResultRequested = 1;
  mPlayer.Fire(PlayerEvents::kRunEnded, mPlayer.GetCrashReason() == Player::kCrashReasonBail ? 1u : 0u);
  mbResultShown = 1;
  FinishInGame();
  if (!StartSessionFadeOut(mPlayer.mPlayerNumber, kFadeActionRespot)) ContinueAfterResult();
}

void PlayerCrash::Respot() {
  // Both are read up front because the records and the closing event need them, the latter after
  // the vehicle has been respotted.
  const bool crashed = mPlayer.IsModelCrashed();
  const bool bail = mPlayer.GetCrashReason() == Player::kCrashReasonBail;
  mPlayer.mSway = 0.0f;
  ++mRespotCount;
  if (mPlayer.mControllerType != Player::kControllerAI) {
    // The HUD's message and combo are cleared only when exactly one pad player is in the session.
    if (CountHumans() == 1) {
      GetPlayerHudOps().ClearMessageSlot(mPlayer.mPlayerNumber);
      GetPlayerHudOps().ResetCombo(mPlayer.mPlayerNumber);
    }
    NotifySessionEvent(kSessionEventRespot, mPlayer.mPlayerNumber);
  }
  if (crashed) {
    const int32_t bones = GetBrokenBoneCount();
    if (PlayerRecord* total = CrashRecord(mPlayer, kRecordTotalBones)) {
      // The running total is added with saturation, so a long-lived profile cannot wrap it.
      total->SetInt(ComboSaturatingAdd(total->mIntValue, bones));
    }
    if (bones != 0) {
      if (PlayerRecord* most = CrashRecord(mPlayer, kRecordMostBones)) most->SubmitInt(bones);
    }
    if (bail) {
      if (PlayerRecord* distance = CrashRecord(mPlayer, kRecordBailDistance)) distance->SubmitFloat(mBailDistance);
      if (PlayerRecord* rise = CrashRecord(mPlayer, kRecordBailRise)) rise->SubmitFloat(mBailRise);
    }
  }

  // Banking comes first, while the bail flag and multiplier still hold this crash's values; both
  // are reset just below.
  mPlayer.Combo().Bank();
  mPlayer.ResetCounters();
  mPlayer.Combo().mbBailStarted = 0;
  mPlayer.Combo().mBailMultiplier = 0;

  LeaveInGameSlowMotion(true);
  // The crash is over: the flag the rider set at its bail goes.
  SetSessionCrashFlag(0);

  if (mPlayer.mpVehicle != nullptr) mPlayer.mpVehicle->Respot();
  NoteRaceTrackerRespot(mPlayer.mpRaceTracker);
  if (mPlayer.mpRider != nullptr) {
    // The rider's replay step: a requested restart plays again, an exit or
    // a new run throws the recording away.
    if (mPlayer.mControllerType != Player::kControllerAI) StepRiderReplay();
    GetPlayerRiderOps().Respot(mPlayer.mpRider);
  }

  mbFlightBonusGiven = 0;
  mPlayer.Combo().mJumpHeight = 0.0f;
  mPlayer.Combo().mJumpDistance = 0.0f;
  mbBodyBag = 0;

  if (mbResultRequested == 0) mPlayer.Fire(PlayerEvents::kRunEnded, bail ? 1u : 0u);

  mPlayer.Combo().ClearAreaCounters();
}

// Only flags the respot; Update carries it out. When no fade starts this runs inside the request
// itself, and the respot follows in a later Update.
void PlayerCrash::ContinueAfterResult() {
  // The result request stays until the respot this leads to: clearing it
  // here let that respot raise event 5 a second time.
  mbContinueRequested = 1;
  StartSessionFadeIn(mPlayer.mPlayerNumber);
  // The run goes on: the finish put the in-game state in its end state.
  StartInGameMission();
}

// ---- Queries ----

int32_t PlayerCrash::GetBrokenBoneCount() const {
  int32_t count = 0;
  for (uint32_t flag : mBroken) count += flag != 0 ? 1 : 0;
  return count;
}

// Grades the injuries 0 to 2. Two breaks and one fracture give 8.4 + 1.5 = 9.9, grade 0; a droplet
// value of 0.5 adds 2 for 11.9, grade 1. Five breaks and three fractures give 25.5, grade 2.
int32_t PlayerCrash::GetInjurySeverity() const {
  int32_t fractures = 0;
  for (uint32_t flag : mFractured) fractures += flag != 0 ? 1 : 0;
  // A NaN would fail both comparisons below and come out as the worst grade, so a non-finite value
  // counts as 0.
  const float droplets = std::isfinite(mDropletValue) ? mDropletValue : 0.0f;
  const float v =
      static_cast<float>(GetBrokenBoneCount()) * 4.2f + static_cast<float>(fractures) * 1.5f + droplets * 4.0f;
  if (v < 10.0f) return 0;
  if (v < 25.0f) return 1;
  return 2;
}
