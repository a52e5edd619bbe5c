// TrashObject: set-up and loading of the parts, the hits, breaking apart
// and shedding, and the body's mass centre and collision.
#include "world/TrashObject.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Stopwatch.h"
#include "anim/JigPhysics.h"
#include "core/files/Files.h"
#include "physics/body/BodyContact.h"
#include "physics/body/InertiaTensors.h"
#include "render/frame/Frame.h"
#include "render/image/Image.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "world/ObjectList.h"
#include "world/SessionNotify.h"
#include "world/TrashEffect.h"
#include "world/TrashPart.h"
#include "world/WorldHooks.h"
#include "world/WorldText.h"

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};
// A centre point further out than this is no position in a level.
constexpr float kMaxCoordinate = 1.0e6f;

bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const cMatrix33& m) { return Finite(m.row[0]) && Finite(m.row[1]) && Finite(m.row[2]); }

bool Usable(const cVector3& p) {
  return Finite(p) && std::fabs(p.x) <= kMaxCoordinate && std::fabs(p.y) <= kMaxCoordinate &&
         std::fabs(p.z) <= kMaxCoordinate;
}

cTexture* LoadEnvironmentTexture(const char* name) {
  return GetTextureManager() != nullptr ? GetTextureManager()->LoadTexture(name, kImageFormatAuto, 1, 0, -1) : nullptr;
}

// Takes the pointer by reference and nulls it, so freeing the same member twice, as a Shutdown
// followed by the destructor does, is harmless.
void FreeTexture(cTexture*& texture) {
  if (texture != nullptr && GetTextureManager() != nullptr) GetTextureManager()->FreeTexture(texture);
  texture = nullptr;
}

void AddSearchPath(const char* path) {
  if (GetTextureManager() != nullptr) GetTextureManager()->GetSearchPaths().AddPath(path);
  if (GetModelManager() != nullptr) GetModelManager()->GetSearchPaths().AddPath(path);
}

void RemoveSearchPath(const char* path) {
  if (GetTextureManager() != nullptr) GetTextureManager()->GetSearchPaths().RemovePath(path);
  if (GetModelManager() != nullptr) GetModelManager()->GetSearchPaths().RemovePath(path);
}

// Part numbers in file names start at 1, while the array starts at 0: number 3 of the bike is
// TrashBike_part3part.rom and lives in mpParts[2]. False means the name could not be formatted,
// which ends the search for parts.
bool PartFile(char* out, const char* folder, const char* stem, int32_t number) {
  return FormatWorldName(out, kWorldPathBytes, "%s\\%s_part%dpart.rom", folder, stem, number);
}

}  // namespace

TrashObject::TrashObject(JigPhysics* physics)
    : PhysicalEntity(kEntityKindTrashObject), mpPhysics(physics != nullptr ? physics : &GetWorldJigPhysics()) {
  // The script layer owns its trash objects.
  mbAutoDelete = 0;
}

// The body leaves the physics first, before the parts and the effect that belong to it go.
// SetBody(nullptr) comes last because mBody is a member and the base class must not be left
// pointing at it.
TrashObject::~TrashObject() {
  if (mBody.mpPhysics != nullptr) mBody.mpPhysics->RemoveBody(&mBody);
  Shutdown();
  delete mpEffect;
  mpEffect = nullptr;
  ObjectList::RemoveFromAllLists(this);
  SetBody(nullptr);
}

TrashPart* TrashObject::GetPart(int32_t i) const { return i >= 0 && i < mPartCount ? &mpParts[i] : nullptr; }

void TrashObject::FreeParts() {
  // Each part leaves every list as it goes, detached ones the Physical list.
  mpParts.Reset();
  mPartCount = 0;
  // With -1 the loops that run from 0 to mLastAttached do nothing, and LoseLastPart takes its
  // breaking branch instead of indexing the array.
  mLastAttached = -1;
}

void TrashObject::Shutdown() {
  FreeParts();
  FreeTexture(mpEnvTexture1);
  FreeTexture(mpEnvTexture2);
}

