// The scripted objects' particle effects, the shared ragdoll and trash bike,
// ropes, passenger holds and dangling targets (see ScriptObject.h).
//
// Every rope and distance hold names the bodies at its ends; whichever end
// goes first (the shared trash bike at another object's Shutdown, the
// player's vehicle at a new bike or the level's end, the ragdoll with the
// level's resources) takes the rope or hold with it, so nothing steps a
// freed body.
#include <cmath>
#include <cstdio>
#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/JigConstraint.h"
#include "anim/JigPhysics.h"
#include "anim/PedAnimManager.h"
#include "anim/Ragdoll.h"
#include "level/LevelResources.h"
#include "particles/ParticleEffect.h"
#include "physics/body/cPhysicsBody.h"
#include "render/model/Model.h"
#include "script/ScriptArgs.h"
#include "script/object/ScriptObject.h"
#include "world/Rope.h"
#include "world/TrashObject.h"
#include "world/WorldHooks.h"
#include "worldfx/effects/ObjectSprite.h"

namespace {

// The ragdoll, trash bike and its constraint are shared by all scripted objects. Whoever frees one
// must first clear the ropes and holds of every live object that name it.
ScriptRig gRig;
// Every rope is made with entity kind 1.
constexpr uint32_t kRopeKind = 1;

// The ragdoll parts the passenger holds use, with their local points and
// distances.
struct PassengerHold {
  // An index into Ragdoll::mParts.
  int32_t mPart;
  // In the part's own space; AttachPassenger turns it into a world point and then into the
  // vehicle's space.
  cVector3 mPoint;
  float mDistance;
};
// Entry i belongs to mpPassenger[i]. Part 0 is held at two separate points, which limits its
// turning as well as its place.
constexpr PassengerHold kHolds[ScriptObject::kPassengerHolds] = {
    {8, {0.0f, 0.0f, 0.0f}, 0.02f},
    {6, {0.0f, 0.0f, 0.0f}, 0.02f},
    {0, {0.0f, 0.0f, 0.0f}, 0.07f},
    {0, {0.12f, -0.4f, 0.0f}, 0.01f},
};

// The level's resources hold the ragdoll: it goes at the level's unload.
class RagdollResource final : public LevelResourceObject {
 public:
  ~RagdollResource() override { FreeSharedRagdoll(); }
};

bool IsRagdollBody(const cPhysicsBody* body) {
  if (gRig.mpRagdoll == nullptr || body == nullptr) return false;
  // Compares addresses, so only a body that is itself a part of the shared ragdoll matches.
  for (const JigRagdollPart& part : gRig.mpRagdoll->mParts)
    if (&part == body) return true;
  return false;
}

cPhysicsBody* FirstVehicle() { return GetScriptObjectWorld().GetVehicleBody(0); }

}  // namespace

ScriptRig& GetScriptRig() { return gRig; }

Ragdoll* MakeSharedRagdoll() {
  // Later calls get the same ragdoll, so any object may ask for it without checking first.
  if (gRig.mpRagdoll != nullptr) return gRig.mpRagdoll;
  gRig.mpRagdoll = new (std::nothrow) Ragdoll(GetWorldJigPhysics());
  if (gRig.mpRagdoll == nullptr) return nullptr;
  // Without a level (tests, tools) it goes with the script tables instead.
  auto* resource = new (std::nothrow) RagdollResource();
  if (resource != nullptr && !LevelResources::AddObject(resource)) {
    // The table refused it; the ragdoll then goes with the last object.
    delete resource;
  }
  return gRig.mpRagdoll;
}

