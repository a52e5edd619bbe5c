// TrashPart: set-up, the model and its spheres, riding on the owner and
// flying off.
#include "world/TrashPart.h"

#include <cmath>

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"
#include "physics/body/InertiaTensors.h"
#include "render/model/Model.h"
#include "world/ObjectList.h"
#include "world/TrashObject.h"

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};
// Inverted bounds, with the minimum above the maximum, stand for no model. Their size comes out
// negative on each axis, so MakeBoundsSpheres makes no spheres from them.
const cBBox kEmptyBounds{{9e30f, 9e30f, 9e30f}, {-9e30f, -9e30f, -9e30f}};
// Sizes this close count as equal.
constexpr float kSizeTolerance = 1e-6f;

bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A zero, negative or non-finite scale becomes 1, so a bad value cannot collapse, mirror or spoil
// the model matrix.
float UsableScale(float scale) { return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f; }

}  // namespace

int32_t MakeBoundsSpheres(const cBBox& bounds, cSphere* spheres) {
  const cVector3 size = bounds.max - bounds.min;
  if (!Finite(size)) return 0;
  const float s[3] = {size.x, size.y, size.z};
  int32_t thin = 0;
  for (int32_t k = 1; k < 3; ++k)
    if (s[k] < s[thin]) thin = k;
  const float t = s[thin];
  // Stops flat bounds and also inverted ones, whose sizes are negative. Past this point t is
  // positive, so the insets and radii below are too.
  if (!(t >= kSizeTolerance)) return 0;
  bool blocky = false;
  for (int32_t k = 0; k < 3; ++k) {
    if (k == thin) continue;
    const float difference = std::fabs(s[k] - t);
    // The range test is on the difference from t, not on the size itself. With t = 0.4, another
    // side makes the part blocky when it also measures 0.4 or lies between roughly 0.7 and 0.9;
    // sides of 0.5 and 2.0 leave it a plate. One such side is enough.
    if (difference < kSizeTolerance || (difference >= 0.75f * t && difference <= 1.25f * t)) blocky = true;
  }
  if (blocky) {
    // Eight spheres at the corners of the bounds, inset by a tenth of the
    // thinnest size.
    const float d = 0.1f * t;
    // No half size is below t / 2, so each h is at least 0.4 * t and the corners cannot cross
    // over. A cube of side 1 gives d = 0.1, centres at 0.4 from the middle on each axis and a
    // radius of 0.075, which keeps the spheres within the box.
    const cVector3 h{s[0] * 0.5f - d, s[1] * 0.5f - d, s[2] * 0.5f - d};
    // Bits 0, 1 and 2 of i choose the sign on x, y and z: i = 5 gives +x, -y, +z.
    for (int32_t i = 0; i < 8; ++i)
      spheres[i] = cSphere({(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z}, 0.75f * d);
    return 8;
  }
  // A plate: four spheres across its mid-plane.
  const float d = 0.5f * t;
  // For sizes 2 x 0.2 x 2, thin is 1 and d is 0.1, so h is {0.9, 0, 0.9}: four spheres of radius
  // 0.075 at x and z of plus or minus 0.9, with y at 0.
  float h[3];
  for (int32_t k = 0; k < 3; ++k) h[k] = k == thin ? 0.0f : s[k] * 0.5f - d;
  // a and b are the two axes other than the thin one: 1 and 2 for thin 0, 0 and 2 for thin 1, 0
  // and 1 for thin 2.
  const int32_t a = thin == 0 ? 1 : 0;
  const int32_t b = thin == 2 ? 1 : 2;
  for (int32_t i = 0; i < 4; ++i) {
    float c[3] = {0.0f, 0.0f, 0.0f};
    c[a] = (i & 1) ? h[a] : -h[a];
    c[b] = (i & 2) ? h[b] : -h[b];
    spheres[i] = cSphere({c[0], c[1], c[2]}, 0.75f * d);
  }
  return 4;
}

TrashPart::TrashPart(int32_t index) : PhysicalEntity(kEntityKindTrashPart) {
  // The owner's array holds its parts.
  mbAutoDelete = 0;
  // The base is given pointers to this object's own members, here and in Init, and the destructor
  // has to take them back.
  SetBody(&mBody);
  SetDynamic(true);
  mBody.mpCollisionVolume = &mSpheres;
  Init(index);
}

// Members are destroyed before the base destructor runs, so the lists, the volume and the body
// must let go of this part here, while mBody and mSpheres still exist.
TrashPart::~TrashPart() {
  ObjectList::RemoveFromAllLists(this);
  SetCollisionVolume(nullptr);
  mBody.mpCollisionVolume = nullptr;
  SetBody(nullptr);
}

// Puts the part back to a blank state with the smallest mass. The constructor calls it, and there
// a virtual call reaches this version even if a derived class overrides it.
void TrashPart::Init(int32_t index) {
  SetId(MakeObjectId(kEntityClassTag));
  SetIndex(index);
  mbHasModel = false;
  mbAttached = false;
  // Separate from mbAttached, which says that an owner carries the part. IsAttached() reads only
  // mbDetached, so a part without a model still counts as attached until Detach is called.
  mbDetached = false;
  mpOwner = nullptr;
  mOffset = kZero;
  PhysicsBodyDesc desc;
  desc.mMass = kMinMass;
  desc.mFriction = 0.25f;
  desc.mHardness = 0.5f;
  desc.mResistance = {1.0f, 1.0f, 1.0f};
  desc.mAngResistance = {2.0f, 2.0f, 2.0f};
  mBody.Setup(desc);
  mBounds = kEmptyBounds;
  mSpheres.mpOwner = &mBody;
  SetCollisionVolume(&mSpheres);
}

// Must come before LoadModel, which needs the owner for the model's tag and mOffset for the
// bounds. A part described as not existing keeps the body values from Init.
void TrashPart::Setup(TrashObject* owner, const TrashPartDesc& desc, const cVector3& offset) {
  mpOwner = owner;
  mbHasModel = desc.mbExists;
  mbAttached = desc.mbExists;
  mOffset = desc.mPosition + offset;
  if (!desc.mbExists) return;
  PhysicsBodyDesc body;
  body.mMass = desc.mMass;
  // Mass and inertia from the description last only until LoadModel succeeds, when
  // SetMassFromBounds replaces them; friction, hardness and resistance stay.
  MakeBoxInertia(body.mInertia, desc.mMass, desc.mExtents.x, desc.mExtents.y, desc.mExtents.z);
  body.mFriction = desc.mFriction;
  body.mHardness = desc.mHardness;
  body.mResistance = {2.0f, 2.0f, 2.0f};
  body.mAngResistance = kZero;
  body.mSettleTime = 1.0f;
  mBody.Setup(body);
}

bool TrashPart::LoadModel(const char* fileName) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  const bool exists = fileName != nullptr && files != nullptr && files->Exists(fileName);
  // A pinata's parts share their models; a trash bike's are its own.
  const uint32_t ownerTag = mpOwner == nullptr || mpOwner->mbIsPinata ? 0xFFFFFFFFu : mpOwner->GetId();
  if (!exists || mModel.LoadModel(fileName, kModelFlags, ownerTag, nullptr, 0) == 0) {
    DebugPrintf("Trash part model '%s' %s; the part is left off\n", fileName != nullptr ? fileName : "",
                exists ? "failed to load" : "is missing");
    // With mbAttached cleared, a later Detach takes its short path and the part never enters the
    // Physical list.
    mbHasModel = false;
    mbAttached = false;
    return false;
  }
  const cBBox& model = GetModelBounds();
  // Shifting by mOffset places the bounds in the owner's body space. The size does not change, so
  // the mass computed from it below is still that of the model.
  mBounds = cBBox(model.min + mOffset, model.max + mOffset);
  ObjectList::AddToRenderList(this);
  AttachToOwner();
  SetMassFromBounds();
  mbDetached = false;
  return true;
}

