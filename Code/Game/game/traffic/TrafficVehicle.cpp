// TrafficVehicle: loading from the car's folder, the frame update with its
// wheels, sounds and impostor, the substep hooks with the touch, jump-over
// and near-miss watch of player 0, the light set, the blob shadow and the
// replay track.
#include "game/traffic/TrafficVehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/cQuat.h"
#include "audio/GameSoundSystem.h"
#include "core/files/Files.h"
#include "game/replay/Replay.h"
#include "game/setup/Setup.h"
#include "game/traffic/TrafficDriver.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/TrafficWorld.h"
#include "physics/body/BodyContact.h"
#include "physics/body/InertiaTensors.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "world/CollisionModel.h"
#include "world/Entity.h"
#include "world/ObjectList.h"
#include "world/SmasherPart.h"
#include "world/WorldHooks.h"
#include "worldfx/effects/ObjectSprite.h"
#include "worldfx/effects/Weather.h"
#include "worldfx/points/Points.h"

namespace {

// Gives a traffic car its body, models, sound, lights and shadow, and watches player 0 for hits,
// jumps over the car and near misses. The constructor registers the car, and Load fills it from
// its folder. In the substep the hooks hand the work to the body and to the slot's driver; once
// per frame Update copies the body's pose to the models and turns the wheels. The body's pose is
// the shared state: the driver, the physics or the replay sets it, and the drawing follows it.
// Shutdown undoes everything in an order set by who points at whom.
constexpr float kTwoPi = 6.2831853f;
constexpr int32_t kPathBytes = 128;
constexpr uint32_t kModelLoadFlags = 4;
constexpr int32_t kImpostorObjects = 5;

cQuat Normalised(cQuat q) {
  q.NormaliseSafe();
  return q;
}

// A quaternion and its negative are the same rotation. Flipping one to the reference's side makes
// a Slerp between them take the short way round.
cQuat SameHemisphere(const cQuat& reference, const cQuat& q) {
  return reference.Dot(q) < 0.0f ? cQuat(-q.x, -q.y, -q.z, -q.s) : q;
}

bool Format(char* out, const char* pattern, const char* name) {
  // snprintf returns the length it wanted to write, so 128 or more means the path was cut off. The
  // name is passed twice for patterns with two places; a pattern with one ignores the second.
  const int written = std::snprintf(out, kPathBytes, pattern, name, name);
  return written > 0 && written < kPathBytes;
}

float Extent(const cBBox& box, int32_t axis) {
  const float extents[3] = {box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
  // An inverted box gives 0 rather than a negative size.
  return extents[axis] > 0.0f ? extents[axis] : 0.0f;
}

// An inverted x range marks a box nothing was added to. The negated test also counts a box with
// NaN limits as empty.
bool IsEmpty(const cBBox& box) { return !(box.max.x >= box.min.x); }

cTexture* LoadEnvTexture(const char* name) {
  cTextureManager* textures = GetTextureManager();
  return textures != nullptr ? textures->LoadTexture(name, 32768, 1, 0, -1) : nullptr;
}

// The car's point file as the light set reads it.
class CarPoints : public PointSet {
 public:
  explicit CarPoints(const PointFile* file) : mpFile(file) {}
  const cVector3* FindPoint(const char* name) const override {
    const PointRecord* point = mpFile != nullptr ? mpFile->FindPoint(name) : nullptr;
    // Points into the point file, so it holds only as long as that file; Shutdown deletes the
    // light set before mpPoints.
    return point != nullptr ? &point->mPosition : nullptr;
  }
  bool FindPointOrientation(const char* name, cMatrix33& orientation) const override {
    const PointRecord* point = mpFile != nullptr ? mpFile->FindPoint(name) : nullptr;
    if (point == nullptr) return false;
    orientation = point->mOrientation;
    return true;
  }

 private:
  const PointFile* mpFile;
};

void FreeEnvTexture(cTexture*& texture) {
  // Once the texture manager is gone there is nothing to hand the texture back to, and only the
  // pointer is cleared.
  if (texture != nullptr && GetTextureManager() != nullptr) GetTextureManager()->FreeTexture(texture);
  texture = nullptr;
}

}  // namespace

// One flag for all traffic cars: any car's PreCollide sets it, and each car's UpdateLifeState
// clears it for the frame.
uint32_t gTrafficHitFlag = 0;

TrafficVehicle::TrafficVehicle(TrafficCarSlot* slot, const char* name, uint32_t physical)
    : PhysicalEntity(kEntityKindTrafficVehicle, nullptr, true),
      mpSlot(nullptr),
      mbDraw(1),
      mName(),
      mbPhysical(0),
      mpInstance(nullptr),
      mpVolume(nullptr),
      mpPoints(nullptr),
      mbParamsLoaded(0),
      mpWheels(),
      mPaint(),
      mpEnvTextures(),
      mpImpostor(nullptr),
      mSpin(),
      mSteer(0.0f),
      mWheelPoints(),
      mWheelRadius(0.0f),
      mpLightSet(nullptr),
      mpShadow(nullptr),
      mpFirstRecord(nullptr),
      mpCurrentRecord(nullptr),
      mpImpostorCallback(nullptr),
      mEngineSound(-1),
      mbEngineMuted(0),
      mbBankHeld(0),
      mModelExtent(0.0f) {
  // The base class gets the address of a member, which is constructed by the time the
  // constructor's body runs.
  SetBody(&mBody);
  Init(slot, name, physical);
}

TrafficVehicle::~TrafficVehicle() {
  TrafficVehicle::Shutdown();
  // The body is a member: the lists must not meet it after this.
  SetBody(nullptr);
}

void TrafficVehicle::Init(TrafficCarSlot* slot, const char* name, uint32_t physical) {
  SetId(MakeObjectId(kClassTag));
  // Its slot deletes it, never the lists.
  mbAutoDelete = 0;
  mpSlot = slot;
  mbDraw = 1;
  mBoundsMin = mBoundsMax = cVector3(0.0f, 0.0f, 0.0f);
  const char* given = name != nullptr ? name : "";
  // A different name makes SetPose read the parameters again; with the same name the ones already
  // loaded stay.
  if (std::strncmp(mName, given, kNameBytes) != 0) mbParamsLoaded = 0;
  std::snprintf(mName, sizeof mName, "%s", given);
  mbPhysical = physical;
  mBody.mOwner = this;
  if (physical != 0) {
    // A car that is not physical has no volume, so the other methods check mpVolume before use.
    mpVolume = new (std::nothrow) TrafficCollisionVolume();
    if (mpVolume != nullptr) mpVolume->SetOwner(&mBody);
    SetCollisionVolume(mpVolume);
    mBody.mpCollisionVolume = mpVolume;
  }
  mRideOffset = cVector3(0.0f, 0.0f, 0.0f);
  for (float& t : mTint) t = 1.0f;
  const int32_t viewports = GetTrafficWorld().GetViewportCount();
  // Built for at least one camera, even when no viewport exists yet.
  mpImpostor = new (std::nothrow) cImposter(kImpostorObjects, viewports > 0 ? viewports : 1);
  if (mpImpostor != nullptr) {
    // The delegate belongs to the car. The impostor keeps only the pointer, so Shutdown clears the
    // callbacks before deleting it.
    mpImpostorCallback = MakeDelegate(this, &TrafficVehicle::UpdateImpostor);
    mpImpostor->SetCallbacks(mpImpostorCallback, nullptr, nullptr);
  }
  mPreviousPosition = cVector3(0.0f, 0.0f, 0.0f);
  mPreviousOrientation = kMatrix33Identity;
  mJumpEntry = mJumpExit = cVector3(0.0f, 0.0f, 0.0f);
  mbOver = mbScraped = mbJumpScored = mbNearMissScored = 0;
  delete mpLightSet;
  mpLightSet = new (std::nothrow) VehicleLightSet(&mLightView);
  if (mpLightSet != nullptr) mpLightSet->Init();
  if (physical != 0) ObjectList::AddToPhysicalList(this);
  ObjectList::AddToRenderList(this);
  if (GameSoundSystem* sound = GameSoundSystem::Existing()) {
    sound->AcquireTrafficBank();
    // Pairs this acquire with one release in Shutdown; a car made while there was no sound system
    // must not release a bank it never took.
    mbBankHeld = 1;
    mEngineSound = sound->SetupTrafficEngine(mName);
  }
}

// Points come before lights and wheels, which look up their places in them, and the collision
// comes before SetPose, which takes the inertia from it. A refused name returns before anything is
// loaded, so the car is never activated.
void TrafficVehicle::Load(const char* name, const float colour[4]) {
  char folder[kPathBytes], body[kPathBytes];
  if (name == nullptr || !Format(folder, "Traffic\\%s", name) || !Format(body, "Traffic\\%s\\%s.rom", name)) {
    DebugPrintf("AI traffic: vehicle name refused (empty or too long)\n");
    return;
  }
  for (int32_t i = 0; i < 4; ++i) mPaint[i] = colour[i];
  mpEnvTextures[0] = LoadEnvTexture("Env\\env1");
  mpEnvTextures[1] = LoadEnvTexture("Env\\env2");
  mpInstance = new (std::nothrow) ModelInstance();

  SearchPathList* models = GetModelManager() != nullptr ? &GetModelManager()->GetSearchPaths() : nullptr;
  SearchPathList* textures = GetTextureManager() != nullptr ? &GetTextureManager()->GetSearchPaths() : nullptr;
  // Both folders are searched only while this car loads. The matching loop below takes them out
  // again, so that the next car's files are not found in this car's folder.
  for (SearchPathList* paths : {models, textures}) {
    if (paths == nullptr) continue;
    paths->AddPath(folder);
    paths->AddPath("Traffic\\Shared");
  }
  // On failure mpInstance stays, but without a usable model; the car can still drive and collide,
  // and its bounds stay at zero.
  if (mpInstance != nullptr && mpInstance->LoadModel(body, kModelLoadFlags, 0xFFFFFFFFu, nullptr, 0) != 0) {
    mpInstance->mTint1 = cARGB(mPaint[0], mPaint[1], mPaint[2], mPaint[3]);
    mpInstance->mpModel->SetEnvironmentTexture(0, mpEnvTextures[0]);
    mpInstance->mpModel->SetEnvironmentTexture(1, mpEnvTextures[1]);
    if (mpImpostor != nullptr) mpImpostor->AddObject(mpInstance);
    const cBBox& box = mpInstance->mpModel->GetBounds();
    if (!IsEmpty(box)) {
      // Half the diagonal, so that the cube holds a centred box at any rotation. A model of 2 by
      // 1.5 by 4.5 gives r = 2.57, while mModelExtent, which the following rules use as the car's
      // size, is 4.5.
      const float r = 0.5f * (box.max - box.min).Length();
      mBoundsMin = cVector3(-r, -r, -r);
      mBoundsMax = cVector3(r, r, r);
      mModelExtent = std::max({Extent(box, 0), Extent(box, 1), Extent(box, 2)});
    }
  } else {
    DebugPrintf("Failed to load model '%s'\n", body);
  }
  char points[kPathBytes];
  if (Format(points, "Traffic\\%s\\%s.pts", name)) {
    mpPoints = new (std::nothrow) PointFile();
    if (mpPoints != nullptr) mpPoints->Load(points);
  }
  LoadLights();
  LoadWheels(name);
  for (SearchPathList* paths : {models, textures}) {
    if (paths == nullptr) continue;
    paths->RemovePath(folder);
    paths->RemovePath("Traffic\\Shared");
  }
  if (mbPhysical != 0) {
    // SetPose works out the inertia only on its first call, so the collision volume has to be
    // filled by then.
    LoadCollision(name);
    SetPose(cVector3(0.0f, 0.0f, 0.0f), kMatrix33Identity);
  }
  if (mpImpostor != nullptr && GetImpostorList() != nullptr) GetImpostorList()->Add(mpImpostor);
  CreateShadow();
  Activate();
}

void TrafficVehicle::LoadWheels(const char* name) {
  char wheel[kPathBytes];
  if (!Format(wheel, "Traffic\\%s\\%s_Wheel.rom", name)) return;
  const cModel* last = nullptr;
  for (ModelInstance*& part : mpWheels) {
    part = new (std::nothrow) ModelInstance();
    if (part == nullptr) continue;
    // A wheel that fails is dropped and its entry left null; the others still load, and
    // UpdateWheels skips the gap.
    if (part->LoadModel(wheel, kModelLoadFlags, 0xFFFFFFFFu, nullptr, 0) == 0) {
      DebugPrintf("Failed to load model '%s'\n", wheel);
      delete part;
      part = nullptr;
      continue;
    }
    part->mpModel->SetEnvironmentTexture(0, mpEnvTextures[0]);
    part->mPosition = mBody.mPosition;
    part->mMatrix = mBody.mRotation;
    if (mpImpostor != nullptr) mpImpostor->AddObject(part);
    last = part->mpModel;
  }
  // Half the height of the last wheel that loaded: 0.64 high gives 0.32. With no wheel the radius
  // is 0, which keeps UpdateWheels from dividing by it.
  mWheelRadius = last != nullptr ? 0.5f * Extent(last->GetBounds(), 1) : 0.0f;
  const PointRecord* front = mpPoints != nullptr ? mpPoints->FindPoint(kWheelPoints[0]) : nullptr;
  // The height that puts the front wheel's centre one radius above zero: with radius 0.32 and the
  // wheel point at y -0.3 the offset is 0.62, and 0.62 - 0.3 = 0.32.
  mRideOffset = cVector3(0.0f, mWheelRadius - (front != nullptr ? front->mPosition.y : 0.0f), 0.0f);
  for (int32_t i = 0; i < kWheels; ++i) {
    const PointRecord* point = mpPoints != nullptr ? mpPoints->FindPoint(kWheelPoints[i]) : nullptr;
    mWheelPoints[i] = point != nullptr ? point->mPosition : cVector3(0.0f, 0.0f, 0.0f);
    mSpin[i] = 0.0f;
  }
}

void TrafficVehicle::LoadCollision(const char* name) {
  if (mpVolume == nullptr) return;
  char file[kPathBytes];
  cFileSystemManager* files = cFileSystemManager::Instance();
  // A missing file is passed over without a message; only a file that exists but cannot be read is
  // reported.
  if (Format(file, "Traffic\\%s\\%s_Collision.hsc", name) && files != nullptr && files->Exists(file)) {
    // The loader writes straight into the volume's own hull and spheres, so nothing has to be
    // copied or handed over afterwards.
    CollisionModel model(&mpVolume->mCompound.mHull, &mpVolume->mCompound.mSpheres);
    if (!model.Load(file, cVector3(0.0f, 0.0f, 0.0f))) DebugPrintf("AI traffic: collision file %s not read\n", file);
  }
  mpVolume->SetTransform(mBody.mPosition, mBody.mRotation);
}

void TrafficVehicle::LoadLights() {
  if (mpLightSet == nullptr) return;
  // The adapter lives for this call only. Without a point file its lookups find nothing.
  const CarPoints lights(mpPoints);
  mpLightSet->Load(&lights);
  const TrafficLightSet* set = mpLightSet->GetSet();
  DebugTrace("AI traffic: '%s': %d lights found\n", mName, set != nullptr ? static_cast<int>(set->GetCount()) : 0);
}

void TrafficVehicle::CreateShadow() {
  // A second call replaces the old shadow instead of leaving it behind in the list.
  RemoveShadow();
  if (mpInstance == nullptr || mpInstance->mpModel == nullptr) return;
  mpShadow = new (std::nothrow) ObjectSprite();
  if (mpShadow == nullptr) return;
  mpShadow->SetTexture(kShadowTexture);
  mpShadow->mpOwner = mpInstance;
  // The shadow reads the pose through these pointers, so Update need not move it. The rotation
  // comes from the body because Update multiplies the model's rows by its scale.
  mpShadow->mpFollowedPosition = &mpInstance->mPosition;
  mpShadow->mpFollowedOrientation = &mBody.mRotation;
  const cBBox& box = mpInstance->mpModel->GetBounds();
  mpShadow->SetSize(Extent(box, 0), Extent(box, 2));
  mpShadow->mIntensity = 1.0f;
  if (BlobShadowList* list = GetBlobShadowList()) list->Add(mpShadow);
}

void TrafficVehicle::RemoveShadow() {
  if (mpShadow == nullptr) return;
  // Taken out of the list before the delete, so that the list never holds a dead shadow.
  if (BlobShadowList* list = GetBlobShadowList()) list->RemoveAll(mpShadow);
  delete mpShadow;
  mpShadow = nullptr;
}

// The first call also loads the body's parameters; later ones, such as after a respawn, just reset
// the pose.
void TrafficVehicle::SetPose(const cVector3& position, const cMatrix33& orientation) {
  if (mbParamsLoaded == 0) {
    mbParamsLoaded = 1;
    PhysicsBodyDesc desc;
    cTrafficVehModel::LoadParams(mName, desc);
    // The files give the mass alone: the inertia of a box of the car's
    // collision size matches it, else a knocked car spins on and never rests.
    if (mpVolume != nullptr && !IsEmpty(mpVolume->mBounds)) {
      // Taken from the volume as it stands at the first call. Were that call made before
      // LoadCollision, the box would be empty and the file's values would stay for good.
      const cVector3 size = mpVolume->mBounds.max - mpVolume->mBounds.min;
      MakeBoxInertia(desc.mInertia, desc.mMass, size.x, size.y, size.z);
    }
    mBody.SetBodyDesc(desc);
  }
  mBody.ResetToPose(position, orientation);
}

void TrafficVehicle::FreeModels() {
  // The impostor holds pointers to these instances, so it lets go of them before they are deleted.
  if (mpImpostor != nullptr) mpImpostor->ClearObjects();
  for (ModelInstance*& part : mpWheels) {
    delete part;
    part = nullptr;
  }
  delete mpInstance;
  mpInstance = nullptr;
}

// Leaves each pointer null and each handle reset, so the destructor can call it after an earlier
// Shutdown. Whatever points at something goes before what it points at.
void TrafficVehicle::Shutdown() {
  ReplayRecorder::ForgetObject(this);
  Deactivate();
  if (mpImpostor != nullptr) {
    // Off the list before the delete, and its callbacks cleared before their delegate goes, so
    // nothing can call back into a car that is half gone.
    if (GetImpostorList() != nullptr) GetImpostorList()->Remove(mpImpostor);
    mpImpostor->SetCallbacks(nullptr, nullptr, nullptr);
    delete mpImpostor;
    mpImpostor = nullptr;
  }
  delete mpImpostorCallback;
  mpImpostorCallback = nullptr;
  // The shadow follows the body model: it goes first.
  RemoveShadow();
  delete mpLightSet;
  mpLightSet = nullptr;
  FreeModels();
  // The entity and the body each keep a pointer to the volume; both are cleared before it is
  // deleted.
  SetCollisionVolume(nullptr);
  mBody.mpCollisionVolume = nullptr;
  delete mpVolume;
  mpVolume = nullptr;
  delete mpPoints;
  mpPoints = nullptr;
  // Freed after FreeModels, because the models use these textures.
  FreeEnvTexture(mpEnvTextures[0]);
  FreeEnvTexture(mpEnvTextures[1]);
  ObjectList::RemoveFromAllLists(this);
  if (GameSoundSystem* sound = GameSoundSystem::Existing()) {
    // Removed, not only stopped: cars made and removed again by scripts
    // would otherwise fill the world emitter's table.
    if (mEngineSound >= 0) sound->RemoveMapEntitySound(mEngineSound);
    if (mbBankHeld != 0) sound->ReleaseTrafficBank();
  }
  mEngineSound = -1;
  mbBankHeld = 0;
}

cVector3 TrafficVehicle::LocalToWorldPoint(const cVector3& point) const {
  // Vectors are rows here, and the matrix rows are the car's right, up and forward. The point (1,
  // 0, 2) becomes the position plus one right and two forward.
  return point * mBody.mRotation + mBody.mPosition;
}

cVector3 TrafficVehicle::LocalToWorldDirection(const cVector3& direction) const { return direction * mBody.mRotation; }

// Half the diagonal of the collision bounds. Without them it falls back to the model's half
// diagonal, which Load stored in each component of mBoundsMax, or 0 before that.
float TrafficVehicle::GetRadius() const {
  if (mpVolume != nullptr && !IsEmpty(mpVolume->mBounds))
    return 0.5f * (mpVolume->mBounds.max - mpVolume->mBounds.min).Length();
  return mBoundsMax.x;
}

// ---- The frame ----

void TrafficVehicle::UpdateLifeState(float) { gTrafficHitFlag = 0; }

void TrafficVehicle::Update() {
  const cVector3 position = mBody.mPosition;
  const float dt = GetSessionHooks().GetFrameTime();
  if (const WeatherManager* weather = GetWeatherManager()) weather->ApplyTint(position, mTint, dt);
  GameSoundSystem* sound = GameSoundSystem::Existing();
  if (sound != nullptr && mEngineSound >= 0)
    sound->PlaceMapEntitySound(mEngineSound, position.x, position.y, position.z);
  // Asked once per frame, because the answer drives the brake lights, the light set's start and
  // the engine sound together.
  const uint32_t stops =
      mpSlot != nullptr && mpSlot->mpDriver != nullptr ? mpSlot->mpDriver->AnnounceStops(position) : 0u;
  if (mpLightSet != nullptr && (stops & 1u) != 0) mpLightSet->SetBraking();
  if (mpLightSet != nullptr && (stops & 2u) != 0) mpLightSet->Start();
  // mbEngineMuted makes the sound stop once when the still-stopped bit appears and start once when
  // it goes, rather than on each frame.
  if (sound != nullptr && mEngineSound >= 0) {
    if ((stops & 2u) != 0) {
      if (mbEngineMuted == 0) {
        sound->StopMapEntitySound(mEngineSound);
        mbEngineMuted = 1;
      }
    } else if (mbEngineMuted != 0) {
      sound->StartMapEntitySound(mEngineSound);
      mbEngineMuted = 0;
    }
  }
  ReplayRecorder::UpdateObject(this);
  // The substeps update the lights; a replay runs none, so they keep their
  // place here.
  if (mpLightSet != nullptr && GetTrafficWorld().IsReplayPlaying()) mpLightSet->Update(0.0f);
  if (mpInstance != nullptr) {
    mpInstance->mPosition = position;
    mpInstance->mMatrix = mBody.mRotation;
    // The matrix is copied afresh from the body each frame before scaling, so the scale does not
    // build up.
    const float scale = mpInstance->mScale;
    for (cVector3& row : mpInstance->mMatrix.row) row *= scale;
    // The paint under the weather.
    mpInstance->mTint1 = cARGB(mPaint[0] * mTint[0], mPaint[1] * mTint[1], mPaint[2] * mTint[2], mPaint[3] * mTint[3]);
  }
  UpdateWheels();
}

// Works out steering and spin from how far the body moved since the last frame, not from its
// velocity, so it also suits a car placed by its driver or by the replay.
void TrafficVehicle::UpdateWheels() {
  const cVector3 position = mBody.mPosition;
  const cMatrix33& orientation = mBody.mRotation;
  const cVector3 moved = position - mPreviousPosition;
  const bool driving =
      mpSlot != nullptr && mpSlot->mpDriver != nullptr && mpSlot->mpDriver->GetState() == TrafficDriver::kDriving;
  // Too small a move gives no reliable direction, so the wheels keep their last angle, as they do
  // whenever the car is not driving.
  if (moved.LengthSquared() > kMovedSquared && driving) {
    const cVector3& forward = mPreviousOrientation.row[2];
    const float length = moved.Length() * forward.Length();
    // The clamp keeps rounding from handing acos a value above 1, and makes a backward move count
    // as 90 degrees. A move of 0.1 to the right and 1 forward gives about 0.1 rad.
    const float cosine = length > 0.0f ? std::clamp(forward.Dot(moved) / length, 0.0f, 1.0f) : 1.0f;
    float angle = std::acos(cosine);
    // The side turned to: the move's part along the car's right row.
    if (moved.Dot(mPreviousOrientation.row[0]) < 0.0f) angle = -angle;
    // Past the limit the move is no steering, and the wheels are set straight.
    mSteer = std::fabs(angle) > kMaxSteer ? 0.0f : angle;
  }
  float spin = 0.0f;
  if (mWheelRadius > 0.0f) {
    const float along = moved.Dot(mPreviousOrientation.row[2]);
    // The share of the circumference travelled, in degrees and then in radians, which comes to
    // distance over radius: 0.16 on a wheel of radius 0.32 turns it by 0.5 rad.
    spin = along * 360.0f / (mWheelRadius * kTwoPi) * (kTwoPi / 360.0f);
    // A respawn's jump is no turn of the wheels.
    if (spin > kTwoPi) spin = 0.0f;
  }
  for (int32_t i = 0; i < kWheels; ++i) {
    // Adds one turn before the sum would go below zero: 0.1 with a spin of -0.3 ends at 6.08.
    if (mSpin[i] + spin < 0.0f) mSpin[i] += kTwoPi;
    mSpin[i] += spin;
    ModelInstance* part = mpWheels[i];
    if (part == nullptr) continue;
    const cMatrix33 steer = i < 2 ? cMatrix33::RotationY(mSteer) : kMatrix33Identity;
    // With row vectors the leftmost matrix acts first: the wheel spins about its axle, then
    // steers, then takes the car's orientation. In another order a steered wheel would wobble.
    // Only wheels 0 and 1 steer.
    part->mMatrix = cMatrix33::RotationX(mSpin[i]) * steer * orientation;
    part->mPosition = LocalToWorldPoint(mWheelPoints[i]);
    part->mTint1 = cARGB(mTint[0], mTint[1], mTint[2], mTint[3]);
  }
  // Stored last, since everything above still compares with the previous frame.
  mPreviousPosition = position;
  mPreviousOrientation = orientation;
}

void TrafficVehicle::UpdateImpostor(cImposter* impostor) {
  if (impostor == nullptr) return;
  impostor->SetTransform(mBody.mPosition, mBody.mRotation, mBoundsMin, mBoundsMax, 0);
  // Decided for each camera on its own, so one viewport can show the real models while another,
  // farther away, leaves the choice to the impostor.
  for (int32_t c = 0; c < impostor->GetCameraCount(); ++c) {
    uint32_t mode = cImposter::kModeAuto;
    if (impostor->GetViewDepth(c) < kBillboardDistance)
      mode = mbDraw != 0 ? cImposter::kModeModels : cImposter::kModeHidden;
    impostor->SetMode(c, mode);
    impostor->SetWeight(c, 1.0f);
  }
}

// ---- The substep ----

int32_t TrafficVehicle::StepTrafficDriver(float dt) {
  // 1 tells the body that the driver has placed it this substep.
  return mpSlot != nullptr && mpSlot->mpDriver != nullptr && mpSlot->mpDriver->Update(dt) ? 1 : 0;
}

// A driving car moves along its road although the physics does not carry it. In a replay the
// recorded poses move it, so the answer is no.
bool TrafficVehicle::IsMovedWhileFrozen() const {
  return mbPhysical != 0 && mpSlot != nullptr && mpSlot->mpDriver != nullptr &&
         mpSlot->mpDriver->GetState() == TrafficDriver::kDriving && !GetTrafficWorld().IsReplayPlaying();
}

void TrafficVehicle::PreCollide(float dt) {
  TrafficPlayer player;
  TrafficWorld& world = GetTrafficWorld();
  if (world.GetPlayer(0, player) && player.mpBody != nullptr) {
    // The first contact with player 0 settles it; more contact points of the same touch would
    // count the hit again within the substep.
    for (BodyContact* contact = mBody.mpFirstContact; contact != nullptr; contact = contact->mpNext) {
      if (contact->mpOtherBody != player.mpBody) continue;
      // A real touch scores neither a jump nor a near miss.
      mbOver = mbScraped = 0;
      // Marking both as scored blocks them until CheckNearMiss sees the player beyond kForgetGap
      // and clears the marks.
      mbJumpScored = mbNearMissScored = 1;
      // Mended: a pair contact's relative velocity is first worked out by the
      // solver, after this; read before it, every hit looked like a rest.
      // The solver works it out again from the same velocities.
      contact->UpdateRelativeVelocity();
      if (contact->mRelativeVelocity.LengthSquared() > kHitSpeedSquared) {
        // The flag is still clear at the first hit after a reset, so the message comes once, while
        // CountTrafficHit runs for each substep that hits.
        if (gTrafficHitFlag == 0)
          DebugTrace("AI traffic: player 0 hits a car at %.1f m/s\n",
                     static_cast<double>(contact->mRelativeVelocity.Length()));
        gTrafficHitFlag = 1;
        world.CountTrafficHit();
      }
      break;
    }
  }
  // Comes after the check and runs whether or not the player was touched.
  mBody.ResolveContacts(dt);
}

void TrafficVehicle::ApplyForces(float dt) { mBody.ApplyForces(dt); }

void TrafficVehicle::PostForces(float dt) { mBody.ApplyCollisionImpulses(dt); }

void TrafficVehicle::PostPhysicsUpdate(float dt) {
  TrafficWorld& world = GetTrafficWorld();
  // Poses come from the records during a replay; integrating as well would move the car away from
  // them.
  if (world.IsReplayPlaying()) return;
  mBody.Integrate(dt);
  TrafficPlayer player;
  if (world.GetPlayer(0, player) && player.mpBody != nullptr &&
      world.SharesRegion(mBody.mPosition, player.mpBody->mPosition)) {
    // The jump goes first: it sets mbOver and mbNearMissScored, which keep CheckNearMiss from
    // scoring the same pass in this substep.
    CheckJumpOver(player.mpBody->mPosition);
    CheckNearMiss(player);
  }
  if (mpLightSet != nullptr) mpLightSet->Update(dt);
}

void TrafficVehicle::PostPhysicsAlways(float dt) {
  if (GetTrafficWorld().IsReplayPlaying()) return;
  mBody.FrozenPostPhysics(dt);
}

void TrafficVehicle::ClearContacts() { mBody.ClearContacts(); }

void TrafficVehicle::SyncFromBody() {
  // Shifts the volume by what the contacts pushed the body out, without a full rebuild;
  // UpdateAttachments later sets it to the body's whole pose.
  if (mpVolume != nullptr && mBody.mPushOut.LengthSquared() > 0.0f) mpVolume->Translate(mBody.mPushOut);
}

void TrafficVehicle::UpdateAttachments(float) {
  if (mpVolume != nullptr) mpVolume->MoveTo(mBody.mPosition, mBody.mRotation);
}

// Follows one pass over the car: it notes where the player enters the space above the roof and, on
// leaving, scores if the crossing was long enough. After that mbJumpScored blocks it until
// CheckNearMiss clears it.
void TrafficVehicle::CheckJumpOver(const cVector3& player) {
  if (mbJumpScored != 0 || mpVolume == nullptr || IsEmpty(mpVolume->mBounds)) return;
  const cBBox& box = mpVolume->mBounds;
  const float height = box.max.y - box.min.y;
  // The space has the footprint of the collision bounds. For a box from y 0 to 1.5 it runs from
  // above 1.5 up to 3.0 plus kJumpHeadroom.
  const bool inside = player.x > box.min.x && player.x <= box.max.x && player.z > box.min.z && player.z <= box.max.z &&
                      player.y > box.max.y && player.y <= box.max.y + height + kJumpHeadroom;
  if (inside) {
    // A bike overhead: the driver flashes.
    if (mpLightSet != nullptr) mpLightSet->Start();
    // Only the first substep overhead sets the entry point; overwriting it later would shrink the
    // measured crossing to nothing.
    if (mbOver == 0) {
      mJumpEntry = player;
      mbOver = 1;
      mbNearMissScored = 1;
    }
    return;
  }
  if (mbOver == 0) return;
  mJumpExit = player;
  mbOver = 0;
  mbJumpScored = 1;
  const float dx = mJumpExit.x - mJumpEntry.x, dz = mJumpExit.z - mJumpEntry.z;
  // The horizontal way must beat the shortest side, so a hop in and out at one edge does not
  // count. If that side is 2.0, a way of (1.5, 1.5) scores, as 4.5 is more than 4.0. A failed try
  // still sets mbJumpScored.
  const float shortest = std::min({box.max.x - box.min.x, box.max.z - box.min.z, height + kJumpHeadroom});
  if (dx * dx + dz * dz > shortest * shortest) {
    GetTrafficWorld().AddComboScore(TrafficWorld::kCarJumpKind, TrafficWorld::kCarJumpText);
  }
}

// Scores in two stages: the player must first come within kScrapeGap and then, still fast and not
// crashed, get away beyond kEscapeGap.
void TrafficVehicle::CheckNearMiss(const TrafficPlayer& player) {
  if (player.mpBody == nullptr) return;
  float playerRadius = 0.0f;
  if (player.mpVolume != nullptr && !IsEmpty(player.mpVolume->mBounds))
    playerRadius = 0.5f * (player.mpVolume->mBounds.max - player.mpVolume->mBounds.min).Length();
  // The distance between two bounding spheres: centres 4.0 apart with radii 2.5 and 1.0 leave 0.5.
  // It goes negative when the spheres overlap, which is not yet a touch.
  const float gap = (player.mpBody->mPosition - mBody.mPosition).Length() - GetRadius() - playerRadius;
  if (gap < kScrapeGap) mbScraped = 1;
  if (gap > kForgetGap) {
    // Far enough away, the encounter is over, and the next pass can score both a jump and a near
    // miss again.
    mbScraped = mbJumpScored = mbNearMissScored = 0;
    return;
  }
  if (mbOver != 0 || mbNearMissScored != 0) return;
  const float relative = (player.mpBody->mLinearVelocity - mBody.mLinearVelocity).Length();
  // Dropping to a low relative speed forgets the close approach, so waiting beside a car and then
  // riding off earns nothing.
  if (relative < kNearMissSpeed) {
    mbScraped = 0;
    return;
  }
  if (mbScraped != 0 && gap > kEscapeGap && !player.mbCrashed) {
    if (mpLightSet != nullptr) mpLightSet->Start();
    GetTrafficWorld().AddComboScore(TrafficWorld::kNearMissKind, TrafficWorld::kNearMissText);
    mbNearMissScored = 1;
  }
}

// ---- Replay ----

PoseRecord* TrafficVehicle::NewRecord() {
  ReplayReserve();
  auto* record = static_cast<PoseRecord*>(ReplayRecorder::Alloc(static_cast<int32_t>(sizeof(PoseRecord))));
  // The record is raw memory from the recorder and no constructor runs, so the link must be
  // cleared by hand. The recorder owns the memory; nothing here deletes it.
  if (record != nullptr) record->mpNext = nullptr;
  return record;
}

void TrafficVehicle::ReplayBeginRecording(int32_t recordIndex) {
  Entity::ReplayBeginRecording(recordIndex);
  mReplayRecordSize = static_cast<int32_t>(sizeof(PoseRecord));
  // Cleared first, so that if no record can be had, mpCurrentRecord stays null and
  // ReplayRecordFrame adds nothing.
  mpFirstRecord = mpCurrentRecord = nullptr;
  PoseRecord* record = NewRecord();
  if (record == nullptr) return;
  ReplayLinkRecord(record);
  record->mIndex = static_cast<uint32_t>(recordIndex);
  record->mPosition = mBody.mPosition;
  record->mRotation = cQuat::FromMatrix(mBody.mRotation);
  mpFirstRecord = mpCurrentRecord = record;
}

void TrafficVehicle::ReplayRecordFrame(float fraction, int32_t recordIndex) {
  if (mpCurrentRecord == nullptr) return;
  PoseRecord* record = NewRecord();
  // Without memory this frame is left out and the chain stays whole; the next record blends from
  // the same last one.
  if (record == nullptr) return;
  ReplayLinkRecord(record);
  const PoseRecord& last = *mpCurrentRecord;
  const cVector3 movement = mBody.mPosition - last.mPosition;
  const bool teleported = movement.LengthSquared() > kTeleportSquared;
  const cQuat now = SameHemisphere(last.mRotation, cQuat::FromMatrix(mBody.mRotation));
  record->mIndex = static_cast<uint32_t>(recordIndex);
  // A respawn's jump is stored as it is, never blended.
  record->mPosition = teleported ? mBody.mPosition : last.mPosition + movement * fraction;
  record->mRotation = teleported ? Normalised(now) : Normalised(cQuat::Slerp(last.mRotation, now, fraction));
  mpCurrentRecord->mpNext = record;
  mpCurrentRecord = record;
}

void TrafficVehicle::ReplayPlayFrame(float fraction) {
  const PoseRecord* current = mpCurrentRecord;
  if (current == nullptr) return;
  const PoseRecord* next = current->mpNext;
  cVector3 position = current->mPosition;
  cQuat rotation = current->mRotation;
  // At the last record there is nothing to blend towards, so the car holds that pose.
  if (next != nullptr) {
    const cVector3 movement = next->mPosition - current->mPosition;
    // Across a respawn's jump the car stays at the old place until ReplaySeek moves on to the next
    // record, instead of sliding across the level.
    if (movement.LengthSquared() <= kTeleportSquared) position = current->mPosition + movement * fraction;
    rotation = cQuat::Slerp(current->mRotation, SameHemisphere(current->mRotation, next->mRotation), fraction);
  }
  mBody.SetPositionAndOrientation(position, Normalised(rotation));
  // The records alone move the car, so no velocity may be left over from before the replay.
  mBody.SetVelocity(cVector3(0.0f, 0.0f, 0.0f), cVector3(0.0f, 0.0f, 0.0f));
}

// Looks forward only, from the current record, for the first one at or after the index: with
// records 3, 5 and 9, index 6 lands on 9. If there is none, the current record stays and the
// answer is false.
bool TrafficVehicle::ReplaySeek(int32_t recordIndex) {
  const uint32_t target = static_cast<uint32_t>(recordIndex);
  PoseRecord* record = mpCurrentRecord;
  while (record != nullptr && record->mIndex < target) record = record->mpNext;
  if (record == nullptr) return false;
  mpCurrentRecord = record;
  return true;
}

void TrafficVehicle::ReplayBeginPlayback(int32_t segment) {
  PoseRecord* first = nullptr;
  // The segments form a ring: the search begins at the one asked for, wraps past the last to 0 and
  // takes the first that holds a record of this car. If all are empty, both pointers end up null
  // and ReplayPlayFrame does nothing.
  for (int32_t k = 0; k < Entity::kReplaySegmentCount && first == nullptr; ++k) {
    first = static_cast<PoseRecord*>(FirstSegmentRecord(mReplayChannel, (segment + k) % Entity::kReplaySegmentCount));
  }
  mpFirstRecord = mpCurrentRecord = first;
}

bool WasTrafficHitThisFrame() { return gTrafficHitFlag != 0; }
