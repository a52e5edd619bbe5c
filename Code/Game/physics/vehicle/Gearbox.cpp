// Gearbox: set-up, selection, automatic shifting, the gear change and the
// clutch.
#include "physics/vehicle/Gearbox.h"

#include "physics/vehicle/cPhysicalObject.h"

namespace {

constexpr float kRadiansPerSecondPerRpm = 0.10471976f;  // 2π / 60

float Clamp01(float x) { return x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x; }

}  // namespace

void Gearbox::Setup(const GearTable& table, float maxRevs) {
  mFinalDrive = table.mGearMultiplier;
  mChangeTime = table.mGearChangeTime;
  mWaitTime = table.mGearWaitTime;
  mLockedGears = 0;
  const int32_t count = table.mNGears;
  mGearCount = count < 0 ? 0 : count > GearTable::kMaxGears ? GearTable::kMaxGears : count;
  for (int32_t g = 0; g < GearTable::kMaxGears; ++g) {
    Gear& gear = mGears[g];
    if (g >= mGearCount) {
      gear = Gear();
      continue;
    }
    const GearEntry& entry = table.mGears[g];
    gear.mRatio = entry.mRatio;
    gear.mDownShiftRevs = entry.mDownShiftRevs;
    gear.mUpShiftRevs = entry.mUpShiftRevs;
    const float drive = mFinalDrive * entry.mRatio;
    // The engine's top speed in radians per second over the total drive. With 13500 revs, a final
    // drive of 23 and a ratio of 4 this is 1413.7 / 92 = 15.4; a reverse ratio of -3 gives -20.5.
    // The test avoids a division by a zero drive.
    gear.mSpeedAtMaxRevs = drive != 0.0f ? maxRevs * kRadiansPerSecondPerRpm / drive : 0.0f;
  }
}

void Gearbox::Reset(int32_t gear) {
  mGear = gear;
  mRequestedGear = gear;
  mEngagement = 0.0f;
  mChangeTimer = 0.0f;
  mTimeSinceChange = 0.0f;
  mDriveMode = kDriveForward;
  mbChanging = 0;
}

// Clamps to the unlocked gears (7 gears with 2 locked end at gear 4) and starts a change that
// Update finishes. Asking for the gear already requested does nothing, so repeated calls do not
// restart the wait.
void Gearbox::SelectGear(int32_t gear) {
  const int32_t top = mGearCount - mLockedGears - 1;
  if (top < 0) return;  // no gear to select
  if (gear > top) gear = top;
  if (gear < 0) gear = 0;
  if (gear == mRequestedGear) return;
  mRequestedGear = gear;
  mbChanging = 1;
  mTimeSinceChange = 0.0f;
}

void Gearbox::SetDriveMode(int32_t mode) {
  // Without this return, a caller that sets forward mode each frame would throw the automatic back
  // to gear 1.
  if (mode == mDriveMode) return;
  if (mode == kDriveReverse)
    SelectGear(0);
  else if (mode == kDriveForward || mode == kDriveNeutral)
    SelectGear(1);
  mDriveMode = mode;
}

float Gearbox::GetRoadRevs(int32_t gear, float forwardSpeed) const {
  return GetRatio(gear) * mFinalDrive * forwardSpeed * kRevsPerRadian;
}

int32_t Gearbox::GetBestGearByTorque(float forwardSpeed) const {
  const VehicleEngine& engine = mpOwner->mEngine;
  const float maxRevs = engine.GetMaxRevs();
  const float maxCubed = maxRevs * maxRevs * maxRevs;
  int32_t best = 1;
  float bestScore = 0.0f;
  for (int32_t g = 1; g < mGearCount; ++g) {
    const float revs = GetRoadRevs(g, forwardSpeed);
    if (revs <= 0.0f) continue;
    // Falls with the cube of the revs: 0.875 at half the maximum, 0 at the maximum and negative
    // above it.
    const float fade = maxCubed > 0.0f ? 1.0f - revs * revs * revs / maxCubed : 0.0f;
    const float score = engine.GetTorque(revs) * fade * GetRatio(g);
    if (score >= bestScore) {
      best = g;
      bestScore = score;
    }
  }
  const int32_t topGear = mGearCount - 1;
  // When no gear scores, best is still 1, which at high speed would over-rev the most. If even the
  // top gear is past the maximum, the top gear is taken.
  if (best == 1 && topGear >= 1 && GetRoadRevs(topGear, forwardSpeed) > maxRevs) best = topGear;
  return best;
}

int32_t Gearbox::GetGearByRevs(float forwardSpeed) const {
  const int32_t current = mGear;
  const int32_t target = mRequestedGear;
  if (current == 0) return 1;
  const float revs = GetRoadRevs(current, forwardSpeed);
  if (revs <= 0.0f) return current;
  if (target > 1 && IsGear(target) && revs < mGears[target].mDownShiftRevs) {
    // A hard slow-down may drop several gears at once.
    int32_t candidate = GetBestGearByTorque(forwardSpeed) - 1;
    // The result is one below the best torque gear and at least one below the requested gear: with
    // 5 requested, a best gear of 3 gives 2 and a best gear of 6 gives 4.
    if (candidate > target - 1) candidate = target - 1;
    return candidate < 1 ? 1 : candidate;
  }
  if (current < mGearCount - 1 && IsGear(current) && revs > mGears[current].mUpShiftRevs) return current + 1;
  return current;
}

void Gearbox::Update(float revs, float forwardSpeed, float dt) {
  if (mShiftMode != kShiftManual && mDriveMode == kDriveForward) {
    int32_t candidate = mRequestedGear;
    if (mShiftMode == kShiftByTorque)
      candidate = GetBestGearByTorque(forwardSpeed);
    else if (mShiftMode == kShiftByRevs)
      candidate = GetGearByRevs(forwardSpeed);
    // The test against mGear keeps a change in progress from being turned back to the gear it is
    // leaving. A locked gear may come up as candidate; SelectGear clamps it.
    if (candidate != mRequestedGear && candidate != mGear && mTimeSinceChange > mWaitTime) SelectGear(candidate);
  }

  if (mbChanging != 0) {
    mChangeTimer += dt;
    if (mChangeTimer > mChangeTime) {
      mGear = mRequestedGear;
      mChangeTimer = 0.0f;
      mbChanging = 0;
    }
  }
  mTimeSinceChange += dt;

  float target;
  if (mbChanging != 0 || mDriveMode == kDriveNeutral) {
    target = 0.0f;
  } else if (mpOwner->mThrottle > 0.0f) {
    target = 1.0f;
  } else {
    // Coasting: the clutch slips by how far the road revs are below the
    // engine's. No engine revs at all count as a closed clutch.
    const float road = GetRoadRevs(mGear, forwardSpeed);
    // Road revs of 3000 against engine revs of 4000 give 0.75; negative road revs give 0.
    target = revs > 0.0f ? Clamp01(road / revs) : (road > 0.0f ? 1.0f : 0.0f);
  }
  // A dt of 0.1 with a change time of 0.5 moves the clutch by 0.2. A change time of 0 cannot be
  // divided by, so the clutch then takes the target at once.
  if (mChangeTime > 0.0f) {
    // Towards the target by a whole step, which may pass it.
    const float step = dt / mChangeTime;
    if (mEngagement < target)
      mEngagement += step;
    else if (mEngagement > target)
      mEngagement -= step;
  } else {
    mEngagement = target;
  }
  mEngagement = Clamp01(mEngagement);
}
