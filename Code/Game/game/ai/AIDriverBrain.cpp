// The AI driver brain: path, pace, race logic, opponents, racing line and
// controls (see AIDriverBrain.h).
#include "game/ai/AIDriverBrain.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "game/setup/Setup.h"
#include "world/Path.h"
#include "world/PathFollower.h"
#include "world/mapentity/MapEntities.h"

namespace {

constexpr float kPi = 3.14159265f;
// Attribute slots read from the path follower at its current place. The two half widths are kept
// apart because the track may reach further on one side of the path than on the other; the sign of
// a lateral value picks between them.
constexpr int32_t kAttrHalfWidthNegative = 0;
constexpr int32_t kAttrHalfWidthPositive = 1;
constexpr int32_t kAttrJumpBoost = 2;
constexpr int32_t kAttrAirTrick = 3;
constexpr int32_t kAttrSpeedLimit = 4;
// Serves two purposes: path attributes below it count as not set, and two points closer than it on
// every axis count as the same point.
constexpr float kMarker = 1e-6f;
// Above the path's node (nodes lie on the ground) so a respotted vehicle
// drops onto its wheels.
constexpr float kRespotLift = 1.0f;
constexpr float kRespotSettle = 2.0f;  // seconds of race clock
// Speeds from here on are in metres per second, with the mph figure in the name: 5 mph at about
// 0.447 m/s each gives 2.23.
constexpr float kFiveMph = 2.2347221f;
constexpr float kTenMph = 4.4694443f;
constexpr float kFifteenMph = 6.704167f;
constexpr float kThirtyMph = 13.408334f;
constexpr float kFortyFiveMph = 20.1125f;
constexpr float kSixtyMph = 26.816668f;

// Straight first, the path's sharpest turn last (mph).
constexpr float kCurveAtvKart[AIDriverBrain::kCurveSamples] = {200, 200, 200, 190, 180, 170, 160, 140,
                                                               120, 100, 90,  85,  80,  70,  60,  40};
constexpr float kCurveMotorbike[AIDriverBrain::kCurveSamples] = {200, 200, 200, 190, 180, 170, 160, 140,
                                                                 120, 100, 95,  90,  85,  80,  70,  60};
constexpr float kCurveTrike[AIDriverBrain::kCurveSamples] = {40, 40, 40, 40, 40, 40, 45, 50,
                                                             55, 55, 50, 45, 40, 35, 30, 15};
constexpr float kCurveCar[AIDriverBrain::kCurveSamples] = {80, 75, 70, 65, 60, 50, 30, 30, 20, 20, 15, 12, 10, 8, 6, 5};

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Min(float a, float b) { return a < b ? a : b; }
float Max(float a, float b) { return a > b ? a : b; }

// Unit length, or zero for a vector shorter than the floor.
cVector3 UnitOrZero(const cVector3& v, float floor) {
  const float length = v.Length();
  return length > floor ? v * (1.0f / length) : cVector3(0.0f, 0.0f, 0.0f);
}

// Shared by every brain and by both path setters, so one message is printed per program run
// however many racers are refused a path.
bool gNoPathSaid = false;

class SilentServices final : public AIRaceServices {};
SilentServices gDefaultServices;
AIRaceServices* gpServices = nullptr;

}  // namespace

// ---- The services' defaults: no racers, no race ----

AIRaceServices::~AIRaceServices() = default;
int32_t AIRaceServices::GetHumanCount() { return 0; }
int32_t AIRaceServices::GetOtherCount() { return 0; }
bool AIRaceServices::GetRacer(int32_t, AIRacerState*) { return false; }
float AIRaceServices::GetRaceClock() { return 0.0f; }
int32_t AIRaceServices::GetLapCount() { return 1; }
void AIRaceServices::CountRespot(int32_t) {}
void AIRaceServices::RequestRespot(int32_t) {}
// The default drops the pose and falls back to a plain respot request for the slot, so a service
// that overrides RequestRespot alone still gets its racers respotted.
void AIRaceServices::RespotAt(int32_t slot, const cVector3&, const cMatrix33&) { RequestRespot(slot); }
void AIRaceServices::ApplyBoostImpulse(int32_t, float) {}
// A negative answer means "not set": ReadCatchUpSettings then uses its own fallback value.
float AIRaceServices::GetSetting(int32_t) { return -1.0f; }
float AIRaceServices::GetMinCrashRespotTime() { return 2.0f; }

AIRaceServices& SessionAIRaceServices();

// The services are not owned and must stay alive while installed. Null goes back to the session's
// own services, so GetAIRaceServices always has something to return.
void SetAIRaceServices(AIRaceServices* services) { gpServices = services; }
AIRaceServices& GetAIRaceServices() { return gpServices != nullptr ? *gpServices : SessionAIRaceServices(); }

// One generator for all brains, created at first use from constant start values. Every draw moves
// the shared sequence on, so adding, removing or reordering a draw changes the start delays, paths
// and tricks of every racer after it.
cRandom& BrainRandom() {
  static cRandom sRandom(kRandomStartSeed, kRandomStartMultiplier);
  return sRandom;
}

// ---- Life ----

AIDriverBrain::AIDriverBrain(AIDriver* driver, int32_t slot) : mpDriver(driver), mSlot(slot) {
  cRandom& random = BrainRandom();
  // With draws from 0 to 1, the finish factor lies between 0.4 and 0.9 and the start delay between
  // 0.1 and 0.5 s. The throttle cap follows from the delay: 0.1 s gives 0.95 and 0.5 s gives 0.75,
  // so a late starter also pulls away more gently.
  mFinishSlowDown = random.GetFloat(1.0f) * 0.5f + 0.4f;
  mStartDelay = random.GetFloat(1.0f) * 0.4f + 0.1f;
  mStartThrottleCap = (0.5f - mStartDelay) * 0.5f + 0.75f;
  mCatchUpFactor = 1.0f;
  Init();
}

AIDriverBrain::~AIDriverBrain() { Release(); }

// May be called more than once, as the pointers are cleared. Without a follower GetFollowedPath
// answers null, so HasPath is false and both Think and Drive treat the racer as having no path.
void AIDriverBrain::Release() {
  delete mpFollower;
  mpFollower = nullptr;
  mSharpness.Reset();
  delete mpSpeedCurve;
  mpSpeedCurve = nullptr;
}

// Either allocation may fail and leave null; SetPathDirect then refuses its path, so the racer
// stands instead of running on a missing follower or curve.
void AIDriverBrain::Init() {
  delete mpFollower;
  delete mpSpeedCurve;
  mpFollower = new (std::nothrow) PathFollower(1.0f);
  mpSpeedCurve = new (std::nothrow) cLookupCurve();
  Reset();
}

