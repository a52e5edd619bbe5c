// The small functions of the riding pose: clamps and maps between the pose
// axes, their weights and the fractions the pose clips are held at, and the
// tilt of a vector from the up axis.
//
// Rules:
// - A NaN argument gives the low end of the range (never a NaN result).
// - Angles are taken with the cosine clamped to -1..1; a zero vector has no
//   angle (0).
#pragma once

#include "Kiln/cVector.h"

// |x| clamped to 0..1.
float ClampAbsUnit(float x);
// |x|, minus 1 when x < -1 (the depth past -1), clamped to 0..1.
float JumpWeight(float x);
// x clamped to -1..1.
float ClampUnit(float x);
// x × 0.5 + 0.5 clamped to 0..1.
float UnitToPhase(float x);
// The angle between v and the up axis, degrees, capped at the limit
// (degrees) and divided by it: 0..1. 0 for a zero vector or a limit not
// above 0.
float TiltFromUp(const cVector3& v, float limit);

// x clamped to low..high (NaN gives low).
float ClampRange(float x, float low, float high);
// The angle between v and the axis whose component is given (that
// component over |v|), degrees; 0 for a zero vector.
float AngleFromAxisDegrees(float component, const cVector3& v);
