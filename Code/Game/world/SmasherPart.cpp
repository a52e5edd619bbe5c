// SmasherPart: building a part from its points, breaking it loose, its
// substep hooks, expiry and the replay records.
#include "world/SmasherPart.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundSystem.h"
#include "physics/body/BodyContact.h"
#include "physics/body/InertiaTensors.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/SmashPartCollisionVolume.h"
#include "physics/sim/SmashBodyPool.h"
#include "render/image/Image.h"
#include "render/mesh/Mesh.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "world/EntityReplayTable.h"
#include "world/ObjectList.h"
#include "world/WorldHooks.h"
#include "world/WorldText.h"

// Turns a group of named points and a model into one piece of debris that can be knocked loose,
// simulated, expired and played back. Building leaves the part at its rest pose with no body.
// BreakLoose borrows a pooled body, gives it velocities and enters the part in the world's lists;
// Remove takes all of that back. In between, the substep hooks drive the body and copy its pose to
// the model, while in playback the records pose the model directly. This counter is shared by all
// parts and must change together with a part's kCountedVisible flag.
int32_t SmasherPart::sVisibleCount = 0;

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};
constexpr float kFarPoint = 9999.0f;

bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Usable(const cVector3& p) {
  return Finite(p) && std::fabs(p.x) <= SmasherPart::kMaxCoordinate && std::fabs(p.y) <= SmasherPart::kMaxCoordinate &&
         std::fabs(p.z) <= SmasherPart::kMaxCoordinate;
}

// A uniform scale an instance can be divided by.
float UsableScale(float scale) { return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f; }

// The divisor must be positive and finite, so callers pass a scale that went through UsableScale.
cMatrix33 Unscaled(const cMatrix33& m, float scale) {
  cMatrix33 out = m;
  out.Divide(scale);
  return out;
}

// Expects a matrix without scale, which is why callers hand it ModelRotation or RestRotation and
// not the model's matrix itself.
cQuat QuatOf(const cMatrix33& m) {
  cQuat q = cQuat::FromMatrix(m);
  q.NormaliseSafe();
  return q;
}

cTexture* LoadEnvironmentTexture(const char* name) {
  return GetTextureManager() != nullptr ? GetTextureManager()->LoadTexture(name, kImageFormatAuto, 1, 0, -1) : nullptr;
}

void FreeTexture(cTexture*& texture) {
  if (texture != nullptr && GetTextureManager() != nullptr) GetTextureManager()->FreeTexture(texture);
  texture = nullptr;
}

}  // namespace

bool WasDrawnThisFrame(const ModelInstance& instance) {
  // The physics of a frame runs before that frame is drawn: the last picture
  // shown is the one before, and a part in it is still in view.
  const uint32_t frame = Renderer::GetFrameNumber();
  // An instance stamped 41 counts as drawn while the frame number is 41 or 42, and no longer at
  // 43.
  return instance.mDrawnThisFrame != 0 && (instance.mFrameStamp == frame || instance.mFrameStamp + 1u == frame);
}