// Clears what Think and Drive work out from update to update. The pose, the path and its distance,
// the stuck clock and the pending restart are left alone, because a respot in mid-race uses this
// too and must not look like a new race.
void AIDriverBrain::ClearFrameValues() {
  mVelocity = cVector3(0.0f, 0.0f, 0.0f);
  mSpeed = mSpeedFraction = 0.0f;
  mWheelsOnGround = 0;
  mBrakingDistance = 0.0f;
  mHalfWidthNegative = mHalfWidthPositive = 0.0f;
  mLateralPosition = 0.0f;
  mAirborneTime = 0.0f;
  mTargetSpeed = mSteeringDemand = mAirPitchDemand = mPreviousSteering = 0.0f;
  mOutThrottle = mOutBrake = mOutSteering = mOutLean = 0.0f;
  mLookAhead[0] = mLookAhead[1] = cVector3(0.0f, 0.0f, 0.0f);
  mLookAheadDistance = 0.0f;
  mLateralOffset = 0.0f;
  mbScanned = 0;
  mRecordCount = 0;
  mbCloseAhead = 0;
  // 999 stands for "no speed to follow". Drive tests for a value above 998 to tell being boxed in
  // from following a racer, so the two must be changed together.
  mFollowSpeed = mAvoidSpeed = 999.0f;
  mNearHuman = mNearAI = -1;
  mbFollowTargetHuman = 0;
  // Lies before any race clock, so the next ScanOpponents does not take the clock for one that ran
  // backwards.
  mLastScanClock = -999.0f;
  for (OpponentRecord& record : mRecords) record = OpponentRecord();
  for (uint32_t& lane : mLanes) lane = 1;
  mbBoostUsed = mbAirTrickChosen = 0;
  mAirTrick = -1;
  mCrashTime = 0.0f;
  mCatchUpTimer = 0.0f;
}

// Prepares for a new race. The pending restart makes the next Think that gets past its early
// returns run RaceStartSetup, and the devil rider answer goes back to undecided because another
// rider may now sit in the slot.
void AIDriverBrain::Reset() {
  mbRestartPending = 1;
  mPosition = cVector3(0.0f, 0.0f, 0.0f);
  mOrientation = kMatrix33Identity;
  ClearFrameValues();
  mPathDistance = 0.0f;
  if (mpFollower != nullptr && mpFollower->GetPath() != nullptr) mpFollower->JumpTo(0);
  mDevilState = -1;
  mbStopped = 0;
  ApplyVehicleClass();
}

// Top speeds are in metres per second: 44.69 is about 100 mph and 53.63 about 120. The wheel count
// decides whether UpdateSteering counters a lean and when UpdateAirPitch takes the vehicle to be
// off its wheels. An empty slot reads as class 0 and gets the default of two wheels.
void AIDriverBrain::ApplyVehicleClass() {
  AIRacerState self;
  const int32_t vehicleClass = ReadSelf(&self) ? self.mVehicleClass : 0;
  switch (vehicleClass) {
    case 1: mTopSpeed = 44.694443f, mWheelCount = 4; break;
    case 2: mTopSpeed = 53.633335f, mWheelCount = 2; break;
    case 3:
    case 4: mTopSpeed = 48.0f, mWheelCount = 4; break;
    case 6: mTopSpeed = 48.0f, mWheelCount = 3; break;
    default: mTopSpeed = 44.694443f, mWheelCount = 2; break;
  }
}

bool AIDriverBrain::ReadSelf(AIRacerState* out) const { return GetAIRaceServices().GetRacer(mSlot, out); }

const Path* AIDriverBrain::GetFollowedPath() const { return mpFollower != nullptr ? mpFollower->GetPath() : nullptr; }

// The sample count is part of the test because a path can be set while its speed profile found no
// memory; such a racer must not drive.
bool AIDriverBrain::HasPath() const { return GetFollowedPath() != nullptr && mSampleCount > 0; }

// Measured in the path's own parameter, the unit of mPathDistance and mSampleSpacing, and not in
// arc length. GetTravelDistance converts between them.
float AIDriverBrain::GetPathLength() const {
  const Path* path = GetFollowedPath();
  return path != nullptr ? path->GetTotalParamLength() : 0.0f;
}

bool AIDriverBrain::SetPath(const cPathGroupEntity* group) {
  if (group == nullptr || group->GetPathCount() < 1) {
    if (!gNoPathSaid) {
      gNoPathSaid = true;
      DebugPrintf("AI racer: a path group without paths; the racer stands\n");
    }
    return false;
  }
  // Each call draws one of the group's paths at random, so racers given the same group may take
  // different lines.
  const int32_t index = BrainRandom().GetInt(group->GetPathCount());
  if (!SetPathDirect(group->GetPath(index))) return false;
  // Must follow SetPathDirect, which clears the group and index for a path that belongs to no
  // group. A refused path returns before this, leaving the earlier path and group in place.
  mpPathGroup = group;
  mPathIndex = index;
  return true;
}

// The tests are written as "not greater than zero" so that a length that is not a number is
// refused as well. Every refusal comes before the first change, so the former path stays in use.
bool AIDriverBrain::SetPathDirect(const Path* path) {
  // A path of no length would keep the nearest-point walk from ending.
  if (path == nullptr || !path->IsUsable() || !(path->GetTotalParamLength() > 0.0f) ||
      !(path->GetTotalArcLength() > 0.0f) || mpFollower == nullptr || mpSpeedCurve == nullptr) {
    if (!gNoPathSaid) {
      gNoPathSaid = true;
      DebugPrintf("AI racer: a path of no length refused; the racer stands\n");
    }
    return false;
  }
  mpPathGroup = nullptr;
  mPathIndex = 0;
  mpFollower->SetPath(path);
  mPathDistance = 0.0f;
  // One five-hundredth of the path: a parameter length of 1000 gives a sample every 2 units and
  // about 501 samples. BuildSpeedProfile below depends on this spacing, on the follower's new path
  // and on the vehicle class, so it runs last.
  mSampleSpacing = path->GetTotalParamLength() * 0.002f;
  // The player was not in its slot when its driver made the brain.
  ApplyVehicleClass();
  BuildSpeedProfile();
  return true;
}

// ---- Following the path ----

void AIDriverBrain::PlaceAt(PathFollower& follower, float d) const {
  // Sets up a separate follower on the brain's path, so that looking elsewhere along it does not
  // move mpFollower. A distance of zero or less leaves the probe at the start.
  follower.SetPath(GetFollowedPath());
  follower.JumpTo(0);
  if (d > 0.0f) follower.Advance(d);
}

void AIDriverBrain::AdvanceAlongPath(float d) {
  const float length = GetPathLength();
  if (mpFollower == nullptr || !(length > 0.0f)) return;
  mpFollower->Advance(d);
  mPathDistance += d;
  // The path is treated as a loop. On a length of 1000, moving 25 on from 990 gives 1015 and wraps
  // to 15; moving back to -20 gives 980, as fmod keeps the sign and the length is then added. The
  // follower is placed afresh from the start so that it agrees with the wrapped distance.
  if (mPathDistance > length || mPathDistance < 0.0f) {
    mPathDistance = std::fmod(mPathDistance, length);
    if (mPathDistance < 0.0f) mPathDistance += length;
    mpFollower->JumpTo(0);
    mpFollower->Advance(mPathDistance);
  }
}

float AIDriverBrain::GetTravelDistance(float d) const {
  if (GetFollowedPath() == nullptr || !(d > 0.0f)) return 0.0f;
  PathFollower probe(1.0f);
  PlaceAt(probe, 0.0f);
  return probe.ParamToDistance(d);
}

