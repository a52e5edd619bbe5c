// The light physics step: registries, the contact pass over the level, the
// Colliding list, the world grid and the system's own bodies, and the
// sequential-impulse solver of contacts and constraints.
#include "anim/JigPhysics.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/JigBody.h"
#include "anim/JigConstraint.h"
#include "physics/body/BodyContact.h"
#include "physics/body/SimEntity.h"
#include "physics/sim/Broadphase.h"
#include "physics/sim/WorldGrid.h"

namespace {

// Moves the registered bodies through one substep at a time. Step gathers forces, lets
// DetectContacts look at trial poses and turns the pool's records into solver entries; the first
// solver loop prepares and solves them, the second reuses them after the forces have changed the
// velocities, and positions move last. The entries point into the shared BodyContact pool, so they
// hold only until its next reset. Bodies, controllers and constraints are held as plain pointers
// and are not deleted here.
uint32_t gJigSubstep = 0;

// n · ((I⁻¹ (r × n)) × r).
float AngularTerm(const cPhysicsBody& body, const cVector3& offset, const cVector3& n) {
  // The turning part of an effective mass: the speed along n that a unit impulse along n gives the
  // point through spin alone. With offset (1, 0, 0), n (0, 1, 0) and an inverse inertia of 2 on
  // the diagonal it is 2; with the offset along n it is 0.
  return n.Dot(body.mWorldInvInertia.Transform(offset.Cross(n)).Cross(offset));
}

// The record seen from its other body: bodies and offsets exchanged, normal
// and plane distance negated.
void Reverse(BodyContact& record) {
  cPhysicsBody* body = record.mpBody;
  record.mpBody = record.mpOtherBody;
  record.mpOtherBody = body;
  const cVector3 offset = record.mOffset;
  record.mOffset = record.mOtherOffset;
  record.mOtherOffset = offset;
  // ApplyContact pushes mpBody along +normal, so the normal must flip with the exchange or the
  // bodies would be pulled together.
  record.mNormal = -record.mNormal;
  record.mPlaneDistance = 0.0f - record.mPlaneDistance;
}

}  // namespace

JigController::~JigController() = default;

JigPhysics::JigPhysics() {
  mBodies.Reserve(kReservedBodies);
  mControllers.Reserve(kReservedControllers);
  mConstraints.Reserve(kReservedConstraints);
  EnsureContactRoom();
}

JigPhysics::~JigPhysics() {
  // Writes to each body still registered, so those bodies must still exist when the system ends.
  for (JigBody* body : mBodies) body->mpPhysics = nullptr;
  delete[] mpContacts;
}

void JigPhysics::EnsureContactRoom() {
  // The array grows to the pool's capacity, with 256 as the floor, and never shrinks: a pool of
  // 200 gives 256, one of 1000 gives 1000. Entries are not copied over, so growing in the middle
  // of a step would lose that step's contacts.
  int32_t wanted = BodyContact::GetPoolCapacity();
  if (wanted < kReservedContacts) wanted = kReservedContacts;
  if (wanted <= mContactCapacity) return;
  Contact* contacts = new (std::nothrow) Contact[static_cast<size_t>(wanted)];
  if (contacts == nullptr) return;  // the old array stays; extra contacts are dropped
  delete[] mpContacts;
  mpContacts = contacts;
  mContactCapacity = wanted;
  mContactCount = 0;
}

bool JigPhysics::AddBody(JigBody* body) {
  if (body == nullptr) return false;
  if (body->mpPhysics != nullptr) {
    DebugPrintf("JigPhysics: body is already registered\n");
    return false;
  }
  if (!mBodies.Append(body)) {
    DebugPrintf("JigPhysics: no memory to register a body\n");
    return false;
  }
  body->mpPhysics = this;
  body->ClearContacts();
  // The pool may have grown since the last registration; room is made here because a step does not
  // allocate.
  EnsureContactRoom();
  return true;
}

