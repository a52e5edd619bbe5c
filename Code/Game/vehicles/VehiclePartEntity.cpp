// The part entities: list membership, the model instance and the physical
// hooks forwarded to the part.
#include "vehicles/VehiclePartEntity.h"

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"
#include "render/model/Model.h"
#include "world/ObjectList.h"

namespace {

// Loads the model when its file exists; the local box of the model.
bool LoadPartModel(ModelInstance& model, const char* fileName, uint32_t flags, uint32_t ownerWord, cBBox& box) {
  // The tests run left to right, so Exists never sees a null name or manager. A missing file is an
  // ordinary silent false, while a file that exists but fails to load is logged below.
  cFileSystemManager* files = cFileSystemManager::Instance();
  if (fileName == nullptr || files == nullptr || !files->Exists(fileName)) return false;
  // A non-zero result is not enough: the model pointer is checked too, because GetBounds is called
  // through it below. On failure the caller's box stays untouched.
  if (model.LoadModel(fileName, flags, ownerWord, nullptr, 0) == 0 || model.mpModel == nullptr) {
    DebugPrintf("Vehicle part model '%s' did not load; the part is left off\n", fileName);
    return false;
  }
  box = model.mpModel->GetBounds();
  return true;
}

// The array parameter is really a pointer, so the caller must supply four readable floats.
void SetTint(ModelInstance& model, const float tint[4]) { model.mTint1 = cARGB(tint[0], tint[1], tint[2], tint[3]); }

}  // namespace

// ---- VehiclePartEntity ----

VehiclePartEntity::VehiclePartEntity(uint32_t number)
    : PhysicalEntity(kEntityKindVehiclePart), mPart(number), mModelAttached(0) {
  mbAutoDelete = 0;
  // The entity points at the body and spheres inside its own mPart, so it must stay at the same
  // address while those pointers are set.
  SetBody(&mPart.mBody);
  SetDynamic(true);
  SetCollisionVolume(&mPart.mSpheres);
  mPart.SetHost(this);
}

VehiclePartEntity::~VehiclePartEntity() {
  ObjectList::RemoveFromAllLists(this);
  // mPart is destroyed after this body but before the PhysicalEntity base, so the pointers into it
  // are cleared now and the base destructor cannot meet dangling ones.
  SetCollisionVolume(nullptr);
  SetBody(nullptr);
}

// Leaves the lists but keeps body, volume and model, so the entity is still complete afterwards.
void VehiclePartEntity::Shutdown() { ObjectList::RemoveFromAllLists(this); }

void VehiclePartEntity::Update() {
  // While attached, the model pose comes from PlaceAttached; copying the part's pose here would
  // overwrite it without the frame rotation.
  if (mPart.mbAttached != 0) return;
  mPart.Update();
  mModel.mPosition = mPart.mEntityPosition;
  mModel.mMatrix = mPart.mEntityRotation;
}

int32_t VehiclePartEntity::Render() { return HasModel() ? mModel.Render(mModel.mRenderFlags) : 0; }

// This and the next five forward without looking at mbAttached, unlike Update.
void VehiclePartEntity::PostPhysicsUpdate(float dt) { mPart.PostPhysicsUpdate(dt); }
void VehiclePartEntity::ApplyForces(float dt) { mPart.ApplyForces(dt); }
void VehiclePartEntity::ClearContacts() { mPart.ClearContacts(); }
void VehiclePartEntity::UpdateAttachments(float dt) { mPart.UpdateAttachments(dt); }
void VehiclePartEntity::PreCollide(float dt) { mPart.PreCollide(dt); }
void VehiclePartEntity::PostForces(float dt) { mPart.PostForces(dt); }

void VehiclePartEntity::JoinWorld() {
  ObjectList::AddToPhysicalList(this);
  ObjectList::AddToRenderList(this);
}

void VehiclePartEntity::LeaveWorld() {
  ObjectList::RemoveFromPhysicalList(this);
  ObjectList::RemoveFromRenderList(this);
}

// The qualified name calls the base version directly. A plain Activate() would dispatch back to
// this override and recurse without end; the same holds for Deactivate.
void VehiclePartEntity::Activate() { Entity::Activate(); }
void VehiclePartEntity::Deactivate() { Entity::Deactivate(); }