void* FirstSegmentRecord(int32_t channel, int32_t segment) {
  EntityReplayTable* table = GetEntityReplayTable();
  void** slots = table != nullptr && channel >= 0 ? table->GetSegmentSlots(channel) : nullptr;
  if (slots == nullptr) return nullptr;
  const int32_t n = Entity::kReplaySegmentCount;
  // The double modulo brings a negative segment into range as well: with ten slots, -1 becomes 9
  // and 12 becomes 2.
  const int32_t start = ((segment % n) + n) % n;
  for (int32_t i = 0; i < n; ++i)
    if (void* record = slots[(start + i) % n]) return record;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Construction

SmasherPart* SmasherPart::Create(const SmasherPartSpec& spec) {
  SmasherPart* part = CreateEntity<SmasherPart>(spec);
  if (part == nullptr) return nullptr;
  // Whatever can fail happens in Build, since a constructor cannot report failure. A half-built
  // part is deleted here, and the destructor copes with the members that are still null.
  if (!part->Build(spec)) {
    delete part;
    return nullptr;
  }
  return part;
}

SmasherPart::SmasherPart(const SmasherPartSpec& spec) : PhysicalEntity(kEntityKindSmasher) {
  // The smasher owns its parts.
  mbAutoDelete = 0;
  SetDynamic(true);
  mLife = spec.mLife;
  mShardCue = spec.mShardCue;
  SetId(MakeObjectId(kEntityClassTag));
}

bool SmasherPart::Build(const SmasherPartSpec& spec) {
  if (spec.mpName == nullptr || spec.mpPoints == nullptr || spec.mpIntact == nullptr || spec.mIndex < 0) return false;
  // Files and points count from 1, so index 0 reads "_part1part.rom" and "part1point1".
  const int32_t number = spec.mIndex + 1;
  mpEnvTexture1 = LoadEnvironmentTexture("Env\\Env1");
  mpEnvTexture2 = LoadEnvironmentTexture("Env\\Env2");

  char file[kWorldPathBytes];
  if (!FormatWorldName(file, kWorldPathBytes, "%s_part%dpart.rom", spec.mpName, number)) {
    DebugPrintf("Smasher '%s': the name of part %d is too long\n", spec.mpName, number);
    return false;
  }
  if (mModel.LoadModel(file, 0, 0, nullptr, 0) == 0) {
    DebugPrintf("Smasher '%s': part model '%s' failed to load; the part is left out\n", spec.mpName, file);
    return false;
  }
  mModel.mpModel->SetEnvironmentTexture(0, mpEnvTexture1);
  mModel.mpModel->SetEnvironmentTexture(1, mpEnvTexture2);

  cVector3 points[kMaxPoints];
  int32_t count = 0;
  char name[kWorldPointNameBytes];
  for (int32_t j = 1; j <= kMaxPoints; ++j) {
    FormatWorldName(name, kWorldPointNameBytes, "part%dpoint%d", number, j);
    const cVector3* point = spec.mpPoints->FindPoint(name);
    // The first missing number ends the list. With points 1, 2 and 4 in the file, only 1 and 2 are
    // used.
    if (point == nullptr) break;
    if (!Usable(*point)) {
      DebugPrintf("Smasher '%s': point '%s' is not a usable position; part %d is left out\n", spec.mpName, name,
                  number);
      return false;
    }
    points[count++] = *point;
  }
  if (count == 0) {
    DebugPrintf("Smasher '%s': part %d has no points and is left out\n", spec.mpName, number);
    return false;
  }
  // The mean of the points, in the space of the intact model, becomes the part's centre; the body
  // later turns about it.
  cVector3 centroid = kZero;
  for (int32_t i = 0; i < count; ++i) centroid += points[i];
  centroid *= 1.0f / static_cast<float>(count);

  const ModelInstance& intact = *spec.mpIntact;
  // The intact object's scale is divided out and the part model's own scale goes into the rest
  // matrix below, as the two may differ.
  const cMatrix33 rotation = Unscaled(intact.mMatrix, UsableScale(intact.mScale));
  // Vectors multiply from the left. A centroid of (0, 2, 0) under an unrotated object at (10, 0,
  // 5) gives a rest position of (10, 2, 5). The offset is then (0, -2, 0), and the model origin
  // lands on (10, 0, 5) again, exactly where the intact object is.
  mRestPosition = intact.mPosition + centroid * rotation;
  mRestMatrix = Matrix3::Scaled(rotation, ModelScale());
  mCentreOffset = -centroid;
  mModel.mPosition = mRestPosition + mCentreOffset * rotation;
  mModel.mMatrix = mRestMatrix;

  if (spec.mbUseCollision) {
    // A point named for this part can switch either option on but not off. Only its presence
    // counts; its position is not read.
    bool forceBox = spec.mbForceBox;
    bool noCentralSphere = spec.mbNoCentralSphere;
    if (FormatWorldName(name, kWorldPointNameBytes, "part%dforcebox", number) && spec.mpPoints->FindPoint(name))
      forceBox = true;
    if (FormatWorldName(name, kWorldPointNameBytes, "part%dnocentralsphere", number) && spec.mpPoints->FindPoint(name))
      noCentralSphere = true;
    // A box that cannot be built falls through to the spheres, so only a failure of the spheres
    // gives up the part.
    const bool box = forceBox && BuildBox(points, count, rotation);
    if (!box && !BuildSpheres(points, count, centroid, rotation, !noCentralSphere, spec.mCentralSphereScale)) {
      DebugPrintf("Smasher '%s': no memory for the collision of part %d\n", spec.mpName, number);
      return false;
    }
  }
  // The volume is null here when the spec asks for no collision; the code that uses it later
  // checks for that.
  SetCollisionVolume(mpVolume);
  // No body is held yet, so this only stores the mass. AcquireBody calls SetMass again to pass it
  // on to the body.
  SetMass(0.1f);
  mPartFlags = 0;
  mAge = 0.0f;
  mbRemovalLogged = false;
  mbShowInPlayback = false;
  mbBlendFromRest = false;
  mbRemoveAfterPlayback = false;
  return true;
}

bool SmasherPart::BuildBox(const cVector3* p, int32_t count, const cMatrix33& rotation) {
  // The box reads eight corners; a part with fewer gets its spheres.
  if (count < kBoxCorners) return false;
  // Looks for the two corners nearest to corner 0. In a true box these lie along its two shortest
  // edges, because a face diagonal is longer than either edge it spans: edges of 1, 2 and 3 give
  // neighbours at 1 and 2, with the first diagonal at about 2.24.
  int32_t a = -1, b = -1;
  float nearest = kFarPoint, second = kFarPoint;
  for (int32_t i = 1; i < kBoxCorners; ++i) {
    const float d = (p[i] - p[0]).Length();
    if (d < nearest) {
      // The old nearest corner moves down to second place before it is overwritten.
      b = a;
      second = nearest;
      a = i;
      nearest = d;
    } else if (d < second) {
      b = i;
      second = d;
    }
  }
  if (a < 0 || b < 0) return false;
  cVector3 u = p[a] - p[0];
  u.Normalise();
  cVector3 v = p[b] - p[0];
  v.Normalise();
  // The cross product gives the third axis, and crossing back replaces v by an axis square to u.
  // The three stay perpendicular even when the corners are slightly off a true box.
  cVector3 w = u.Cross(v);
  w.Normalise();
  cVector3 v2 = w.Cross(u);
  v2.Normalise();
  const cVector3 axes[3] = {u, v2, w};

  cVector3 centre = kZero;
  for (int32_t i = 0; i < kBoxCorners; ++i) centre += p[i];
  centre *= 1.0f / static_cast<float>(kBoxCorners);
  float half[3] = {0.0f, 0.0f, 0.0f};
  // Each half size is the largest reach of a corner from the centre along that axis.
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t i = 0; i < kBoxCorners; ++i) half[k] = std::max(half[k], std::fabs((p[i] - centre).Dot(axes[k])));
  // Flat corners leave a half size of zero and the box is refused. A projection that is not a
  // number also leaves zero, since std::max keeps its first argument when the comparison fails.
  for (float h : half)
    if (!(h > 0.0f)) return false;

  SmashPartCollisionVolume* box = new (std::nothrow) SmashPartCollisionVolume;
  if (box == nullptr) return false;
  box->SetTransform(mRestPosition, rotation);
  box->Build(half[0] + kBoxMargin, half[1] + kBoxMargin, half[2] + kBoxMargin);
  box->SetRotation({u, v2, w});
  // Both pointers name one object: this one keeps the exact type and is the one deleted, while
  // mpVolume serves code that takes either shape.
  mpBoxVolume = box;
  mpVolume = box;
  return true;
}