void JigPhysics::RemoveBody(JigBody* body) {
  if (body == nullptr) return;
  body->ClearContacts();
  // The back pointer is cleared only if the body was found here, so a body of another system stays
  // registered there.
  if (mBodies.EraseFirst(body)) body->mpPhysics = nullptr;
}

bool JigPhysics::AddController(JigController* controller) {
  // Duplicates are not refused: a controller added twice steps twice.
  if (controller != nullptr && mControllers.Append(controller)) return true;
  DebugPrintf("JigPhysics: cannot register a controller\n");
  return false;
}

void JigPhysics::RemoveController(JigController* controller) { mControllers.EraseFirst(controller); }

bool JigPhysics::AddConstraint(JigConstraint* constraint) {
  if (constraint != nullptr && mConstraints.Append(constraint)) return true;
  DebugPrintf("JigPhysics: cannot register a constraint\n");
  return false;
}

void JigPhysics::RemoveConstraint(JigConstraint* constraint) { mConstraints.EraseFirst(constraint); }

bool JigPhysics::SetIterations(int32_t first, int32_t second) {
  // Both counts are checked before either is stored, so a refused call changes nothing: 2 and 65
  // keeps the old pair. Negative counts pass and skip their loop.
  if (first > kMaxIterations || second > kMaxIterations) {
    DebugPrintf("JigPhysicsSetIterations: %d and %d exceed %d passes; kept %d and %d\n", first, second, kMaxIterations,
                mFirstIterations, mSecondIterations);
    return false;
  }
  mFirstIterations = first;
  mSecondIterations = second;
  return true;
}

bool JigPhysics::SetTimeScale(float scale) {
  // NaN compares false with 0, hence the separate finite test. A scale of 0 is accepted and halts
  // the system, because Step then returns before it touches a body.
  if (!std::isfinite(scale) || scale < 0.0f) {
    DebugPrintf("JigPhysicsSetTimeScale: %f is not a time scale; kept %f\n", static_cast<double>(scale),
                static_cast<double>(mTimeScale));
    return false;
  }
  mTimeScale = scale;
  return true;
}

JigBody* JigPhysics::AsOwnBody(cPhysicsBody* body) const {
  // A jig body of another system gives null too and is then handled like an ordinary body.
  JigBody* jig = dynamic_cast<JigBody*>(body);
  return jig != nullptr && jig->mpPhysics == this ? jig : nullptr;
}

// ---------------------------------------------------------------------------
// The step

void JigPhysics::Step(float dt, uint32_t substep) {
  if (mBodies.Count() == 0) return;
  mStepLength = dt;
  gJigSubstep = substep;
  const float h = mTimeScale * dt;
  if (!(h > 0.0f)) return;  // the constraints divide by h

  for (JigBody* body : mBodies) body->PreStep(h);
  for (JigBody* body : mBodies) body->AddGravityForce();
  // Controllers run before the trial integration, so their forces shape the predicted poses. The
  // contacts they can read are still those of the previous step.
  for (JigController* controller : mControllers) controller->Step(h);
  CollideAndSolve(h);
  for (JigBody* body : mBodies) {
    body->IntegrateVelocity(h, false);
    body->ClearForces();
  }
  // Integrating the forces has just added speed into the contacts, gravity on a resting body for
  // one. This loop takes it out before the positions move; otherwise the body would sink a little
  // at each step.
  PostForceSolve(h);
  for (JigBody* body : mBodies) body->IntegratePosition(h, false);
  for (JigBody* body : mBodies) body->PostStep(h);
}

void JigPhysics::CollideAndSolve(float h) {
  // The trial poses only feed contact detection.
  for (JigBody* body : mBodies) {
    body->StoreTrialState();
    body->IntegrateVelocity(h, true);
    body->IntegratePosition(h, true);
  }
  DetectContacts();
  // The real state must be back before the solver runs, since the solver's impulses have to land
  // on the real velocities.
  for (JigBody* body : mBodies) body->RestoreTrialState();
  RunSolver(mFirstIterations, h, true, true);
}

