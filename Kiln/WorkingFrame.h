// The one working frame: a rotation and a translation that a routine sets
// once and then transforms many points with (the box corner loops).
//
// Rules: main thread only; whoever sets it does not restore it, so code reads
// it only right after setting it itself. The frame starts as the identity.
#pragma once

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

void SetCurrentFrame(const cMatrix33& rotation, const cVector3& translation);
void SetCurrentFrameRotation(const cMatrix33& rotation);
const cMatrix33& CurrentFrameRotation();
// m × the frame's rotation.
cMatrix33 MultiplyByCurrentFrame(const cMatrix33& m);
// p × R + t.
cVector3 TransformByCurrentFrame(const cVector3& p);
// v × R.
cVector3 RotateByCurrentFrame(const cVector3& v);
