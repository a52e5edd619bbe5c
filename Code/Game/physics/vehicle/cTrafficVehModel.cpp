// cTrafficVehModel: the driver's hold on the body, the sleep rule, the
// frozen after-physics hook and the parameter loader.
#include "physics/vehicle/cTrafficVehModel.h"

#include "physics/vehicle/ParamsText.h"

cTrafficVehOwner::~cTrafficVehOwner() = default;

// With no owner yet, Integrate runs plain body physics until mOwner is set.
cTrafficVehModel::cTrafficVehModel() : mOwner(nullptr), mStoredDesc() {
  // Created asleep, as every placement leaves it.
  cTrafficVehModel::ResetToPose(cVector3(0.0f, 0.0f, 0.0f), kMatrix33Identity);
}

cTrafficVehModel::~cTrafficVehModel() = default;

// Writes through data as a uint32_t, so a caller passing mode 1 must hand over storage of that
// type. Other modes and a null pointer leave everything untouched.
void cTrafficVehModel::OnJigContact(int32_t mode, void* data) {
  if (mode == 1 && data != nullptr) *static_cast<uint32_t*>(data) = 0;
}

void cTrafficVehModel::UpdateDeactivation(float dt) {
  if (mState == kBodyFrozen) return;
  // Vertical speed is left out of the test. Squared speeds are compared with squared limits: with
  // a limit of 0.5, a velocity of 0.3 along both x and z gives 0.18 against 0.25 and passes.
  const float horizontalSquared = mLinearVelocity.x * mLinearVelocity.x + mLinearVelocity.z * mLinearVelocity.z;
  const float linearLimit = mDeactivationSpeed[0];
  const float angularLimit = mDeactivationSpeed[1];
  if (mContactCount >= 1 && mTooFewContactsTime < kSleepConstraintTime &&
      horizontalSquared < linearLimit * linearLimit && mAngularVelocity.LengthSquared() < angularLimit * angularLimit) {
    UpdateSleepTimer(dt);
  } else {
    Activate();
  }
}

void cTrafficVehModel::ResetToPose(const cVector3& position, const cMatrix33& rotation) {
  cPhysicsBody::ClearContacts();
  cPhysicsBody::ResetToPose(position, rotation);
  SetDoNotMove(0);
  // Deactivate comes last, so the body ends asleep whatever state the base reset leaves it in.
  Deactivate();
}

void cTrafficVehModel::Integrate(float dt) {
  // With no owner, or when the driver returns zero, the body integrates the gathered forces
  // itself.
  if (mOwner != nullptr && mOwner->StepTrafficDriver(dt) != 0) {
    // The driver placed the body: the forces of this substep are spent, or
    // every substep's gravity would land at once when the driver lets go.
    mForce = {0.0f, 0.0f, 0.0f};
    mTorque = {0.0f, 0.0f, 0.0f};
    mPushOut = {0.0f, 0.0f, 0.0f};
    mWeightedImpulse = {0.0f, 0.0f, 0.0f};
    mWeightSquaredSum = 0.0f;
    return;
  }
  cPhysicsBody::Integrate(dt);
}

void cTrafficVehModel::SetBodyDesc(const PhysicsBodyDesc& desc) {
  Setup(desc);
  mStoredDesc = desc;
}

void cTrafficVehModel::FrozenPostPhysics(float dt) {
  if (mState != kBodyFrozen || mOwner == nullptr) return;
  mOwner->SyncFromBody();
  mOwner->PostPhysicsUpdate(dt);
  mOwner->UpdateGridPlacement();
  mOwner->UpdateAttachments(dt);
}

void cTrafficVehModel::ApplyForces(float dt) { cPhysicsBody::ApplyGravity(dt); }

// A file that can't be read does not stop the loop. Both files write into the same desc, the
// shared one first, so a value the car's own file sets is the one that stays. After a false return
// desc may still be partly filled.
bool cTrafficVehModel::LoadParams(const char* name, PhysicsBodyDesc& desc) {
  static constexpr const char* kFiles[2] = {"Traffic\\Shared\\TrafficVeh.params", "Traffic\\%s\\%s.params"};
  bool complete = true;
  for (const char* pattern : kFiles) {
    ParamsFile file(pattern, name);
    if (!file.IsLoaded()) {
      complete = false;
      continue;
    }
    ParseTrafficVehParams(file.Text(), file.Length());
    ReadBodyParams(desc, file.Text(), file.Length());
  }
  return complete;
}

void ParseTrafficVehParams(char* text, uint32_t length) {
  RunParamsBlockPass("TRAFFICVEH", text, length, nullptr, nullptr);
}