// Samples the path at every step and keeps the closest point. A windowed search covers 8 steps
// around mPathDistance, a full one the whole path. Unless probeOnly is set it also moves the
// follower and mPathDistance there. The result counts from the start of the searched stretch, so
// it is a path distance only for a full search.
float AIDriverBrain::FindNearestPathDistance(float step, bool windowed, const cVector3& position, bool probeOnly) {
  const float length = GetPathLength();
  if (GetFollowedPath() == nullptr || !(length > 0.0f) || !(step > 0.0f)) return 0.0f;
  const float window = windowed ? 8.0f * step : length;
  float start = 0.0f;
  if (windowed) {
    start = mPathDistance - window * 0.5f;
    if (start < 0.0f) start += length;
  }
  PathFollower probe(1.0f);
  PlaceAt(probe, start);
  float best = 99999.0f;
  float bestOffset = 100000.0f;
  for (int32_t i = 0;; ++i) {
    const float offset = static_cast<float>(i) * step;
    if (!(offset < window)) break;
    cVector3 at;
    probe.GetPosition(&at);
    const float distance = (at - position).Length();
    if (distance < best) {
      best = distance;
      bestOffset = offset;
    }
    probe.Advance(step);
  }
  if (probeOnly) return bestOffset;
  if (windowed) {
    // The window starts half its width behind the racer, so the offset is turned into a move from
    // mPathDistance. With a step of 2 the window is 16: a best offset of 6 means 2 back, one of 12
    // means 4 forward. A move back is made by advancing again from the start, so the follower is
    // not advanced by a negative amount here.
    const float shift = bestOffset - window * 0.5f;
    if (bestOffset < window * 0.5f) {
      float target = mPathDistance + shift;
      if (target < 0.0f) target += length;
      mPathDistance = target;
      mpFollower->JumpTo(0);
      mpFollower->Advance(mPathDistance);
    } else {
      AdvanceAlongPath(shift);
    }
  } else {
    mpFollower->JumpTo(0);
    mpFollower->Advance(bestOffset);
    mPathDistance = bestOffset;
  }
  return bestOffset;
}

// Measures the horizontal bend at b as the sine of the angle between the two steps, divided by
// their summed unit lengths, which is 2. A bend of 30 degrees gives 0.25 and a right angle 0.5.
// Repeated points count as straight.
float AIDriverBrain::TurnSharpness(const cVector3& a, const cVector3& b, const cVector3& c) {
  auto same = [](const cVector3& p, const cVector3& q) {
    return std::fabs(p.x - q.x) <= kMarker && std::fabs(p.y - q.y) <= kMarker && std::fabs(p.z - q.z) <= kMarker;
  };
  if (same(a, b) || same(b, c)) return 0.0f;
  // A vertical step has no horizontal direction: it counts as straight.
  const cVector3 first = UnitOrZero(cVector3(b.x - a.x, 0.0f, b.z - a.z), 0.0f);
  const cVector3 second = UnitOrZero(cVector3(c.x - b.x, 0.0f, c.z - b.z), 0.0f);
  const float lengths = first.Length() + second.Length();
  // Both directions are unit length or zero, so the sum is 2, 1 or 0. Above 1.5 means that both
  // exist.
  if (!(lengths > 1.5f)) return 0.0f;
  const float sine = std::fabs(first.Cross(second).y) / lengths;
  return Min(sine, 1.0f);
}

// Fills mSharpness with one turn value per sample, then matches the vehicle's speed curve to the
// range found. UpdateTargetSpeed later reads both for the stretch ahead.
void AIDriverBrain::BuildSpeedProfile() {
  const float length = GetPathLength();
  if (!(mSampleSpacing > 0.0f) || mpSpeedCurve == nullptr) return;
  const int32_t count = static_cast<int32_t>(length / mSampleSpacing) + 1;
  if (!mSharpness.Allocate(static_cast<size_t>(count))) {
    DebugPrintf("AI racer: no memory for %d turn samples\n", static_cast<int>(count));
    mSampleCount = 0;
    return;
  }
  mSampleCount = count;
  PathFollower behind(1.0f), here(1.0f), ahead(1.0f);
  // Three followers run three samples apart, wrapping as on a loop: with 501 samples the one
  // behind starts at 498. Adding count before the remainder keeps the index from going negative on
  // paths of fewer than three samples.
  PlaceAt(behind, static_cast<float>((count - 3 + count) % count) * mSampleSpacing);
  PlaceAt(here, 0.0f);
  PlaceAt(ahead, static_cast<float>(3 % count) * mSampleSpacing);
  for (int32_t k = 0; k < count; ++k) {
    cVector3 a, b, c;
    behind.GetPosition(&a);
    here.GetPosition(&b);
    ahead.GetPosition(&c);
    mSharpness[k] = TurnSharpness(a, b, c);
    behind.Advance(mSampleSpacing);
    here.Advance(mSampleSpacing);
    ahead.Advance(mSampleSpacing);
  }
  // Averages each sample with the raw value before it, so previous must hold the raw value and not
  // the averaged one. Raw values 0, 0.4, 0 become 0, 0.2, 0.2. The first sample is averaged with
  // the last, as on a loop.
  float previous = mSharpness[count - 1];
  float range = 0.0f;
  for (int32_t k = 0; k < count; ++k) {
    const float raw = mSharpness[k];
    mSharpness[k] = (raw + previous) * 0.5f;
    previous = raw;
    // The greatest averaged turn becomes the end of the curve's range. Sharpness is thus judged
    // against this path's own worst bend, and the same bend may be taken at different speeds on
    // two paths.
    range = Max(range, mSharpness[k]);
  }
  AIRacerState self;
  const int32_t vehicleClass = ReadSelf(&self) ? self.mVehicleClass : 2;
  // Classes 5 and 7 have no curve of their own: they take the motorbike's.
  const float* samples = kCurveMotorbike;
  if (vehicleClass == 1 || vehicleClass == 3) samples = kCurveAtvKart;
  if (vehicleClass == 6) samples = kCurveTrike;
  if (vehicleClass == 4) samples = kCurveCar;
  mpSpeedCurve->SetSamples(kCurveSamples, samples);
  // A path without turns gives range 0: the curve then answers its first
  // sample.
  mpSpeedCurve->SetRange(range, 1.0f);
}

// Forward crossed with up, the opposite of the orientation's first row. This direction is the
// positive side for every lateral value in the brain, and steering towards it is positive too, so
// flipping it would turn the racing line and the steering around.
cVector3 AIDriverBrain::SideOf(PathFollower& follower) {
  cMatrix33 orientation;
  follower.GetOrientation(&orientation);
  return UnitOrZero(orientation[2].Cross(orientation[1]), 0.0f);
}

cVector3 AIDriverBrain::GetPathPoint(float ahead, float lateral) {
  cVector3 at;
  cVector3 side;
  // A lateral value runs from -1 to 1 across the track. With a negative half width of 8, -0.5
  // lands 4 m to the negative side. The widths are those at the racer's own place, even for a
  // point further ahead.
  const float halfWidth = lateral >= 0.0f ? mHalfWidthPositive : mHalfWidthNegative;
  if (ahead == 0.0f) {
    mpFollower->GetPosition(&at);
    side = SideOf(*mpFollower);
  } else {
    PathFollower probe(1.0f);
    PlaceAt(probe, mPathDistance + mpFollower->DistanceToParam(ahead));
    probe.GetPosition(&at);
    side = SideOf(probe);
  }
  return at + side * (lateral * halfWidth);
}

