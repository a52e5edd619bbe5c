// Camera path nodes, the three camera shots and the cutscene entity.
#include "world/mapentity/CutsceneEntities.h"

#include <algorithm>
#include <new>
#include <vector>

#include "Kiln/DebugOutput.h"
#include "world/Path.h"
#include "world/PathFollower.h"
#include "world/mapentity/MapEntityServices.h"

namespace {

// Shared by all cutscene entities. cCutsceneEntity::Update rewrites it on each update, but only
// when the entity has a shot; without one the last pose stays in place.
CutsceneOutput gOutput;
// One set for the whole program, so a Reset of any one cutscene entity clears the active and pause
// flags for all.
CutsceneFlags gFlags;

// Floor for the look-ahead, so that a node with a factor of zero or less still leaves the follower
// looking at a point ahead of itself.
constexpr float kMinLookAhead = 0.001f;
constexpr float kMinDirectionSquared = 1e-12f;

// Null for an unknown id as well as for an entity that is no camera node, so a chain walk ends in
// the same way on either.
cCameraPathNode* CameraNode(uint32_t id) {
  cMapEntity* entity = cMapEntity::FindById(id);
  return entity != nullptr ? entity->AsCameraPathNode() : nullptr;
}

// Shot kind 0: the camera runs along one path looking ahead along it.
class CameraPathShot final : public CutsceneShot {
 public:
  void Start(const Payload& payload) override {
    CutsceneShot::Start(payload);
    int32_t segments = 0;
    mpPath = BuildCameraPath(payload.mCameraPath, payload.mDuration, &segments);
    mpFollower = MakeFollower(mpPath, payload.mFrameMode == 0);
    // Per segment: the look-ahead factor of a node is in segments.
    const float total = mpPath != nullptr ? mpPath->GetTotalParamLength() : 0.0f;
    // Example: a total length of 8 over 4 segments gives a scale of 2, so a node factor of 0.5
    // looks 1.0 ahead. With one segment, or no usable path, the total is taken as it is.
    mLookAheadScale = segments > 1 ? total / static_cast<float>(segments) : total;
  }
  void Rewind() override {
    if (mpFollower != nullptr) mpFollower->JumpTo(0);
  }
  void Update(float dt) override {
    if (mpFollower == nullptr) return;
    // The look-ahead is read before the follower moves, so it belongs to the place reached by the
    // previous step. Attributes 0, 1 and 2 are zoom, look-ahead and time scale offset, in the
    // order BuildCameraPath stores them.
    mpFollower->SetLookAhead(std::max(mpFollower->GetAttribute(1) * mLookAheadScale, kMinLookAhead));
    mpFollower->Advance(dt);
    mZoom = mpFollower->GetAttribute(0);
    mTimeScaleOffset = mpFollower->GetAttribute(2);
    mpFollower->GetPositionAndOrientation(&mPosition, &mOrientation);
  }

 private:
  float mLookAheadScale = 0.0f;
};

// Shot kind 1: the camera along one path looking at a point on another.
class LookAtPathShot final : public CutsceneShot {
 public:
  void Start(const Payload& payload) override {
    CutsceneShot::Start(payload);
    int32_t segments = 0;
    mpPath = BuildCameraPath(payload.mCameraPath, payload.mDuration, &segments);
    mpFollower = MakeFollower(mpPath, true);
    // Both paths are spread over the same duration, so the two followers stay in step however many
    // nodes each chain has. The segment counts are not used here.
    mpLookPath = BuildCameraPath(payload.mLookAtPath, payload.mDuration, &segments);
    mpLookFollower = MakeFollower(mpLookPath, true);
    mbLevel = payload.mFrameMode != 0;
    mZoomSource = payload.mZoomSource;
  }
  // The base destructor frees only the camera path and its follower. The look-at pair is freed
  // here alone, so Release must run before the shot is deleted, as FreeShot does.
  void Release() override {
    CutsceneShot::Release();
    FreePathAndFollower(mpLookPath, mpLookFollower);
  }
  void Rewind() override {
    if (mpFollower != nullptr) mpFollower->JumpTo(0);
    if (mpLookFollower != nullptr) mpLookFollower->JumpTo(0);
  }
  void Update(float dt) override {
    if (mpFollower != nullptr) {
      mpFollower->Advance(dt);
      mpFollower->GetPosition(&mPosition);
    }
    // Without a look-at follower the point stays at the camera itself; LookAt then finds no
    // direction and keeps the last orientation.
    cVector3 point = mPosition;
    if (mpLookFollower != nullptr) {
      mpLookFollower->Advance(dt);
      mpLookFollower->GetPosition(&point);
    }
    LookAt(point, mbLevel);
    // Source 0 reads the camera path and 1 the look-at path. With another value, or no follower on
    // the chosen path, zoom and time scale offset keep their last values.
    PathFollower* source = mZoomSource == 0 ? mpFollower : mZoomSource == 1 ? mpLookFollower : nullptr;
    if (source != nullptr) {
      mZoom = source->GetAttribute(0);
      mTimeScaleOffset = source->GetAttribute(2);
    }
  }

