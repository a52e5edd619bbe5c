// The pair functions: each picks the members of the two volumes and runs
// the contact test that serves them.
#include "physics/collision/ContactPairs.h"

#include "physics/collision/CollGrid.h"
#include "physics/collision/CollisionCompound.h"
#include "physics/collision/CollisionCylinderSet.h"
#include "physics/collision/CollisionHull.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/CollisionTreeMesh.h"
#include "physics/collision/ContactGeneration.h"
#include "physics/collision/SmashPartCollisionVolume.h"

namespace {

// Narrows two base volumes to the concrete kinds a pair function expects and hands the hull, the
// spheres or the whole volume on to one contact test. A narrowing helper yields null for a null
// volume or another type tag, and the pair function then returns 0 without running its test;
// otherwise it returns the test's own count. GetVolumePairFunction picks a function from the two
// types in order, so the volumes must be passed in that same order. No state is kept between
// calls.
template <typename Kind>
Kind* As(CollisionVolume* volume, uint32_t type) {
  // The null test must come first because mType is read through the pointer. static_cast checks
  // nothing at run time, so the tag comparison alone guards the downcast, and each wrapper below
  // has to name a class together with its own type constant.
  return volume != nullptr && volume->mType == type ? static_cast<Kind*>(volume) : nullptr;
}

CollisionSphereSet* Spheres(CollisionVolume* v) { return As<CollisionSphereSet>(v, kVolumeSphereSet); }
CollisionCylinderSet* Cylinders(CollisionVolume* v) { return As<CollisionCylinderSet>(v, kVolumeCylinderSet); }
CollisionHull* Hull(CollisionVolume* v) { return As<CollisionHull>(v, kVolumeHull); }
CollisionCompound* Compound(CollisionVolume* v) { return As<CollisionCompound>(v, kVolumeCompound); }
SmashPartCollisionVolume* Part(CollisionVolume* v) { return As<SmashPartCollisionVolume>(v, kVolumeSmashPart); }
CollGrid* Grid(CollisionVolume* v) { return As<CollGrid>(v, kVolumeGrid); }
CollisionTreeMesh* Tree(CollisionVolume* v) { return As<CollisionTreeMesh>(v, kVolumeTreeMesh); }

}  // namespace

int32_t PairSphereSetSphereSet(CollisionVolume* a, CollisionVolume* b) {
  CollisionSphereSet* sa = Spheres(a);
  CollisionSphereSet* sb = Spheres(b);
  return sa && sb ? CollisionSphereSet::CollideSphereSet(*sa, *sb) : 0;
}

// The cylinder set goes first whichever volume is a, so this and PairCylinderSetSphereSet end in
// the same call.
int32_t PairSphereSetCylinderSet(CollisionVolume* a, CollisionVolume* b) {
  CollisionSphereSet* s = Spheres(a);
  CollisionCylinderSet* c = Cylinders(b);
  return s && c ? CollideCylinderSet(*c, *s) : 0;
}

// Uses the compound's hull alone; its own spheres take no part. The sphere set's owner becomes the
// body of the contacts.
int32_t PairSphereSetCompound(CollisionVolume* a, CollisionVolume* b) {
  CollisionSphereSet* s = Spheres(a);
  CollisionCompound* c = Compound(b);
  return s && c ? CollideHullSphereSet(c->mHull, *s) : 0;
}

int32_t PairSphereSetSmashPart(CollisionVolume* a, CollisionVolume* b) {
  CollisionSphereSet* s = Spheres(a);
  SmashPartCollisionVolume* p = Part(b);
  return s && p ? CollideHullSphereSet(p->mCompound.mHull, *s) : 0;
}

int32_t PairCylinderSetSphereSet(CollisionVolume* a, CollisionVolume* b) {
  CollisionCylinderSet* c = Cylinders(a);
  CollisionSphereSet* s = Spheres(b);
  return c && s ? CollideCylinderSet(*c, *s) : 0;
}

// The part meets the cylinders with its spheres, not its hull, because CollideCylinderSet takes a
// sphere set as its second argument.
int32_t PairCylinderSetSmashPart(CollisionVolume* a, CollisionVolume* b) {
  CollisionCylinderSet* c = Cylinders(a);
  SmashPartCollisionVolume* p = Part(b);
  return c && p ? CollideCylinderSet(*c, p->mCompound.mSpheres) : 0;
}

// Here the compound gives its spheres, as a is already the hull. The body of the contacts is thus
// the owner of b's spheres, not of a.
int32_t PairHullCompound(CollisionVolume* a, CollisionVolume* b) {
  CollisionHull* h = Hull(a);
  CollisionCompound* c = Compound(b);
  return h && c ? CollideHullSphereSet(*h, c->mSpheres) : 0;
}

int32_t PairHullSmashPart(CollisionVolume* a, CollisionVolume* b) {
  CollisionHull* h = Hull(a);
  SmashPartCollisionVolume* p = Part(b);
  return h && p ? CollideHullSphereSet(*h, p->mCompound.mSpheres) : 0;
}

// Same call as PairSphereSetCompound with the volumes exchanged, so the sphere set still supplies
// the body although the compound is a.
int32_t PairCompoundSphereSet(CollisionVolume* a, CollisionVolume* b) {
  CollisionCompound* c = Compound(a);
  CollisionSphereSet* s = Spheres(b);
  return c && s ? CollideHullSphereSet(c->mHull, *s) : 0;
}

int32_t PairCompoundHull(CollisionVolume* a, CollisionVolume* b) {
  CollisionCompound* c = Compound(a);
  CollisionHull* h = Hull(b);
  return c && h ? CollideHullSphereSet(*h, c->mSpheres) : 0;
}