// The inverse of GetPathPoint's scaling: 3 m to the positive side with a half width of 6 gives
// 0.5. It uses the stored half widths, so Think refreshes them first. With no width on that side
// the answer is just the sign.
float AIDriverBrain::GetLateralPosition(const cVector3& position) {
  if (mpFollower == nullptr || GetFollowedPath() == nullptr) return 0.0f;
  cVector3 at;
  mpFollower->GetPosition(&at);
  const float across = (position - at).Dot(SideOf(*mpFollower));
  const float halfWidth = across >= 0.0f ? mHalfWidthPositive : mHalfWidthNegative;
  if (!(halfWidth > 0.0f)) return across > 0.0f ? 1.0f : (across < 0.0f ? -1.0f : 0.0f);
  return Clamp(across / halfWidth, -1.0f, 1.0f);
}

// ---- Pace and race ----

bool AIDriverBrain::IsDevilRider() {
  // The rider is looked up once and the answer kept until Reset, since this is asked several times
  // per update.
  if (mDevilState < 0) {
    AIRacerState self;
    mDevilState = ReadSelf(&self) && self.mRiderIndex == kDevilRiderIndex ? 1 : 0;
  }
  return mDevilState == 1;
}

float AIDriverBrain::MaxFactor() { return IsDevilRider() ? mDevilMaxCatchUp : mMaxCatchUp; }

void AIDriverBrain::UpdateTargetSpeed() {
  AIRacerState self;
  ReadSelf(&self);
  // After the finish the target is a share of the current speed, so the racer slows a little more
  // at every update: at 20 m/s with a factor of 0.5 the target is 10. Below 5 mph mbStopped
  // latches the target at zero until Reset.
  if (self.mTrackerState == 3) {
    if (mbStopped != 0) {
      mTargetSpeed = 0.0f;
      return;
    }
    mTargetSpeed = mFinishSlowDown * mSpeed;
    if (mTargetSpeed < kFiveMph) {
      mTargetSpeed = 0.0f;
      mbStopped = 1;
    }
    return;
  }
  if (mSampleCount <= 0 || mpSpeedCurve == nullptr) {
    mTargetSpeed = 0.0f;
    return;
  }
  // Looks at 15 samples ahead and keeps the lowest speed from which each turn's own speed can
  // still be reached. Each turn value is read four samples beyond the distance it is paired with,
  // so the racer has slowed down before the bend.
  const int32_t first = static_cast<int32_t>(mPathDistance / mSampleSpacing);
  float allowed = 99999.0f;
  for (int32_t d = 1; d <= 15; ++d) {
    const int32_t j = (first + 4 + d) % mSampleCount;
    const float curveSpeed = mpSpeedCurve->Evaluate(mSharpness[j]) * kMetresPerMph;
    const float travel = mpFollower->ParamToDistance(static_cast<float>(d) * mSampleSpacing);
    // The braking formula v² = u² + 2as with a deceleration of 20 m/s². For a turn taken at 10 m/s
    // that is 30 m away: 100 + 1200 = 1300, so about 36 m/s is allowed now.
    const float square = curveSpeed * curveSpeed + 40.0f * travel;
    const float speed = square >= 0.0f ? std::sqrt(square) : 99999.0f;
    allowed = Min(allowed, speed);
  }
  // The floor keeps sharp turns from nearly halting the racer. The path's speed limit is applied
  // after it, so a limit under 20 mph still holds, and the catch-up factor then scales the result.
  allowed = Max(allowed, kTwentyMph);
  const float limit = mpFollower->GetAttribute(kAttrSpeedLimit) * kMetresPerMph;
  mTargetSpeed = mCatchUpFactor * Min(allowed, limit);
}

void AIDriverBrain::UpdateCatchUp(float dt) {
  AIRaceServices& services = GetAIRaceServices();
  mCatchUpTimer += dt;
  const int32_t racers = services.GetHumanCount() + services.GetOtherCount();
  int32_t leaderSlot = -1;
  int32_t leaderPlace = 999;
  AIRacerState leader;
  for (int32_t slot = 0; slot < racers && slot < AIRaceServices::kMaxRacers; ++slot) {
    AIRacerState racer;
    // Controller type 2 is an AI racer, so the pace is measured against the best placed of the
    // others. On equal places the lower slot is kept.
    if (!services.GetRacer(slot, &racer) || racer.mControllerType == 2) continue;
    if (racer.mPlace < leaderPlace) {
      leaderPlace = racer.mPlace;
      leaderSlot = slot;
      leader = racer;
    }
  }
  AIRacerState self;
  ReadSelf(&self);
  const bool devil = IsDevilRider();
  const float maximum = devil ? mDevilMaxCatchUp : mMaxCatchUp;
  const float minimum = devil ? mDevilMinCatchUp : mMinCatchUp;
  // Behind the leading human, or no human to measure against: full pace.
  if (leaderSlot < 0 || self.mPlace > leaderPlace) {
    mCatchUpFactor = maximum;
    return;
  }
  // Finding the leader on the path walks its full length, so this part runs about ten times a
  // second. The full-pace return above does not clear the timer, so a racer that has just taken
  // the lead is usually measured at once.
  if (!(mCatchUpTimer > 0.1f)) return;
  mCatchUpTimer = 0.0f;
  const Path* path = GetFollowedPath();
  const float lap = path != nullptr ? path->GetTotalArcLength() : 0.0f;
  const int32_t laps = services.GetLapCount();
  const float own = GetTravelDistance(mPathDistance);
  const float theirs = GetTravelDistance(FindNearestPathDistance(mSampleSpacing, false, leader.mPosition, true));
  // Distance left to the finish, with laps counted from zero. In a race of 3 laps of 1000, a racer
  // 200 into lap 0 has 2 x 1000 + 1000 - 200 = 2800 left.
  auto remaining = [&](int32_t lapNumber, float travelled) {
    const float laterLaps = static_cast<float>(laps - (lapNumber + 1)) * lap;
    return (laterLaps > 0.0f ? laterLaps : 0.0f) + lap - travelled;
  };
  const float ownLeft = remaining(self.mLap, own);
  const float leaderLeft = remaining(leader.mLap, theirs);
  if (ownLeft + mLeadAllowance > leaderLeft) {
    mCatchUpFactor = maximum;
  } else {
    // The lead beyond the allowance slows the racer in proportion. With a maximum of 300 and an
    // allowance of 20, being 170 ahead counts as 150 and gives a goal of 0.5; the factor moves a
    // fifth of the way there each time, from 1.0 to 0.9, so the pace does not jump.
    const float lead = Min(leaderLeft - ownLeft - mLeadAllowance, mMaxLead);
    const float goal = mMaxLead > 0.0f ? 1.0f - lead / mMaxLead : 0.0f;
    mCatchUpFactor += (goal - mCatchUpFactor) * 0.2f;
  }
  mCatchUpFactor = Clamp(mCatchUpFactor, minimum, maximum);
}