// Frees the ragdoll after every live object has let go of it. gRig.mpRagdoll must stay set through
// the loop, because FreePassengerHolds takes the physics world from it and DetachRagdoll
// deactivates it.
void FreeSharedRagdoll() {
  Ragdoll* ragdoll = gRig.mpRagdoll;
  if (ragdoll == nullptr) return;
  for (int32_t i = 0; i < ScriptObject::GetLiveCount(); ++i) {
    ScriptObject* object = ScriptObject::GetLive(i);
    if (IsRagdollBody(object->mpRopeEnd)) object->FreeRope();
    // Takes the holds out of the physics world before the loop below deletes them.
    object->FreePassengerHolds();
    for (JigMaxDistanceConstraint*& hold : object->mpPassenger) {
      delete hold;
      hold = nullptr;
    }
    if (object->HoldsRagdoll()) object->DetachRagdoll();
  }
  ragdoll->Deactivate();
  gRig.mpRagdoll = nullptr;
  delete ragdoll;
}

void FreeSharedTrashBike() {
  TrashObject* bike = gRig.mpTrashBike;
  if (bike != nullptr) {
    for (int32_t i = 0; i < ScriptObject::GetLiveCount(); ++i) {
      ScriptObject* object = ScriptObject::GetLive(i);
      if (object->mpRopeEnd == &bike->GetLightBody()) object->FreeRope();
      // Cleared on every live object, whether or not its rope ended at the bike.
      object->mbTrashRopeAttached = false;
    }
  }
  gRig.mpTrashBike = nullptr;
  delete bike;
  // Outside the null test, so a constraint is released even when there is no bike.
  delete gRig.mpTrashConstraint;
  gRig.mpTrashConstraint = nullptr;
}

// Must run while the slot still returns its body, since ropes and holds are found by comparing
// with that pointer. With no body in the slot, nothing is released.
void ReleaseVehicleHolds(int32_t slot) {
  const cPhysicsBody* vehicle = GetScriptObjectWorld().GetVehicleBody(slot);
  if (vehicle == nullptr) return;
  for (int32_t i = 0; i < ScriptObject::GetLiveCount(); ++i) {
    ScriptObject* object = ScriptObject::GetLive(i);
    if (object->mpRopeStart == vehicle || object->mpRopeEnd == vehicle) object->FreeRope();
    bool held = false;
    for (const JigMaxDistanceConstraint* hold : object->mpPassenger)
      held = held || (hold != nullptr && hold->mpBody2 == vehicle);
    // The holds only leave the physics world here; the constraint objects stay in mpPassenger and
    // can be attached again.
    if (held) object->FreePassengerHolds();
  }
}

// ---------------------------------------------------------------------------
// Particle effects

ParticleEffect* ScriptObject::EffectSlot(int32_t slot, const char* caller) const {
  if (slot < 0 || slot >= kEffectSlots) {
    LuaRefuse(caller, 2, "an effect slot is 0 to 4");
    return nullptr;
  }
  // Null for an empty slot as well; only an index out of range is reported to the script.
  return mpEffects[slot];
}

bool ScriptObject::CreateEffect(int32_t slot, const char* systemName) {
  if (slot < 0 || slot >= kEffectSlots) {
    LuaRefuse("Object.CreateParticleEffect", 2, "an effect slot is 0 to 4");
    return false;
  }
  // An occupied slot keeps its effect and the call reports false; KillEffect has to empty it
  // first.
  if (mpEffects[slot] != nullptr) return false;
  auto* effect = new (std::nothrow) ParticleEffect();
  if (effect == nullptr) return false;
  effect->Spawn(systemName);
  effect->SetPosition(mPosition);
  mpEffects[slot] = effect;
  // Negative means no countdown is running. SetReplayChannel arms it with 2.0.
  mEffectCountdown[slot] = -1.0f;
  return true;
}

void ScriptObject::KillEffect(int32_t slot) {
  delete mpEffects[slot];
  mpEffects[slot] = nullptr;
  mbEffectFollows[slot] = false;
  mEffectCountdown[slot] = -1.0f;
}