bool SmasherPart::BuildSpheres(const cVector3* p, int32_t count, const cVector3& centroid, const cMatrix33& rotation,
                               bool centralSphere, float centralSphereScale) {
  // One slot more than the points can fill, for the central sphere.
  cSphere spheres[kMaxPoints + 1];
  cBBox bounds;
  bounds.Reset();
  for (int32_t i = 0; i < count; ++i) {
    // Centres are stored relative to the centroid, because the set is placed at the body's
    // position and that is the centroid.
    spheres[i] = cSphere(p[i] - centroid, kPointRadius);
    bounds.AddSphere(spheres[i]);
  }
  int32_t total = count;
  if (centralSphere) {
    const cVector3 size = bounds.max - bounds.min;
    // Fills the middle of the part, limited by its thinnest direction. Bounds of 1.2 by 0.8 by 2
    // with a scale of 1 give a radius of 0.4; a radius under kMinCentralRadius adds no sphere.
    const float r = std::min(size.x, std::min(size.y, size.z)) * centralSphereScale * 0.5f;
    if (r >= kMinCentralRadius) spheres[total++] = cSphere(bounds.GetCentre(), r);
  }
  CollisionSphereSet* set = new (std::nothrow) CollisionSphereSet;
  if (set == nullptr) return false;
  if (!set->CopySpheres(spheres, total)) {
    // The set is not stored in a member yet, so the destructor would not find it.
    delete set;
    return false;
  }
  set->SetTransform(mRestPosition, rotation);
  mpSphereSet = set;
  mpVolume = set;
  return true;
}