// The catch-up values are taken afresh at every update, so that a script
// changing them mid-race is felt at once.
void AIDriverBrain::ReadCatchUpSettings() {
  AIRaceServices& services = GetAIRaceServices();
  auto setting = [&services](int32_t which, float fallback) {
    const float value = services.GetSetting(which);
    // Zero is a real setting; only a negative value selects the fallback.
    return value < 0.0f ? fallback : value;
  };
  mMinCatchUp = setting(AIRaceServices::kMinCatchup, 0.33f);
  mMaxCatchUp = setting(AIRaceServices::kMaxCatchup, 1.0f);
  mDevilMinCatchUp = setting(AIRaceServices::kDevilsMinCatchup, 0.4f);
  mDevilMaxCatchUp = setting(AIRaceServices::kDevilsMaxCatchup, 1.0f);
  mMaxLead = setting(AIRaceServices::kMaxDist2FinishDiff, 300.0f);
  mLeadAllowance = setting(AIRaceServices::kAIDist2FinishAddon, 20.0f);
  // Settings given the wrong way round are swapped, because the Clamp in UpdateCatchUp needs its
  // lower bound first.
  if (mMinCatchUp > mMaxCatchUp) {
    const float swap = mMinCatchUp;
    mMinCatchUp = mMaxCatchUp;
    mMaxCatchUp = swap;
  }
  if (mDevilMinCatchUp > mDevilMaxCatchUp) {
    const float swap = mDevilMinCatchUp;
    mDevilMinCatchUp = mDevilMaxCatchUp;
    mDevilMaxCatchUp = swap;
  }
  // A devil rider's bounds are raised to at least the ordinary ones, so it is never held back
  // further than the other AI racers.
  mDevilMinCatchUp = Max(mDevilMinCatchUp, mMinCatchUp);
  mDevilMaxCatchUp = Max(mDevilMaxCatchUp, mMaxCatchUp);
}

// Runs once after Reset, from the first Think with a racer that is racing and not crashed. It
// needs mPosition to be current, since it starts the stuck check there and searches the whole path
// for it; the later windowed searches rely on that starting point.
void AIDriverBrain::RaceStartSetup() {
  AIRaceServices& services = GetAIRaceServices();
  ReadCatchUpSettings();
  mCatchUpFactor = MaxFactor();

  const int32_t racers = services.GetHumanCount() + services.GetOtherCount();
  // In a field of more than four, the first grid place and the one numbered racers - 1 start
  // without delay at full throttle and aim for the centre, while places 2 to 4 aim for different
  // sides. With 6 racers those two are places 1 and 5. The rest keep their random start values.
  if (racers > 4) {
    const int32_t grid = static_cast<int32_t>(mGridPosition);
    if (grid == 1 || grid == racers - 1) {
      mStartDelay = 0.0f;
      mStartThrottleCap = 1.0f;
      mLateralOffsetTarget = 0.0f;
    } else if (grid == 2) {
      mLateralOffsetTarget = 0.5f;
    } else if (grid == 3) {
      mLateralOffsetTarget = 0.3f;
    } else if (grid == 4) {
      mLateralOffsetTarget = -0.3f;
    }
  }
  mbRespotRequest = 0;
  mStuckClock = services.GetRaceClock();
  mStuckPosition = mPosition;
  FindNearestPathDistance(5.0f * mSampleSpacing, false, mPosition, false);
  mbRestartPending = 0;
}

// Asks for a respot when the racer has moved less than 2 m over at least 2 s. Until its start
// delay has passed the clock is pushed along, so waiting on the grid does not count as being
// stuck.
void AIDriverBrain::CheckStuck() {
  const float clock = GetAIRaceServices().GetRaceClock();
  if (clock < mStartDelay) {
    mStuckClock = clock;
    mStuckPosition = mPosition;
    return;
  }
  if (clock - mStuckClock < 2.0f) return;
  if ((mPosition - mStuckPosition).Length() < 2.0f) {
    mbRespotRequest = 1;
  } else {
    mStuckClock = clock;
    mStuckPosition = mPosition;
  }
}

// Refreshes the racer's state, finds it on the path and works out the demands that Drive turns
// into controls in the same update. The steps depend on each other: half widths before the lateral
// position, the scan before the racing line, the catch-up factor before the target speed, and the
// racing line before the look-ahead points and steering.
void AIDriverBrain::Think(float dt) {
  AIRaceServices& services = GetAIRaceServices();
  AIRacerState self;
  if (!ReadSelf(&self) || (self.mTrackerState != 2 && self.mTrackerState != 3) || !HasPath()) return;
  ReadCatchUpSettings();
  mTargetSpeed = mSteeringDemand = mAirPitchDemand = 0.0f;
  mPosition = self.mPosition;
  mOrientation = self.mOrientation;
  mVelocity = self.mVelocity;
  mSpeed = mVelocity.Length();
  mSpeedFraction = mTopSpeed > 0.0f ? Min(mSpeed / mTopSpeed, 1.0f) : 1.0f;
  mWheelsOnGround = self.mWheelsOnGround;
  if (mWheelsOnGround == 0) {
    mAirborneTime += dt;
  } else {
    // Touching the ground with any wheel ends the jump and allows one new boost and one new trick
    // for the next.
    mAirborneTime = 0.0f;
    mbBoostUsed = 0;
    mbAirTrickChosen = 0;
  }
  if (self.mbCrashed) {
    // Drive uses this time to decide when to respot. Moving the stuck clock along keeps the time
    // spent crashed from counting as being stuck.
    mCrashTime += dt;
    mStuckClock = services.GetRaceClock();
    mStuckPosition = mPosition;
    return;
  }
  mCrashTime = 0.0f;
  if (mbRestartPending != 0) {
    RaceStartSetup();
  } else {
    FindNearestPathDistance(mSampleSpacing, true, mPosition, false);
  }
  cVector3 onPath;
  mpFollower->GetPosition(&onPath);
  // The windowed search reaches only a few samples either way, so a racer thrown far off or moved
  // elsewhere would stay tied to the wrong stretch. Beyond 25 m the whole path is searched, in
  // coarser steps.
  if ((onPath - mPosition).Length() > 25.0f) FindNearestPathDistance(5.0f * mSampleSpacing, false, mPosition, false);
  mHalfWidthNegative = mpFollower->GetAttribute(kAttrHalfWidthNegative);
  mHalfWidthPositive = mpFollower->GetAttribute(kAttrHalfWidthPositive);
  mLateralPosition = GetLateralPosition(mPosition);
  // A finished racer comes to rest on purpose and must not be respotted for it.
  if (self.mTrackerState != 3) {
    CheckStuck();
    if (mbRespotRequest != 0) {
      // The request flag stays set through the respot, so that Drive, called next, clears it and
      // leaves the controls alone for this update.
      services.CountRespot(mSlot);
      RespotOnPath();
      ResetAfterRespot();
      return;
    }
  }
  // The same 20 m/s² as in UpdateTargetSpeed: v² / 40, so 40 m at 40 m/s. ScanOpponents uses it to
  // look further at high speed.
  mBrakingDistance = 0.025f * mSpeed * mSpeed;
  ScanOpponents();
  mLookAheadDistance = Clamp(mSpeedFraction, 0.0f, 1.0f) * 15.0f + 5.0f;
  UpdateCatchUp(dt);
  UpdateTargetSpeed();
  UpdateLateralOffset();
  UpdateLookAheadPoints();
  UpdateSteering();
  UpdateAirPitch();
  UpdateJumpBoost();
  mAirTrick = ChooseAirTrick();
}