 private:
  Path* mpLookPath = nullptr;
  PathFollower* mpLookFollower = nullptr;
  bool mbLevel = false;
  uint32_t mZoomSource = 0;
};

// Shot kind 2: the camera along one path looking at player 0's rider.
class LookAtRiderShot final : public CutsceneShot {
 public:
  void Start(const Payload& payload) override {
    CutsceneShot::Start(payload);
    int32_t segments = 0;
    mpPath = BuildCameraPath(payload.mCameraPath, payload.mDuration, &segments);
    mpFollower = MakeFollower(mpPath, true);
    mbLevel = payload.mFrameMode != 0;
  }
  void Rewind() override {
    if (mpFollower != nullptr) mpFollower->JumpTo(0);
  }
  void Update(float dt) override {
    if (mpFollower != nullptr) {
      mpFollower->Advance(dt);
      mpFollower->GetPosition(&mPosition);
      mZoom = mpFollower->GetAttribute(0);
      mTimeScaleOffset = mpFollower->GetAttribute(2);
    }
    MapEntityServices& services = GetMapEntityServices();
    cVector3 rider(0.0f, 0.0f, 0.0f);
    // The rider is asked for only with exactly one human player. Otherwise, or when the call
    // fails, the camera looks at the world origin, whatever the call may have left in the point.
    if (services.GetHumanPlayerCount() != 1 || !services.GetRiderPosition(0, &rider)) rider = {0.0f, 0.0f, 0.0f};
    LookAt(rider, mbLevel);
  }

 private:
  bool mbLevel = false;
};

}  // namespace

CutsceneOutput& GetCutsceneOutput() { return gOutput; }
CutsceneFlags& GetCutsceneFlags() { return gFlags; }

// ---- Camera path node ----

void cCameraPathNode::Reset() {
  cMapEntity::Reset();
  // Out-of-range offsets are limited, so 1.5 becomes 0.9. A NaN passes through clamp unchanged
  // because both of its comparisons are false, hence the test that follows. The payload keeps the
  // raw value; paths take the limited one.
  mTimeScaleOffset = std::clamp(mData.mTimeScaleOffset, -kMaxTimeScaleOffset, kMaxTimeScaleOffset);
  // A NaN offset is no offset.
  if (!(mTimeScaleOffset == mTimeScaleOffset)) mTimeScaleOffset = 0.0f;
}

// ---- Shots ----

CutsceneShot::~CutsceneShot() { FreePathAndFollower(mpPath, mpFollower); }

// Null also when memory runs out. The cutscene entity treats a missing shot as one that is already
// over.
CutsceneShot* CutsceneShot::Create(uint32_t shotKind) {
  switch (shotKind) {
    case 0: return new (std::nothrow) CameraPathShot();
    case 1: return new (std::nothrow) LookAtPathShot();
    case 2: return new (std::nothrow) LookAtRiderShot();
    default: return nullptr;
  }
}