const cBBox& TrashPart::GetModelBounds() const {
  return mModel.mpModel != nullptr ? mModel.mpModel->GetBounds() : kEmptyBounds;
}

// The offset is turned by the owner's rotation and added to its position. Without an owner the
// stored pose is returned, so callers that pass mWorldPosition and mWorldOrientation leave them as
// they were.
void TrashPart::OwnerPose(cVector3* position, cMatrix33* orientation) const {
  if (mpOwner == nullptr) {
    *position = mWorldPosition;
    *orientation = mWorldOrientation;
    return;
  }
  const JigBody& body = mpOwner->GetLightBody();
  *orientation = body.mRotation;
  *position = body.mPosition + mOffset * body.mRotation;
}

void TrashPart::AttachToOwner() {
  OwnerPose(&mWorldPosition, &mWorldOrientation);
  mBody.ResetToPose(mWorldPosition, mWorldOrientation);
  cSphere spheres[kMaxSpheres];
  // kMaxSpheres matches the largest count MakeBoundsSpheres returns. With a count of 0 the local
  // array is left unfilled.
  const int32_t count = mbHasModel ? MakeBoundsSpheres(GetModelBounds(), spheres) : 0;
  if (!mSpheres.CopySpheres(spheres, count)) DebugPrintf("Trash part: no memory for its spheres\n");
  mSpheres.SetTransform(mWorldPosition, mWorldOrientation);
  UpdateAttachments(0.0f);
}