// Reads the pose back after the respot and finds the racer on the path from scratch, since its old
// path distance may be far from where it landed. It must therefore come after RespotOnPath.
void AIDriverBrain::ResetAfterRespot() {
  AIRacerState self;
  if (ReadSelf(&self)) {
    mPosition = self.mPosition;
    mOrientation = self.mOrientation;
  }
  ClearFrameValues();
  // A respotted vehicle drops onto its wheels and takes a moment to get
  // going: the first stuck check after a respot waits that much longer, or
  // a racer could be respotted again and again where it lands.
  mStuckClock = GetAIRaceServices().GetRaceClock() + kRespotSettle;
  mStuckPosition = mPosition;
  mCatchUpFactor = MaxFactor();
  mPathDistance = 0.0f;
  if (GetFollowedPath() == nullptr) return;
  mpFollower->JumpTo(0);
  FindNearestPathDistance(5.0f * mSampleSpacing, false, mPosition, false);
}

void AIDriverBrain::RespotOnPath() {
  AIRaceServices& services = GetAIRaceServices();
  if (GetFollowedPath() != nullptr) {
    cVector3 at;
    mpFollower->GetPosition(&at);
    cMatrix33 along;
    mpFollower->GetOrientation(&along);
    // The respot follows the path's heading but stands level, so a slope does not tip the vehicle.
    // On a vertical stretch no heading is left and the world's z axis is used.
    cVector3 forward = UnitOrZero(cVector3(along[2].x, 0.0f, along[2].z), 1e-6f);
    if (forward.Length() == 0.0f) forward = cVector3(0.0f, 0.0f, 1.0f);
    const cVector3 up(0.0f, 1.0f, 0.0f);
    cMatrix33 pose;
    pose[0] = up.Cross(forward);
    pose[1] = up;
    pose[2] = forward;
    services.RespotAt(mSlot, at + up * kRespotLift, pose);
    return;
  }
  services.RequestRespot(mSlot);
}

// ---- Opponents and the racing line ----

void AIDriverBrain::ScanOpponents() {
  AIRaceServices& services = GetAIRaceServices();
  const float clock = services.GetRaceClock();
  // The clock ran backwards, so the records are not refreshed and the lane map is left as it was.
  // Scanning resumes when the clock passes the old value or ClearFrameValues resets it.
  if (clock < mLastScanClock) {
    mbScanned = 0;
    return;
  }
  mbScanned = 1;
  mRecordCount = 0;
  mbCloseAhead = 0;
  mFollowSpeed = 999.0f;
  mbFollowTargetHuman = 0;
  mLastScanClock = clock;
  // At least 60 m, and more once braking takes longer than that: at 60 m/s it is 90 m. Racers
  // behind are kept only within 10 m.
  const float range = Max(mBrakingDistance, 60.0f);
  const cVector3 forward = mOrientation[2];
  for (int32_t slot = 0; slot < AIRaceServices::kMaxRacers && mRecordCount < kMaxRecords; ++slot) {
    AIRacerState other;
    if (slot == mSlot || !services.GetRacer(slot, &other) || other.mControllerType == 0) continue;
    const cVector3 towards = other.mPosition - mPosition;
    const float distance = towards.Length();
    if (distance > range) continue;
    uint32_t behind = 0;
    if (UnitOrZero(towards, 1e-5f).Dot(forward) < 0.0f) {
      if (distance > 10.0f) continue;
      behind = 1;
    }
    OpponentRecord& record = mRecords[mRecordCount++];
    record.mPosition = other.mPosition;
    record.mVelocity = other.mVelocity;
    record.mbBehind = behind;
    if (other.mControllerType == 2) {
      record.mbHuman = 0;
      // An AI racer already knows its lateral position, so it is taken from its brain, as of that
      // brain's last update. Other racers need the full path search below.
      record.mLateral = other.mpBrain != nullptr ? other.mpBrain->mLateralPosition : 0.0f;
      continue;
    }
    record.mbHuman = 1;
    PathFollower probe(1.0f);
    PlaceAt(probe, FindNearestPathDistance(mSampleSpacing, false, other.mPosition, true));
    cVector3 at;
    probe.GetPosition(&at);
    const float across = (other.mPosition - at).Dot(SideOf(probe));
    const float halfWidth = probe.GetAttribute(across >= 0.0f ? kAttrHalfWidthPositive : kAttrHalfWidthNegative);
    record.mLateral = halfWidth > 0.0f ? Clamp(across / halfWidth, -1.0f, 1.0f) : 0.0f;
  }
}

void AIDriverBrain::UpdateLaneMap() {
  for (uint32_t& lane : mLanes) lane = 1;
  const cVector3 travel = UnitOrZero(mVelocity, 1e-5f);
  for (int32_t i = 0; i < mRecordCount; ++i) {
    const OpponentRecord& record = mRecords[i];
    const float distance = (record.mPosition - mPosition).Length();
    if (record.mbBehind == 0) {
      // AI racers ahead are reacted to from 40 m, others from 15 m. Within the radius the slowest
      // one moving faster than 10 mph becomes the one to follow; an AI racer is followed at nine
      // tenths of its speed, which opens a gap.
      const float radius = record.mbHuman != 0 ? 15.0f : 40.0f;
      if (distance > radius) {
        // Pulling away fast: no threat to any lane.
        if (record.mVelocity.Dot(travel) > mSpeed + kFifteenMph) continue;
      } else {
        mbCloseAhead = 1;
        const float speed = record.mVelocity.Length();
        if (speed > kTenMph && speed < mFollowSpeed) {
          mFollowSpeed = speed;
          if (record.mbHuman != 0) {
            mbFollowTargetHuman = 1;
          } else {
            mFollowSpeed *= 0.9f;
            mbFollowTargetHuman = 0;
          }
        }
      }
    }
    float lateral = record.mLateral;
    // A racer behind is treated as half a track width unit further out on the side where it
    // already is, which leaves the lanes around this racer more open.
    if (record.mbBehind != 0)
      lateral = Clamp(lateral > mLateralPosition ? lateral + 0.5f : lateral - 0.5f, -1.0f, 1.0f);
    const int32_t centre =
        static_cast<int32_t>(Clamp(static_cast<float>(std::lround((1.0f - lateral) * 10.0f)), 0, 20));
    const float near = Min(distance, 60.0f);
    const int32_t span = static_cast<int32_t>(Clamp(static_cast<float>(std::lround((60.0f - near) * 0.1f)), 0, 6));
    const int32_t from = centre - span > 0 ? centre - span : 0;
    const int32_t to = centre + span < kLanes ? centre + span : kLanes;
    for (int32_t lane = from; lane < to; ++lane) mLanes[lane] = 0;
  }
}

