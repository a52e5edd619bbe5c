// Cutscenes: the camera path node (kind 30) and the cutscene entity (20)
// that plays one camera shot into the program-wide cutscene output block,
// which the cutscene camera reads each frame.
//
// Rules:
// - A camera path is a chain of kind-30 nodes, each segment the shot's
//   duration divided by the path's segment count, so a follower advanced by
//   dt per second crosses it in the duration.
// - Viewport 0's camera switches to the cutscene camera while a cutscene
//   plays and back at its end; an end message that starts another cutscene
//   keeps it on and resumes nothing in between.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "world/mapentity/MapEntity.h"

class Path;
class PathFollower;

// What the cutscene camera takes each frame.
struct CutsceneOutput {
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation = kMatrix33Identity;
  float mZoom = 1.0f;
  float mTimeScaleOffset = 0.0f;
};
CutsceneOutput& GetCutsceneOutput();

// Program-wide cutscene flags.
struct CutsceneFlags {
  uint8_t mbActive = 0;
  float mClock = 0.0f;  // seconds since the current cutscene began
  uint8_t mbPausesGame = 0;
};
CutsceneFlags& GetCutsceneFlags();

class cCameraPathNode : public cMapEntity {
 public:
  struct Payload {
    float mTension;
    float mContinuity;
    float mBias;
    uint32_t mNext;
    cVector3 mPosition;
    float mZoom;
    float mLookAhead;
    float mTimeScaleOffset;
  };
  static_assert(sizeof(Payload) == 40);
  static constexpr float kMaxTimeScaleOffset = 0.9f;

  cCameraPathNode* AsCameraPathNode() override { return this; }
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  const Payload& GetPayload() const { return mData; }
  float GetTimeScaleOffset() const { return mTimeScaleOffset; }

 private:
  Payload mData{};
  float mTimeScaleOffset = 0.0f;
};

class cCutsceneEntity;

// One camera shot. Owns its paths and followers.
class CutsceneShot {
 public:
  struct Payload {
    uint32_t mShotKind;
    uint32_t mZoomSource;
    uint32_t mFrameMode;
    uint32_t mCameraPath;
    uint32_t mLookAtPath;
    float mStartDelay;
    float mDuration;
    float mEndHold;
    uint32_t mSkipMode;
    MapEntityMessagePair mEnd;
    MapEntityMessagePair mSkip;
    uint32_t mUnread;
    float mLeadIn;
    float mLeadOut;
    uint32_t mPauseMode;
  };
  static_assert(sizeof(Payload) == 68);

  virtual ~CutsceneShot();
  virtual void Start(const Payload& payload);
  virtual void Release();
  virtual void Rewind() = 0;
  // dt: seconds.
  virtual void Update(float dt) = 0;

  void Begin();
  void Advance(float dt);
  bool IsDone() const { return mbDone != 0; }
  const cVector3& GetPosition() const { return mPosition; }
  const cMatrix33& GetOrientation() const { return mOrientation; }
  float GetZoom() const { return mZoom; }
  float GetTimeScaleOffset() const { return mTimeScaleOffset; }
  const Path* GetCameraPath() const { return mpPath; }

  // The shot of a payload's shot kind, or null for another kind.
  static CutsceneShot* Create(uint32_t shotKind);
  // The camera path from the chain at firstNode; segment count through
  // segments (0 without a usable path). Null without nodes.
  static Path* BuildCameraPath(uint32_t firstNode, float duration, int32_t* segments);

 protected:
  // Orientation rows side, up, forward towards the point; level keeps the
  // camera upright, turning only.
  void LookAt(const cVector3& point, bool level);
  // A follower on the path (none without a usable path).
  static PathFollower* MakeFollower(const Path* path, bool followPitch);
  static void FreePathAndFollower(Path*& path, PathFollower*& follower);

  float mLeadIn = 0.0f;
  float mLeadOut = 0.0f;
  float mPlayLength = 0.0f;
  float mTime = 0.0f;
  uint8_t mbDone = 0;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation = kMatrix33Identity;
  float mZoom = 1.0f;
  float mTimeScaleOffset = 0.0f;
  Path* mpPath = nullptr;
  PathFollower* mpFollower = nullptr;
};

class cCutsceneEntity : public cMapEntity {
 public:
  using Payload = CutsceneShot::Payload;
  enum State : int32_t { kIdle = 0, kStartDelay = 1, kPlaying = 2, kEndHold = 3 };
  static constexpr float kNoSkipSeconds = 1.0f;

  ~cCutsceneEntity() override;
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Initialise() override;
  void Deactivate() override;
  void Update(float dt) override;
  void HandleMessage(uint32_t message) override;

  int32_t GetState() const { return mState; }
  bool IsEnabled() const { return mbEnabled != 0; }
  const CutsceneShot* GetShot() const { return mpShot; }

 private:
  void Play();
  void End(bool skipped);
  void FreeShot();

  Payload mData{};
  uint8_t mbEnabled = 0;
  CutsceneShot* mpShot = nullptr;
  uint8_t mbPlayedOnce = 0;
  uint8_t mbSkipArmed = 0;
  int32_t mState = kIdle;
  float mTimer = 0.0f;
};
