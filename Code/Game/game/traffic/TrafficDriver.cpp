// TrafficDriver: the per-frame target, the per-substep speed, the
// kinematic drive along the road, the recovery after a hit and the
// respawns.
#include "game/traffic/TrafficDriver.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundSystem.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/TrafficVehicle.h"
#include "game/traffic/TrafficWorld.h"
#include "physics/body/cPhysicsBody.h"
#include "world/Path.h"
#include "world/PathFollower.h"
#include "world/mapentity/MapEntities.h"

namespace {

// Drives one traffic car along its road without physics until something touches it, then follows
// its tumble, tries to bring it back and, failing that, respawns it. A frame opens the target
// speed, lets the callers lower it and smooths the speed towards it; each substep then checks for
// contact before it acts on the state. Progress lives both here and in the slot, whose road
// follower and distance must move together, since the other cars' respawns read that distance.
constexpr float kStepFraction = 3.3333333f;  // 1 / 0.3
// Starting value of a squared distance: a road more than about 316 units away at every sample
// never beats it and gives no rejoin point.
constexpr float kNoRejoin = 99999.0f;

cQuat QuatOf(const cMatrix33& m) { return cQuat::FromMatrix(m); }

// Radians; a zero vector gives 0. The clamp keeps rounding from pushing the cosine past 1, where
// acos gives NaN.
float AngleBetween(const cVector3& a, const cVector3& b) {
  const float lengths = a.Length() * b.Length();
  if (!(lengths > 0.0f)) return 0.0f;
  return std::acos(std::clamp(a.Dot(b) / lengths, -1.0f, 1.0f));
}

}  // namespace

TrafficDriverBase::~TrafficDriverBase() = default;

uint32_t TrafficDriverBase::AnnounceStops(const cVector3&) { return 0; }

// One generator for all drivers, made at the first call.
cRandom& TrafficDriver::GetRandom() {
  static cRandom random;
  return random;
}

TrafficDriver::TrafficDriver(TrafficCarSlot* slot) : mpSlot(slot), mpRejoinPath(nullptr), mpRejoinFollower(nullptr) {
  mpRejoinPath = new (std::nothrow) Path(kRejoinNodes, -1);
  mpRejoinFollower = new (std::nothrow) PathFollower(1.0f);
  Reset();
}

TrafficDriver::~TrafficDriver() {
  delete mpRejoinFollower;
  delete mpRejoinPath;
}

void TrafficDriver::ClearRejoinPoints() {
  for (cVector3& point : mRejoinPoints) point = cVector3(0.0f, 0.0f, 0.0f);
  mRejoinDistance = 0.0f;
}

// Leaves the slot alone: its follower and distance are the caller's to place. A full step timer
// together with the first-step flag makes the next Drive sample a fresh pose instead of blending
// from the zeroed one.
void TrafficDriver::Reset() {
  mTargetSpeed = kCruiseSpeed;
  mSpeed = kCruiseSpeed;
  mbRejoining = 0;
  mRejoinCheck = -1;
  ClearRejoinPoints();
  mKnockedTime = 0.0f;
  mUnseenTime = 0.0f;
  mState = kDriving;
  mPosition = cVector3(0.0f, 0.0f, 0.0f);
  mOrientation = kMatrix33Identity;
  mVelocity = cVector3(0.0f, 0.0f, 0.0f);
  mAbandonedTime = 0.0f;
  mStepTimer = kStepTime;
  mTargetOrientation = cQuat(0.0f, 0.0f, 0.0f, 1.0f);
  mNextPosition = cVector3(0.0f, 0.0f, 0.0f);
  mCurrentOrientation = cQuat(0.0f, 0.0f, 0.0f, 1.0f);
  mPreviousPosition = cVector3(0.0f, 0.0f, 0.0f);
  mbFirstStep = 1;
  mPreviousTarget = kCruiseSpeed;
}

// ---- Speeds ----

void TrafficDriver::BeginFrame() {
  // Must come before Follow and CapSpeed, which mostly take the minimum with what is there. If the
  // respawn finds no place, the abandoned time stands and the next frame tries again.
  mTargetSpeed = kOpenTarget;
  if (mAbandonedTime > kAbandonedWait) RespawnAtStart();
}

void TrafficDriver::Follow(float size, float gap) {
  // Too close: the negative target means stop at once, and later Follow calls cannot raise it, as
  // their own values are 0 or more.
  if (size * 1.1f >= gap) {
    mTargetSpeed = -1.0f;
    return;
  }
  // Speed grows with the free gap: for size 4 and gap 16, 16 - 6 = 10, times 0.05, is half of
  // cruise; from gap 26 on it is all of cruise.
  float allowed = std::clamp(gap - 1.5f * size, 0.0f, 20.0f) * 0.05f * kCruiseSpeed;
  // Below crawling speed the car waits instead of creeping up.
  if (allowed < kCrawlSpeed) allowed = 0.0f;
  mTargetSpeed = std::min(mTargetSpeed, allowed);
}

