// Test blobs and ragdolls of the script functions, and the tuning calls.
#include "anim/JigTests.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/JigArray.h"
#include "anim/JigBody.h"
#include "anim/JigPhysics.h"
#include "anim/Ragdoll.h"

namespace {

// Makes, counts and destroys the test objects, and passes tuning calls on. Two static lists own
// the objects between calls. Blobs are registered and removed here, so they must be destroyed with
// the system they were created in, while a ragdoll handles its own registration.
constexpr float kBlobRadius = 1.0f;
constexpr float kBlobDistance = 6.0f;
constexpr float kRagdollLift = 1.0f;
constexpr float kRagdollForwardSpeed = 20.0f;
constexpr float kRagdollUpSpeed = 5.0f;

JigArray<Blob*>& TestBlobs() {
  static JigArray<Blob*> blobs;
  return blobs;
}

JigArray<Ragdoll*>& TestRagdolls() {
  static JigArray<Ragdoll*> ragdolls;
  return ragdolls;
}

// The direction flattened to the horizontal and normalised.
cVector3 Horizontal(const cVector3& direction) {
  // Dropping y before normalising keeps the full distance: a view along (0, -0.8, 0.6) becomes (0,
  // 0, 1), so the blob lands 6 units away, not 3.6.
  cVector3 flat(direction.x, 0.0f, direction.z);
  flat.Normalise();
  return flat;
}

}  // namespace

Blob* JigTestCreateBlob(JigPhysics& physics, const cVector3& cameraPosition, const cMatrix33& cameraRotation) {
  JigArray<Blob*>& blobs = TestBlobs();
  if (!blobs.Reserve(kReservedTests)) return nullptr;
  Blob* blob = new (std::nothrow) Blob(kBlobRadius);
  if (blob == nullptr || !blobs.Append(blob)) {
    // When only the append failed, no list owns the blob yet; deleting null does nothing.
    delete blob;
    DebugPrintf("JigTestCreateBlob: no memory for a blob\n");
    return nullptr;
  }
  physics.AddBody(blob);
  blob->PlaceAt(cameraPosition + Horizontal(cameraRotation.row[2]) * kBlobDistance);
  return blob;
}

void JigTestDestroyAllBlobs(JigPhysics& physics) {
  JigArray<Blob*>& blobs = TestBlobs();
  for (Blob* blob : blobs) {
    // The registry holds a plain pointer, so the blob leaves it before it is deleted.
    physics.RemoveBody(blob);
    delete blob;
  }
  blobs.Clear();
}

Ragdoll* JigTestCreateRagdoll(JigPhysics& physics, const cVector3& bodyPosition, const cMatrix33& bodyRotation) {
  JigArray<Ragdoll*>& ragdolls = TestRagdolls();
  if (!ragdolls.Reserve(kReservedTests)) return nullptr;
  Ragdoll* ragdoll = new (std::nothrow) Ragdoll(physics);
  if (ragdoll == nullptr || !ragdolls.Append(ragdoll)) {
    delete ragdoll;
    DebugPrintf("JigTestCreateRagdoll: no memory for a ragdoll\n");
    return nullptr;
  }
  ragdoll->MoveTo(bodyPosition + bodyRotation.row[1] * kRagdollLift);
  // RotateTo turns about part 0, so the position just set stays.
  ragdoll->RotateTo(bodyRotation);
  ragdoll->SetLinearVelocity(Horizontal(bodyRotation.row[2]) * kRagdollForwardSpeed +
                             cVector3(0.0f, kRagdollUpSpeed, 0.0f));
  return ragdoll;
}

void JigTestDestroyAllRagdolls() {
  JigArray<Ragdoll*>& ragdolls = TestRagdolls();
  // The destructor deactivates the ragdoll, which takes it out of its system; that system must
  // still exist.
  for (Ragdoll* ragdoll : ragdolls) delete ragdoll;
  ragdolls.Clear();
}

int32_t GetTestBlobCount() { return TestBlobs().Count(); }
int32_t GetTestRagdollCount() { return TestRagdolls().Count(); }

bool JigPhysicsSetIterations(JigPhysics& physics, int32_t first, int32_t second) {
  return physics.SetIterations(first, second);
}

bool JigPhysicsSetTimeScale(JigPhysics& physics, float scale) { return physics.SetTimeScale(scale); }

void JigRagdollRenderDebug(bool on) { SetJigRenderDebug(on); }
