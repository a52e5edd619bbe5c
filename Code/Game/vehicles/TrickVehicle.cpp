// TrickVehicle: the ground-trick tracker, rotation counting, the vibration
// pulse, the pad vibration and the refined transforms.
#include "vehicles/TrickVehicle.h"

#include <cmath>

#include "core/shell/Shell.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "vehicles/GameplayFeatureFlags.h"
#include "vehicles/TrickTable.h"
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleServices.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.57079633f;

// acos of a dot product that rounding may have taken past ±1.
float AngleOf(float dot) {
  // Without the clamp, acos of a value just past 1 gives NaN. Once added to a running angle it
  // would stay there, and since every comparison with NaN is false, no further turn would be
  // counted until the angle is zeroed. The result lies in 0 to pi and has no direction, so callers
  // supply the sign.
  if (dot > 1.0f) dot = 1.0f;
  if (dot < -1.0f) dot = -1.0f;
  return std::acos(dot);
}

// The string id of the powerslide's combo text, found once.
int32_t PowerslideTextId() {
  static int32_t sId = -2;
  // -2 means not looked up yet. A missing string table answers -1 without storing it, so a later
  // call tries again, while the result of a real lookup is kept for the rest of the run.
  if (sId == -2) {
    const StringTable* table = GetStringTable();
    if (table == nullptr) return -1;
    sId = table->FindIndexByName("TRICK_POWERSLIDE");
  }
  return sId;
}

}  // namespace

TrickVehicle::TrickVehicle(uint32_t kind, cPhysicalObject* model)
    : Vehicle(kind, model),
      mVibrationPulseStrength(0.0f),
      mVibrationPulseTime(0.0f),
      mbVibrationPulseActive(0),
      mpPlayer(nullptr) {
  // These arguments leave the player and the viewports alone, so only the object's own fields are
  // set. The vibration pulse is initialised above because ResetTrickState does not touch it.
  ResetTrickState(0, kNoVehicleId);
}

TrickVehicle::~TrickVehicle() = default;

void TrickVehicle::ResetTrickState(int32_t resetPlayerCounters, uint32_t vehicleId) {
  // The flags are dropped without EndCombo, so the player is not told that a held trick has
  // stopped.
  mbWheelieActive = 0;
  mbStoppieActive = 0;
  mbBicycleActive = 0;
  mbPowerDownActive = 0;
  mbWallRideActive = 0;
  mbTurboActive = 0;
  mbGrindActive = 0;
  mbPowerslideActive = 0;
  mbGroundEventALatch = 0;
  mWheelieGrace = 0.0f;
  mStoppieGrace = 0.0f;
  mBicycleGrace = 0.0f;
  mWallRideGrace = 0.0f;
  mGrindGrace = 0.0f;
  mFlipAngle = 0.0f;
  mSpinAngle = 0.0f;
  mGroundSpinAngle = 0.0f;
  mWheelieTime = 0.0f;
  mWheelieDistance = 0.0f;
  mStoppieDistance = 0.0f;
  mReverseIntent = 0;
  mPrevOrientation.SetIdentity();
  mbAlternateCamera = 0;
  mbNoHander = 0;
  if (resetPlayerCounters != 0 && mpPlayer != nullptr) mpPlayer->ResetCounters();
  if (vehicleId == kNoVehicleId) return;
  VehicleServices& services = GetVehicleServices();
  const int32_t viewports = services.GetViewportCount();
  for (int32_t v = 0; v < viewports; ++v) {
    if (services.GetViewportVehicleId(v) == vehicleId) {
      services.SetFollowCamera(v, VehicleServices::kFollowCameraNormal);
    }
  }
}

// ---- The ground-trick tracker ----