void AIDriverBrain::UpdateLateralOffset() {
  AIRaceServices& services = GetAIRaceServices();
  // In the opening phase racers keep to a line by grid place, so that they do not all cut to the
  // centre at once: with 8 racers, place 2 holds 1 - 0.25 x 2 = 0.5.
  if (services.GetRaceClock() < kStartPhase) {
    const int32_t racers = services.GetHumanCount() + services.GetOtherCount();
    const float spread = racers > 0 ? 2.0f / static_cast<float>(racers) : 0.0f;
    mLateralOffset = Clamp(1.0f - spread * mGridPosition, -1.0f, 1.0f);
    return;
  }
  // Set by CheckAvoidance in the previous Drive. While a racer is that close the offset is left
  // alone, so the side picked by ChooseAvoidSide is not undone here.
  if (mNearHuman >= 0 || mNearAI >= 0) return;
  if (mRecordCount == 0) {
    mLateralOffset += (mLateralOffsetTarget - mLateralOffset) * 0.05f;
    return;
  }
  if (mbScanned != 0) UpdateLaneMap();
  // The free lane nearest the centre line; the positive side wins a tie.
  for (int32_t away = 0; away <= 10; ++away) {
    for (const int32_t lane : {10 - away, 10 + away}) {
      if (lane < 0 || lane >= kLanes || mLanes[lane] == 0) continue;
      // Turns the lane back into a lateral value, lane 7 giving 0.3. Moving a tenth of the way per
      // update avoids sudden swerves when the free lane changes.
      const float value = 1.0f - static_cast<float>(lane) / 10.0f;
      mLateralOffset += (value - mLateralOffset) * 0.1f;
      return;
    }
  }
  mLateralOffset += (mLateralOffsetTarget - mLateralOffset) * 0.05f;
  // No lane is free. A close-ahead flag with a follow speed of 999 is how Drive learns that the
  // racer is boxed in; a racer already being followed keeps its own speed.
  if (mbCloseAhead == 0) {
    mbCloseAhead = 1;
    mFollowSpeed = 999.0f;
  }
}

void AIDriverBrain::UpdateLookAheadPoints() {
  cVector3 onPath;
  mpFollower->GetPosition(&onPath);
  const float gap = (mPosition - onPath).Length();
  for (int32_t i = 0; i < 2; ++i) {
    // The points lie at 1 and 1.7 times the look-ahead distance, 20 m and 34 m at top speed.
    // Adding the gap to the path pushes them further out when the racer is off it, so it rejoins
    // at a shallow angle.
    mLookAhead[i] = GetPathPoint((1.0f + 0.7f * static_cast<float>(i)) * mLookAheadDistance + gap, mLateralOffset);
  }
  const cVector3 side = SideOf(*mpFollower);
  // Half the sideways error is added in the opposite direction: 4 m too far to the positive side
  // moves both points 2 m to the negative side, which draws the racer back to its line sooner.
  const float error = (mPosition - GetPathPoint(0.0f, mLateralOffset)).Dot(side);
  for (cVector3& point : mLookAhead) point += side * (-0.5f * error);
}

void AIDriverBrain::UpdateSteering() {
  if (mWheelsOnGround == 0) {
    mSteeringDemand = 0.0f;
    return;
  }
  const float gain = 1.0f + 5.0f * mSpeedFraction;
  const cVector3 side = UnitOrZero(mOrientation[2].Cross(mOrientation[1]), 0.0f);
  // Each term is the sine of the angle to a look-ahead point, positive towards the positive side.
  // The nearer point leads, and the farther one adds a fifth to prepare for the next bend.
  const float sum = UnitOrZero(mLookAhead[0] - mPosition, 0.0f).Dot(side) +
                    0.2f * UnitOrZero(mLookAhead[1] - mPosition, 0.0f).Dot(side);
  const float error = std::fabs(mLateralPosition - mLateralOffset);
  // Scales the reaction from 1.5 on the chosen line down to 1.0 when 1.5 or more lateral units
  // away, so a large change of line is steered more gently.
  const float k = error > 1.5f ? 1.0f : error * 0.6666667f;
  mSteeringDemand = (1.5f - 0.5f * k) * sum * gain;
  // Two wheels and a lean: steer against it.
  if (mWheelCount < 3) mSteeringDemand -= 3.0f * mOrientation[0].y;
}

void AIDriverBrain::UpdateAirPitch() {
  // The angle is zero when level and negative with the nose up, limited to 20 degrees, and the
  // factor below scales that to -1 to 1. A nose 10 degrees up gives -0.175 and a demand of 0.5,
  // which Drive sends to lean forward.
  const float angle = Clamp(std::acos(Clamp(mOrientation[2].y, -1.0f, 1.0f)) - kPi * 0.5f, -0.34906587f, 0.34906587f);
  mAirPitchDemand = mWheelsOnGround < mWheelCount ? angle * -2.8647888f : 0.0f;
}

void AIDriverBrain::UpdateJumpBoost() {
  // The boost fires where the path is marked for it, after a moment in the air and above 20 mph.
  // mbBoostUsed holds it to one per jump, since the mark stays in reach for many updates.
  if (mpFollower->GetAttribute(kAttrJumpBoost) < kMarker || mAirborneTime < 0.04f || mSpeed < kTwentyMph ||
      mbBoostUsed != 0) {
    return;
  }
  GetAIRaceServices().ApplyBoostImpulse(mSlot, 1.0f);
  mbBoostUsed = 1;
  DebugPrintf("AI racer: player %d boosts off the jump at %.1f m/s\n", static_cast<int>(mSlot),
              static_cast<double>(mSpeed));
}

int32_t AIDriverBrain::ChooseAirTrick() {
  if (mpFollower->GetAttribute(kAttrAirTrick) < kMarker || mAirborneTime < 0.05f || mSpeed < kTwentyMph ||
      mVelocity.y < 0.0f) {
    return -1;
  }
  // The trick drawn for this jump is repeated until landing. If a condition above fails in
  // between, -1 is stored in mAirTrick and returned from then on, so a jump has no second trick.
  if (mbAirTrickChosen != 0) return mAirTrick;
  mbAirTrickChosen = 1;
  const int32_t trick = BrainRandom().GetInt(8) + 1;
  DebugPrintf("AI racer: player %d tries air trick %d\n", static_cast<int>(mSlot), static_cast<int>(trick));
  return trick;
}

// Picks the racers that are dangerously close and says whether to slow down for them, which is
// when this one goes faster than three quarters of the other's speed. The indices it leaves behind
// also steer UpdateLateralOffset in the next Think, even when the answer is false.
bool AIDriverBrain::CheckAvoidance() {
  mNearHuman = mNearAI = -1;
  mAvoidSpeed = 999.0f;
  AIRacerState self;
  ReadSelf(&self);
  if (self.mTrackerState == 3 || mWheelsOnGround == 0) return false;
  float nearest = 999.0f;
  for (int32_t i = 0; i < mRecordCount; ++i) {
    const OpponentRecord& record = mRecords[i];
    const float distance = (record.mPosition - mPosition).Length();
    if (record.mbHuman != 0) {
      if ((record.mbBehind == 0 && distance < 7.0f) || (record.mbBehind != 0 && distance < 2.0f)) mNearHuman = i;
    } else if (record.mbBehind == 0 && distance < 4.0f && distance < nearest) {
      nearest = distance;
      mNearAI = i;
    }
  }
  if (mNearHuman >= 0) {
    const float speed = mRecords[mNearHuman].mVelocity.Length();
    // A near racer at 20 m/s sets the limit to 15. One slower than 30 mph gives no limit, and the
    // check goes on to the nearest AI racer.
    if (speed > kThirtyMph) {
      mAvoidSpeed = 0.75f * speed;
      return mSpeed > mAvoidSpeed;
    }
  }
  if (mNearAI >= 0) {
    const float speed = mRecords[mNearAI].mVelocity.Length();
    if (std::fabs(speed - mSpeed) < kThirtyMph && speed > kFortyFiveMph) {
      mAvoidSpeed = 0.75f * speed;
      return mSpeed > mAvoidSpeed;
    }
  }
  return false;
}

