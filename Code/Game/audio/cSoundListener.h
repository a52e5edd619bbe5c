// cSoundListener: one listener, normally one per viewport, fed by the game
// sound system. Its rotation (columns right, top, front) turns world offsets
// into the listener's own frame; it is rebuilt at the sound manager's step
// after a change, and only in a frame with a time step above 0.
//
// Rules: game thread only. A listener is linked into the sound manager's
// list at most once and must be removed before it is deleted.
#pragma once

#include <cstdint>

#include "Kiln/cIntrusiveList.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

class cSoundListener : public cIntrusiveNode {
 public:
  explicit cSoundListener(int32_t index);

  void SetPosition(const cVector3& position);
  // The point whose reverb zone the listener hears.
  void SetProbePosition(const cVector3& position);
  // Stored divided by its length (unless the length is 0).
  void SetFront(float x, float y, float z);
  void SetTop(float x, float y, float z);

  // Rebuilds the rotation when dirty and dt > 0; clears the dirty flag
  // either way. dt in seconds.
  void Update(float dt);

  const cVector3& GetPosition() const { return mPosition; }
  const cVector3& GetProbePosition() const { return mProbePosition; }
  const cVector3& GetFront() const { return mFront; }
  const cVector3& GetTop() const { return mTop; }
  // Columns right, top, front.
  const cMatrix33& GetRotation() const { return mRotation; }
  cVector3 GetRight() const { return {mRotation[0].x, mRotation[1].x, mRotation[2].x}; }
  cVector3 GetUp() const { return {mRotation[0].y, mRotation[1].y, mRotation[2].y}; }
  cVector3 GetForward() const { return {mRotation[0].z, mRotation[1].z, mRotation[2].z}; }
  bool IsDirty() const { return mDirty != 0; }
  int32_t GetIndex() const { return mIndex; }
  bool IsLinked() const { return mpNext != nullptr; }

 private:
  uint8_t mDirty = 1;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cVector3 mProbePosition{0.0f, 0.0f, 0.0f};
  cVector3 mFront{0.0f, 0.0f, 0.0f};
  cVector3 mTop{0.0f, 0.0f, 0.0f};
  cMatrix33 mRotation;
  int32_t mIndex;
};