void TrafficDriver::CapSpeed(float) {
  if (mState == kDriving && mbRejoining == 0) {
    mTargetSpeed = std::min(mTargetSpeed, kCruiseSpeed);
  } else if (mState == kDriving || mState == kRecovering) {
    mTargetSpeed = std::min(mTargetSpeed, kRejoinSpeed);
  } else {
    // Tumbling, knocked and abandoned cars: a plain assignment, so it also replaces a -1 left by
    // Follow.
    mTargetSpeed = 0.0f;
  }
}

void TrafficDriver::SmoothSpeed(float dt) {
  if (mTargetSpeed < 0.0f) {
    mSpeed = 0.0f;
    return;
  }
  // Brakes ten times as fast as it speeds up: with dt 0.05, 10 towards 0 drops to 5, while 0
  // towards 10 rises only to 0.5. The cap of 1 stops a long dt from overshooting the target.
  const float rate = mTargetSpeed < mSpeed ? 10.0f : 1.0f;
  mSpeed += (mTargetSpeed - mSpeed) * std::min(rate * dt, 1.0f);
}

// ---- The substep ----

bool TrafficDriver::Update(float dt) {
  // Runs first, so that a car hit since the last substep is no longer driven in this one. The
  // result is true when Drive had the car, false when it lies or tumbles. States outside recovery
  // set the rejoin check back to -1, so the next recovery judges the road afresh.
  UpdateCollisionState();
  switch (mState) {
    case kDriving: mRejoinCheck = -1; return Drive(dt);
    case kKnocked:
    case kRecovering: return Recover(dt);
    case kAbandoned:
      // Counts unbroken time out of sight; one glimpse starts it over. BeginFrame respawns the car
      // on it.
      mAbandonedTime = IsUnseen() ? mAbandonedTime + dt : 0.0f;
      mRejoinCheck = -1;
      return false;
    default: mRejoinCheck = -1; return false;
  }
}

void TrafficDriver::CopyFromBody() {
  const cPhysicsBody& body = mpSlot->mpVehicle->mBody;
  mPosition = body.mPosition;
  mOrientation = body.mRotation;
  mVelocity = body.mLinearVelocity;
}

void TrafficDriver::UpdateCollisionState() {
  // An abandoned car takes no more part in collisions here; only a respawn brings it back.
  if (mState == kAbandoned || mpSlot == nullptr || mpSlot->mpVehicle == nullptr) return;
  cTrafficVehModel& body = mpSlot->mpVehicle->mBody;
  if (body.mContactCount > 0) {
    if (mState == kTumbling) {
      CopyFromBody();
      return;
    }
    // Hit: it carries on with the momentum it was driven at.
    DebugPrintf("AI traffic: car %d hit at (%.1f, %.1f, %.1f)\n", static_cast<int>(mpSlot->mIndex),
                static_cast<double>(mPosition.x), static_cast<double>(mPosition.y), static_cast<double>(mPosition.z));
    mState = kTumbling;
    body.Activate();
    body.SetVelocity(mVelocity, cVector3(0.0f, 0.0f, 0.0f));
    return;
  }
  // Without contact, only a tumbling car has more to do: follow the body until it freezes.
  if (mState != kTumbling) return;
  if (body.mState == kBodyFrozen) {
    DebugPrintf("AI traffic: car %d came to rest\n", static_cast<int>(mpSlot->mIndex));
    mState = kKnocked;
    mKnockedTime = 0.0f;
    mUnseenTime = 0.0f;
    // Uses the pose copied in an earlier substep, as this branch returns before CopyFromBody.
    body.ResetToPose(mPosition, mOrientation);
    body.Deactivate();
    mVelocity = cVector3(0.0f, 0.0f, 0.0f);
    body.SetVelocity(mVelocity, mVelocity);
    return;
  }
  CopyFromBody();
}