void TrickVehicle::UpdateGroundTrick(const char*, int32_t trickId, int32_t feature, bool predicate, float dt,
                                     uint32_t& active, float& graceTimer, float graceTime) {
  if (!IsFeatureEnabled(feature)) {
    // A feature switched off ends a running trick at once, without waiting for the grace time. The
    // player is used unchecked here because UpdateGroundTricks returns early when there is none.
    if (active != 0) {
      active = 0;
      mpPlayer->EndCombo(trickId);
    }
    return;
  }
  if (predicate) {
    if (active == 0 && mpPlayer->BeginTrick(trickId) != 0) active = 1;
    // Each substep with the predicate true refills the timer, so a short gap continues the same
    // trick instead of beginning a second one. With a grace of 0.2 and a dt of 0.06, the timer
    // runs 0.14, 0.08, 0.02, -0.04, and the trick ends on the fourth false substep.
    graceTimer = graceTime;
  } else if (active != 0) {
    graceTimer -= dt;
    if (graceTimer < 0.0f) {
      active = 0;
      mpPlayer->EndCombo(trickId);
    }
  }
}

void TrickVehicle::UpdateGroundTricks(float dt) {
  cPhysicalObject* model = mpModel;
  VehiclePlayer* player = mpPlayer;
  if (model == nullptr) return;
  if (player == nullptr) {
    // Following the orientation without a player means that the first rotation measured once one
    // is set covers one substep and not the whole time before.
    mPrevOrientation = model->mRotation;
    return;
  }
  const int32_t wheelContacts = model->GetGroundContactCount();
  const bool touching = wheelContacts > 0 || model->mContactCount > 0 || model->mWorldContactCount > 0;

  // A trick pose that touches something fails.
  if (IsInTrickPose() && EnableCrash != 0 && touching && model->mbSupported != 0 && mbNoLateUpdate != 0) {
    model->TriggerCrash(kCrashTrickFailure);
  }
  // Tested after the crash trigger above, so a crash already flagged by then skips the stages in
  // this same substep. While the model stays crashed, CloseTrick is called on each substep.
  if (model->mbCrashed != 0) {
    player->CloseTrick();
    return;
  }

  // Take-off must come before the air rotation, because it zeroes the sums that the rotation then
  // adds to. The previous orientation is stored last, since the stages compare against it.
  UpdateTakeOffAndLanding(wheelContacts);
  UpdateAirRotation();
  UpdateGroundTurn();
  UpdateHeldTricks(dt);
  UpdateStuntEvents();
  mPrevOrientation = model->mRotation;
}

void TrickVehicle::UpdateTakeOffAndLanding(int32_t wheelContacts) {
  cPhysicalObject* model = mpModel;
  VehiclePlayer* player = mpPlayer;
  // Take-off needs the wheels and the body's contact list both clear; either one is enough for
  // landing. World contacts take no part in these two tests, although they count as touching for
  // the crash test.
  if (!player->IsInAir() && wheelContacts == 0 && model->mContactCount == 0 && !model->IsFrozen()) {
    player->OnTakeOff();
    mFlipAngle = 0.0f;
    mSpinAngle = 0.0f;
  }
  if (player->IsInAir() && (wheelContacts > 0 || model->mContactCount > 0)) {
    player->OnLanded();
    // A rotation nearly finished when the wheels touch still counts.
    if (std::fabs(mFlipAngle) > kHalfPi) {
      player->UpdateGroundTrick();
    } else if (std::fabs(mSpinAngle) > kLandingSpinAngle) {
      player->ScoreRotation();
    }
    mFlipAngle = 0.0f;
    mSpinAngle = 0.0f;
  }
}

