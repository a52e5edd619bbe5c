// The one global working frame: a rotation and a translation that a routine
// sets once and then transforms many points with (the box corner loops).
//
// Rules: main thread only; whoever sets it does not restore it, so code reads
// it only right after setting it itself.
#pragma once

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

struct cWorkingFrame {
  cMatrix33 rotation;
  cVector3 translation;
};
extern cWorkingFrame gWorkingFrame;

inline void SetCurrentFrame(const cMatrix33& rotation, const cVector3& translation) {
  gWorkingFrame.rotation = rotation;
  gWorkingFrame.translation = translation;
}
inline void SetCurrentFrameRotation(const cMatrix33& rotation) { gWorkingFrame.rotation = rotation; }
// m × the frame's rotation.
inline cMatrix33 MultiplyByCurrentFrame(const cMatrix33& m) { return m * gWorkingFrame.rotation; }
// p × R + t.
inline cVector3 TransformByCurrentFrame(const cVector3& p) {
  return p * gWorkingFrame.rotation + gWorkingFrame.translation;
}
// v × R.
inline cVector3 RotateByCurrentFrame(const cVector3& v) { return v * gWorkingFrame.rotation; }