void CutsceneShot::Start(const Payload& payload) {
  mLeadIn = payload.mLeadIn;
  mLeadOut = payload.mLeadOut;
  // Example: a duration of 10 with a lead-in of 1 and a lead-out of 2 plays for 7 seconds. When
  // the leads use up the whole duration the length is zero or less and the first Advance ends the
  // shot.
  mPlayLength = payload.mDuration - mLeadIn - mLeadOut;
}

void CutsceneShot::Release() { FreePathAndFollower(mpPath, mpFollower); }

void CutsceneShot::Begin() {
  Rewind();
  mbDone = 0;
  mTime = 0.0f;
  // The lead-in is crossed in one step and not counted in mTime, so the shot opens that far along
  // its path and stops the lead-out short of the end.
  if (mLeadIn > 0.0f) Update(mLeadIn);
}

// A dt of zero still poses the camera, which the cutscene entity relies on during its start delay
// and end hold.
void CutsceneShot::Advance(float dt) {
  Update(dt);
  mTime += dt;
  if (mTime >= mPlayLength) mbDone = 1;
}

void CutsceneShot::LookAt(const cVector3& point, bool level) {
  cVector3 forward = point - mPosition;
  // Camera and point coincide (closer than a millionth of a unit): there is no direction to
  // normalise, so the old orientation stays.
  if (forward.LengthSquared() < kMinDirectionSquared) return;
  forward.Normalise();
  cVector3 up(0.0f, 1.0f, 0.0f);
  cVector3 side = up.Cross(forward);
  // Straight up or down: no side to turn about; the frame stays.
  if (side.LengthSquared() < kMinDirectionSquared) return;
  side.Normalise();
  // Example: for a forward of (0, 0.6, 0.8) the side is (1, 0, 0). Level drops the climb and gives
  // forward (0, 0, 1) with up unchanged; otherwise forward stays and up tilts to (0, 0.8, -0.6).
  if (level) {
    forward = side.Cross(up);
    forward.Normalise();
  } else {
    up = forward.Cross(side);
    up.Normalise();
  }
  mOrientation = cMatrix33(side, up, forward);
}

PathFollower* CutsceneShot::MakeFollower(const Path* path, bool followPitch) {
  if (path == nullptr || !path->IsUsable()) return nullptr;
  auto* follower = new (std::nothrow) PathFollower(1.0f);
  if (follower == nullptr) return nullptr;
  follower->SetPath(path);
  follower->SetFollowPitch(followPitch);
  return follower;
}

// The follower was handed the path, so it goes first. Both pointers are nulled, which lets the
// destructor run after Release without freeing anything twice.
void CutsceneShot::FreePathAndFollower(Path*& path, PathFollower*& follower) {
  delete follower;
  follower = nullptr;
  delete path;
  path = nullptr;
}

Path* CutsceneShot::BuildCameraPath(uint32_t firstNode, float duration, int32_t* segments) {
  *segments = 0;
  std::vector<uint32_t> ids;
  int32_t loop = -1;
  for (uint32_t id = firstNode; CameraNode(id) != nullptr; id = CameraNode(id)->GetPayload().mNext) {
    // A chain A, B, C that leads back to B gives three ids and a loop index of 1. The test comes
    // before the size limit, so a loop of exactly kMaxNodes nodes still closes.
    const auto seen = std::find(ids.begin(), ids.end(), id);
    if (seen != ids.end()) {
      loop = static_cast<int32_t>(seen - ids.begin());
      break;
    }
    if (static_cast<int32_t>(ids.size()) >= Path::kMaxNodes) break;
    ids.push_back(id);
  }
  if (ids.empty()) return nullptr;
  const auto n = static_cast<int32_t>(ids.size());
  // Each segment takes an equal share of the duration: an open path has
  // n - 3 segments, a loop n. A path too short for one is refused by Build
  // and the camera holds still.
  const int32_t count = loop < 0 ? n - 3 : n;
  // Example: 6 nodes in an open chain over 9 seconds make 3 segments of 3 seconds each.
  const float segmentLength = count > 0 ? duration / static_cast<float>(count) : 0.0f;
  Path* path = new (std::nothrow) Path(n, loop);
  if (path == nullptr) return nullptr;
  for (int32_t i = 0; i < n; ++i) {
    cCameraPathNode* node = CameraNode(ids[static_cast<size_t>(i)]);
    const cCameraPathNode::Payload& data = node->GetPayload();
    path->SetNode(i, data.mPosition, data.mTension, data.mContinuity, data.mBias, segmentLength);
    path->SetNodeAttribute(i, 0, data.mZoom);
    path->SetNodeAttribute(i, 1, data.mLookAhead);
    path->SetNodeAttribute(i, 2, node->GetTimeScaleOffset());
  }
  for (int32_t j = 0; j < 3; ++j) path->SetAttributeMode(j, Path::kModeCubic);
  // A path that Build refuses is still returned and belongs to the caller. MakeFollower turns it
  // down, and the segment count stays 0.
  if (path->Build() && count > 0) *segments = count;
  return path;
}