// Both compounds go in whole, because CollideCompounds needs the hull, spheres and hull-priority
// flag of each to decide which ways to test.
int32_t PairCompoundCompound(CollisionVolume* a, CollisionVolume* b) {
  CollisionCompound* ca = Compound(a);
  CollisionCompound* cb = Compound(b);
  return ca && cb ? CollideCompounds(*ca, *cb) : 0;
}

int32_t PairCompoundSmashPart(CollisionVolume* a, CollisionVolume* b) {
  CollisionCompound* c = Compound(a);
  SmashPartCollisionVolume* p = Part(b);
  // The part's compound goes first although the part is b, so either order of this pair gives
  // CollideCompounds its arguments in the same order.
  return c && p ? CollideCompounds(p->mCompound, *c) : 0;
}

int32_t PairSmashPartSphereSet(CollisionVolume* a, CollisionVolume* b) {
  SmashPartCollisionVolume* p = Part(a);
  CollisionSphereSet* s = Spheres(b);
  return p && s ? CollideHullSphereSet(p->mCompound.mHull, *s) : 0;
}

int32_t PairSmashPartCylinderSet(CollisionVolume* a, CollisionVolume* b) {
  SmashPartCollisionVolume* p = Part(a);
  CollisionCylinderSet* c = Cylinders(b);
  return p && c ? CollideCylinderSet(*c, p->mCompound.mSpheres) : 0;
}

int32_t PairSmashPartCompound(CollisionVolume* a, CollisionVolume* b) {
  SmashPartCollisionVolume* p = Part(a);
  CollisionCompound* c = Compound(b);
  return p && c ? CollideCompounds(p->mCompound, *c) : 0;
}

// The parts are passed whole, since CollideSmashParts chooses between the compound test and the
// oriented-box test by relative motion. A result of 0 does not prove that no contact was made, as
// the box test reports 0 even after committing some.
int32_t PairSmashPartSmashPart(CollisionVolume* a, CollisionVolume* b) {
  SmashPartCollisionVolume* pa = Part(a);
  SmashPartCollisionVolume* pb = Part(b);
  return pa && pb ? CollideSmashParts(*pa, *pb) : 0;
}

int32_t PairSphereSetHull(CollisionVolume* a, CollisionVolume* b) {
  CollisionSphereSet* s = Spheres(a);
  CollisionHull* h = Hull(b);
  return s && h ? CollideHullSphereSet(*h, *s) : 0;
}

// The test takes the spheres first, so the arguments are swapped against a and b.
int32_t PairGridSphereSet(CollisionVolume* a, CollisionVolume* b) {
  CollGrid* g = Grid(a);
  CollisionSphereSet* s = Spheres(b);
  return g && s ? CollGrid::CollideSphereSet(*s, *g) : 0;
}

// Only the compound's spheres meet the quadtree mesh; its hull is left out.
int32_t PairCompoundTreeMesh(CollisionVolume* a, CollisionVolume* b) {
  CollisionCompound* c = Compound(a);
  CollisionTreeMesh* t = Tree(b);
  return c && t ? CollisionTreeMesh::CollideSphereSet(c->mSpheres, *t) : 0;
}

int32_t PairSmashPartTreeMesh(CollisionVolume* a, CollisionVolume* b) {
  SmashPartCollisionVolume* p = Part(a);
  CollisionTreeMesh* t = Tree(b);
  return p && t ? CollisionTreeMesh::CollideSphereSet(p->mCompound.mSpheres, *t) : 0;
}

ContactPairFunction GetVolumePairFunction(uint32_t typeA, uint32_t typeB) {
  struct Cell {
    uint32_t a, b;
    ContactPairFunction function;
  };
  // Each row covers one order only: hull then smash part has a row, smash part then hull has none
  // and gives null.
  static const Cell kCells[] = {
      {kVolumeSphereSet, kVolumeSphereSet, PairSphereSetSphereSet},
      {kVolumeSphereSet, kVolumeCylinderSet, PairSphereSetCylinderSet},
      {kVolumeSphereSet, kVolumeCompound, PairSphereSetCompound},
      {kVolumeSphereSet, kVolumeSmashPart, PairSphereSetSmashPart},
      {kVolumeCylinderSet, kVolumeSphereSet, PairCylinderSetSphereSet},
      {kVolumeCylinderSet, kVolumeSmashPart, PairCylinderSetSmashPart},
      {kVolumeHull, kVolumeCompound, PairHullCompound},
      {kVolumeHull, kVolumeSmashPart, PairHullSmashPart},
      {kVolumeCompound, kVolumeSphereSet, PairCompoundSphereSet},
      {kVolumeCompound, kVolumeHull, PairCompoundHull},
      {kVolumeCompound, kVolumeCompound, PairCompoundCompound},
      {kVolumeCompound, kVolumeSmashPart, PairCompoundSmashPart},
      {kVolumeSmashPart, kVolumeSphereSet, PairSmashPartSphereSet},
      {kVolumeSmashPart, kVolumeCylinderSet, PairSmashPartCylinderSet},
      {kVolumeSmashPart, kVolumeCompound, PairSmashPartCompound},
      {kVolumeSmashPart, kVolumeSmashPart, PairSmashPartSmashPart},
  };
  // A linear scan in which both types must match. Cylinder set against compound, for example, runs
  // past the last row, so a caller has to check for null before calling the result.
  for (const Cell& cell : kCells)
    if (cell.a == typeA && cell.b == typeB) return cell.function;
  return nullptr;
}