SmasherPart::~SmasherPart() {
  GetReplayHooks().ForgetObject(this);
  // A part deleted while loose must return its body to the pool and lower the visible count first.
  if (mpHeldBody != nullptr) Remove(false);
  FreeTexture(mpEnvTexture1);
  FreeTexture(mpEnvTexture2);
  // Out of every list and without a body before the volume goes.
  ObjectList::RemoveFromAllLists(this);
  SetCollisionVolume(nullptr);
  // mpVolume is only a second name for one of these two and is not deleted itself.
  delete mpSphereSet;
  delete mpBoxVolume;
}

// ---------------------------------------------------------------------------
// Pose helpers

float SmasherPart::ModelScale() const { return UsableScale(mModel.mScale); }
cMatrix33 SmasherPart::RestRotation() const { return Unscaled(mRestMatrix, ModelScale()); }
cMatrix33 SmasherPart::ModelRotation() const { return Unscaled(mModel.mMatrix, ModelScale()); }

// Reverses the step that places the model from the centre. It reads the model and not the body, so
// it gives the centre at rest, in flight and in playback alike.
cVector3 SmasherPart::GetCentre() const { return mModel.mPosition - mCentreOffset * ModelRotation(); }

void SmasherPart::PutInDrawList() {
  // The flag makes repeated calls harmless: the model is added once and, in the counterpart below,
  // removed once.
  if (mbInDrawList) return;
  GetDrawListHooks().Add(&mModel);
  mbInDrawList = true;
}

void SmasherPart::TakeOutOfDrawList() {
  if (!mbInDrawList) return;
  GetDrawListHooks().Remove(&mModel);
  mbInDrawList = false;
}

// ---------------------------------------------------------------------------
// Loose and at rest

void SmasherPart::SetMass(float mass) {
  // The negated comparison also turns away a mass that is not a number. A refused mass leaves the
  // old one in force.
  if (!(mass > 0.0f) || !std::isfinite(mass)) return;
  mMass = mass;
  cPhysicsBody* body = mpHeldBody;
  if (body == nullptr) return;
  // Mass and inverse mass must agree: 0.1 goes with 10.
  body->mMass = mass;
  body->mInvMass = 1.0f / mass;
  // Stays in use when the body has no volume or the volume has no valid extents.
  cMatrix33 inertia = kMatrix33Identity;
  if (const CollisionVolume* volume = body->mpCollisionVolume) {
    const cVector3 extents = volume->mBounds.max - volume->mBounds.min;
    // An empty (never placed) volume has no extents.
    if (Finite(extents) && extents.x >= 0.0f && extents.y >= 0.0f && extents.z >= 0.0f)
      MakeBoxInertia(inertia, mass, extents.x, extents.y, extents.z);
  }
  body->SetInertiaTensor(inertia);
  body->UpdateWorldInertia();
}