bool TrafficDriver::Drive(float dt) {
  TrafficVehicle* vehicle = mpSlot->mpVehicle;
  mpSlot->RefreshRoadPath();
  PathFollower* follower = mpSlot->mpFollower;
  if (mbRejoining != 0) {
    if (mpRejoinFollower->IsFinished()) {
      // The local follower is still the road's, so the car goes on along its road in this same
      // substep.
      FinishRejoin();
    } else {
      follower = mpRejoinFollower;
    }
  } else if (follower->IsFinished() && follower->GetPath() != nullptr && !follower->GetPath()->IsLooping()) {
    // A respawn drives the car to its new place itself; without one the
    // car waits at the end.
    RespawnAtStart();
    return true;
  }

  mStepTimer += dt;
  // The path is sampled once per step and the car blended between samples, so a change of speed
  // reaches the path only at the next sample.
  if (mbFirstStep != 0 || mStepTimer >= kStepTime) {
    if (mbFirstStep != 0) {
      follower->GetPositionAndOrientation(&mPosition, &mOrientation);
      mbFirstStep = 0;
    }
    // Subtracting keeps the remainder: after a reset, a first dt of 0.016 leaves 0.016 on the
    // timer, so the blend starts about 5% in.
    mStepTimer -= kStepTime;
    const float travel = mSpeed * kStepTime;
    if (travel > 0.0f) follower->Step(travel);
    cMatrix33 next;
    follower->GetPositionAndOrientation(&mNextPosition, &next);
    mNextPosition += vehicle->mRideOffset;
    mTargetOrientation = QuatOf(next);
    mPreviousPosition = mPosition;
    mCurrentOrientation = QuatOf(mOrientation);
  }
  // The rejoin path is off the road, so its travel does not count; FinishRejoin sets the distance
  // instead.
  if (mbRejoining == 0) mpSlot->mDistance += mSpeed * dt;

  // Share of the step done: 0.15 s on the timer gives 0.5.
  const float t = mStepTimer * kStepFraction;
  const cVector3 position = mPreviousPosition + (mNextPosition - mPreviousPosition) * t;
  cQuat target = mTargetOrientation;
  // A quaternion and its negative are the same rotation; flipping the sign makes the blend take
  // the short way round.
  if (mCurrentOrientation.Dot(target) < 0.0f) target = cQuat(-target.x, -target.y, -target.z, -target.s);
  cQuat orientation = cQuat::Lerp(mCurrentOrientation, target, t);
  orientation.NormaliseSafe();

  // Taken from the real displacement, and kept because a hit hands it to the body as its momentum.
  // A respawn calls with dt 0, hence the guard.
  mVelocity = dt > 0.0f ? (position - mPosition) * (1.0f / dt) : cVector3(0.0f, 0.0f, 0.0f);
  cTrafficVehModel& body = vehicle->mBody;
  body.SetPositionAndOrientation(position, orientation);
  body.SetVelocity(mVelocity, cVector3(0.0f, 0.0f, 0.0f));
  mPosition = body.mPosition;
  mOrientation = body.mRotation;
  return true;
}

// ---- Recovery ----

bool TrafficDriver::Recover(float dt) {
  mKnockedTime += dt;
  TrafficPlayer player;
  bool near = false;
  if (GetTrafficWorld().GetPlayer(0, player) && player.mpBody != nullptr) {
    near = (player.mpBody->mPosition - mPreviousPosition).LengthSquared() <= kNearPlayerSquared;
  }
  mUnseenTime = (!near && IsUnseen()) ? mUnseenTime + dt : 0.0f;

  // The answer is cached, so the road is searched once per recovery. A no falls through to
  // abandoned.
  if (CanRejoin()) {
    if (mState == kKnocked) {
      // While the player is near or the car is in view it stays put, however long that takes; the
      // knocked limit is tested only after this wait.
      if (mUnseenTime < kUnseenWait) {
        mTargetSpeed = 0.0f;
        mSpeed = 0.0f;
        return false;
      }
      mState = kRecovering;
    }
    // A car hit while already rejoining gets another try whatever the time.
    if (mKnockedTime <= kKnockedLimit || mbRejoining != 0) {
      if (mbRejoining == 0)
        DebugPrintf("AI traffic: car %d drives back onto its road\n", static_cast<int>(mpSlot->mIndex));
      BuildRejoinPath();
      mState = kDriving;
      return Drive(dt);
    }
  }
  if (mState != kAbandoned)
    DebugPrintf("AI traffic: car %d abandoned (no way back to its road)\n", static_cast<int>(mpSlot->mIndex));
  mState = kAbandoned;
  return false;
}

