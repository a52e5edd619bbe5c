// Contact generation between the hull, compound and smash-part kinds.
//
// Rules common to every test here:
// - A candidate passes IsContactSane before a record is taken; a full pool
//   drops it without notice (the box test stops at the first refusal).
// - The normal points from the other body towards the body, so that it
//   pushes the body out. Records are committed at once, which also gives the
//   other body its mirrored record.
// - Each returns the number of contacts committed, except the box test,
//   which always reports 0.
// - Main thread only; nothing allocates but pool records. The box test's
//   point list is a single global.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

class CollisionHull;
class CollisionSphereSet;
class CollisionCompound;
class SmashPartCollisionVolume;

// Every sphere of s against the hull h: the least penetrated face, or the
// face the sphere's deepest point crossed last during a long enough step.
// The body is s's owner. At most one contact per sphere.
int32_t CollideHullSphereSet(CollisionHull& h, CollisionSphereSet& s);
// Hull against spheres both ways, or only the hull of a compound with the
// hull-priority flag when just one of the two has it.
int32_t CollideCompounds(CollisionCompound& a, CollisionCompound& b);
// Fast relative motion: the two compounds; otherwise the oriented-box test.
int32_t CollideSmashParts(SmashPartCollisionVolume& a, SmashPartCollisionVolume& b);
// Separating axes and edge clipping between two smash-part boxes: up to 8
// contacts, all with the axis of least overlap; reports 0 whatever it made.
int32_t CollideBoxes(SmashPartCollisionVolume& a, SmashPartCollisionVolume& b);