// ---- Cutscene entity ----

cCutsceneEntity::~cCutsceneEntity() { FreeShot(); }

void cCutsceneEntity::FreeShot() {
  if (mpShot == nullptr) return;
  // Called while the object is still whole, so that the override of the derived shot runs.
  mpShot->Release();
  delete mpShot;
  mpShot = nullptr;
}

void cCutsceneEntity::Reset() {
  cMapEntity::Reset();
  mbEnabled = 1;
  FreeShot();
  gFlags.mbActive = 0;
  gFlags.mbPausesGame = 0;
}

void cCutsceneEntity::Initialise() {
  cMapEntity::Initialise();
  FreeShot();
  mpShot = CutsceneShot::Create(mData.mShotKind);
  // Start walks the camera nodes now, so they must already be loaded and reset; a node's limited
  // time scale offset exists only after its Reset.
  if (mpShot != nullptr) mpShot->Start(mData);
  mState = kIdle;
}

// A trigger during play comes here too and starts the shot again from its beginning.
void cCutsceneEntity::Play() {
  MapEntityServices& services = GetMapEntityServices();
  if (mpShot != nullptr) mpShot->Begin();
  gFlags.mClock = 0.0f;
  SetUpdating(true);
  gFlags.mbActive = 1;
  mbSkipArmed = 0;
  // The pause goes before the first step: a shot that ends at once (an
  // unknown shot kind) must not leave the game paused and the vehicles
  // frozen behind it.
  if (mData.mPauseMode == 0 || mData.mPauseMode == 1) {
    gFlags.mbPausesGame = 1;
    // Asked only while the game is running, so a cutscene begun in another sub-state does not ask
    // for a second pause.
    if (services.GetInGameSubState() == MapEntityServices::kSubStateRunning) services.PauseForCutscene();
  } else if (mData.mPauseMode == 2) {
    gFlags.mbPausesGame = 0;
  }
  if (mData.mPauseMode == 0) services.SetVehiclesFrozen(true);
  if (mData.mStartDelay > 0.0f) {
    mState = kStartDelay;
    mTimer = mData.mStartDelay;
  } else {
    mState = kPlaying;
  }
  // Poses the camera in the same frame. It can also run straight through to End, so everything the
  // cutscene sets up must come before it.
  Update(0.0f);
}

void cCutsceneEntity::End(bool skipped) {
  MapEntityServices& services = GetMapEntityServices();
  char name[12];
  DebugPrintf("Map entities: cutscene %s %s after %.2f s\n", GetEntityName(GetId(), name),
              skipped ? "skipped" : "ended", static_cast<double>(gFlags.mClock));
  services.SetCameraType(MapEntityServices::kCameraNormal);
  SetUpdating(false);
  mState = kIdle;
  mbPlayedOnce = 1;
  gFlags.mbActive = 0;
  // Cleared before the message: a cutscene it starts sets its own.
  gFlags.mbPausesGame = 0;
  if (mData.mPauseMode == 0) services.SetVehiclesFrozen(false);
  // The message may start another cutscene, or this one again, before it returns. The state, flags
  // and vehicles are therefore put back first, and the camera type afterwards tells whether one
  // has begun.
  SendPair(skipped ? mData.mSkip : mData.mEnd);
  if (services.GetCameraType() == MapEntityServices::kCameraCutscene) return;
  if ((mData.mPauseMode == 0 || mData.mPauseMode == 1) &&
      services.GetInGameSubState() == MapEntityServices::kSubStateEnding) {
    services.ResumeAfterCutscene();
  }
}

