// The character body: its lists, its grace substeps, the character's load.
#include "vehicles/CharacterBody.h"

#include <cstdio>
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "anim/RiderAnimManager.h"
#include "physics/body/BodyContact.h"
#include "render/mesh/Mesh.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "vehicles/VehicleRenderHooks.h"
#include "vehicles/VehicleServices.h"
#include "world/ObjectList.h"

// Keeps one character in the world as a skinned model, a shadow and a light body that gravity does
// not move. Initialise joins the render and Physical lists, and LoadCharacter then fills both
// model instances, so an animation manager has to be set before that call to be bound to them.
// Each substep PreCollide discards contacts or looks through them, and each frame Update tints the
// model. The mbInPhysicalList flag pairs every join of the Physical list with one removal.
void CharacterPhysicsBody::ApplyGravity(float) {}

CharacterBody::CharacterBody(int32_t characterType)
    : PhysicalEntity(kEntityKind, nullptr, true), mCharacterType(characterType) {
  SetBody(&mBody);
}

CharacterBody::~CharacterBody() {
  // The body is a member: the lists must not meet it once it is gone.
  ObjectList::RemoveFromPhysicalList(this);
  // The base class's destructor runs after mBody is destroyed, so its pointer to the body is
  // cleared while the member still exists.
  SetBody(nullptr);
  mModelInstance.Release();
  mShadowInstance.Release();
}

bool CharacterBody::Initialise() {
  SetId(MakeObjectId(kEntityClassTag));
  EnablePhysics();
  ObjectList::AddToRenderList(this);
  mBody.mMass = kBodyMass;
  // The inverse has to follow the mass: 0.01 gives 100.
  mBody.mInvMass = 1.0f / kBodyMass;
  cMatrix33 inertia = kMatrix33Identity;
  inertia.row[0] *= kBodyInertia;
  inertia.row[1] *= kBodyInertia;
  inertia.row[2] *= kBodyInertia;
  mBody.SetInertiaTensor(inertia);
  Activate();
  return true;
}

void CharacterBody::Shutdown() {
  if (mbInPhysicalList != 0) ObjectList::RemoveFromPhysicalList(this);
  mbInPhysicalList = 0;
  mBody.ClearContacts();
  Deactivate();
  ObjectList::RemoveFromRenderList(this);
  // Deleting null does nothing, and clearing the pointer afterwards keeps a repeated Shutdown from
  // deleting the manager twice.
  delete mpAnimManager;
  mpAnimManager = nullptr;
  DetachModelInstance(&mModelInstance);
  ObjectList::RemoveFromAllLists(this);
}

bool CharacterBody::Reset(const cVector3* position, const cMatrix33* orientation) {
  // A null position or orientation leaves that half of the placement alone. Model and shadow get
  // the same values so that they stay together.
  if (position != nullptr) {
    mModelInstance.mPosition = *position;
    mShadowInstance.mPosition = *position;
  }
  if (orientation != nullptr) {
    mModelInstance.mMatrix = *orientation;
    mShadowInstance.mMatrix = *orientation;
  }
  mContactGrace = kContactGrace;
  Activate();
  return true;
}

void CharacterBody::Update() {
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  if (!hooks.HasWeather()) return;
  // The hook changes this copy in place, and the result becomes the next frame's input.
  float colour[4] = {mModelInstance.mTint1.r, mModelInstance.mTint1.g, mModelInstance.mTint1.b,
                     mModelInstance.mTint1.a};
  hooks.ApplyWeatherTint(mModelInstance.mPosition, colour, GetVehicleServices().GetFrameTime());
  mModelInstance.mTint1 = {colour[0], colour[1], colour[2], colour[3]};
}

void CharacterBody::ClearContacts() { mBody.ClearContacts(); }

void CharacterBody::PreCollide(float) {
  // The test uses the count from before the decrement: starting at 8, eight calls empty the
  // contacts and the ninth is the first to look at them.
  const int32_t grace = mContactGrace;
  --mContactGrace;
  if (grace > 0) {
    mBody.ClearContacts();
    return;
  }
  for (BodyContact* c = mBody.mpFirstContact; c != nullptr; c = c->mpNext) {
    // The flag is only raised here. A substep without solid contact does not lower it.
    if (c->mpOtherBody == nullptr || c->mpOtherBody->IgnoresSupport(*c) == 0) mbSolidContact = 1;
  }
}

