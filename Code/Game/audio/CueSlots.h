// CueSlots: the game sound system's block of cue indices, one slot per fixed
// game sound, filled by name by the set-up scripts. The game never names a
// fixed sound's cue in code: it plays whatever its slot holds, and nothing
// while the slot is -1.
//
// Rules: every cue slot is -1 and every treat-as-air flag 0 until a setter
// fills it; a setter given a name no cue has stores -1. Array slots are
// written only for numbers inside their array.
#pragma once

#include <cstdint>

#include "audio/EngineTuning.h"

struct CueSlots {
  static constexpr int32_t kNone = -1;
  static constexpr int32_t kPedCueCount = 8;
  static constexpr int32_t kTrafficEngineTypes = 5;
  static constexpr int32_t kCountDownCues = 5;
  static constexpr int32_t kFloorMaterials = 33;

  // Interface.
  int32_t mUIAccept = kNone;
  int32_t mUICancel = kNone;
  int32_t mUINavigate = kNone;
  int32_t mUINavigateBikeOff = kNone;
  int32_t mUINavigateBikeOn = kNone;
  int32_t mUINavigateBikeLand = kNone;
  // Slow motion.
  int32_t mSlowmo[2] = {kNone, kNone};
  int32_t mSlowmoHeart = kNone;
  int32_t mBigAir = kNone;
  // Feedback.
  int32_t mBloodBagSwing[2] = {kNone, kNone};
  int32_t mBloodBagGurgleA = kNone;
  int32_t mBoneBrakeFlash = kNone;
  int32_t mBloodNumbers = kNone;
  int32_t mDeadTone = kNone;
  int32_t mPoints = kNone;
  int32_t mDeportObjPassed = kNone;
  int32_t mRecordBroken = kNone;
  int32_t mBloodBagGurgleB = kNone;
  int32_t mTargetMet = kNone;
  int32_t mLandTrick = kNone;
  int32_t mChangeVehicle = kNone;
  // Pedestrians, male then female in pairs, in the order of the names 1, 4,
  // 2, 3 given to the set-up (PedCueSlot maps a name to its slot).
  int32_t mPedCues[kPedCueCount] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
  // The engine tuning of the vehicle types.
  EngineTuning mEngineTuning[EngineTuning::kTypes];
  // Traffic.
  int32_t mTrafficStopped = kNone;
  int32_t mTrafficStillStopped = kNone;
  int32_t mTrafficEngine[kTrafficEngineTypes] = {kNone, kNone, kNone, kNone, kNone};
  TrafficEngineLookup mTrafficEngineLookup;
  int32_t mCountDown[kCountDownCues] = {kNone, kNone, kNone, kNone, kNone};
  int32_t mNitro[2] = {kNone, kNone};
  int32_t mGrind = kNone;
  int32_t mVehicleScrapes = kNone;
  int32_t mFire = kNone;
  int32_t mFireLoop = kNone;
  int32_t mCheer = kNone;
  int32_t mWeather[2] = {kNone, kNone};
  int32_t mVehicleColl[2] = {kNone, kNone};
  int32_t mWheelColl[2] = {kNone, kNone};
  int32_t mRiderColl[2] = {kNone, kNone};
  int32_t mRiderBone = kNone;
  int32_t mSplash[2] = {kNone, kNone};
  int32_t mFloorCueA[kFloorMaterials];
  int32_t mFloorCueB[kFloorMaterials];
  int32_t mFloorTreatAsAir[kFloorMaterials];
  int32_t mUnlocked = kNone;

  CueSlots() {
    for (int32_t i = 0; i < kFloorMaterials; ++i) {
      mFloorCueA[i] = kNone;
      mFloorCueB[i] = kNone;
      mFloorTreatAsAir[i] = 0;
    }
    mEngineTuning[EngineTuning::kSuperMotoType].mGearInfoRevs[8] = EngineTuning::kSuperMotoNinthRev;
  }

  // The slot of a pedestrian name (1 to 4) for one sex.
  static constexpr int32_t PedCueSlot(int32_t name, bool female) {
    constexpr int32_t kPairOfName[4] = {0, 2, 3, 1};
    return 2 * kPairOfName[name - 1] + (female ? 1 : 0);
  }
};