void TrashObject::Activate() {
  Entity::Activate();
  for (int32_t i = 0; i < mPartCount; ++i)
    if (mpParts[i].IsAttached()) mpParts[i].Activate();
}

void TrashObject::Update() {
  const Stopwatch* stopwatch = Renderer::GetFrameStopwatch();
  // Hits come before placement because they can detach parts and move the mass centre; the parts
  // still attached are then placed from the offsets that result.
  UpdateHits(stopwatch != nullptr ? stopwatch->GetDelta() : 0.0f);
  UpdateAttachedParts();
}

void TrashObject::PostPhysicsAlways(float) { UpdateWorldGrid(); }

void TrashObject::StorePrevVelocity() { mPrevVelocity = mBody.mLinearVelocity; }

void TrashObject::Setup(cVector3 position, cMatrix33 orientation) {
  // One bad value replaces both position and orientation, so the body does not start from a
  // half-valid pose.
  if (!Finite(position) || !Finite(orientation)) {
    DebugPrintf("Trash object: its place is not finite; it starts at the origin\n");
    position = kZero;
    orientation = kMatrix33Identity;
  }
  SetId(MakeObjectId(kEntityClassTag));
  mBody.ResetToPose(position, orientation);
  mbBroken = false;
  mbBreakEventSent = false;
  mHitsToBreak = 0;
  mTimeSinceHit = 0.0f;
  // A second Setup finds the body already in the physics and does not add it twice. The destructor
  // uses the same pointer to decide on removal.
  if (mBody.mpPhysics == nullptr) mpPhysics->AddBody(&mBody);
  SetBody(&mBody);
  mPrevVelocity = kZero;
  FreeTexture(mpEnvTexture1);
  FreeTexture(mpEnvTexture2);
  mpEnvTexture1 = LoadEnvironmentTexture("Env\\Env1");
  mpEnvTexture2 = LoadEnvironmentTexture("Env\\Env2");
  mCentreOffset = kZero;
  mHitCount = 0;
  // Setup clears the kind and, above, the hits to break, so a caller sets both after Setup. The
  // kind must be set before Load, which picks its folder and effect by it.
  mbIsPinata = false;
  SetDynamic(true);
}

bool TrashObject::Load() {
  const char* folder = mbIsPinata ? "TrashVehicles\\TrashPinata" : "TrashVehicles\\TrashBike";
  const char* stem = mbIsPinata ? "TrashPinata" : "TrashBike";
  // Loading again starts from nothing.
  FreeParts();
  delete mpEffect;
  mpEffect = nullptr;

  // The folder is searched only while this object loads. It is removed below before the failure
  // return, so both outcomes leave the search paths as they were.
  AddSearchPath(folder);
  mpEffect = GetEffectHooks().CreateTrashEffect(mbIsPinata, this);
  if (mpEffect != nullptr) mpEffect->Bind();

  char file[kWorldPathBytes];
  FormatWorldName(file, kWorldPathBytes, "%s\\%s_parts.pts", folder, stem);
  PointFileHooks& pointFiles = GetPointFileHooks();
  PointSet* points = pointFiles.Load(file);
  const bool loaded = points != nullptr && LoadParts(*points, folder, stem);
  if (!loaded) DebugPrintf("Trash object: parts file '%s' is missing or lacks a centre point\n", file);
  // The points can go here because LoadParts copies the centres it needs into the offsets and
  // keeps no pointer into the set.
  if (points != nullptr) pointFiles.Free(points);
  RemoveSearchPath(folder);
  if (!loaded) return false;

  ObjectList::AddToRenderList(this);
  // A starting value: RecomputeMassCentre replaces it with the sum of the attached parts' masses,
  // and it stays only when that sum is not a usable weight.
  mBody.mMass = kBodyMass;
  mBody.mInvMass = 1.0f / kBodyMass;
  mBody.mFriction = 1.0f;
  mBody.mLinearResistance = {1.0f, 4.0f, 1.0f};
  mBody.SetAngularResistance({3.0f, 3.0f, 3.0f});
  cMatrix33 inertia;
  MakeBoxInertia(inertia, kBodyMass, 0.2f, 1.2f, 1.5f);
  mBody.SetInertiaTensor(inertia);
  mBody.UpdateWorldInertia();
  for (int32_t i = 0; i < mPartCount; ++i) mpParts[i].PlaceAttached();
  // Must come before RebuildCollision, which uses the mass and the part offsets set here for the
  // spheres and the inertia.
  RecomputeMassCentre();
  RebuildCollision();
  return true;
}