// Runs down the armed countdowns. From 2.0 with steps of 0.5, the fourth step reaches exactly 0
// and the effect lives on; the fifth reaches -0.5 and switches it off. An effect that is already
// inactive keeps its countdown untouched.
void ScriptObject::StepEffects(float dt) {
  for (int32_t i = 0; i < kEffectSlots; ++i) {
    ParticleEffect* effect = mpEffects[i];
    // Armed is 0 or more: a countdown landing exactly on 0 still expires.
    if (effect == nullptr || !(mEffectCountdown[i] >= 0.0f) || effect->IsActive() == 0) continue;
    mEffectCountdown[i] -= dt;
    if (mEffectCountdown[i] >= 0.0f) continue;
    mEffectCountdown[i] = -1.0f;
    effect->SetActive(0);
    // The whole object goes inactive when one of its effects expires, not just that effect.
    Deactivate();
    GetReplayHooks().ForgetObject(this);
  }
}

void ScriptObject::FollowEffects() {
  // The owned body's position wins over the entity's own when there is one.
  const cVector3& at = mpOwnedBody != nullptr ? mpOwnedBody->mPosition : mPosition;
  for (int32_t i = 0; i < kEffectSlots; ++i)
    if (mpEffects[i] != nullptr && mbEffectFollows[i]) mpEffects[i]->SetPosition(at);
}

// ---------------------------------------------------------------------------
// The animation manager

class ScriptObject::AnimListener final : public PedAnimListener {
 public:
  // Keeps a plain pointer to the object and does not own it. ReleaseRig deletes the manager before
  // this listener, because the manager was given its address.
  explicit AnimListener(ScriptObject* owner) : mpOwner(owner) {}
  void OnAnimationEnded() override { mpOwner->OnAnimFinished(); }
  ScriptObject* mpOwner;
};

bool ScriptObject::CreateAnimManager(int32_t skeleton, bool ragdoll) {
  if (mpAnim != nullptr) {
    DebugPrintf("Object.CreateAnimationManager: '%s' already has one\n", mName);
    return false;
  }
  // Kept when a later step fails, so the next attempt reuses it.
  if (mpAnimListener == nullptr) mpAnimListener = new (std::nothrow) AnimListener(this);
  auto* anim = mpAnimListener != nullptr ? new (std::nothrow) PedAnimManager(mpAnimListener) : nullptr;
  if (anim == nullptr) return false;
  if (!anim->CreateSkeletons(skeleton, -1, true)) {
    DebugPrintf("Object.CreateAnimationManager: skeleton %d cannot be made for '%s'\n", static_cast<int>(skeleton),
                mName);
    // mpAnim has not been set yet, so a failed skeleton leaves the object without a manager and
    // the call can be repeated.
    delete anim;
    return false;
  }
  mpAnim = anim;
  mSkeleton = skeleton;
  // AttachRagdoll refuses an object whose manager was not created with this set.
  mbRagdollManager = ragdoll;
  anim->mbEnabled = 1;
  if (mpCharacter != nullptr) anim->BindModels(mpCharacter, nullptr);
  return true;
}

// ---------------------------------------------------------------------------
// The blob shadow

bool ScriptObject::AddShadow(const char* textureName) {
  if (mpModel == nullptr) {
    LuaRefuse("Object.AddShadow", 1, "the object has no model");
    return false;
  }
  // A second shadow replaces the first.
  RemoveShadow();
  auto* shadow = new (std::nothrow) ObjectSprite();
  if (shadow == nullptr) return false;
  shadow->SetTexture(textureName);
  shadow->mpOwner = mpModel;
  // The shadow reads position and matrix through pointers into the model instance, so it follows
  // without being updated, and it must be removed before that instance goes.
  shadow->mpFollowedPosition = &mpModel->mPosition;
  shadow->mpFollowedOrientation = &mpModel->mMatrix;
  if (const cModel* model = mpModel->mpModel) {
    const cBBox& bounds = model->GetBounds();
    // The footprint of the bounds on the ground: x from -0.5 to 0.7 gives a width of 1.2. Height
    // plays no part.
    shadow->SetSize(bounds.max.x - bounds.min.x, bounds.max.z - bounds.min.z);
  }
  shadow->mIntensity = 1.0f;
  if (BlobShadowList* list = GetBlobShadowList()) list->Add(shadow);
  mpShadow = shadow;
  return true;
}