void TrickVehicle::UpdateAirRotation() {
  VehiclePlayer* player = mpPlayer;
  if (!player->IsInAir()) return;
  const cMatrix33& p = mPrevOrientation;
  const cMatrix33& r = mpModel->mRotation;
  // Only the larger of flip and spin counts in a step.
  const float flip = AngleOf(p.row[1].Dot(r.row[1]));
  const float spin = AngleOf(p.row[0].Dot(r.row[0]));
  // A turn about row 0 moves row 1 and shows as flip, while a turn about row 1 moves row 0 and
  // shows as spin. A substep with 10 degrees of flip and 3 of spin adds 10 to the flip and drops
  // the 3. Equal angles go to the spin.
  if (std::fabs(flip) > std::fabs(spin)) {
    // The sign comes from whether the new row leans towards the old row 2, so turning back reduces
    // the sum instead of adding to it.
    mFlipAngle += p.row[2].Dot(r.row[1]) > 0.0f ? -flip : flip;
    // The overshoot is dropped at each count. A full flip in steps of 24 degrees counts at 192 and
    // restarts from zero; the 168 left at landing pass the 90 degree test there and give the
    // second half turn.
    if (mFlipAngle > kPi || mFlipAngle < -kPi) {
      player->UpdateGroundTrick();
      mFlipAngle = 0.0f;
    }
  } else {
    mSpinAngle += p.row[2].Dot(r.row[0]) > 0.0f ? -spin : spin;
    if (mSpinAngle > kPi || mSpinAngle < -kPi) {
      player->ScoreRotation();
      mSpinAngle = 0.0f;
    }
  }
}

void TrickVehicle::UpdateGroundTurn() {
  VehiclePlayer* player = mpPlayer;
  const cMatrix33& p = mPrevOrientation;
  const cMatrix33& r = mpModel->mRotation;
  if (IsGroundEventB()) {
    const float turn = AngleOf(p.row[0].Dot(r.row[0]));
    mGroundSpinAngle += p.row[2].Dot(r.row[0]) > 0.0f ? -turn : turn;
    if (mGroundSpinAngle > kPi || mGroundSpinAngle < -kPi) {
      player->AddHalfTurn();
      mGroundSpinAngle = 0.0f;
    }
  } else if (mGroundSpinAngle != 0.0f) {
    // A non-zero angle also serves as the mark that a turn was under way, so clearing it makes the
    // event fire once.
    player->FireEvent(VehiclePlayer::kEventGroundTurns, 0);
    mGroundSpinAngle = 0.0f;
  }
}

void TrickVehicle::UpdateHeldTricks(float dt) {
  cPhysicalObject* model = mpModel;
  // Sampled before the trackers run, so time and distance start at zero on the substep a trick
  // begins and grow from the next one. When it ends, the totals still stand during EndCombo and
  // are cleared a substep later.
  const uint32_t wasWheelie = mbWheelieActive;
  const uint32_t wasStoppie = mbStoppieActive;
  UpdateGroundTrick("Wheelie", kTrickWheelie, kFeatureWheelie, IsWheelie(), dt, mbWheelieActive, mWheelieGrace,
                    kGroundTrickGrace);
  UpdateGroundTrick("Stoppie", kTrickStoppie, kFeatureStoppie, IsStoppie(), dt, mbStoppieActive, mStoppieGrace,
                    kGroundTrickGrace);
  UpdateGroundTrick("Bicycle", kTrickBicycle, kFeatureBicycle, IsBicycle(), dt, mbBicycleActive, mBicycleGrace,
                    kGroundTrickGrace);
  UpdateGroundTrick("WallRide", kTrickWallRide, kFeatureWallRide, IsWallRiding(), dt, mbWallRideActive, mWallRideGrace,
                    kGroundTrickGrace);
  UpdateGroundTrick("Grind", kTrickGrind, kFeatureGrind, IsGrinding(), dt, mbGrindActive, mGrindGrace, kGrindGrace);

  // Summing the move of each substep gives the length of the path ridden, not the straight line
  // from start to end.
  const float moved = (model->mPosition - model->mPrevPosition).Length();
  if (wasWheelie == 0) {
    mWheelieTime = 0.0f;
    mWheelieDistance = 0.0f;
  } else if (mbWheelieActive != 0) {
    const float before = mWheelieTime;
    mWheelieTime += dt;
    mWheelieDistance += moved;
    // Comparing both sides of the step fires the event once per wheelie: going from 0.48 to 0.51
    // crosses 0.5, and the next step already starts above it.
    if (before <= kWheelieEventTime && mWheelieTime > kWheelieEventTime) {
      mpPlayer->FireEvent(VehiclePlayer::kEventWheelieHeld, 0);
    }
  }
  if (wasStoppie == 0) {
    mStoppieDistance = 0.0f;
  } else if (mbStoppieActive != 0) {
    mStoppieDistance += moved;
  }
}