bool TrafficDriver::CanRejoin() {
  if (mRejoinCheck == 0 || mRejoinCheck == 1) return mRejoinCheck == 1;
  const TrafficVehicle& vehicle = *mpSlot->mpVehicle;
  const cVector3 position = vehicle.mBody.mPosition;
  // Stored before the tests, so each early return leaves a no behind.
  mRejoinCheck = 0;
  if (!FindRejoinPoint(position)) return false;
  if ((mRejoinPoints[0] - position).LengthSquared() > kRejoinReach * kRejoinReach) {
    ClearRejoinPoints();
    return false;
  }
  cMatrix33 road;
  cVector3 unused;
  // The road's direction is taken where the slot's follower stopped, not at the rejoin point.
  mpSlot->mpFollower->GetPositionAndOrientation(&unused, &road);
  if (AngleBetween(vehicle.mBody.mRotation.row[2], road.row[2]) > kRejoinAngle) {
    ClearRejoinPoints();
    return false;
  }
  mRejoinCheck = 1;
  return true;
}

bool TrafficDriver::FindRejoinPoint(const cVector3& position) {
  ClearRejoinPoints();
  const Path* path = mpSlot->RefreshRoadPath();
  if (path == nullptr) return false;
  PathFollower walker(1.0f);
  walker.SetPath(path);
  // A looping road never finishes: one travel length is the whole road.
  const float length = mpSlot->GetRoadLength();
  float best = kNoRejoin;
  float bestStep = 0.0f;
  float travelled = 0.0f;
  // Samples the road every unit from its start; on equal distances the earlier point wins.
  for (;;) {
    cVector3 point;
    walker.GetPosition(&point);
    const float distance = (point - position).LengthSquared();
    if (distance < best) {
      best = distance;
      bestStep = travelled;
    }
    if (walker.IsFinished() || travelled >= length) break;
    walker.Step(1.0f);
    travelled += 1.0f;
  }
  // 0 means that nothing was near enough or that the start itself is nearest; both are refused.
  if (!(bestStep > 0.0f)) return false;
  // With the nearest point at 40, the rejoin points lie at 45, 50 and 51, and road travel resumes
  // at 50.
  mRejoinDistance = bestStep + 10.0f;
  const float offsets[3] = {5.0f, 10.0f, 11.0f};
  for (int32_t i = 0; i < 3; ++i) {
    walker.SetPath(path);
    walker.Step(bestStep + offsets[i]);
    walker.GetPosition(&mRejoinPoints[i]);
  }
  return true;
}

void TrafficDriver::BuildRejoinPath() {
  mbRejoining = 1;
  if (mpRejoinPath == nullptr || mpRejoinFollower == nullptr) return;
  const TrafficVehicle& vehicle = *mpSlot->mpVehicle;
  cVector3 here = vehicle.mBody.mPosition;
  // Levelled to the last rejoin point's height, so the way back does not start from the height the
  // car came to rest at.
  here.y = mRejoinPoints[2].y;
  // A node two units back along the car's own axis gives the path the car's heading at its start.
  const cVector3 behind = here - vehicle.mBody.mRotation.row[2] * 2.0f;
  const cVector3 nodes[kRejoinNodes] = {behind, here, mRejoinPoints[0], mRejoinPoints[1], mRejoinPoints[2]};
  for (int32_t i = 0; i < kRejoinNodes; ++i) mpRejoinPath->SetNode(i, nodes[i], -0.5f, 0.0f, 0.0f, 5.0f);
  mpRejoinPath->Build();
  mpRejoinFollower->SetPath(mpRejoinPath);
  mStepTimer = kStepTime;
  mbFirstStep = 1;
}

void TrafficDriver::FinishRejoin() {
  PathFollower& follower = *mpSlot->mpFollower;
  follower.SetPath(mpSlot->RefreshRoadPath());
  // Needs mRejoinDistance, so ClearRejoinPoints, which zeroes it, has to come last.
  follower.Step(mRejoinDistance);
  mpSlot->mDistance = mRejoinDistance;
  mStepTimer = kStepTime;
  mbFirstStep = 1;
  mbRejoining = 0;
  mRejoinCheck = -1;
  ClearRejoinPoints();
}

// ---- Respawns ----

bool TrafficDriver::IsRoadTaken(float distance) const {
  const TrafficManager* manager = mpSlot->mpManager;
  if (manager == nullptr) return false;
  for (int32_t i = 0; i < manager->GetCount(); ++i) {
    const TrafficCarSlot* other = manager->GetCar(i);
    if (other == nullptr || other == mpSlot || other->mpRoad != mpSlot->mpRoad) continue;
    if (std::fabs(other->mDistance - distance) < kRespawnClearance) return true;
  }
  return false;
}

void TrafficDriver::ResetForRespawn(float target, float speed) {
  // Reset writes cruise speed into both, so the wanted speeds go in afterwards.
  Reset();
  mTargetSpeed = target;
  mSpeed = speed;
}