void ScriptObject::RemoveShadow() {
  if (mpShadow == nullptr) return;
  // The list holds the bare pointer, so the shadow leaves it before being deleted.
  if (BlobShadowList* list = GetBlobShadowList()) list->RemoveAll(mpShadow);
  delete mpShadow;
  mpShadow = nullptr;
}

// ---------------------------------------------------------------------------
// Ropes

bool ScriptObject::MakeRope(cPhysicsBody* start, const cVector3& startPoint, cPhysicsBody* end,
                            const cVector3& endPoint, float length) {
  // The old rope is this object's alone: it goes now.
  FreeRope();
  Rope* rope = CreateEntity<Rope>(kRopeKind);
  if (rope == nullptr) return false;
  // On failure the object has no rope at all, since the old one is already gone. Success does not
  // put the rope into the physics; that is left to the caller.
  if (!rope->Build(start, startPoint, end, endPoint, length)) {
    delete rope;
    return false;
  }
  mpRope = rope;
  // Remembered so that the code freeing a vehicle, bike or ragdoll can find the ropes tied to it.
  mpRopeStart = start;
  mpRopeEnd = end;
  return true;
}

// May be called with no rope; the ends and flags are reset either way, so no later search matches
// a body this object has let go of.
void ScriptObject::FreeRope() {
  if (mpRope != nullptr) {
    mpRope->RemoveFromPhysics();
    delete mpRope;
  }
  mpRope = nullptr;
  mpRopeStart = mpRopeEnd = nullptr;
  mbRopeAttached = false;
  mbTrashRopeAttached = false;
}

// ---------------------------------------------------------------------------
// The ragdoll

void ScriptObject::CreateRagdollHolds() {
  MakeSharedRagdoll();
  // Four new holds; the old ones leave the world first.
  FreePassengerHolds();
  for (JigMaxDistanceConstraint*& hold : mpPassenger) {
    delete hold;
    // May be null when memory runs out; every user of mpPassenger tests each entry.
    hold = new (std::nothrow) JigMaxDistanceConstraint();
  }
  mbRopeAttached = false;
}

void ScriptObject::AttachRagdoll(int32_t clip) {
  Ragdoll* ragdoll = gRig.mpRagdoll;
  // There is one ragdoll for all objects, so while it is active any further request is dropped
  // without a message.
  if (ragdoll == nullptr || ragdoll->mbActive != 0) return;
  if (mpCharacter == nullptr || mpAnim == nullptr || !mbRagdollManager) {
    DebugPrintf("Object.AttachRagdoll: '%s' needs a character and a ragdoll animation manager\n", mName);
    return;
  }
  mRagdollClip = clip;
  mbRagdollAttached = true;
  ragdoll->Activate();
  ragdoll->EnablePoseSprings(false);
  mpAnim->mRagdollReferenceClip = GetScriptObjectWorld().GetPedestrianRagdollClip();
  if (clip >= 0) {
    mpAnim->PlayAnimation(clip, 0, 0, 1.0f);
    // A step of zero time applies the clip's pose at once, so the ragdoll is attached to that pose
    // and not to the one before it.
    mpAnim->Update(0.0f);
  }
  mpAnim->AttachRagdoll(ragdoll, false);
  ragdoll->ResetTravelStats();
}

void ScriptObject::DetachRagdoll() {
  // Without this, an object that does not hold the shared ragdoll would deactivate it under the
  // one that does.
  if (!mbRagdollAttached) return;
  // The rope only leaves the physics; it still exists until FreeRope.
  if (mpRope != nullptr && mbRopeAttached) mpRope->RemoveFromPhysics();
  mbRopeAttached = false;
  if (mpAnim != nullptr) mpAnim->DetachRagdoll();
  if (gRig.mpRagdoll != nullptr) gRig.mpRagdoll->Deactivate();
  mbRagdollAttached = false;
}

