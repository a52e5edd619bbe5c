// The pair functions of the sphere-set, cylinder-set, hull, compound,
// smash-part, grid and quadtree kinds: (volume a, volume b) → contacts made.
//
// Rules: a is the volume of the object the broadphase is processing (the
// matrix row is 2 + a's type), b the other (the column is b's type). A pair
// whose types do not match the function makes no contact.
#pragma once

#include <cstdint>

class CollisionVolume;

using ContactPairFunction = int32_t (*)(CollisionVolume* a, CollisionVolume* b);

int32_t PairSphereSetSphereSet(CollisionVolume* a, CollisionVolume* b);
int32_t PairSphereSetCylinderSet(CollisionVolume* a, CollisionVolume* b);
int32_t PairSphereSetCompound(CollisionVolume* a, CollisionVolume* b);
int32_t PairSphereSetSmashPart(CollisionVolume* a, CollisionVolume* b);
int32_t PairCylinderSetSphereSet(CollisionVolume* a, CollisionVolume* b);
int32_t PairCylinderSetSmashPart(CollisionVolume* a, CollisionVolume* b);
int32_t PairHullCompound(CollisionVolume* a, CollisionVolume* b);
int32_t PairHullSmashPart(CollisionVolume* a, CollisionVolume* b);
int32_t PairCompoundSphereSet(CollisionVolume* a, CollisionVolume* b);
int32_t PairCompoundHull(CollisionVolume* a, CollisionVolume* b);
int32_t PairCompoundCompound(CollisionVolume* a, CollisionVolume* b);
int32_t PairCompoundSmashPart(CollisionVolume* a, CollisionVolume* b);
int32_t PairSmashPartSphereSet(CollisionVolume* a, CollisionVolume* b);
int32_t PairSmashPartCylinderSet(CollisionVolume* a, CollisionVolume* b);
int32_t PairSmashPartCompound(CollisionVolume* a, CollisionVolume* b);
int32_t PairSmashPartSmashPart(CollisionVolume* a, CollisionVolume* b);
// Without a matrix cell.
int32_t PairSphereSetHull(CollisionVolume* a, CollisionVolume* b);
int32_t PairGridSphereSet(CollisionVolume* a, CollisionVolume* b);
int32_t PairCompoundTreeMesh(CollisionVolume* a, CollisionVolume* b);
int32_t PairSmashPartTreeMesh(CollisionVolume* a, CollisionVolume* b);

// The function this module puts in the pair matrix cell (row type a,
// column type b), or null; the mesh, vehicle and traffic cells are filled
// by the world step's own functions.
ContactPairFunction GetVolumePairFunction(uint32_t typeA, uint32_t typeB);