void TrickVehicle::UpdateStuntEvents() {
  VehiclePlayer* player = mpPlayer;
  // Unlike the held tricks, a power-down has no grace time and no feature flag here, so it ends on
  // the first substep the predicate is false.
  if (IsPoweringDown()) {
    if (mbPowerDownActive == 0 && player->BeginTrick(kTrickPowerDown) != 0) mbPowerDownActive = 1;
  } else if (mbPowerDownActive != 0) {
    mbPowerDownActive = 0;
    player->EndCombo(kTrickPowerDown);
  }

  mbTurboActive = IsTurboActive() ? 1 : 0;

  if (IsPowersliding()) {
    if (mbPowerslideActive == 0) {
      // Sliding again while the combo's current kind is still powerslide adds no second bonus, but
      // the start and end events fire for each slide. Without a trick table the entry is added
      // with 0 points.
      if (player->GetCurrentComboKind() != VehiclePlayer::kComboKindPowerslide) {
        const TrickTable* table = TrickTable::Get();
        const int32_t points = table != nullptr ? table->GetBonusScore(kBonusPowerslide) : 0;
        player->AddComboScore(VehiclePlayer::kComboKindPowerslide, PowerslideTextId(), points);
      }
      player->FireEvent(VehiclePlayer::kEventPowerslide, 1);
      mbPowerslideActive = 1;
    }
  } else if (mbPowerslideActive != 0) {
    player->FireEvent(VehiclePlayer::kEventPowerslide, 0);
    mbPowerslideActive = 0;
  }

  if (IsGroundEventA()) {
    // The latch lets this event fire once per stretch of true substeps; the C, E and D events
    // below have none and repeat.
    if (mbGroundEventALatch == 0) {
      mbGroundEventALatch = 1;
      player->FireEvent(VehiclePlayer::kEventGroundEventA, 0);
    }
  } else {
    mbGroundEventALatch = 0;
  }
  if (IsGroundEventC()) player->FireEvent(VehiclePlayer::kEventGroundEventC, 0);
  if (IsGroundEventE()) player->FireEvent(VehiclePlayer::kEventGroundEventE, 0);
  if (IsGroundEventD()) player->FireEvent(VehiclePlayer::kEventGroundEventD, 0);
}

// ---- Vibration ----

void TrickVehicle::UpdateVibrationPulse(float dt) {
  if (mbVibrationPulseActive == 0) return;
  mVibrationPulseTime += dt;
  // The length is read from the tweaks on each step, so a changed value also applies to a pulse
  // already running.
  if (mVibrationPulseTime >= GetGlobalTweaks().mVibro_Time) {
    mVibrationPulseStrength = 0.0f;
    mVibrationPulseTime = 0.0f;
    mbVibrationPulseActive = 0;
  }
}

void TrickVehicle::PostPhysicsAlways(float dt) {
  UpdateGroundTricks(dt);
  UpdateVibrationPulse(dt);
}

void TrickVehicle::ResetRideState(int32_t) {
  mVibrationPulseStrength = 0.0f;
  mVibrationPulseTime = 0.0f;
  mbVibrationPulseActive = 0;
}

void TrickVehicle::Update() {
  VehiclePlayer* player = mpPlayer;
  if (player == nullptr || player->GetControllerType() != VehiclePlayer::kControllerPad || player->IsRiderRagdoll()) {
    return;
  }
  float strength = GetVibrationStrength();
  // Turbo is capped before the smash boost is added: 0.8 becomes 1.0 with turbo, 1.5 with a smash
  // as well, and 1.0 after the clamp.
  if (IsTurboActive()) strength = std::fmin(strength + kVibrationBoost, 1.0f);
  if (player->GetImpactTimer() > 0.0f) strength += kVibrationBoost;
  // The smash boost can pass 1; a pad takes 0..1.
  if (!(strength > 0.0f)) strength = 0.0f;
  if (strength > 1.0f) strength = 1.0f;
  VehicleServices& services = GetVehicleServices();
  const int32_t port = player->GetPadPort();
  if (port >= 0 && services.IsVibrationEnabled() && !services.IsGamePaused()) services.SetPadVibration(port, strength);
}