// Throws the ragdoll with the first vehicle's motion, then pushes part 0 at a point half a unit
// toward the vehicle, using the velocity the vehicle's moving and turning frame has there.
void ScriptObject::NudgeRagdoll() {
  Ragdoll* ragdoll = gRig.mpRagdoll;
  const cPhysicsBody* vehicle = FirstVehicle();
  if (ragdoll == nullptr || vehicle == nullptr) return;
  cVector3 u = vehicle->mLinearVelocity + (mPosition - vehicle->mPosition);
  // A zero vector has no direction to normalise; it stays zero and the ragdoll then gets no speed.
  if (u.LengthSquared() > 0.0f) u.Normalise();
  // The direction comes from u, the size from the vehicle's speed: at a speed of 10 every ragdoll
  // gets 8.
  ragdoll->SetLinearVelocity(u * (0.8f * vehicle->mSpeed));
  JigRagdollPart& first = ragdoll->mParts[0];
  cVector3 along = first.mPosition - vehicle->mPosition;
  if (along.LengthSquared() > 0.0f) along.Normalise();
  const cVector3 point = first.mPosition - along * 0.5f;
  const cVector3 velocity = vehicle->mLinearVelocity + vehicle->mAngularVelocity.Cross(point - vehicle->mPosition);
  first.ApplyImpulseAtPoint(velocity * 0.2f, point);
}

void ScriptObject::AttachPassenger(int32_t clip) {
  Ragdoll* ragdoll = gRig.mpRagdoll;
  cPhysicsBody* vehicle = FirstVehicle();
  if (ragdoll == nullptr || vehicle == nullptr || mpCharacter == nullptr) return;
  ragdoll->ResetToBindPose();
  const cVector3 p = vehicle->mPosition;
  const cMatrix33 m = vehicle->mRotation;
  mpCharacter->mMatrix = m;
  // The offset is in the vehicle's space; multiplying by its rotation turns it with the vehicle
  // before the position is added.
  mpCharacter->mPosition = p + cVector3{-0.02f, -0.25f, -0.1f} * m;
  AttachRagdoll(clip);
  // AttachRagdoll returns nothing, so this flag is the only sign that it was refused.
  if (!mbRagdollAttached) return;
  for (JigRagdollPart& part : ragdoll->mParts) {
    // Mass and inverse mass are stored separately and must agree: 1 / 0.01 = 100. Parts this light
    // hardly pull on the vehicle through the holds.
    part.mMass = 0.01f;
    part.mInvMass = 100.0f;
  }
  // The transpose of a rotation is its inverse, which takes world directions into the vehicle's
  // space.
  const cMatrix33 inverse = m.GetTranspose();
  for (int32_t i = 0; i < kPassengerHolds; ++i) {
    JigMaxDistanceConstraint* hold = mpPassenger[i];
    if (hold == nullptr) continue;
    const PassengerHold& h = kHolds[i];
    JigRagdollPart& part = ragdoll->mParts[h.mPart];
    const cVector3 world = part.mPosition + h.mPoint * part.mRotation;
    ragdoll->mPhysics.AddConstraint(hold);
    // Both ends start at the same world point, so a hold begins slack. With an unturned vehicle at
    // (10, 0, 5) and a point at (10, 1, 4.5), the vehicle's end is (0, 1, -0.5).
    hold->Init(&part, h.mPoint, vehicle, (world - p) * inverse, h.mDistance);
  }
  mbPassengerInWorld = true;
  DebugTrace("ScriptObject: '%s' holds on behind the first vehicle's rider\n", mName);
}

// Unlinks the holds without deleting them. The flag makes repeated calls harmless and must be set
// whenever the holds are in the world.
void ScriptObject::FreePassengerHolds() {
  if (!mbPassengerInWorld) return;
  JigPhysics& physics = gRig.mpRagdoll != nullptr ? gRig.mpRagdoll->mPhysics : GetWorldJigPhysics();
  for (JigMaxDistanceConstraint* hold : mpPassenger)
    if (hold != nullptr) physics.RemoveConstraint(hold);
  mbPassengerInWorld = false;
}

