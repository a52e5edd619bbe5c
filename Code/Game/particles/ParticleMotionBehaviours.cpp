// The motion behaviours (see ParticleMotionBehaviours.h).
#include "particles/ParticleMotionBehaviours.h"

#include <cfloat>

#include "Kiln/MathsScalar.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cPlane.h"
#include "Kiln/cRandom.h"
#include "particles/cParticleSystem.h"

namespace {

using namespace ParticleChannel;

// Moves and spins particles by stepping channels of their records once per update. Each Read binds
// the channels and then adds the behaviour to the system; a failed binding returns before that.
// The momentum and streak behaviours turn velocity into position, while gravity and damping change
// velocity or spin and leave the position alone. Motion state lives in the records, and the
// behaviours hold only handles, settings and, for damping, a cached factor. Where UpdateRecords
// exists, it applies the same step as UpdateParticle to a batch.
template <typename T>
T& At(char* record, cFieldLayout::Handle handle) {
  return cFieldLayout::Field<T>(record, handle);
}

constexpr float kPi = 3.1415927f;

}  // namespace

// ---- Momentum ---------------------------------------------------------------------------------

bool cBehaviourMomentum::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char position[kNameBytes], velocity[kNameBytes];
  ReadChannelName(serialiser, "PositionName", kPosition, position);
  ReadChannelName(serialiser, "VelocityName", kVelocity, velocity);
  if (!system->BindChannel(mPosition, position, kChannelVector3) ||
      !system->BindChannel(mVelocity, velocity, kChannelVector3))
    return false;
  system->AddBehaviour(this);
  return true;
}

bool cBehaviourMomentum::UpdateParticle(float seconds, char* record) {
  At<cVector3>(record, mPosition) += At<cVector3>(record, mVelocity) * seconds;
  return true;
}

// The handles are copied to locals so that they need not be fetched again after each write through
// a record. The marks parameter is left unnamed and unwritten: the returned 0 says that nothing
// died.
int32_t cBehaviourMomentum::UpdateRecords(float seconds, char* const* records, int32_t count, uint8_t*) {
  const cFieldLayout::Handle position = mPosition, velocity = mVelocity;
  for (int32_t k = 0; k < count; ++k)
    At<cVector3>(records[k], position) += At<cVector3>(records[k], velocity) * seconds;
  return 0;
}

bool cBehaviourLocalMomentum::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char position[kNameBytes], local[kNameBytes], velocity[kNameBytes];
  ReadChannelName(serialiser, "PositionName", kPosition, position);
  ReadChannelName(serialiser, "PositionLocalName", kPositionLocal, local);
  ReadChannelName(serialiser, "VelocityName", kVelocity, velocity);
  // The first three channels can be renamed by keys; the global position and matrix are bound
  // under their fixed names.
  if (!system->BindChannel(mPosition, position, kChannelVector3) ||
      !system->BindChannel(mPositionLocal, local, kChannelVector3) ||
      !system->BindChannel(mVelocity, velocity, kChannelVector3) ||
      !system->BindChannel(mPositionGlobal, kPositionGlobal, kChannelVector3) ||
      !system->BindChannel(mMatrixGlobal, kMatrixGlobal, kChannelMatrix33))
    return false;
  system->AddBehaviour(this);
  return true;
}

// Velocity here is in the local frame. The world position is rebuilt from the local one at each
// update, so a change to the record's matrix or global position carries the particle along, and a
// value another behaviour wrote to the position channel is overwritten.
bool cBehaviourLocalMomentum::UpdateParticle(float seconds, char* record) {
  cVector3& local = At<cVector3>(record, mPositionLocal);
  local += At<cVector3>(record, mVelocity) * seconds;
  At<cVector3>(record, mPosition) =
      local * At<cMatrix33>(record, mMatrixGlobal) + At<cVector3>(record, mPositionGlobal);
  return true;
}