// Moves only the stored pose and the model. The part's own body and spheres stay where they were,
// which is why Detach places them afresh.
void TrashPart::PlaceAttached() {
  OwnerPose(&mWorldPosition, &mWorldOrientation);
  mModel.mPosition = mWorldPosition;
  mModel.mMatrix = Matrix3::Scaled(mWorldOrientation, UsableScale(mModel.mScale));
}

void TrashPart::Detach() {
  mbDetached = true;
  if (!mbAttached || mpOwner == nullptr) {
    // Nothing was carried: the part only stops counting as attached.
    mpOwner = nullptr;
    mbAttached = false;
    return;
  }
  ObjectList::AddToPhysicalList(this);
  // The body still has an old pose, since PlaceAttached does not move it; without this reset the
  // part would start its flight from there.
  OwnerPose(&mWorldPosition, &mWorldOrientation);
  mBody.ResetToPose(mWorldPosition, mWorldOrientation);
  mSpheres.SetTransform(mWorldPosition, mWorldOrientation);
  Activate();
  // The owner's velocity at the part's point: the spin acts on the offset
  // as it lies in the world.
  const JigBody& owner = mpOwner->GetLightBody();
  // An owner spinning at 2 rad/s about y with an arm of (1, 0, 0) adds (0, 0, -2) to its linear
  // velocity.
  const cVector3 arm = mOffset * owner.mRotation;
  mBody.SetVelocity(owner.mLinearVelocity + owner.mAngularVelocity.Cross(arm), kZero);
  mBody.mLinearResistance = {0.75f, 0.75f, 0.75f};
  mBody.SetAngularResistance({0.25f, 0.25f, 0.25f});
  // Cleared last, because the pose and the velocity above are read from the owner. A second Detach
  // then finds no owner and only sets flags.
  mpOwner = nullptr;
  mbAttached = false;
}

void TrashPart::SetMassFromBounds() {
  const cVector3 size = mBounds.max - mBounds.min;
  float mass = size.x * size.y * size.z * kMassPerVolume;
  // A flat part weighs the least a part may, so its inverse mass exists.
  if (!std::isfinite(mass) || !(mass >= kMinMass)) mass = kMinMass;
  mBody.mMass = mass;
  // mMass and mInvMass are written directly, so they have to be changed together.
  mBody.mInvMass = 1.0f / mass;
  cMatrix33 inertia = kMatrix33Identity;
  if (Finite(size)) MakeBoxInertia(inertia, mass, size.x, size.y, size.z);
  mBody.SetInertiaTensor(inertia);
  // The world inertia depends on the tensor just set, so it is refreshed after it.
  mBody.UpdateWorldInertia();
}

// ---------------------------------------------------------------------------
// Entity hooks

void TrashPart::Shutdown() { ObjectList::RemoveFromAllLists(this); }

// A null or non-finite position keeps the old one, as does a null orientation. The owner and
// mbAttached are not restored, and the spheres stay put until UpdateAttachments runs.
bool TrashPart::Reset(const cVector3* position, const cMatrix33* orientation) {
  if (position != nullptr && Finite(*position)) mWorldPosition = *position;
  if (orientation != nullptr) mWorldOrientation = *orientation;
  mBody.ResetToPose(mWorldPosition, mWorldOrientation);
  mModel.mPosition = mWorldPosition;
  mModel.mMatrix = Matrix3::Scaled(mWorldOrientation, UsableScale(mModel.mScale));
  mbDetached = false;
  return true;
}

// Follows the simulated body, as a flying part needs. The stored world pose is not updated here
// and stays as Detach left it.
void TrashPart::Update() {
  mModel.mPosition = mBody.mPosition;
  mModel.mMatrix = Matrix3::Scaled(mBody.mRotation, UsableScale(mModel.mScale));
}

int32_t TrashPart::Render() { return mModel.Render(mModel.mRenderFlags); }

void TrashPart::PostPhysicsUpdate(float dt) { mBody.Integrate(dt); }

// Gravity is scaled by mass, so heavy and light parts gain the same acceleration.
void TrashPart::ApplyForces(float) {
  // A sleeping body would gather a force it never spends.
  if (!mBody.IsFrozen()) mBody.AddForce(WorldGravity * mBody.mMass);
}

void TrashPart::ClearContacts() { mBody.ClearContacts(); }

void TrashPart::UpdateAttachments(float) { mSpheres.MoveTo(mBody.mPosition, mBody.mRotation); }

void TrashPart::PreCollide(float dt) {
  if (!mBody.IsFrozen()) mBody.ResolveContacts(dt);
}

void TrashPart::PostForces(float dt) { mBody.ApplyCollisionImpulses(dt); }