// ---- Rider animation and the refined transforms ----

bool TrickVehicle::IsRiderAnimatingVehicle() {
  return mpPlayer != nullptr && mpPlayer->HasRider() && mpPlayer->IsRiderAnimatingVehicle();
}

float TrickVehicle::GetRiderAnimVehicleValue() {
  if (mpPlayer == nullptr || !mpPlayer->HasRider()) return 0.0f;
  const int32_t state = mpPlayer->GetRiderAnimState();
  return state >= kFirstClipState && state <= kLastClipState ? mpPlayer->GetRiderClipVehicleValue() : 0.0f;
}

bool TrickVehicle::MoveByRootBone(cVector3& local, bool isPoint) {
  if (!IsRiderAnimatingVehicle()) return false;
  cVector3 position(0.0f, 0.0f, 0.0f);
  cQuat rotation;
  if (!mpPlayer->GetVehicleRootBone(position, rotation)) return false;
  // Rotation comes before the offset, which would otherwise be rotated as well; a direction takes
  // only the rotation. On the false returns above, local is still unchanged, which lets the
  // callers ignore the result.
  local = local * cMatrix33::FromQuat(rotation);
  if (isPoint) local += position;
  return true;
}

cVector3& TrickVehicle::GetAttachPointWorld(cVector3& out, int32_t index) {
  // An index out of range gives the model's origin. The qualified call below bypasses virtual
  // dispatch, so a kind's own override of LocalToWorldPoint is not used for attach points.
  const cVector3 point = index >= 0 && index < kExhaustPointCount ? mExhaustPoints[index] : cVector3(0.0f, 0.0f, 0.0f);
  return TrickVehicle::LocalToWorldPoint(out, point);
}

cVector3& TrickVehicle::LocalToWorldPoint(cVector3& out, const cVector3& point) {
  // Working on a copy keeps the caller's point unchanged by the root bone step.
  cVector3 local = point;
  MoveByRootBone(local, true);
  return Vehicle::LocalToWorldPoint(out, local);
}

cVector3& TrickVehicle::LocalToWorldDirection(cVector3& out, const cVector3& direction) {
  cVector3 local = direction;
  MoveByRootBone(local, false);
  return Vehicle::LocalToWorldDirection(out, local);
}

// ---- The neutral predicates ----

bool TrickVehicle::IsWheelie() { return false; }
bool TrickVehicle::IsStoppie() { return false; }
bool TrickVehicle::IsOnFrontWheelsOnly() { return false; }
bool TrickVehicle::IsOnRearWheelsOnly() { return false; }
bool TrickVehicle::IsPowerStance() { return false; }
bool TrickVehicle::IsBicycle() { return false; }
bool TrickVehicle::IsGroundEventA() { return false; }
bool TrickVehicle::IsGroundEventB() { return false; }
bool TrickVehicle::IsGroundEventC() { return false; }
bool TrickVehicle::IsGroundEventD() { return false; }
bool TrickVehicle::IsGroundEventE() { return false; }
bool TrickVehicle::IsSuperNitro() { return false; }
bool TrickVehicle::IsWallRiding() { return false; }
bool TrickVehicle::IsNoHander() { return false; }
void TrickVehicle::ClearSuperNitro() {}

bool TrickVehicle::IsInTrickPose() {
  // The order matters: each test guards the next, so the rider's clip is asked for only when there
  // is a player with a rider.
  return mpPlayer != nullptr && mpPlayer->HasRider() && mpPlayer->RiderHasVehicleClip() && GetTrickPoseFlag() != 0;
}

bool TrickVehicle::HasAirTricks() { return true; }
// With this default, turbo or a fresh smash alone still gives 0.5, and both together 1.0.
float TrickVehicle::GetVibrationStrength() { return 0.0f; }
