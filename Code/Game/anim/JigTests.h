// The work behind the light physics script functions (JigTestCreateBlob,
// JigTestDestroyAllBlobs, JigTestCreateRagdoll, JigTestDestroyAllRagdolls,
// JigPhysicsSetIterations, JigPhysicsSetTimeScale, JigRagdollRenderDebug),
// taking what the script layer hands over: the system, the camera or
// vehicle body pose, counts and scales.
//
// Rules:
// - Test blobs and ragdolls are kept in two lists (room for kReservedTests
//   each, grown when full) until their destroy-all function; a ragdoll is
//   made built and inactive, as its constructor leaves it.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

class Blob;
class JigPhysics;
class Ragdoll;

inline constexpr int32_t kReservedTests = 128;

// A blob of radius 1 registered with the system, 6 units ahead of the camera
// along its horizontal forward direction (row 2 of the rotation), at rest.
Blob* JigTestCreateBlob(JigPhysics& physics, const cVector3& cameraPosition, const cMatrix33& cameraRotation);
void JigTestDestroyAllBlobs(JigPhysics& physics);
// A ragdoll 1 unit above the vehicle body along its up axis, turned by the
// body's rotation, its parts moving at 20 along the body's horizontal
// forward direction and 5 upwards.
Ragdoll* JigTestCreateRagdoll(JigPhysics& physics, const cVector3& bodyPosition, const cMatrix33& bodyRotation);
void JigTestDestroyAllRagdolls();
int32_t GetTestBlobCount();
int32_t GetTestRagdollCount();

bool JigPhysicsSetIterations(JigPhysics& physics, int32_t first, int32_t second);
bool JigPhysicsSetTimeScale(JigPhysics& physics, float scale);
void JigRagdollRenderDebug(bool on);
