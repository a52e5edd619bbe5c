// Inertia tensors of simple solids, in body axes, for cPhysicsBody::Setup.
// Masses in the body's mass units, lengths in world units.
#pragma once

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

// Solid box of side lengths a, b, c; each squared side below 1 counts as 1,
// so a side shorter than 1 gives the inertia of a side of length 1.
void MakeBoxInertia(cMatrix33& out, float mass, float a, float b, float c);
// Solid cylinder of radius r and length h along z.
void MakeCylinderInertia(cMatrix33& out, float mass, float r, float h);
// Kept as the game has it: xx = m (a² + b²) h² / 2, yy = zz = m (h²/12 + b²/4).
void MakeCylinderInertiaX(cMatrix33& out, float mass, float a, float b, float h);
// Adds a point mass at p (body axes) to the tensor.
void AddPointMassInertia(cMatrix33& inout, float mass, const cVector3& p);