cVector3 AIDriverBrain::WorldToVehicle(const cVector3& point) const {
  const cVector3 d = point - mPosition;
  return cVector3(d.Dot(mOrientation[0]), d.Dot(mOrientation[1]), d.Dot(mOrientation[2]));
}

void AIDriverBrain::ChooseAvoidSide() {
  const int32_t index = mNearHuman >= 0 ? mNearHuman : mNearAI;
  if (index < 0) return;
  // The vehicle's x axis is the opposite of the positive lateral side, so a racer at positive x is
  // on the negative side and is passed on the positive one.
  mLateralOffset = WorldToVehicle(mRecords[index].mPosition).x > 0.0f ? 1.0f : -1.0f;
}

// Works against the current motion: brake while rolling forward, throttle while rolling back, up
// to full at 1 m/s. Below 0.5 m/s everything is released, steering included; otherwise steering is
// left as passed in.
void AIDriverBrain::GetStopControls(float* throttle, float* brake, float* steering) const {
  const float forward = mOrientation[2].Dot(mVelocity);
  const float amount = Min(std::fabs(forward), 1.0f);
  if (forward > 0.5f) {
    *throttle = 0.0f;
    *brake = amount;
  } else if (forward < -0.5f) {
    *throttle = amount;
    *brake = 0.0f;
  } else {
    *throttle = *brake = *steering = 0.0f;
  }
}

// ---- Drive ----

void AIDriverBrain::Drive(float, float* controls, int32_t* stunt) {
  AIRaceServices& services = GetAIRaceServices();
  // Think has just respotted the racer. The request is used up here and the controls stay as the
  // caller passed them.
  if (mbRespotRequest != 0) {
    mbRespotRequest = 0;
    return;
  }
  AIRacerState self;
  if (!ReadSelf(&self) || (self.mTrackerState != 2 && self.mTrackerState != 3) || !HasPath()) {
    for (int32_t i = kThrottle; i <= kSteerRight; ++i) controls[i] = 0.0f;
    return;
  }
  // A crashed racer gets no new controls. Once the minimum time has passed it is put back on the
  // path, and ResetAfterRespot clears the crash time so that this happens once per crash.
  if (mCrashTime > 0.0f) {
    if (mCrashTime > services.GetMinCrashRespotTime()) {
      RespotOnPath();
      ResetAfterRespot();
    }
    return;
  }
  float throttle = 0.0f;
  float brake = 0.0f;
  const float demand = std::fabs(mSteeringDemand);
  // Steering beyond full lock means the turn is too tight for the speed: a demand of 1.1 cuts the
  // target to 0.9 of itself, and from 1.2 on to 0.8.
  if (demand > 1.0f) mTargetSpeed *= Max(2.0f - demand, 0.8f);
  float steering = Clamp(mSteeringDemand, -1.0f, 1.0f);

  if (mbCloseAhead != 0) {
    const bool followHuman =
        mbFollowTargetHuman != 0 && mFollowSpeed < 999.0f && mTargetSpeed > mFollowSpeed && mFollowSpeed > kSixtyMph;
    // A devil rider slows for a racer it follows only if that one is not an AI and goes faster
    // than 60 mph; it ignores being boxed in.
    if (IsDevilRider()) {
      if (followHuman) mTargetSpeed = mFollowSpeed;
    } else if (mFollowSpeed > 998.0f) {
      // Boxed in on every lane.
      mTargetSpeed *= 0.5f;
    } else if (mbFollowTargetHuman != 0) {
      if (followHuman) mTargetSpeed = mFollowSpeed;
    } else if (mTargetSpeed > mFollowSpeed && mSpeed > mFollowSpeed && mSpeed - mFollowSpeed < kTenMph &&
               mFollowSpeed > kFortyFiveMph) {
      mTargetSpeed = mFollowSpeed;
    }
  }

  // Throttle grows with the missing speed and is full from about 1.1 m/s short. Up to 4.5 m/s too
  // fast the racer just coasts, which keeps it from flickering between throttle and brake; 14.5
  // too fast gives a brake of 0.6.
  const float diff = mTargetSpeed - mSpeed;
  if (diff > 0.0f) {
    throttle = Min(0.9f * diff, 1.0f);
  } else if (diff < -4.5f) {
    brake = Min((-4.5f - diff) * 0.06f, 1.0f);
  } else if (mTargetSpeed == 0.0f) {
    GetStopControls(&throttle, &brake, &steering);
  }
  const float clock = services.GetRaceClock();
  // Applied after the speed control so that nothing above can get round the start cap or the start
  // delay.
  if (clock < kStartPhase) throttle = Min(throttle, mStartThrottleCap);
  if (clock < mStartDelay) throttle = brake = steering = 0.0f;

  const float before = steering;
  // Ignores steering under 0.05 when it starts from zero or changes sign, which stops small
  // twitches on a straight. The value from before this filter is remembered, so a slowly growing
  // demand still gets through.
  if (mPreviousSteering == 0.0f) {
    if (std::fabs(steering) < 0.05f) steering = 0.0f;
  } else if (mPreviousSteering < 0.0f) {
    if (steering > 0.0f && steering < 0.05f) steering = 0.0f;
  } else if (steering < 0.0f && steering > -0.05f) {
    steering = 0.0f;
  }
  mPreviousSteering = before;

  float lean = Clamp(mAirPitchDemand, -1.0f, 1.0f);
  // Avoidance comes last and overrides the throttle and brake chosen above. The side picked here
  // reaches the steering through the look-ahead points of the next Think.
  if (CheckAvoidance()) {
    GetStopControls(&throttle, &brake, &steering);
    ChooseAvoidSide();
  }
  mOutThrottle = throttle;
  mOutBrake = brake;
  mOutSteering = steering;
  mOutLean = lean;
  controls[kThrottle] = throttle;
  controls[kBrake] = brake;
  // One control of each pair is written and its opposite is left as it was, so the caller must
  // pass in cleared controls.
  if (steering >= 0.0f) {
    controls[kSteerLeft] = steering;
  } else {
    controls[kSteerRight] = -steering;
  }
  if (lean >= 0.0f) {
    controls[kLeanForward] = lean;
  } else {
    controls[kLeanBack] = -lean;
  }
  *stunt = mAirTrick;
}

// ---- The AI driver's brain (PlayerQueries.h) ----

AIDriverBrain* MakeAIDriverBrain(AIDriver* driver, int32_t slot) {
  // Answers null when memory runs out, which RunAIDriverBrain accepts. The caller owns the brain
  // and gives it back through DestroyAIDriverBrain.
  return new (std::nothrow) AIDriverBrain(driver, slot);
}
void DestroyAIDriverBrain(AIDriverBrain* brain) { delete brain; }
void RunAIDriverBrain(AIDriverBrain* brain, float dt, float* controls, int32_t* stuntDirection) {
  if (brain == nullptr) return;
  // Think must come first: Drive uses this update's demands, crash time and respot request.
  brain->Think(dt);
  brain->Drive(dt, controls, stuntDirection);
}