void ScriptObject::DetachPassenger() {
  if (!mbRagdollAttached) return;
  // The holds go before the ragdoll is deactivated, so none is left pulling on its parts.
  FreePassengerHolds();
  if (mpAnim != nullptr) mpAnim->DetachRagdoll();
  if (gRig.mpRagdoll != nullptr) gRig.mpRagdoll->Deactivate();
  mbRagdollAttached = false;
}

// ---------------------------------------------------------------------------
// Trash bike and dangling target

bool ScriptObject::CreateTrashBike() {
  // Only the first call makes the bike; later calls, from any object, set the same one up again at
  // the caller's place.
  if (gRig.mpTrashBike == nullptr) {
    gRig.mpTrashBike = CreateEntity<TrashObject>(&GetWorldJigPhysics());
    if (gRig.mpTrashBike == nullptr) return false;
    gRig.mpTrashConstraint = new (std::nothrow) JigMaxDistanceConstraint();
  }
  TrashObject* bike = gRig.mpTrashBike;
  bike->Setup(mPosition, mOrientation);
  bike->Load();
  bike->Activate();
  mbTrashRopeAttached = false;
  return MakeRope(FirstVehicle(), {0.0f, -0.1f, -0.5f}, &bike->GetLightBody(), {0.0f, 0.8f, 0.45f}, 4.2f);
}

void ScriptObject::RespotTrashBike() {
  if (TrashObject* bike = gRig.mpTrashBike) bike->Respot(mPosition, mOrientation);
}

bool ScriptObject::CreateDanglingTarget(float drop, int32_t hits) {
  // The rope's anchor is nine units above the object, and the target starts drop below the anchor:
  // from y = 2 with a drop of 3, the anchor is at 11 and the target at 8.
  mPosition.y += 9.0f;
  // A new target replaces the old: its rope goes first.
  FreeRope();
  delete mpTarget;
  mpTarget = CreateEntity<TrashObject>(&GetWorldJigPhysics());
  mbTargetReported = false;
  if (mpTarget == nullptr) return false;
  mpTarget->Setup(mPosition - cVector3{0.0f, drop, 0.0f}, mOrientation);
  mpTarget->SetPinata(true);
  mpTarget->Load();
  mpTarget->Activate();
  mpTarget->SetHitsToBreak(hits);
  JigBody& body = mpTarget->GetLightBody();
  // With no start body, the rope hangs from the raised position itself. If no rope can be made,
  // the target still exists and the call succeeds.
  if (MakeRope(nullptr, mPosition, &body, {0.0f, 1.5f, 0.0f}, 4.0f)) mpRope->AddToPhysics();
  body.mMass = 5.0f;
  // The inverse of the mass above, 1 / 5, kept in step by hand.
  body.mInvMass = 0.2f;
  body.mLinearResistance = {1.0f, 1.0f, 1.0f};
  body.SetAngularResistance({1.0f, 1.0f, 1.0f});
  return true;
}

// ---------------------------------------------------------------------------
// Shutdown's share

void ScriptObject::ReleaseRig() {
  // The shadow points into the model instance, so it goes before anything else is torn down.
  RemoveShadow();
  for (int32_t i = 0; i < kEffectSlots; ++i) KillEffect(i);
  // Needs mpAnim, which is deleted just below, to take the ragdoll off the character.
  if (mbRagdollAttached) DetachRagdoll();
  mbRagdollAttached = false;
  delete mpAnim;
  mpAnim = nullptr;
  delete mpAnimListener;
  mpAnimListener = nullptr;
  // The rope first: it may hold the trash bike or the target.
  FreeRope();
  // The bike is shared, so it goes at this object's release even if another object made it; that
  // object's rope to it is freed on the way.
  FreeSharedTrashBike();
  delete mpTarget;
  mpTarget = nullptr;
  // The physics world must forget the holds before they are deleted.
  FreePassengerHolds();
  for (JigMaxDistanceConstraint*& hold : mpPassenger) {
    delete hold;
    hold = nullptr;
  }
}