bool TrashObject::LoadParts(const PointSet& points, const char* folder, const char* stem) {
  // Everything is checked before anything changes: the centre of the
  // object and of every part that has a model file.
  const cVector3* centre4 = points.FindPoint("centre4");
  if (centre4 == nullptr || !Usable(*centre4)) return false;
  cFileSystemManager* files = cFileSystemManager::Instance();
  char file[kWorldPathBytes];
  char name[kWorldPointNameBytes];
  cVector3 centres[kMaxParts];
  int32_t count = 0;
  // The search ends at the first missing number, so with files 1, 2 and 4 two parts load. No file
  // at all gives a count of 0, which still loads as an object without parts.
  while (files != nullptr && count < kMaxParts && PartFile(file, folder, stem, count + 1) && files->Exists(file)) {
    FormatWorldName(name, kWorldPointNameBytes, "centre%d", count + 1);
    const cVector3* centre = points.FindPoint(name);
    if (centre == nullptr || !Usable(*centre)) return false;
    centres[count++] = *centre;
  }
  if (count == kMaxParts && PartFile(file, folder, stem, count + 1) && files->Exists(file))
    DebugPrintf("Trash object: only the first %d parts are used\n", kMaxParts);

  mCentreOffset = -*centre4;
  mBody.SetPositionAndOrientation(mBody.mPosition + mCentreOffset, mBody.mOrientation);
  mBounds.Reset();
  if (count > 0) {
    mpParts.Reset(new (std::nothrow) TrashPart[static_cast<size_t>(count)]);
    if (mpParts == nullptr) {
      DebugPrintf("Trash object: no memory for %d parts\n", count);
      return false;
    }
  }
  // Set only once the array exists, so the loops over mPartCount have no null array to index after
  // a failed allocation.
  mPartCount = count;
  for (int32_t n = 1; n <= count; ++n) {
    TrashPart& part = mpParts[n - 1];
    TrashPartDesc desc;
    desc.mbExists = true;
    part.Setup(this, desc, mCentreOffset);
    PartFile(file, folder, stem, n);
    // A part whose model fails to load still counts and is attached; it just gets no environment
    // textures.
    if (part.LoadModel(file)) {
      part.mModel.mpModel->SetEnvironmentTexture(0, mpEnvTexture1);
      part.mModel.mpModel->SetEnvironmentTexture(1, mpEnvTexture2);
    }
    // Offsets are relative to the object's centre. With centre4 at (0, 2, 0) mCentreOffset is (0,
    // -2, 0), and a part centre at (0, 2.5, 0) becomes the offset (0, 0.5, 0).
    part.mOffset = centres[n - 1] + mCentreOffset;
    if (part.mbHasModel) {
      const cBBox& model = part.GetModelBounds();
      mBounds.AddPoint(model.min + part.mOffset);
      mBounds.AddPoint(model.max + part.mOffset);
    }
    part.AttachToOwner();
    mLastAttached = n - 1;
  }
  return true;
}

// Moves the body alone: hit counts, the broken state and detached parts stay as they are, and a
// pose that is not finite is ignored.
void TrashObject::Respot(const cVector3& position, const cMatrix33& orientation) {
  if (Finite(position) && Finite(orientation)) mBody.ResetToPose(position, orientation);
}

// ---------------------------------------------------------------------------
// Hits