const char* CharacterBody::ShadowForName(const char* name) {
  return name != nullptr && std::strcmp(name, "Voviv") == 0 ? kVovivShadow : kRiderShadow;
}

namespace {

void AddSearchPaths(const char* folder) {
  if (GetTextureManager() != nullptr) GetTextureManager()->GetSearchPaths().AddPath(folder);
  if (GetModelManager() != nullptr) GetModelManager()->GetSearchPaths().AddPath(folder);
}

void RemoveSearchPaths(const char* folder) {
  if (GetTextureManager() != nullptr) GetTextureManager()->GetSearchPaths().RemovePath(folder);
  if (GetModelManager() != nullptr) GetModelManager()->GetSearchPaths().RemovePath(folder);
}

}  // namespace

bool CharacterBody::LoadCharacter(const char* name, const cVector3& offset, bool noId) {
  if (name == nullptr || name[0] == '\0') {
    DebugPrintf("CharacterBody: no character name given\n");
    return false;
  }
  const uint32_t id = noId ? 0xFFFFFFFFu : mId;
  char base[kNameBytes] = {};
  if (StripPath(name, base, kNameBytes) == 0) {
    DebugPrintf("CharacterBody: character name too long: %s\n", name);
    return false;
  }
  char folder[kNameBytes * 2];
  char path[kNameBytes * 4];
  std::snprintf(folder, sizeof folder, "Characters\\%s", name);
  std::snprintf(path, sizeof path, "%s\\%s.rom", folder, base);

  // The folder must be searchable before the load starts, and every return below this point has to
  // take it out again.
  AddSearchPaths(folder);
  if (mModelInstance.LoadModel(path, kLoadFlags, id, nullptr, 0) == 0) {
    RemoveSearchPaths(folder);
    DebugPrintf("CharacterBody: the character \"%s\" could not be loaded (%s)\n", name, path);
    return false;
  }
  const char* shadow = mpAnimManager != nullptr
                           ? (mpAnimManager->mSkeletonKind == kVovivSkeleton ? kVovivShadow : kRiderShadow)
                           : ShadowForName(name);
  // A missing shadow is only reported; the character still counts as loaded, which is why mpModel
  // is tested below.
  if (mShadowInstance.LoadModel(shadow, kLoadFlags, id, nullptr, 0) == 0) {
    DebugPrintf("CharacterBody: no shadow for \"%s\" (%s)\n", name, shadow);
  }
  for (ModelInstance* instance : {&mModelInstance, &mShadowInstance}) {
    if (instance->mpModel != nullptr) instance->mpModel->SetDetailStepFactor(kDetailStep);
    instance->mForcedLevel = kForcedLevel;
  }
  // Update tints only the model, so the shadow keeps this one copy.
  mShadowInstance.mTint1 = mModelInstance.mTint1;
  if (mpAnimManager != nullptr) mpAnimManager->BindModels(&mModelInstance, &mShadowInstance);
  AttachModelInstance(&mModelInstance);
  mModelOffset = offset;
  RemoveSearchPaths(folder);
  return true;
}

void CharacterBody::AttachModelInstance(ModelInstance*) {}
void CharacterBody::DetachModelInstance(ModelInstance*) {}

void CharacterBody::EnablePhysics() {
  // Grace restarts only on a real join. A repeated call still empties the contacts and activates
  // the entity.
  if (mbInPhysicalList == 0) {
    ObjectList::AddToPhysicalList(this);
    mContactGrace = kContactGrace;
  }
  mbInPhysicalList = 1;
  mBody.ClearContacts();
  Activate();
}

void CharacterBody::DisablePhysics() {
  if (mbInPhysicalList != 0) ObjectList::RemoveFromPhysicalList(this);
  mbInPhysicalList = 0;
  mBody.ClearContacts();
  Deactivate();
}