bool SmasherPart::AcquireBody() {
  if (mpHeldBody == nullptr) {
    mpHeldBody = GetSmashBodyPool().Acquire();
    if (mpHeldBody == nullptr) return false;
  }
  cPhysicsBody& body = *mpHeldBody;
  const cMatrix33 rotation = RestRotation();
  // A pooled body may come from another part, so it is set up afresh before this part's own values
  // are written over the result.
  body.Setup(PhysicsBodyDesc());
  body.ResetToPose(mRestPosition, rotation);
  body.mLinearResistance = {mLinearResistance, mLinearResistance, mLinearResistance};
  body.SetAngularResistance({mAngularResistance, mAngularResistance, mAngularResistance});
  body.mHardness = mHardness;
  body.mFriction = mFriction;
  // Debris may go to sleep resting on other debris, not only on the ground.
  body.mbSleepWithoutGround = 1;
  // Must come before SetMass, which works out the inertia from the extents of the body's volume.
  body.mpCollisionVolume = mpVolume;
  SetMass(mMass);
  if (mpVolume != nullptr) {
    // An earlier flight may have left the volume elsewhere, so it goes back to the rest pose with
    // the body.
    mpVolume->MoveTo(mRestPosition, rotation);
    if (mpSphereSet != nullptr) mpSphereSet->mpOwner = &body;
    if (mpBoxVolume != nullptr) mpBoxVolume->SetBody(&body);
  }
  SetBody(&body);
  return true;
}

void SmasherPart::BreakLoose(cVector3 v, cVector3 centre, bool forced) {
  // While a replay plays, only the playback itself may break a part, and it does so with forced
  // set.
  if (GetReplayHooks().GetMode() == kReplayPlaying && !forced) return;
  // With the pool empty the part simply stays at rest, in no list and not counted.
  if (!AcquireBody()) return;
  if (!Finite(v)) v = kZero;
  if (!Finite(centre)) centre = mRestPosition;
  cPhysicsBody& body = *mpHeldBody;
  body.SetPositionAndOrientation(mRestPosition, RestRotation());

  // The limit grows with the impact speed: 0.1 at rest, 0.6 at speed 5 and 1 from speed 9 on.
  const float spinLimit = std::clamp(v.Length() * 0.1f + 0.1f, 0.1f, 1.0f);
  const cVector3 d = mRestPosition - centre;
  const float distance = d.Length();
  // The push fades with distance from the impact: 1.5 times the velocity at the centre, 0.75 times
  // at distance 1 and nothing from distance 2 on. The clamp keeps far parts from flying backwards.
  const float k = std::clamp((1.0f - 0.5f * distance) * 1.5f, 0.0f, 1.5f);
  const cVector3 linear = v * k;
  cVector3 angular = kZero;
  if (distance > 0.0f) {
    // For v (4, 0, 0) and d (0, 0, 2) the cross product is (0, -8, 0), and dividing by 4 gives a
    // spin of (0, -2, 0). The limit at speed 4 is 0.5, so the part turns at (0, -0.5, 0).
    angular = v.Cross(d) / (distance * distance);
    const float spin = angular.Length();
    // A spin too large to measure keeps no direction worth trusting.
    if (!(spin <= spinLimit)) angular = std::isfinite(spin) && spin > 0.0f ? angular * (spinLimit / spin) : kZero;
  }
  body.SetVelocity(linear, angular);
  // A step of zero length copies the new body pose to the model at once, without waiting for the
  // next substep.
  PostPhysicsUpdate(0.0f);
  body.Activate();
  body.ClearContacts();
  mModel.mTint1.a = 1.0f;
  Activate();

  // A part struck again while loose gets new velocities and a new age but must not enter the lists
  // or the count twice.
  if ((mPartFlags & kInPhysicalList) == 0) {
    PutInDrawList();
    ObjectList::AddToPhysicalList(this);
    if (sVisibleCount < kVisibleLimit) {
      ObjectList::AddToRenderList(this);
      mPartFlags |= kCountedVisible;
      ++sVisibleCount;
    } else {
      // Over the limit the part is still simulated. The cleared flag tells Remove not to lower a
      // count this part never raised.
      mPartFlags &= ~kCountedVisible;
    }
  }
  mPartFlags |= kInPhysicalList;
  mAge = 0.0f;
}