bool cBehaviourMomentumBounce::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char position[kNameBytes], velocity[kNameBytes];
  ReadChannelName(serialiser, "PositionName", kPosition, position);
  ReadChannelName(serialiser, "VelocityName", kVelocity, velocity);
  if (!system->BindChannel(mPosition, position, kChannelVector3) ||
      !system->BindChannel(mVelocity, velocity, kChannelVector3) ||
      !system->BindChannel(mFloorPlane, kFloorPlane, kChannelVector4) ||
      !system->BindChannel(mAngularVelocity, kAngularVelocity, kChannelF32))
    return false;
  system->AddBehaviour(this);
  return true;
}

// Moves first and then tests, so a particle that went through the floor is put back in the same
// update. With normal (0, 1, 0), distance 0, height -0.1 after the move and velocity (2, -3, 0), s
// is -0.1, the height returns to 0 and the velocity becomes about (1.9, 2, 0).
bool cBehaviourMomentumBounce::UpdateParticle(float seconds, char* record) {
  cVector3& position = At<cVector3>(record, mPosition);
  cVector3& velocity = At<cVector3>(record, mVelocity);
  position += velocity * seconds;
  // The plane as stored: normal x, y, z, then distance (normal used as it is).
  const float* plane = &At<float>(record, mFloorPlane);
  const cVector3 normal(plane[0], plane[1], plane[2]);
  // This is the true distance to the plane only when the normal has unit length, and the push back
  // and the velocity split below rely on that as well.
  const float s = normal.Dot(position) + plane[3];
  // A particle exactly on the plane (s = 0) counts as touching and bounces.
  if (s > 0.0f) return true;
  position -= normal * s;
  const cVector3 normalPart = normal * velocity.Dot(normal);
  const cVector3 along = velocity - normalPart;
  velocity = along * kKeepAlong - normalPart * kBounceBack;
  // The factor can be negative: a draw of -1.2 gives -0.2, which reverses the spin and slows it. A
  // spin of 0 stays 0.
  At<float>(record, mAngularVelocity) *= 1.0f + RandomPlusMinus(kSpinChange);
  return true;
}

// ---- Spin -------------------------------------------------------------------------------------

bool cBehaviourAngularMomentum::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char angle[kNameBytes], angular[kNameBytes];
  ReadChannelName(serialiser, "AngleName", kAngle, angle);
  ReadChannelName(serialiser, "AngularVelocityName", kAngularVelocity, angular);
  if (!system->BindChannel(mAngle, angle, kChannelF32) || !system->BindChannel(mAngularVelocity, angular, kChannelF32))
    return false;
  system->AddBehaviour(this);
  return true;
}

// An angle of 3.0 with a spin of 1.0 over 0.5 seconds reaches 3.5, which wraps to about -2.78.
bool cBehaviourAngularMomentum::UpdateParticle(float seconds, char* record) {
  float& angle = At<float>(record, mAngle);
  // Into [-pi, pi); far-out and non-finite angles end too.
  angle = WrapToRange(angle + seconds * At<float>(record, mAngularVelocity), -kPi, kPi);
  return true;
}

// ---- Damping ----------------------------------------------------------------------------------

bool cBehaviourDampBase::ReadDamping(cParticleSystem* system, cSerialiser* serialiser, const char* key,
                                     const char* defaultName, const ParticleChannelKind& kind) {
  char name[kNameBytes];
  ReadChannelName(serialiser, key, defaultName, name);
  // The default is set before the read, so an absent key leaves 1 second, even if the behaviour
  // held another value before.
  mHalfLife = 1.0f;
  serialiser->Serialise("HalfLife", &mHalfLife, -FLT_MAX, FLT_MAX);
  // The cache must be seeded again with each new half-life; otherwise Factor could return a factor
  // computed for the previous one when the frame time matches.
  mCachedSeconds = mHalfLife;
  // A frame of exactly one half-life halves; a half-life of 0 or less is
  // seen only by frames of that length or shorter, which damp nothing.
  mCachedFactor = mHalfLife > 0.0f ? 0.5f : 1.0f;
  return system->BindChannel(mChannel, name, kind);
}