bool TrashObject::TouchesPlayerVehicle() const {
  const cPhysicsBody* vehicle = GetPlayerHooks().GetVehicleBody(0);
  if (vehicle == nullptr) return false;
  // The vehicle may stand on either side of a contact, so both bodies are compared.
  for (const BodyContact* c = mBody.mpFirstContact; c != nullptr; c = c->mpNext)
    if (c->mpBody == vehicle || c->mpOtherBody == vehicle) return true;
  return false;
}

void TrashObject::UpdateHits(float dt) {
  // The jolt below is the squared change of velocity over dt, not an acceleration: a change of 2
  // within 0.02 seconds gives 4 / 0.02 = 200. kHardJolt must be tuned on that scale.
  const cVector3 v = mBody.mLinearVelocity;
  // Without time there is no jolt to measure.
  const float jolt = dt > 0.0f ? (v - mPrevVelocity).LengthSquared() / dt : 0.0f;
  if (mbBroken) return;
  if (mbIsPinata) {
    // A hit needs all three: time since the last one, a hard jolt and contact with the player's
    // vehicle. The interval keeps one collision lasting several frames from counting as several
    // hits.
    if (mTimeSinceHit > kPinataHitInterval && jolt > kHardJolt && TouchesPlayerVehicle()) {
      mTimeSinceHit = 0.0f;
      ++mHitCount;
      // The count has just gone up, so a limit of 3 breaks the pinata on its third hit, while a
      // limit of 0 is not matched.
      if (mHitCount == mHitsToBreak) BreakApart();
    }
  } else {
    // Unlike the pinata, the bike needs no contact with the player and has no interval, so each
    // frame with a hard jolt counts.
    if (jolt > kHardJolt) {
      ++mHitCount;
      DebugTrace("Trash object: hard jolt %d\n", static_cast<int>(mHitCount));
    }
    if (mHitCount <= kJoltsPerShed) {
      // The comparison is strict: a limit of 3 breaks the bike on its fourth jolt. A limit of 0
      // selects shedding below, and a negative one neither breaks nor sheds.
      if (mHitsToBreak >= 1 && mHitCount > mHitsToBreak) BreakApart();
    } else if (mHitsToBreak != 0) {
      if (mHitsToBreak >= 1 && mHitCount > mHitsToBreak) BreakApart();
    } else {
      // The towed trash bike sheds its last attached part at every sixth
      // hard jolt.
      LoseLastPart();
      mHitCount = 0;
    }
  }
  mTimeSinceHit += dt;
  mPrevVelocity = v;
  // In the frame of the break the effect still gets this step after its Burst; from the next frame
  // the mbBroken test above returns first.
  if (mpEffect != nullptr) mpEffect->Step(dt, 0);
}

// The flag lets the session hear of a break once, until Setup clears it.
void TrashObject::SendBreakEvent() {
  if (mbBreakEventSent) return;
  mbBreakEventSent = true;
  NotifySession(kSessionEventTrashObjectBroke, 0);
}

void TrashObject::BreakApart() {
  for (int32_t i = 0; i <= mLastAttached && i < mPartCount; ++i) mpParts[i].Detach();
  DebugPrintf("Trash object: broken apart after %d hits, %d parts loose\n", static_cast<int>(mHitCount),
              static_cast<int>(mLastAttached < mPartCount ? mLastAttached + 1 : mPartCount));
  mbBroken = true;
  SendBreakEvent();
  if (mpEffect != nullptr) mpEffect->Burst();
}

void TrashObject::LoseLastPart() {
  // Three parts (or fewer) stay on: the object breaks instead, and no part
  // below index 0 is ever asked to come off.
  if (mLastAttached < kPartsKept) {
    if (mbBroken) return;
    DebugPrintf("Trash object: broken with %d parts still on\n", static_cast<int>(mLastAttached + 1));
    mbBroken = true;
    SendBreakEvent();
    if (mpEffect != nullptr) mpEffect->Burst();
    return;
  }
  // The order matters. The part must be detached before the mass centre is worked out, since that
  // loop stops at the first detached part, and the index must drop before RebuildCollision, which
  // runs up to it.
  mpParts[mLastAttached].Detach();
  DebugPrintf("Trash object: part %d shaken loose\n", static_cast<int>(mLastAttached + 1));
  RecomputeMassCentre();
  --mLastAttached;
  RebuildCollision();
}