void SmasherPart::ReleaseBody() {
  cPhysicsBody* body = mpHeldBody;
  if (body == nullptr) return;
  // A pooled body keeps no link to this part's volume.
  body->mpCollisionVolume = nullptr;
  // The entity's link and the held pointer are cleared before the release, after which the pool
  // may lend the body to another part.
  SetBody(nullptr);
  mpHeldBody = nullptr;
  GetSmashBodyPool().Release(body);
}

void SmasherPart::Remove(bool forced) {
  ReplayHooks& replay = GetReplayHooks();
  if (forced) {
    mbRemovalLogged = false;
  } else if (replay.IsEnabled() && (mPartFlags & kCountedVisible) != 0) {
    // Has to happen before the lists are left, as the test above needs kCountedVisible, which is
    // cleared further down.
    replay.LogRemoval(this);
    mbRemovalLogged = true;
  }
  if (mpHeldBody == nullptr) return;
  if ((mPartFlags & kInPhysicalList) != 0) {
    TakeOutOfDrawList();
    ObjectList::RemoveFromPhysicalList(this);
    if ((mPartFlags & kCountedVisible) != 0) {
      ObjectList::RemoveFromRenderList(this);
      mPartFlags &= ~kCountedVisible;
      if (sVisibleCount > 0) --sVisibleCount;
    }
    LeaveWorldGrid();
  }
  Deactivate();
  mpHeldBody->ClearContacts();
  mPartFlags &= ~kInPhysicalList;
  ReleaseBody();
}

void SmasherPart::MoveBy(const cVector3& offset) {
  // Rest position and model move by the same amount, so mCentreOffset still leads from one to the
  // other.
  mRestPosition += offset;
  mModel.mPosition += offset;
  UpdateAttachments(0.0f);
}

void SmasherPart::PrepareReplayShow(bool withoutBlending) {
  mbShowInPlayback = true;
  if (withoutBlending) mbBlendFromRest = false;
}

// ---------------------------------------------------------------------------
// Frame and substep hooks

void SmasherPart::Update() {
  if (mpHeldBody != nullptr && (mPartFlags & kCountedVisible) != 0) GetReplayHooks().UpdateObject(this);
}

void SmasherPart::PostPhysicsUpdate(float dt) {
  cPhysicsBody* body = mpHeldBody;
  if (body == nullptr) return;
  body->Integrate(dt);
  // The body's position is the part's centre and its rotation carries no scale, so the offset is
  // turned to find the model origin and the scale is put back in the matrix.
  mModel.mPosition = body->mPosition + mCentreOffset * body->mRotation;
  mModel.mMatrix = Matrix3::Scaled(body->mRotation, ModelScale());
}

void SmasherPart::ApplyForces(float dt) {
  if (mpHeldBody != nullptr) mpHeldBody->ApplyGravity(dt);
}

void SmasherPart::PrePhysics(float dt) {
  if (GetReplayHooks().IsEnabled() && mbRemovalLogged) return;
  if (mpHeldBody == nullptr) return;
  // Only unseen time counts, and being seen again does not reset it. With a life of 5 seconds, two
  // unseen spells of 3 and 2.5 seconds use it up.
  if (!WasDrawnThisFrame(mModel)) mAge += dt;
  if (mAge > mLife) Remove(false);
}

void SmasherPart::ClearContacts() {
  if (mpHeldBody != nullptr) mpHeldBody->ClearContacts();
}

void SmasherPart::SyncFromBody() {
  cPhysicsBody* body = mpHeldBody;
  if (body == nullptr) return;
  // Sideways and downward push-out is damped, most strongly just after the break: the factor is
  // 0.05 up to an age of 0.15 seconds, 0.1 at 0.3 and 0.2 from 0.6 on. An upward push keeps its
  // full size.
  const float f = std::clamp(mAge / 3.0f, 0.05f, 0.2f);
  cVector3& push = body->mPushOut;
  push.x *= f;
  push.z *= f;
  if (push.y < 0.0f) push.y *= f;
  if (body->mpCollisionVolume != nullptr && body->mContactCount > 0) body->mpCollisionVolume->Translate(push);
}