// The particles of one frame share the factor: frames of 0.016, 0.016 and 0.020 seconds compute it
// for the first and the third, provided neither equals the seeded time. A NaN frame time differs
// even from itself, so it is never taken from the cache and the next frame computes afresh.
float cBehaviourDampBase::Factor(float seconds) {
  if (seconds != mCachedSeconds) {
    if (mHalfLife > 0.0f)
      mCachedFactor = HalfLifeDecay(mHalfLife, seconds);
    else
      mCachedFactor = seconds > 0.0f ? 0.0f : 1.0f;  // damped at once, never by a NaN
    mCachedSeconds = seconds;
  }
  return mCachedFactor;
}

bool cBehaviourDampMomentum::Read(cParticleSystem* system, cSerialiser* serialiser) {
  if (!ReadDamping(system, serialiser, "VelocityName", kVelocity, kChannelVector3)) return false;
  system->AddBehaviour(this);
  return true;
}

bool cBehaviourDampMomentum::UpdateParticle(float seconds, char* record) {
  // Scaling the whole vector slows the particle without turning it. The type given to At must
  // match the kind bound in Read, here a vector and in the angular version a float.
  At<cVector3>(record, mChannel) *= Factor(seconds);
  return true;
}

bool cBehaviourDampAngularMomentum::Read(cParticleSystem* system, cSerialiser* serialiser) {
  if (!ReadDamping(system, serialiser, "AngularVelocityName", kAngularVelocity, kChannelF32)) return false;
  system->AddBehaviour(this);
  return true;
}

bool cBehaviourDampAngularMomentum::UpdateParticle(float seconds, char* record) {
  At<float>(record, mChannel) *= Factor(seconds);
  return true;
}

// ---- Gravity and streaks ----------------------------------------------------------------------

bool cBehaviourGravity::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char velocity[kNameBytes];
  ReadChannelName(serialiser, "VelocityName", kVelocity, velocity);
  // Set before the read so that an absent key gives this default, in the units of the velocity
  // channel per second.
  mGravity = cVector3(0.0f, -9.81f, 0.0f);
  serialiser->Serialise("Gravity", &mGravity);
  if (!system->BindChannel(mVelocity, velocity, kChannelVector3)) return false;
  system->AddBehaviour(this);
  return true;
}

bool cBehaviourGravity::UpdateParticle(float seconds, char* record) {
  At<cVector3>(record, mVelocity) += mGravity * seconds;
  return true;
}

int32_t cBehaviourGravity::UpdateRecords(float seconds, char* const* records, int32_t count, uint8_t*) {
  const cFieldLayout::Handle velocity = mVelocity;
  // The step is the same for the whole batch, so it is computed once: with the default gravity and
  // 0.5 seconds, each velocity gains (0, -4.905, 0).
  const cVector3 step = mGravity * seconds;
  for (int32_t k = 0; k < count; ++k) At<cVector3>(records[k], velocity) += step;
  return 0;
}

// Reads no keys: the three channels are bound under their fixed names.
bool cBehaviourStreak::Read(cParticleSystem* system, cSerialiser* serialiser) {
  if (!system->BindChannel(mPosition, kPosition, kChannelVector3) ||
      !system->BindChannel(mVelocity, kVelocity, kChannelVector3) ||
      !system->BindChannel(mScreenPositionInxMax, kScreenPositionInxMax, kChannelU32))
    return false;
  system->AddBehaviour(this);
  return true;
}

// Zeroed at each start so that a value left in the record does not carry over to the new particle.
void cBehaviourStreak::Start(char* record) { At<uint32_t>(record, mScreenPositionInxMax) = 0; }

// The same step as cBehaviourMomentum, so a system with both on the same channels moves its
// particles twice per update.
bool cBehaviourStreak::UpdateParticle(float seconds, char* record) {
  At<cVector3>(record, mPosition) += At<cVector3>(record, mVelocity) * seconds;
  return true;
}
