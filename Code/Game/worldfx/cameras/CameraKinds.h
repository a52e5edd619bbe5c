// The cameras of the director's slots besides the follow camera itself:
// the follow camera group (chase, rider-eye and bail views of the followed
// player, one shown at a time), the free camera flown with the second pad,
// the scripted camera, the camera that shows the global camera pose and the
// particle editor's camera.
//
// Rules:
// - The group owns no RenderCamera: it lends its active member's and
//   forwards every operation to all three members; every member updates
//   every frame, so each switch starts from the current view.
// - SetActiveCamera outside 0..2 is refused with a message; during replay
//   playback it is ignored.
// - The rider-eye camera hides the rider model once its eye has arrived and
//   gives it back as soon as another view is shown.
// - The bail cameras share the previous world time scale, the pad-moving
//   flag and the pad control switch.
// - The free camera runs on the real frame time, every frame.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "worldfx/cameras/cCamera.h"

class cFollowCamera;
class VehiclePlayer;

class cRiderEyeCamera : public cCamera {
 public:
  static constexpr float kEyeTimescale = 0.2f;
  static constexpr float kTurnTimescale = 0.1f;
  static constexpr float kLookRate = 3.0f;

  explicit cRiderEyeCamera(cCameraDirector* director);
  void Init() override;
  void SetActive(int32_t active) override;
  void Update(float dt) override;