// Puts the volume at the body's own pose, which replaces any shift SyncFromBody gave it.
void SmasherPart::UpdateAttachments(float) {
  cPhysicsBody* body = mpHeldBody;
  if (body != nullptr && body->mpCollisionVolume != nullptr)
    body->mpCollisionVolume->MoveTo(body->mPosition, body->mRotation);
}

void SmasherPart::PreCollide(float dt) {
  cPhysicsBody* body = mpHeldBody;
  if (body == nullptr) return;
  // A sleeping body would gather push-out it never spends.
  if (!body->IsFrozen()) body->ResolveContacts(dt);
  PlayerHooks& players = GetPlayerHooks();
  bool onLevel = false;
  bool landed[PlayerHooks::kMaxPlayers] = {};
  for (const BodyContact* c = body->mpFirstContact; c != nullptr; c = c->mpNext) {
    // This body may be on either side of the contact. No body on the other side means the level
    // itself.
    const cPhysicsBody* other = c->mpBody == body ? c->mpOtherBody : c->mpBody;
    if (other == nullptr) {
      onLevel = true;
      continue;
    }
    // Riders are only noted here, since the contact with the level may come later in the list.
    for (int32_t slot = 0; slot < PlayerHooks::kMaxPlayers; ++slot)
      if (players.IsHuman(slot) && players.GetVehicleBody(slot) == other) landed[slot] = true;
  }
  if (!onLevel) return;
  // A rider coming down on debris lying on the ground lands.
  for (int32_t slot = 0; slot < PlayerHooks::kMaxPlayers; ++slot)
    if (landed[slot] && players.IsAirborne(slot)) players.LandOnDebris(slot);
}

void SmasherPart::PostForces(float dt) {
  cPhysicsBody* body = mpHeldBody;
  if (body == nullptr) return;
  for (BodyContact* c = body->mpFirstContact; c != nullptr; c = c->mpNext) {
    // The speed is measured before the impulses below change the velocities. It is negative while
    // the two sides close in.
    c->UpdateRelativeVelocity();
    if (c->mNormalSpeed < -kShardSoundSpeed) {
      // A closing speed of 3.5 plays at loudness 0.5, and 7 or more at 1. The break below allows
      // one sound per call, however many contacts hit hard.
      const float loudness = std::clamp(-c->mNormalSpeed / kShardLoudSpeed, 0.0f, 1.0f);
      if (GameSoundSystem* sound = GameSoundSystem::Existing())
        sound->PlaySmasherCollision(mShardCue, body->mPosition, loudness);
      break;
    }
  }
  body->ApplyCollisionImpulses(dt);
}

// ---------------------------------------------------------------------------
// Replay

void SmasherPart::SetReplayChannel(int32_t channel) {
  Entity::SetReplayChannel(channel);
  // Playback may have hidden or shown the part, so its place in the draw list is set again from
  // whether it is loose.
  if ((mPartFlags & kInPhysicalList) != 0)
    PutInDrawList();
  else
    TakeOutOfDrawList();
  if (mbRemoveAfterPlayback) {
    // The part was broken loose only to be played back. The forced removal puts it at rest without
    // logging a removal.
    if ((mPartFlags & kInPhysicalList) != 0) Remove(true);
    mbRemoveAfterPlayback = false;
  }
}

bool SmasherPart::ReplayTracksRemoval() { return true; }

SmasherPart::Record* SmasherPart::NewRecord(int32_t time) {
  ReplayReserve();
  Record* record = static_cast<Record*>(GetReplayHooks().Alloc(static_cast<int32_t>(sizeof(Record))));
  // Callers drop the frame when there is no record and leave the chain as it was. They must fill
  // in the centre and orientation themselves.
  if (record == nullptr) return nullptr;
  record->mTime = static_cast<float>(time);
  record->mpNext = nullptr;
  return record;
}

void SmasherPart::ReplayBeginRecording(int32_t time) {
  Entity::ReplayBeginRecording(time);
  mReplayRecordSize = static_cast<int32_t>(sizeof(Record));
  // Cleared before the allocation, so that a failure leaves an empty chain which ReplayRecordFrame
  // can still start.
  mpFirstRecord = mpCurrentRecord = nullptr;
  Record* record = NewRecord(time);
  if (record == nullptr) return;
  // The first record holds the centre like every later one, so that
  // playback does not start with a jump.
  record->mCentre = GetCentre();
  record->mOrientation = QuatOf(ModelRotation());
  ReplayLinkRecord(record);
  mpFirstRecord = mpCurrentRecord = record;
}