void JigPhysics::PostForceSolve(float h) { RunSolver(mSecondIterations, h, false, false); }

void JigPhysics::RunSolver(int32_t iterations, float h, bool prepare, bool restitution) {
  for (int32_t pass = 0; pass < iterations; ++pass) {
    const bool first = prepare && pass == 0;
    uint32_t applied = 0;
    for (int32_t i = 0; i < mContactCount; ++i) {
      if (first) PrepareContact(mpContacts[i]);
      // Each application sees the velocities left by those before it. Contacts go first and
      // constraints last, so within a pass the joints have the final say.
      applied |= ApplyContact(mpContacts[i], restitution);
    }
    for (JigConstraint* constraint : mConstraints) {
      if (first) constraint->PreStep(h);
      applied |= constraint->Apply(h);
    }
    if (applied == 0) break;
  }
  // A skipped first loop still leaves prepared contacts and constraints for
  // the second one.
  if (prepare && iterations <= 0) {
    for (int32_t i = 0; i < mContactCount; ++i) PrepareContact(mpContacts[i]);
    for (JigConstraint* constraint : mConstraints) constraint->PreStep(h);
  }
}

// ---------------------------------------------------------------------------
// Contacts

void JigPhysics::DetectContacts() {
  mContactCount = 0;
  // Taken records keep their order from here on: the level, Colliding and grid passes fill the
  // front, the jig pairs follow. The count taken between them is what later separates the two
  // kinds.
  BodyContact::ResetPool();
  for (JigBody* body : mBodies) body->ClearContacts();

  const ShapePairTable& table = GetShapePairTable();
  for (JigBody* body : mBodies) {
    CollisionVolume* volume = &body->mVolume;
    if (volume->IsCollisionDisabled() != 0) continue;
    if (ContactPairFunction routine = table.Get(ShapePairTable::kLevelRow, volume->mType)) routine(volume, nullptr);
  }
  for (JigBody* body : mBodies) {
    CollisionVolume* volume = &body->mVolume;
    if (volume->IsCollisionDisabled() != 0) continue;
    if (ContactPairFunction routine = table.Get(ShapePairTable::kCollidingRow, volume->mType)) routine(volume, nullptr);
  }
  if (GetWorldGrid() != nullptr)
    for (JigBody* body : mBodies)
      if (body->mVolume.IsCollisionDisabled() == 0) CollideWithGrid(*body);

  // Records against other bodies are seen from the jig body.
  const int32_t worldTaken = BodyContact::GetTakenCount();
  for (int32_t i = 0; i < worldTaken; ++i) {
    BodyContact* record = BodyContact::GetTaken(i);
    if (record->mpOtherBody == nullptr) continue;
    record->mPassTag = kTagOtherBody;
    // The solver entries below need the jig body as mpBody, so a record that has it on the other
    // side is turned round.
    if (AsOwnBody(record->mpOtherBody) != nullptr) Reverse(*record);
  }

  // The system's own bodies against each other.
  const int32_t bodies = mBodies.Count();
  for (int32_t i = 0; i < bodies; ++i)
    for (int32_t j = i + 1; j < bodies; ++j) {
      CollisionSphereSet& a = mBodies[i]->mVolume;
      CollisionSphereSet& b = mBodies[j]->mVolume;
      if (a.mBounds.Intersects(b.mBounds)) PairSphereSetSphereSet(&a, &b);
    }
  const int32_t taken = BodyContact::GetTakenCount();
  for (int32_t i = worldTaken; i < taken; ++i) BodyContact::GetTaken(i)->mPassTag = kTagJigPair;

  for (int32_t i = 0; i < taken; ++i) {
    BodyContact* record = BodyContact::GetTaken(i);
    JigBody* body = AsOwnBody(record->mpBody);
    if (body == nullptr) continue;
    // A record beyond the capacity is not solved, but the body is still told of it. The zeros are
    // placeholders that PrepareContact fills before the first ApplyContact.
    if (mContactCount < mContactCapacity) mpContacts[mContactCount++] = {record, body, 0.0f, 0.0f, 1.0f};
    body->OnContact(*record);
    if (record->mpOtherBody == nullptr) continue;
    if (record->mPassTag == kTagJigPair) {
      if (JigBody* other = AsOwnBody(record->mpOtherBody)) other->OnContact(*record);
    } else {
      record->mpOtherBody->OnJigContact(0, body);
    }
  }
}