// The unnamed argument is the texture set, which is ignored.
bool VehiclePartEntity::LoadModel(const char* fileName, uint32_t modelFlags, int32_t, uint32_t ownerWord,
                                  cBBox& localBox) {
  return LoadPartModel(mModel, fileName, modelFlags, ownerWord, localBox);
}

void VehiclePartEntity::PlaceAttached(const cMatrix33& frameRotation, const float tint[4]) {
  // The position is copied as it stands; only the rotation is combined with the frame. With an
  // identity frame rotation the result equals what Update writes. Matrix products do not commute,
  // so keep the order of the factors.
  mModel.mPosition = mPart.mEntityPosition;
  mModel.mMatrix = mPart.mEntityRotation * frameRotation;
  SetTint(mModel, tint);
}

// ---- VehicleModelPartEntity ----

VehicleModelPartEntity::VehicleModelPartEntity() : PhysicalEntity(kEntityKindVehicleModelPart), mModelAttached(1) {
  mbAutoDelete = 0;
  // No body or volume is set here: CreateBody supplies both later, and until then GetBody is what
  // JoinWorld tests.
  SetDynamic(true);
  mPart.SetHost(this);
}

VehicleModelPartEntity::~VehicleModelPartEntity() {
  ObjectList::RemoveFromAllLists(this);
  SetCollisionVolume(nullptr);
  SetBody(nullptr);
}

void VehicleModelPartEntity::Shutdown() { ObjectList::RemoveFromAllLists(this); }

void VehicleModelPartEntity::Update() {
  if (mPart.mbAttached != 0) return;
  mPart.Update();
  // This part keeps its pose in mPosition and mRotation, the same pose SetTransform hands it, not
  // in the mEntity fields used above.
  mModel.mPosition = mPart.mPosition;
  mModel.mMatrix = mPart.mRotation;
}

int32_t VehicleModelPartEntity::Render() { return HasModel() ? mModel.Render(mModel.mRenderFlags) : 0; }

void VehicleModelPartEntity::PostPhysicsUpdate(float dt) { mPart.PostPhysicsUpdate(dt); }
void VehicleModelPartEntity::ApplyForces(float dt) { mPart.ApplyForces(dt); }
void VehicleModelPartEntity::ClearContacts() { mPart.ClearContacts(); }
void VehicleModelPartEntity::UpdateAttachments(float dt) { mPart.UpdateAttachments(dt); }
void VehicleModelPartEntity::PreCollide(float dt) { mPart.PreCollide(dt); }
void VehicleModelPartEntity::PostForces(float dt) { mPart.PostForces(dt); }

void VehicleModelPartEntity::JoinWorld() {
  // Without a body the wheel cannot fly: it stays out of the physics.
  if (GetBody() != nullptr) ObjectList::AddToPhysicalList(this);
  ObjectList::AddToRenderList(this);
}

void VehicleModelPartEntity::LeaveWorld() {
  // Runs even when JoinWorld skipped the physical list for want of a body.
  ObjectList::RemoveFromPhysicalList(this);
  ObjectList::RemoveFromRenderList(this);
}

void VehicleModelPartEntity::Activate() { Entity::Activate(); }
void VehicleModelPartEntity::Deactivate() { Entity::Deactivate(); }

bool VehicleModelPartEntity::LoadModel(const char* fileName, uint32_t modelFlags, int32_t, uint32_t ownerWord,
                                       cBBox& localBox) {
  return LoadPartModel(mModel, fileName, modelFlags, ownerWord, localBox);
}

bool VehicleModelPartEntity::CreateBody() {
  // The old pointers are dropped before the part makes its body. If that fails, the entity is left
  // with neither body nor volume, and JoinWorld then only adds it to the render list.
  SetCollisionVolume(nullptr);
  SetBody(nullptr);
  if (!mPart.CreateBody()) return false;
  SetBody(mPart.GetBody());
  SetCollisionVolume(mPart.GetSpheres());
  return true;
}

void VehicleModelPartEntity::SetTransform(const cVector3& position, const cMatrix33& rotation, const float tint[4]) {
  // Part and model get the same pose, with no frame rotation applied, so the caller passes the
  // final one. Update skips attached wheels, so each move needs another call.
  mPart.SetTransform(position, rotation);
  mModel.mPosition = position;
  mModel.mMatrix = rotation;
  SetTint(mModel, tint);
}
