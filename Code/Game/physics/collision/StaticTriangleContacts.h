// Contacts of a sphere set against one triangle of a static triangle set:
// the sphere test that the grid, the quadtree and the triangle mesh share.
//
// Rules: only for the triangle sets of this folder; records come
// from the substep's pool (an exhausted pool drops the candidate) and are
// committed at once; main thread only.
#pragma once

#include <cstdint>

class CollisionSphereSet;
class cPhysicsBody;
struct CollisionTriangle;

// Every sphere swept from its previous to its current centre against the
// triangle (the caller has tested the boxes); each sane touch becomes a
// record of body against other (null for none). recordMaterial writes the
// triangle's material index into the record (the quadtree and the mesh do,
// the grid leaves it 0). Returns the number committed.
int32_t CollideSpheresWithStaticTriangle(CollisionSphereSet& spheres, cPhysicsBody& body, cPhysicsBody* other,
                                         const CollisionTriangle& triangle, bool recordMaterial);
