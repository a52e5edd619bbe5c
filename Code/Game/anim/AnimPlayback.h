// What an animation controller is playing: the state id with its sub-state,
// the rider and vehicle clips and rates (and the second pair the managers
// queue), the time spent in the state, and the channels of the last
// evaluation. Also the play request record the managers and the replay hand
// to the controller.
//
// Rules:
// - Clip ids are -1 for none. The controller never interprets the sub-state
//   or the two carried words; the managers keep their own meaning there.
// - The vehicle-animation flag belongs to the managers: Reset keeps it.
// - Main thread only.
#pragma once

#include <cstdint>

struct AnimChannel;

// Animation states the controller itself treats specially.
enum AnimStateId : int32_t {
  kAnimStateNone = 0,
  kAnimStatePlain = 9,
  kAnimStateRagdollBlend = 14,
  kAnimStateRagdoll = 15,
  kAnimStateRidingPose = 19,
  kAnimStateRidingPose2 = 20,
  kAnimStateSingleClip = 21,
};

// Eighteen 32-bit words, as the managers and the replay store them.
struct AnimPlayRequest {
  int32_t mKind;  // nonzero: valid, in the by-value form; the rider manager's kind word otherwise
  int32_t mTrickId;
  uint32_t mCarried[2];
  int32_t mRiderPresent;
  int32_t mState;
  float mRiderStart;  // seconds
  float mRiderEnd;
  int32_t mRiderClip;
  uint32_t mRiderFlags;
  float mRiderRate;
  int32_t mVehiclePresent;
  uint32_t mSubState;
  float mVehicleStart;
  float mVehicleEnd;
  int32_t mVehicleClip;
  uint32_t mVehicleFlags;
  float mVehicleRate;
};
static_assert(sizeof(AnimPlayRequest) == 72);

// The pointer form: a validity word before the request.
struct AnimPlayRequestSlot {
  int32_t mValid;
  AnimPlayRequest mRequest;
};

class AnimPlayback {
 public:
  AnimPlayback() { Init(); }

  // Clips -1, everything else 0, the vehicle-animation flag too.
  void Init();
  // Clips -1, the rest 0 and channels null; the vehicle-animation flag stays.
  void Reset();
  // Rates in clip seconds per second.
  void Start(int32_t state, int32_t riderClip, int32_t vehicleClip, float riderRate, float vehicleRate);
  // Carried words only from a valid request; the vehicle part, when absent,
  // leaves vehicle clip -1, rate 0 and sub-state 0.
  void StartFromRequest(const AnimPlayRequest& request, bool valid);
  void EnterState(int32_t state);
  void SetSubState(uint32_t subState);
  void SetSecondClips(uint32_t subState, int32_t riderClip, int32_t vehicleClip, float riderRate, float vehicleRate);
  // dt in seconds; the channels of this evaluation, null when not evaluated.
  void Tick(float dt, AnimChannel* riderChannel, AnimChannel* vehicleChannel);

  bool HasAnyRiderClip() const { return mRiderClip != -1; }
  bool HasRiderClip() const { return InClipStates() && mRiderClip != -1; }
  bool HasVehicleClip() const { return InClipStates() && mVehicleClip != -1; }
  bool IsVehicleAnimated() const;
  uint32_t GetVehicleAnimFlag() const { return mState >= 5 && mState <= 8 ? mVehicleAnimFlag : 0; }

  int32_t mRiderClip;
  int32_t mVehicleClip;
  int32_t mSecondRiderClip;
  int32_t mSecondVehicleClip;
  int32_t mState;
  uint32_t mSubState;
  uint32_t mCarried[2];
  float mRiderRate;
  float mVehicleRate;
  float mSecondRiderRate;
  float mSecondVehicleRate;
  float mElapsed;  // seconds in the state
  uint32_t mVehicleAnimFlag;
  AnimChannel* mpRiderChannel;
  AnimChannel* mpVehicleChannel;

 private:
  bool InClipStates() const { return mState >= 10 && mState <= 13; }
};
