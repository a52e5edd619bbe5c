// cSoundListener (see cSoundListener.h).
#include "audio/cSoundListener.h"

// Holds one listener's pose and derives a rotation from it. The setters store vectors and raise
// mDirty; Update does the matrix work, so several changes between two steps cost one rebuild.
cSoundListener::cSoundListener(int32_t index) : mIndex(index) { mRotation.SetIdentity(); }

void cSoundListener::SetPosition(const cVector3& position) {
  mPosition = position;
  mDirty = 1;
}

void cSoundListener::SetProbePosition(const cVector3& position) {
  mProbePosition = position;
  mDirty = 1;
}

void cSoundListener::SetFront(float x, float y, float z) {
  mFront = cVector3{x, y, z};
  const float length = mFront.Length();
  if (length != 0.0f) mFront = mFront / length;
  mDirty = 1;
}

void cSoundListener::SetTop(float x, float y, float z) {
  mTop = cVector3{x, y, z};
  const float length = mTop.Length();
  if (length != 0.0f) mTop = mTop / length;
  mDirty = 1;
}

void cSoundListener::Update(float dt) {
  if (mDirty != 0 && dt > 0.0f) {
    const cVector3& t = mTop;
    const cVector3& f = mFront;
    // Top cross front: (0,1,0) and (0,0,1) give (1,0,0). The result is not normalized, so it has
    // length 1 only when both are unit vectors at right angles.
    const cVector3 right{t.y * f.z - t.z * f.y, t.z * f.x - t.x * f.z, t.x * f.y - t.y * f.x};
    mRotation = cMatrix33{{right.x, t.x, f.x}, {right.y, t.y, f.y}, {right.z, t.z, f.z}};
  }
  mDirty = 0;
}