void JigPhysics::CollideWithGrid(JigBody& body) {
  WorldGrid& grid = *GetWorldGrid();
  CollisionVolume* volume = &body.mVolume;
  const ShapePairTable& table = GetShapePairTable();
  const int32_t row = ShapePairTable::kPairRowBase + static_cast<int32_t>(volume->mType);
  // An entity can lie in several cells. A fresh stamp for each body marks the records already met,
  // so an entity spread over four cells is tested once; without it the same contacts would be
  // taken again.
  const uint32_t stamp = grid.NextStamp();
  const GridCellRange range = grid.CellRangeOf(volume->mBounds);
  for (int32_t z = range.z0; z <= range.z1; ++z)
    for (int32_t x = range.x0; x <= range.x1; ++x)
      for (GridNode* node = grid.GetCell(x, z); node != nullptr; node = node->mpNextInCell) {
        GridRecord* record = node->mpRecord;
        if (record == nullptr || record->mStamp == stamp) continue;
        record->mStamp = stamp;
        SimEntity* entity = record->mpEntity;
        if (entity == nullptr || entity->GetLifeState() != SimEntity::kLifeLive) continue;
        CollisionVolume* other = entity->GetCollisionVolume();
        if (other == nullptr) continue;
        ContactPairFunction routine = table.Get(row, other->mType);
        if (routine != nullptr && volume->mBounds.Intersects(other->mBounds)) routine(volume, other);
      }
}

void JigPhysics::PrepareContact(Contact& contact) {
  const BodyContact& record = *contact.mpRecord;
  const JigBody& body = *contact.mpBody;
  cPhysicsBody* other = record.mpOtherBody;
  bool otherTakesPart = other != nullptr;
  contact.mOtherWeight = 1.0f;
  if (other != nullptr && record.mPassTag == kTagOtherBody) {
    // The other body may change the word. Left at 1, it takes part and is woken if frozen; any
    // other value makes it immovable for this contact: its mass stays out of the denominator and
    // it receives no impulse, though its velocity still counts in the relative velocity.
    uint32_t word = 1;
    other->OnJigContact(1, &word);
    if (word == 1) {
      if (other->IsFrozen()) other->Activate();
    } else {
      contact.mOtherWeight = 0.0f;
      otherTakesPart = false;
    }
  }
  const cVector3& n = record.mNormal;
  // Speed gained along the normal per unit impulse. A part of inverse mass 5 hit through its
  // centre by the level has k = 5, so an impulse of 0.4 changes its speed by 2.
  float k = body.mInvMass + AngularTerm(body, record.mOffset, n);
  if (otherTakesPart) k += other->mInvMass + AngularTerm(*other, record.mOtherOffset, n);
  contact.mDenominator = k;
  const float excess = record.mDepth - kAllowedPenetration;
  // A depth of 0.055 has an excess of 0.05 and is pushed out at 0.6; a depth of 0.205 would give
  // 2.4 and is held at 2. The overlap left alone keeps a resting contact from flickering.
  contact.mBias = excess > 0.0f ? (excess * kBiasFactor < kMaxBiasSpeed ? excess * kBiasFactor : kMaxBiasSpeed) : 0.0f;
}