void cCutsceneEntity::Update(float dt) {
  cMapEntity::Update(dt);
  MapEntityServices& services = GetMapEntityServices();
  if (services.GetCameraType() != MapEntityServices::kCameraCutscene)
    services.SetCameraType(MapEntityServices::kCameraCutscene);
  if (mpShot != nullptr) {
    // Outside kPlaying the shot gets no time: the start delay shows its first pose and the end
    // hold its last.
    mpShot->Advance(mState == kPlaying ? dt : 0.0f);
    gOutput.mPosition = mpShot->GetPosition();
    gOutput.mOrientation = mpShot->GetOrientation();
    gOutput.mZoom = mpShot->GetZoom();
    gOutput.mTimeScaleOffset = mpShot->GetTimeScaleOffset();
    services.PoseCutsceneCamera(gOutput.mPosition, gOutput.mOrientation, gOutput.mZoom, gOutput.mTimeScaleOffset);
  }
  bool ended = false;
  switch (mState) {
    case kStartDelay:
      mTimer -= dt;
      // The time past zero is not handed on; the shot begins moving with the next update.
      if (mTimer < 0.0f) mState = kPlaying;
      break;
    case kPlaying:
      if (mpShot == nullptr || mpShot->IsDone()) {
        // Any value but zero enters the hold, so a negative one ends the cutscene on the next
        // update.
        if (mData.mEndHold != 0.0f) {
          mState = kEndHold;
          mTimer = mData.mEndHold;
        } else {
          ended = true;
        }
      }
      break;
    case kEndHold:
      mTimer -= dt;
      if (mTimer < 0.0f) ended = true;
      break;
    default: break;
  }
  if (ended) {
    End(false);
    return;
  }
  // Skipping is shut for the first second, counted from Play and so including the start delay.
  // Afterwards the button must be seen up once before a press counts, so one held since before the
  // cutscene does not skip it.
  if (gFlags.mClock < kNoSkipSeconds) {
    gFlags.mClock += dt;
    mbSkipArmed = 0;
    return;
  }
  gFlags.mClock += dt;
  // Mode 1 can be skipped at any showing, mode 2 only after an earlier one has finished, been
  // skipped or been stopped by a deactivate message. Other modes cannot be skipped.
  const bool skippable = mData.mSkipMode == 1 || (mData.mSkipMode == 2 && mbPlayedOnce != 0);
  if (!skippable) return;
  const bool pressed = services.IsSkipButtonDown();
  if (!pressed) {
    mbSkipArmed = 1;
    return;
  }
  if (mbSkipArmed == 0) return;
  End(true);
  // End resumes the game only from kSubStateEnding. A skip that leaves another sub-state resumes
  // here, unless its message has put a cutscene on.
  if (mState == kIdle && services.GetCameraType() != MapEntityServices::kCameraCutscene &&
      services.GetInGameSubState() != MapEntityServices::kSubStateEnding) {
    services.ResumeAfterCutscene();
  }
}

void cCutsceneEntity::HandleMessage(uint32_t message) {
  switch (message) {
    case kMapEntityTrigger:
      if (mbEnabled != 0) Play();
      return;
    case kMapEntityActivate: mbEnabled = 1; return;
    case kMapEntityDeactivate:
      // Disabled before End, so an end message that triggers this same entity cannot start it
      // again.
      mbEnabled = 0;
      if (mState != kIdle) End(false);
      return;
    default: return;
  }
}

// Unlike the deactivate message, this drops the shot without going through End, so no end message
// is sent.
void cCutsceneEntity::Deactivate() {
  cMapEntity::Deactivate();
  gFlags.mbPausesGame = 0;
  FreeShot();
  mState = kIdle;
}
