// VehiclePart and VehicleModelPart: set-up, spheres, following the vehicle,
// breaking off.
#include "physics/vehicle/VehiclePart.h"

#include <cmath>
#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/WorkingFrame.h"
#include "physics/body/InertiaTensors.h"

namespace {

// Carries vehicle pieces in two states. While attached, a piece takes its pose from the vehicle
// body plus a local offset; once broken off, its own physics body drives it. Setup and LoadModel
// give a VehiclePart its mass, inertia and collision spheres, and FollowVehicle places it while
// carried. Detach hands the current pose and the vehicle's velocity at that spot to the piece's
// body, after which the step hooks forward to that body and Update copies its pose back.
// VehicleModelPart works alike, but its body and spheres are heap objects that exist only after
// CreateBody.
const cVector3 kZero{0.0f, 0.0f, 0.0f};
// Extents below this count as no thickness, and two extents closer than this count as equal.
constexpr float kTiny = 0.000001f;

void ShiftBox(cBBox& box, const cVector3& offset) {
  box.min += offset;
  box.max += offset;
}

float Component(const cVector3& v, int32_t axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

void SetComponent(cVector3& v, int32_t axis, float value) {
  if (axis == 0)
    v.x = value;
  else if (axis == 1)
    v.y = value;
  else
    v.z = value;
}

}  // namespace

VehiclePartHost::~VehiclePartHost() = default;

// ---- VehiclePart ----

VehiclePart::VehiclePart(uint32_t number) : mpHost(nullptr) { Init(number); }

VehiclePart::~VehiclePart() = default;

// Keeps mSecondFloat in step with the number: part 2 gives 1 + 1.5 × 2 = 4.
void VehiclePart::SetNumber(uint32_t number) {
  mPartNumber = number;
  mSecondFloat = 1.0f + 1.5f * static_cast<float>(number);
}

// Returns the part to a state without a vehicle. The host is left alone, so a repeated call does
// not cut the part off from its entity.
void VehiclePart::Init(uint32_t number) {
  mFirstFloat = 0.0f;
  mSecondFloat = 0.0f;
  SetNumber(number);
  mbSimulated = 0;
  mbAttached = 0;
  mFlags = 0;
  mbPendingContact = 0;
  mbFree = 0;
  mpVehicle = nullptr;
  mLocalOffset = kZero;
  mWorldOffset = kZero;
  mRestRotation = kMatrix33Identity;
  mPosition = kZero;
  mRotation = kMatrix33Identity;
  mEntityPosition = kZero;
  mEntityRotation = kMatrix33Identity;
  mpActiveRecord = nullptr;
  mSphereRecordCount = 0;
  for (SphereRecord& record : mSphereRecords) record = {};
  mKeptPair[0] = mKeptPair[1] = 0.0f;
  for (float& v : mKeptValues) v = 0.0f;
  mClearedWord = 0;
  mClearedWord2 = 0;
  mbContact = 0;
  mMass = 0.0f;
  mInvMass = 0.0f;

  // A light stand-by body, so that mBody is set up even when Setup returns early for a part that
  // is not simulated.
  PhysicsBodyDesc desc;
  desc.mMass = 0.01f;
  MakeBoxInertia(desc.mInertia, 0.01f, 0.5f, 0.5f, 0.5f);
  desc.mFriction = 1.0f;
  desc.mHardness = 0.0f;
  desc.mResistance = {1.0f, 1.0f, 1.0f};
  mBody.Setup(desc);

  mModelBox.Reset();
  const float tuning[5] = {1.5f, 0.4f, 3.0f, 0.08f, 0.1f};
  for (int32_t i = 0; i < 5; ++i) mTuning[i] = tuning[i];
  // The body and the sphere set point at each other. Both are members and copying is deleted, so
  // the pointers hold for the part's lifetime.
  mSpheres.mpOwner = &mBody;
  mBody.mpCollisionVolume = &mSpheres;
}

void VehiclePart::Setup(cPhysicsBody* vehicle, const VehiclePartDesc& d, const cVector3& extraOffset) {
  mpVehicle = vehicle;
  mbSimulated = mbAttached = d.mbSimulated != 0 ? 1 : 0;
  mFlags = d.mFlags;
  mLocalOffset = d.mOffset + extraOffset;
  // An unsimulated part still has its vehicle, flags and offset by now, which is what
  // FollowVehicle needs to place it.
  if (mbSimulated == 0) return;

  mMass = d.mPartMass;
  // A zero, infinite or NaN mass gives an inverse of 0 instead of a division; a mass of 4 gives
  // 0.25.
  mInvMass = d.mPartMass != 0.0f && std::isfinite(d.mPartMass) ? 1.0f / d.mPartMass : 0.0f;
  for (int32_t i = 0; i < 5; ++i) mKeptValues[i] = d.mKeptValues[i];

  PhysicsBodyDesc desc;
  desc.mMass = d.mBodyMass;
  // Checked before the inertia is made, so that inertia and mass agree after the fallback. Zero is
  // let through.
  if (!std::isfinite(d.mBodyMass) || d.mBodyMass < 0.0f) {
    DebugPrintf("VehiclePart %lu: body mass %g refused; using 0.01\n", static_cast<unsigned long>(mPartNumber),
                static_cast<double>(d.mBodyMass));
    desc.mMass = 0.01f;
  }
  MakeBoxInertia(desc.mInertia, desc.mMass, d.mBoxExtents.x, d.mBoxExtents.y, d.mBoxExtents.z);
  desc.mFriction = d.mFriction;
  desc.mHardness = d.mHardness;
  desc.mResistance = {2.0f, 2.0f, 2.0f};
  desc.mSettleTime = 1.0f;
  mBody.Setup(desc);

  int32_t count = d.mSphereRecordCount;
  // Both record arrays hold two entries, so the count bounds the copy below: 5 becomes 2 and -1
  // becomes 0.
  if (count < 0 || count > VehiclePartDesc::kSphereRecords) {
    DebugPrintf("VehiclePart %lu: %ld sphere records clamped to %d\n", static_cast<unsigned long>(mPartNumber),
                static_cast<long>(count), VehiclePartDesc::kSphereRecords);
    count = count < 0 ? 0 : VehiclePartDesc::kSphereRecords;
  }
  mSphereRecordCount = count;
  for (int32_t r = 0; r < count; ++r)
    for (int32_t w = 0; w < VehiclePartDesc::kSphereRecordWords; ++w)
      mSphereRecords[r].mWords[w] = d.mSphereRecords[r][w];
  mKeptPair[0] = d.mKeptPair[0];
  mKeptPair[1] = d.mKeptPair[1];
}

// Run it after Setup: it reads mLocalOffset, and on failure it clears the two flags that Setup
// writes.
bool VehiclePart::LoadModel(const char* fileName, uint32_t modelFlags) {
  cBBox localBox;
  localBox.Reset();
  const int32_t textureSet = mpHost != nullptr ? mpHost->GetPartTextureSet() : -1;
  if (mpHost == nullptr || fileName == nullptr || !mpHost->LoadModel(fileName, modelFlags, textureSet, 0, localBox)) {
    mbSimulated = 0;
    mbAttached = 0;
    return false;
  }
  mModelBox = localBox;
  ShiftBox(mModelBox, mLocalOffset);
  // Takes the unshifted box, because mPosition already contains the local offset and the spheres
  // are moved there later; the shifted box would count it twice.
  BuildSpheres(localBox);
  return true;
}

// Finds the thinnest axis k with extent s, then picks a layout by comparing the other two extents
// with s. Only extents matter: the centres lie symmetrically about the part's origin.
void VehiclePart::BuildSpheres(const cBBox& box) {
  const cVector3 e = box.max - box.min;
  int32_t k = 0;
  for (int32_t axis = 1; axis < 3; ++axis)
    if (Component(e, axis) < Component(e, k)) k = axis;
  const float s = Component(e, k);
  // Written as a negation so that a NaN extent also ends here, as does a negative one from an
  // inverted box.
  if (!(s >= kTiny)) {
    mSpheres.Allocate(0);
    return;
  }
  bool boxLike = false;
  for (int32_t j = 0; j < 3; ++j) {
    if (j == k) continue;
    const float ej = Component(e, j);
    const float ratio = (ej - s) / s;
    // With s = 1, another extent counts when it equals 1 within kTiny or lies from 1.75 to 2.25.
    // One such axis is enough.
    if (std::fabs(ej - s) < kTiny || (ratio >= 0.75f && ratio <= 1.25f)) boxLike = true;
  }
  const cVector3 h = e * 0.5f;
  if (!boxLike) {
    if (!mSpheres.Allocate(4)) return;
    const int32_t a = (k + 1) % 3, b = (k + 2) % 3;
    // Four spheres lie in the plane of the two longer axes, inset by half the thickness. Extents
    // 0.2, 1 and 2 give half = 0.1, centres at ±0.4 and ±0.9, and radius 0.075, which stays within
    // the thickness.
    const float half = 0.5f * s;
    const float ha = Component(h, a) - half, hb = Component(h, b) - half;
    for (int32_t i = 0; i < 4; ++i) {
      cVector3 c = kZero;
      SetComponent(c, a, (i & 1) ? -ha : ha);
      SetComponent(c, b, (i & 2) ? -hb : hb);
      mSpheres.mpLocal[i] = cSphere(c, 0.75f * half);
    }
    return;
  }
  if (!mSpheres.Allocate(8)) return;
  // Extents 1, 2 and 2 give c = 0.1, centres at ±0.4, ±0.9 and ±0.9, and radius 0.075. Bits 0, 1
  // and 2 of i flip x, y and z, so i = 5 is (-x, +y, -z).
  const float c = 0.2f * 0.5f * s;
  const cVector3 corner = h - cVector3(c, c, c);
  for (int32_t i = 0; i < 8; ++i) {
    const cVector3 centre((i & 1) ? -corner.x : corner.x, (i & 2) ? -corner.y : corner.y,
                          (i & 4) ? -corner.z : corner.z);
    mSpheres.mpLocal[i] = cSphere(centre, 0.75f * c);
  }
}

void VehiclePart::FollowVehicle() {
  // The contact flag is read before it is cleared, so that a part that
  // touched something pivots on its first sphere record.
  if (mbPendingContact != 0 && mSphereRecordCount > 0) mpActiveRecord = &mSphereRecords[0];
  mbPendingContact = 0;
  mbFree = 0;
  mRestRotation = kMatrix33Identity;
  // Without a vehicle the last pose stays, but the flags and contact values are still cleared. The
  // part's own body is not moved here; Detach gives it the pose.
  if (mpVehicle != nullptr) {
    mWorldOffset = mLocalOffset * mpVehicle->mRotation;
    mRotation = mpVehicle->mRotation;
    mPosition = mpVehicle->mPosition + mWorldOffset;
    mEntityRotation = mRotation;
    mEntityPosition = mPosition;
    mSpheres.SetTransform(mPosition, mRotation);
  }
  for (SphereRecord& record : mSphereRecords) record.mContact[0] = record.mContact[1] = 0.0f;
  mClearedWord2 = 0;
  mbContact = 0;
}

void VehiclePart::PlaceAt(const cVector3& p) {
  if (mpActiveRecord == nullptr) {
    mEntityPosition = TransformByCurrentFrame(p);
    mEntityRotation = kMatrix33Identity;
    return;
  }
  const cVector3 pivot(mpActiveRecord->mWords[0], mpActiveRecord->mWords[1], mpActiveRecord->mWords[2]);
  // The pivot terms add the shift caused by turning about the record's pivot. With an identity
  // mRestRotation they cancel and leave p.
  mEntityPosition = TransformByCurrentFrame(p + pivot * mRestRotation - pivot);
  mEntityRotation = mRestRotation;
}

void VehiclePart::Reset() {
  mBody.ResetToPose(kZero, kMatrix33Identity);
  FollowVehicle();
  for (SphereRecord& record : mSphereRecords) record.mContact[0] = record.mContact[1] = 0.0f;
  // Cleared after FollowVehicle, which may have just selected a record from a pending contact.
  mpActiveRecord = nullptr;
  mClearedWord = 0;
}

void VehiclePart::Attach(cPhysicsBody* vehicle) {
  // Only a part that is off the vehicle leaves the world lists, so the flag has to be read before
  // it is set below.
  if (mbAttached == 0 && mpHost != nullptr) mpHost->LeaveWorld();
  if (mpHost != nullptr) mpHost->Deactivate();
  mpVehicle = vehicle;
  mbAttached = 1;
  if (mpHost != nullptr) mpHost->SetModelAttached(1);
}

void VehiclePart::Detach() {
  if (mpVehicle == nullptr) return;
  const cPhysicsBody& vehicle = *mpVehicle;
  mbFree = 1;
  if (mpHost != nullptr) mpHost->JoinWorld();
  mRestRotation = kMatrix33Identity;
  // Worked out afresh from the vehicle's present pose, so the part breaks off where the vehicle is
  // now and not where FollowVehicle last put it.
  mWorldOffset = mLocalOffset * vehicle.mRotation;
  mRotation = vehicle.mRotation;
  mPosition = vehicle.mPosition + mWorldOffset;
  mBody.ResetToPose(mPosition, mRotation);
  mSpheres.SetTransform(mPosition, mRotation);
  if (mpHost != nullptr) mpHost->Activate();
  // Velocity of a point on a turning body, v + ω × r: with ω = (0, 2, 0) and r = (0, 0, 1) the
  // part gains (2, 0, 0). The part's own spin is a fixed one about y.
  mBody.SetVelocity(vehicle.mLinearVelocity + vehicle.mAngularVelocity.Cross(mWorldOffset), {0.0f, 1.0f, 0.0f});
  if (mpHost != nullptr) mpHost->SetModelAttached(0);
  // Clearing the vehicle makes a second Detach return at the top.
  mpVehicle = nullptr;
  mbAttached = 0;
}

// The spheres are not moved here; UpdateAttachments brings them to the body's new pose.
void VehiclePart::SetPose(const cVector3& position, const cMatrix33& rotation) {
  mPosition = position;
  mRotation = rotation;
  mBody.ResetToPose(position, rotation);
  mEntityPosition = position;
  mEntityRotation = rotation;
  mbPendingContact = 0;
  mbFree = 0;
  mFirstFloat = 0.0f;
}

// Publishes the body's pose as the entity's; mPosition and mRotation keep what FollowVehicle,
// Detach or SetPose last stored.
void VehiclePart::Update() {
  mEntityPosition = mBody.mPosition;
  mEntityRotation = mBody.mRotation;
}

void VehiclePart::ApplyForces(float) { mBody.AddForce(mBody.mMass * WorldGravity); }

// ---- VehicleModelPart ----

VehicleModelPart::VehicleModelPart()
    : mpVehicle(nullptr),
      mbAttached(0),
      mbFree(0),
      mSpinRate(0.0f),
      mCentreOffset(kZero),
      mWorldOffset(kZero),
      mRestRotation(kMatrix33Identity),
      mPosition(kZero),
      mRotation(kMatrix33Identity),
      mpBody(nullptr),
      mpSpheres(nullptr),
      mpHost(nullptr) {
  mModelBox.Reset();
}

VehicleModelPart::~VehicleModelPart() { DeleteBody(); }

// Body and spheres are made and deleted as a pair, which is why the hooks test only mpBody before
// using mpSpheres. Nulling both lets this run repeatedly.
void VehicleModelPart::DeleteBody() {
  delete mpSpheres;
  delete mpBody;
  mpSpheres = nullptr;
  mpBody = nullptr;
}

void VehicleModelPart::Initialise() {
  mpVehicle = nullptr;
  mModelBox.Reset();
  mbFree = 0;
}

void VehicleModelPart::Shutdown() {
  if (mpHost != nullptr) mpHost->LeaveWorld();
  DeleteBody();
}

// Set mCentreOffset first, since the stored box is shifted by it. A failed load leaves the old
// box.
bool VehicleModelPart::Load(const char* fileName, uint32_t ownerWord, int32_t textureSet) {
  cBBox localBox;
  localBox.Reset();
  if (mpHost == nullptr || fileName == nullptr ||
      !mpHost->LoadModel(fileName, kModelFlags, textureSet, ownerWord, localBox))
    return false;
  mModelBox = localBox;
  ShiftBox(mModelBox, mCentreOffset);
  return true;
}

void VehicleModelPart::SetTransform(const cVector3& position, const cMatrix33& rotation) {
  mPosition = position;
  mRotation = rotation;
}

bool VehicleModelPart::CreateBody() {
  DeleteBody();
  mpBody = new (std::nothrow) cPhysicsBody;
  mpSpheres = new (std::nothrow) CollisionSphereSet;
  if (mpBody == nullptr || mpSpheres == nullptr || !mpSpheres->Allocate(9)) {
    DebugPrintf("VehicleModelPart: no memory for a body\n");
    DeleteBody();
    return false;
  }
  PhysicsBodyDesc desc;
  desc.mMass = 0.1f;
  desc.mInertia = {{0.015805f, 0.0f, 0.0f}, {0.0f, 0.015805f, 0.0f}, {0.0f, 0.0f, 0.01911f}};
  desc.mHardness = 0.1f;
  desc.mFriction = 1.0f;
  desc.mResistance = {0.5f, 0.5f, 0.5f};
  desc.mAngResistance = {0.1f, 0.3f, 1.0f};
  mpBody->Setup(desc);
  mpBody->mpCollisionVolume = mpSpheres;
  mpSpheres->mpOwner = mpBody;

  // A ring of eight spheres in the wheel's y-z plane and one at the hub.
  const cVector3 half = (mModelBox.max - mModelBox.min) * 0.5f;
  float largest = half.x, smallest = half.x;
  for (float v : {half.y, half.z}) {
    if (v > largest) largest = v;
    if (v < smallest) smallest = v;
  }
  // The negation also catches NaN; all nine spheres then sit at the hub with radius zero.
  if (!(smallest >= 0.0f)) largest = smallest = 0.0f;  // no model box
  // Half extents 0.1, 0.3 and 0.3 give a ring of 0.2 and spheres of 0.1, so the outer edge reaches
  // the wheel's 0.3.
  const float ring = largest - smallest;
  for (int32_t i = 0; i < 8; ++i) {
    // Steps of π/4: i = 2 is 90° and puts the centre at (0, ring, 0).
    const float angle = static_cast<float>(i) * 0.78539816f;
    mpSpheres->mpLocal[i] = cSphere({0.0f, ring * std::sin(angle), ring * std::cos(angle)}, smallest);
  }
  mpSpheres->mpLocal[8] = cSphere(kZero, smallest);
  return true;
}

void VehicleModelPart::SetVehicle(cPhysicsBody* vehicle) {
  if (mpHost != nullptr) {
    mpHost->LeaveWorld();
    mpHost->Deactivate();
  }
  mbAttached = 1;
  mpVehicle = vehicle;
  if (mpHost != nullptr) mpHost->SetModelAttached(1);
  mbFree = 0;
}

void VehicleModelPart::Detach() {
  if (mbAttached == 0 || mpVehicle == nullptr) return;
  const cPhysicsBody& vehicle = *mpVehicle;
  mbAttached = 0;
  mbFree = 1;
  if (mpHost != nullptr) mpHost->JoinWorld();
  mRestRotation = kMatrix33Identity;
  mWorldOffset = mCentreOffset * vehicle.mRotation;
  mRotation = vehicle.mRotation;
  mPosition = vehicle.mPosition + mWorldOffset;
  if (mpBody != nullptr) {
    mpBody->ResetToPose(mPosition, mRotation);
    mpSpheres->SetTransform(mPosition, mRotation);
  }
  if (mpHost != nullptr) mpHost->Activate();
  // The piece keeps rolling about the vehicle's first axis, so mSpinRate must be current before
  // this call; a rate of 10 with axis (1, 0, 0) gives (10, 0, 0).
  if (mpBody != nullptr)
    mpBody->SetVelocity(vehicle.mLinearVelocity + vehicle.mAngularVelocity.Cross(mWorldOffset),
                        mSpinRate * vehicle.mRotation.row[0]);
  if (mpHost != nullptr) mpHost->SetModelAttached(0);
  mpVehicle = nullptr;
}

void VehicleModelPart::Reset() {
  if (mpSpheres != nullptr) mpSpheres->SetTransform(mPosition, mRotation);
  if (mpHost != nullptr) mpHost->Activate();
}

void VehicleModelPart::Update() {
  if (mpBody == nullptr) return;
  mPosition = mpBody->mPosition;
  mRotation = mpBody->mRotation;
}

void VehicleModelPart::PostPhysicsUpdate(float dt) {
  if (mpBody != nullptr) mpBody->Integrate(dt);
}

void VehicleModelPart::ApplyForces(float) {
  if (mpBody != nullptr) mpBody->AddForce(mpBody->mMass * WorldGravity);
}

void VehicleModelPart::ClearContacts() {
  if (mpBody != nullptr) mpBody->ClearContacts();
}

void VehicleModelPart::UpdateAttachments(float) {
  if (mpBody != nullptr) mpSpheres->MoveTo(mpBody->mPosition, mpBody->mRotation);
}

void VehicleModelPart::PreCollide(float dt) {
  if (mpBody != nullptr) mpBody->ResolveContacts(dt);
}

void VehicleModelPart::PostForces(float dt) {
  if (mpBody != nullptr) mpBody->ApplyCollisionImpulses(dt);
}