void TrashObject::UpdateAttachedParts() {
  for (int32_t i = 0; i < mPartCount; ++i)
    if (mpParts[i].mbAttached && mpParts[i].mbHasModel) mpParts[i].PlaceAttached();
}

// ---------------------------------------------------------------------------
// Mass centre and collision

void TrashObject::RecomputeMassCentre() {
  const cMatrix33& rotation = mBody.mRotation;
  // A copy, because SetPositionAndOrientation moves the body before the shift has been applied to
  // the offsets.
  const cVector3 oldPosition = mBody.mPosition;
  cVector3 weighted = kZero;
  float mass = 0.0f;
  // Parts come off from the end, so the attached ones form an unbroken run from index 0 and the
  // first detached part can end the loop.
  for (int32_t i = 0; i < mPartCount && mpParts[i].IsAttached(); ++i) {
    const TrashPart& part = mpParts[i];
    weighted += (oldPosition + part.mOffset * rotation) * part.mBody.mMass;
    mass += part.mBody.mMass;
  }
  // No attached weight: the body keeps the mass it has.
  if (!(mass > 0.0f) || !std::isfinite(mass) || !Finite(weighted)) return;
  // Example without rotation, the body at 0: masses 1 and 3 at x offsets 0 and 4 give 12 / 4 = 3.
  // The body moves to 3, the offsets become -3 and 1, and the parts stay at 0 and 4.
  const cVector3 centre = weighted * (1.0f / mass);
  const cVector3 shift = centre - oldPosition;
  mBody.SetPositionAndOrientation(centre, mBody.mOrientation);
  mBody.mMass = mass;
  mBody.mInvMass = 1.0f / mass;
  // Part offsets are centre%d + mCentreOffset: the shift of the body comes
  // off both, so every part keeps its place in the world.
  const cVector3 shiftInBody = rotation.Transform(shift);
  mCentreOffset -= shiftInBody;
  for (int32_t i = 0; i < mPartCount && mpParts[i].IsAttached(); ++i) mpParts[i].mOffset -= shiftInBody;
}

void TrashObject::RebuildCollision() {
  // Sized for the largest case; it relies on LoadParts stopping at kMaxParts and on no part
  // holding more than kMaxSpheres spheres.
  cSphere spheres[kMaxParts * TrashPart::kMaxSpheres];
  int32_t count = 0;
  for (int32_t i = 0; i <= mLastAttached && i < mPartCount; ++i) {
    const TrashPart& part = mpParts[i];
    if (!part.mbAttached) continue;
    for (int32_t s = 0; s < part.mSpheres.mCount; ++s) {
      const cSphere& sphere = part.mSpheres.mpLocal[s];
      // Part and body share their axes while attached, so adding the offset is enough to bring a
      // sphere into the body's space.
      spheres[count++] = cSphere(sphere.centre + part.mOffset, sphere.radius);
    }
  }
  CollisionSphereSet& set = mBody.mVolume;
  if (!set.CopySpheres(spheres, count)) DebugPrintf("Trash object: no memory for its collision\n");
  set.mpOwner = &mBody;
  set.SetTransform(mBody.mPosition, mBody.mRotation);
  // Without spheres there are no bounds to measure, so a unit box stands in and the inertia does
  // not come from a size of zero.
  cVector3 size{1.0f, 1.0f, 1.0f};
  if (set.mCount > 0) size = set.mBounds.max - set.mBounds.min;
  cMatrix33 inertia = kMatrix33Identity;
  if (Finite(size)) MakeBoxInertia(inertia, mBody.mMass, size.x, size.y, size.z);
  mBody.SetInertiaTensor(inertia);
  // The world inertia follows from the tensor just set, so it has to be refreshed after it.
  mBody.UpdateWorldInertia();
  UpdateAttachments(0.0f);
}