uint32_t JigPhysics::ApplyContact(Contact& contact, bool restitution) {
  const BodyContact& record = *contact.mpRecord;
  JigBody& body = *contact.mpBody;
  cPhysicsBody* other = record.mpOtherBody;
  const bool fromOtherPass = other != nullptr && record.mPassTag == kTagOtherBody;
  const cVector3& n = record.mNormal;
  const cVector3& r1 = record.mOffset;
  const cVector3& r2 = record.mOtherOffset;

  // Under another body (a vehicle's roof above it) the push fades to nothing
  // as the normal turns straight down.
  float scale = 1.0f;
  if (fromOtherPass && n.y < -0.9f) {
    // n.y of -0.9 gives 1, -0.95 gives 0.5 and -1 gives 0. Friction fades as well, since its limit
    // follows j.
    scale = 10.0f * (n.y + 0.9f) + 1.0f;
    scale = scale < 0.0f ? 0.0f : (scale > 1.0f ? 1.0f : scale);
  }
  cPhysicsBody* partner = other != nullptr && contact.mOtherWeight >= 0.5f ? other : nullptr;

  auto relativeVelocity = [&]() {
    cVector3 v = body.mLinearVelocity + body.mAngularVelocity.Cross(r1);
    if (other != nullptr) v -= other->mLinearVelocity + other->mAngularVelocity.Cross(r2);
    return v;
  };
  cVector3 relative = relativeVelocity();
  const float normalSpeed = relative.Dot(n);
  // Approach speed is negative. At -4 with restitution 0.3 the target is 1.2 and delta 5.2;
  // without restitution delta is 4. The bias replaces a smaller target instead of adding to it. A
  // point already separating fast enough gets a delta of 0 or less and is left alone, so contacts
  // never pull.
  float target = (restitution ? 0.0f - record.mRestitution : 0.0f) * normalSpeed;
  if (contact.mBias > target) target = contact.mBias;
  const float delta = target - normalSpeed;
  if (delta <= 0.0f || contact.mDenominator <= 0.0f) return 0;

  const float j = delta * scale / contact.mDenominator;
  const cVector3 point = body.mPosition + r1;
  body.ApplyImpulseAtPoint(n * j, point);
  if (partner != nullptr) partner->ApplyImpulseAtPoint(n * (0.0f - j), point);

  uint32_t applied = 1;
  // Read again because the normal impulse, acting off centre, may have changed the sliding speed
  // too.
  relative = relativeVelocity();
  const cVector3 tangent = relative - n * relative.Dot(n);
  const float slide = tangent.Length();
  if (slide > 0.001f) {
    const cVector3 u = tangent * (-1.0f / slide);
    float kt = body.mInvMass + AngularTerm(body, r1, u);
    if (partner != nullptr) kt += partner->mInvMass + AngularTerm(*partner, r2, u);
    if (kt <= 0.0f) {
      applied = 0;
    } else {
      // Friction stops the slide if it can, up to friction times the normal impulse. A slide of 2
      // with kt = 5 needs 0.4; with friction 1.2 and j = 0.2 only 0.24 is allowed, which leaves a
      // slide of 0.8.
      const float stop = slide / kt;
      const float limit = record.mFriction * j;
      const float f = stop < limit ? stop : limit;
      body.ApplyImpulseAtPoint(u * f, point);
      if (partner != nullptr) partner->ApplyImpulseAtPoint(u * (0.0f - f), point);
    }
  }
  // An ordinary body integrates momenta: bring them in line with the
  // velocities the impulses changed.
  if (fromOtherPass) other->SetVelocity(other->mLinearVelocity, other->mAngularVelocity);
  return applied;
}

uint32_t GetJigSubstep() { return gJigSubstep; }

JigPhysics& GetWorldJigPhysics() {
  static JigPhysics physics;
  return physics;
}
