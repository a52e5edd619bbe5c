// AnimPlayback: starting, resetting and ticking the playback record.
#include "anim/AnimPlayback.h"

// Keeps the bookkeeping of what is playing; nothing here starts or advances a clip. The Start
// forms and SetSecondClips zero the elapsed time and drop the channels, and Tick then adds time
// and stores the channels of the latest evaluation. A channel pointer therefore describes only the
// last Tick and is null between a start and the next one.
void AnimPlayback::Init() {
  mVehicleAnimFlag = 0;
  Reset();
}

void AnimPlayback::Reset() {
  mRiderClip = -1;
  mVehicleClip = -1;
  mSecondRiderClip = -1;
  mSecondVehicleClip = -1;
  mState = kAnimStateNone;
  mSubState = 0;
  mCarried[0] = 0;
  mCarried[1] = 0;
  mRiderRate = 0.0f;
  mVehicleRate = 0.0f;
  mSecondRiderRate = 0.0f;
  mSecondVehicleRate = 0.0f;
  mElapsed = 0.0f;
  mpRiderChannel = nullptr;
  mpVehicleChannel = nullptr;
}

// The second clip pair and the vehicle-animation flag are left as they were; only Reset clears the
// pair.
void AnimPlayback::Start(int32_t state, int32_t riderClip, int32_t vehicleClip, float riderRate, float vehicleRate) {
  mState = state;
  mRiderClip = riderClip;
  mVehicleClip = vehicleClip;
  mRiderRate = riderRate;
  mVehicleRate = vehicleRate;
  mSubState = 0;
  mCarried[0] = 0;
  mCarried[1] = 0;
  mElapsed = 0.0f;
  mpRiderChannel = nullptr;
  mpVehicleChannel = nullptr;
}

void AnimPlayback::StartFromRequest(const AnimPlayRequest& request, bool valid) {
  mCarried[0] = valid ? request.mCarried[0] : 0;
  mCarried[1] = valid ? request.mCarried[1] : 0;
  mRiderClip = request.mRiderClip;
  mRiderRate = request.mRiderRate;
  mState = request.mState;
  if (request.mVehiclePresent != 0) {
    mVehicleClip = request.mVehicleClip;
    mVehicleRate = request.mVehicleRate;
    mSubState = request.mSubState;
  } else {
    mVehicleClip = -1;
    mVehicleRate = 0.0f;
    mSubState = 0;
  }
  mElapsed = 0.0f;
  mpRiderChannel = nullptr;
  mpVehicleChannel = nullptr;
}

// Clips, rates, carried words and channels survive, so a state can change while the same clips go
// on playing.
void AnimPlayback::EnterState(int32_t state) {
  mState = state;
  mSubState = 0;
  mElapsed = 0.0f;
}

void AnimPlayback::SetSubState(uint32_t subState) {
  mSubState = subState;
  mElapsed = 0.0f;
}

void AnimPlayback::SetSecondClips(uint32_t subState, int32_t riderClip, int32_t vehicleClip, float riderRate,
                                  float vehicleRate) {
  mSubState = subState;
  mSecondRiderClip = riderClip;
  mSecondVehicleClip = vehicleClip;
  mSecondRiderRate = riderRate;
  mSecondVehicleRate = vehicleRate;
  mCarried[0] = 0;
  mCarried[1] = 0;
  mElapsed = 0.0f;
  mpRiderChannel = nullptr;
  mpVehicleChannel = nullptr;
}

void AnimPlayback::Tick(float dt, AnimChannel* riderChannel, AnimChannel* vehicleChannel) {
  mElapsed += dt;
  mpRiderChannel = riderChannel;
  mpVehicleChannel = vehicleChannel;
}

bool AnimPlayback::IsVehicleAnimated() const {
  // The state picks the evidence: 1 to 4 and 10 to 13 go by the clip, 5 to 8 by the flag alone.
  // State 6 with clip -1 and flag 1 is animated; state 9 is not, whatever its clip.
  if ((mState >= 1 && mState <= 4) || (mState >= 10 && mState <= 13)) return mVehicleClip != -1;
  if (mState >= 5 && mState <= 8) return mVehicleAnimFlag != 0;
  return false;
}