// Call only after ResetForRespawn and with a vehicle in the slot. The body first takes the reset
// pose; Drive with dt 0 then samples the road and, with a blend of 0, puts the car at the step's
// start.
void TrafficDriver::PlaceAfterRespawn(float distance) {
  mpSlot->mDistance = distance;
  mpSlot->SetRoad(mpSlot->mpRoad);
  if (distance > 0.0f) mpSlot->mpFollower->Step(distance);
  TrafficVehicle& vehicle = *mpSlot->mpVehicle;
  vehicle.mBody.ResetToPose(mPosition, mOrientation);
  vehicle.mBody.Deactivate();
  vehicle.UpdateAttachments(0.0f);
  Drive(0.0f);
  mVelocity = cVector3(0.0f, 0.0f, 0.0f);
}

bool TrafficDriver::RespawnAtStart() {
  if (mpSlot == nullptr || mpSlot->mpVehicle == nullptr) return false;
  // Another car near the start: the first free place along the road.
  for (int32_t i = 0; mpSlot->mpManager != nullptr && i < mpSlot->mpManager->GetCount(); ++i) {
    const TrafficCarSlot* other = mpSlot->mpManager->GetCar(i);
    if (other != nullptr && other != mpSlot && other->mpRoad == mpSlot->mpRoad && other->mDistance < kRespawnClearance)
      return RespawnFree();
  }
  ResetForRespawn(kCruiseSpeed, kCruiseSpeed);
  PlaceAfterRespawn(0.0f);
  DebugPrintf("AI traffic: car %d respawned at the start of its road\n", static_cast<int>(mpSlot->mIndex));
  return true;
}

// Takes the first multiple of kRespawnStep that is clear of other cars and 20 units or more from
// player 0. On false the driver's own state is unchanged; a road no longer than one step has no
// candidate.
bool TrafficDriver::RespawnFree() {
  if (mpSlot == nullptr || mpSlot->mpVehicle == nullptr) return false;
  const Path* path = mpSlot->RefreshRoadPath();
  if (path == nullptr) return false;
  const float length = mpSlot->GetRoadLength();
  TrafficPlayer player;
  const bool hasPlayer = GetTrafficWorld().GetPlayer(0, player) && player.mpBody != nullptr;
  PathFollower probe(1.0f);
  // Only places on the road: a candidate past its end would leave the car
  // at the end again, to be respawned in the same substep.
  for (float d = kRespawnStep; d < length; d += kRespawnStep) {
    probe.SetPath(path);
    probe.Step(d);
    cVector3 point;
    probe.GetPosition(&point);
    const bool nearPlayer = hasPlayer && (player.mpBody->mPosition - point).LengthSquared() < 400.0f;
    if (!nearPlayer && !IsRoadTaken(d)) {
      ResetForRespawn(kRejoinSpeed, kRespawnSpeed);
      PlaceAfterRespawn(d);
      DebugPrintf("AI traffic: car %d respawned %.0f along its road\n", static_cast<int>(mpSlot->mIndex),
                  static_cast<double>(d));
      return true;
    }
  }
  return false;
}

// ---- Sounds and sight ----

uint32_t TrafficDriver::AnnounceStops(const cVector3& position) {
  uint32_t bits = 0;
  GameSoundSystem* sound = GameSoundSystem::Existing();
  // Bit 1 marks the moment of stopping: the target turned negative since the last call. Bits are
  // set even without a sound system.
  if (mTargetSpeed < -0.01f && !(mPreviousTarget < 0.0f)) {
    if (sound != nullptr) sound->PlayTrafficStopped(position);
    bits |= 1u;
  }
  // The random number is drawn only while the target is that low. Both bits can come from one
  // call.
  if (mTargetSpeed < kStillStoppedSpeed && GetRandom().GetFloat(1.0f) > kStillStoppedChance) {
    if (sound != nullptr) sound->PlayTrafficStillStopped(position);
    bits |= 2u;
  }
  mPreviousTarget = mTargetSpeed;
  return bits;
}

// Without viewports or an impostor the car counts as unseen; otherwise each camera checked must
// have it outside its view.
bool TrafficDriver::IsUnseen() const {
  const int32_t viewports = GetTrafficWorld().GetViewportCount();
  if (viewports <= 0) return true;
  const cImposter* impostor =
      mpSlot != nullptr && mpSlot->mpVehicle != nullptr ? mpSlot->mpVehicle->GetImpostor() : nullptr;
  if (impostor == nullptr) return true;
  for (int32_t c = 0; c < viewports && c < impostor->GetCameraCount(); ++c) {
    if (impostor->GetState(c) != cImposter::kStateOutside) return false;
  }
  return true;
}