void SmasherPart::ReplayRecordFrame(float fraction, int32_t time) {
  Record* previous = mpCurrentRecord;
  Record* record = NewRecord(time);
  if (record == nullptr) return;
  const cVector3 centre = GetCentre();
  // The record lies between the previous one and now: from 2 to 4 at a fraction of 0.5 it stores
  // 3. The orientation is stored as it is now.
  record->mCentre = previous != nullptr ? previous->mCentre + (centre - previous->mCentre) * fraction : centre;
  record->mOrientation = QuatOf(ModelRotation());
  if (previous != nullptr) previous->mpNext = record;
  ReplayLinkRecord(record);
  if (mpFirstRecord == nullptr) mpFirstRecord = record;
  mpCurrentRecord = record;
}

void SmasherPart::ReplayPlayFrame(float fraction) {
  const Record* current = mpCurrentRecord;
  if (current == nullptr) return;
  // The part stays hidden until PrepareReplayShow asks for it. The fraction at which it appears is
  // kept as the start of the blend.
  if (mbShowInPlayback && !mbInDrawList) {
    PutInDrawList();
    mAppearTime = fraction;
  }
  cVector3 centre = current->mCentre;
  cQuat orientation = current->mOrientation;
  // On the last record there is nothing to blend towards and its pose holds.
  if (const Record* next = current->mpNext) {
    centre = centre + (next->mCentre - centre) * fraction;
    orientation = cQuat::Slerp(orientation, next->mOrientation, fraction);
  }
  if (mbBlendFromRest) {
    // Spreads the blend from the rest pose over what is left of the interval: after appearing at
    // 0.25, a fraction of 0.625 gives t = 0.5. With no interval left, t is 1, which avoids a
    // division by zero.
    const float span = 1.0f - mAppearTime;
    const float t = span > 0.0f ? std::clamp((fraction - mAppearTime) / span, 0.0f, 1.0f) : 1.0f;
    centre = mRestPosition + (centre - mRestPosition) * t;
    orientation = cQuat::Slerp(QuatOf(RestRotation()), orientation, t);
  }
  orientation.NormaliseSafe();
  const cMatrix33 rotation = cMatrix33::FromQuat(orientation);
  mModel.mPosition = centre + mCentreOffset * rotation;
  mModel.mMatrix = Matrix3::Scaled(rotation, ModelScale());
}

bool SmasherPart::ReplaySeek(int32_t time) {
  Record* record = mpCurrentRecord;
  if (record == nullptr) return false;
  const float target = static_cast<float>(time);
  // Moves forward only and stops at the first record that is not earlier than the target. When the
  // records run out it stays on the last one and returns false.
  while (record->mTime < target) {
    if (record->mpNext == nullptr) {
      mpCurrentRecord = record;
      return false;
    }
    record = record->mpNext;
  }
  mpCurrentRecord = record;
  // Once the part is to be shown, reaching a record ends the blend from rest.
  if (mbShowInPlayback) mbBlendFromRest = false;
  return true;
}

void SmasherPart::ReplayBeginPlayback(int32_t segment) {
  if ((mPartFlags & kInPhysicalList) == 0) {
    // A part at rest needs a body and its place in the lists to be played back; SetReplayChannel
    // undoes this through mbRemoveAfterPlayback.
    BreakLoose({1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, true);
    mbRemoveAfterPlayback = true;
  }
  // BreakLoose may just have added the model, but playback starts with the part hidden.
  TakeOutOfDrawList();
  mbShowInPlayback = false;
  mbBlendFromRest = true;
  mpFirstRecord = mpCurrentRecord = static_cast<Record*>(FirstSegmentRecord(mReplayChannel, segment));
  DebugPrintf("Replay: a smasher part plays back (%s)\n", mpFirstRecord != nullptr ? "from its records" : "no records");
}

float SmasherPart::GetReplayRate() { return kReplayRate; }