 private:
  int32_t mbRiderHidden = 0;
  int32_t mSavedVisibility = 1;
  float mLookX = 0.0f;
  float mLookY = 0.0f;
  cVector3 mEyeVelocity{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientationVelocity{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
};

class cBailCamera : public cCamera {
 public:
  explicit cBailCamera(cCameraDirector* director);
  void Init() override;
  void TakeOver(cCamera* previous) override;
  void Update(float dt) override;
  const cVector3* GetVelocity() override { return &mVelocity; }

  void Integrate(float step);
  void CheckView(float step);
  void Aim(float step);
  void PlaceBehindRider(VehiclePlayer& player);
  // Moves the sphere from start to end out of the geometry, taking out of
  // the velocity its part into each surface met; at most 4 passes.
  static void Sweep(cVector3* out, float radius, const cVector3& start, const cVector3& end, cVector3* velocity);

  void SetVelocity(const cVector3& velocity) { mVelocity = velocity; }
  // The shared previous time scale (tests start from a known value).
  static void ResetSharedState();

  float mTurnBlendStart = 0.1f;
  float mDampingBase = 0.97f;
  float mRadiusStart = 1.0f;
  float mRadiusEnd = 2.0f;
  float mRadiusBlendTime = 1.0f;
  float mMinDistance = 4.0f;
  float mMaxDistance = 7.0f;
  float mSpringStrength = 10.0f;
  float mPadStrength = 25.0f;

 private:
  VehiclePlayer* GetFollowedPlayer() const;

  cVector3 mVelocity{0.0f, 0.0f, 0.0f};
  float mElapsed = 0.0f;
  float mBlockedTime = 0.0f;
  float mFieldOfView = 0.8f;
  float mFieldOfViewVelocity = 0.0f;
  cVector3 mTargetPoint{0.0f, 0.0f, 0.0f};
  cVector3 mTargetVelocity{0.0f, 0.0f, 0.0f};
};

class cFollowCameraGroup : public cCamera {
 public:
  static constexpr int32_t kMemberCount = 3;
  static constexpr int32_t kChase = 0;
  static constexpr int32_t kRiderEye = 1;
  static constexpr int32_t kBail = 2;

  explicit cFollowCameraGroup(cCameraDirector* director);
  ~cFollowCameraGroup() override;

  void Init() override;
  void Release() override;
  void SetViewportRect(const cRect& rect) override;
  void TakeOver(cCamera* previous) override;
  void SetAspect(float width, float height) override;
  void SetFogEnable(int32_t enable) override;
  void SetFogRange(float start, float end) override;
  void SetFogColour(float r, float g, float b, float a) override;
  void SetFogMinMax(float minimum, float maximum) override;
  void SetFogDensity(float density) override;
  void Update(float dt) override;
  const cVector3* GetVelocity() override;
  void SetActive(int32_t active) override;

  // False (with a message) for an index outside 0..2 or during playback.
  bool SetActiveCamera(int32_t index);
  int32_t GetActiveCamera() const { return mActiveMember; }
  cCamera* GetMember(int32_t index) const;
  cFollowCamera* GetFollowCamera() const;
  cBailCamera* GetBailCamera() const;

 private:
  cCamera* mpMembers[kMemberCount] = {};
  int32_t mActiveMember = 0;
};

// The 13 pad bindings of the free camera: port and binding code.
struct FreeCameraBinding {
  int32_t mPort;
  uint32_t mCode;
};
extern const FreeCameraBinding FreeCameraBindings[13];

class cFreeCamera : public cCamera {
 public:
  static constexpr float kMoveSpeed = 5.0f;
  static constexpr float kTurnSpeed = 0.2f;

  explicit cFreeCamera(cCameraDirector* director);
  void Init() override;
  void Update(float dt) override;

  void SetSpeeds(float move, float turn) {
    mMoveSpeed = move;
    mTurnSpeed = turn;
  }
  const cVector3& GetPosition() const { return mPosition; }
  const cMatrix33& GetOrientation() const { return mOrientation; }
  const cVector3& GetAngularVelocity() const { return mAngularVelocity; }
  const cVector3& GetLinearVelocity() const { return mVelocity; }
  float GetMoveSpeed() const { return mMoveSpeed; }

 private:
  float mMoveSpeed = kMoveSpeed;
  float mTurnSpeed = kTurnSpeed;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cVector3 mVelocity{0.0f, 0.0f, 0.0f};
  cVector3 mAngularVelocity{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
};

class cScriptedCamera : public cCamera {
 public:
  explicit cScriptedCamera(cCameraDirector* director);
  void Init() override;
  void Update(float dt) override;
  void SetPosition(const cVector3& position) { mPosition = position; }
  void SetLookAt(const cVector3& point) { mLookAt = point; }

 private:
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cVector3 mLookAt{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
};

// The pose a camera animation writes, one for the whole game.
struct GlobalCameraPoseRecord {
  float mTimeScaleOffset = 0.0f;
  float mFieldOfView = 1.0f;
  cMatrix33 mOrientation{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  cVector3 mEye{0.0f, 0.0f, 0.0f};
};
extern GlobalCameraPoseRecord GlobalCameraPose;

class cGlobalPoseCamera : public cCamera {
 public:
  explicit cGlobalPoseCamera(cCameraDirector* director);
  void Init() override;
  void Update(float dt) override;
};

// The particle editor's mode flag; set before the viewports are made.
void SetParticleEditorMode(bool on);
bool IsParticleEditorMode();

// The particle editor as its camera drives it. The editor lives with the
// world effects, above the cameras: they install the maker.
class ParticleEditorView {
 public:
  virtual ~ParticleEditorView() = default;
  virtual void ResetView() = 0;
  virtual void Update(float dt) = 0;
  // The editor's orbit view.
  virtual void GetView(cVector3* eye, cMatrix33* orientation) const = 0;
  // The information texts on the viewport being drawn.
  virtual void DrawInfo() = 0;
  // The level's own particle systems again.
  virtual void ReloadSystems() = 0;
  virtual bool Load() = 0;
  virtual bool Save() = 0;
};
using ParticleEditorMaker = ParticleEditorView* (*)();
// Null: no editor is ever made.
void SetParticleEditorMaker(ParticleEditorMaker maker);

// Hosts the particle editor's view: it owns an editor when the mode flag
// was set at its Init (and a maker is installed); without one every
// operation keeps the camera's view unchanged.
class cParticleEditorCamera : public cCamera {
 public:
  explicit cParticleEditorCamera(cCameraDirector* director);
  ~cParticleEditorCamera() override;
  void Init() override;
  void Release() override;
  void Update(float dt) override;
  void Load() override;
  void Save() override;
  void SetActive(int32_t active) override;

 private:
  ParticleEditorView* mpEditor = nullptr;
  uint32_t mViewFrames = 0;
};
