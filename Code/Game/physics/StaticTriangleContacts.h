// Contacts of a sphere set against one triangle of a static triangle set:
// the sphere test that the grid and the quadtree share.
//
// Rules: only for the grid and the quadtree of this folder; records come
// from the substep's pool (an exhausted pool drops the candidate) and are
// committed at once; main thread only.
#pragma once

#include <cstdint>

class CollisionSphereSet;
class cPhysicsBody;
struct CollisionTriangle;

// When the triangle's bounds overlap the set's, every sphere is swept from
// its previous to its current centre against the triangle; each sane touch
// becomes a record of body (no other body). recordMaterial writes the
// triangle's material index into the record (the quadtree does, the grid
// leaves it 0). Returns the number committed.
int32_t CollideSpheresWithStaticTriangle(CollisionSphereSet& spheres, cPhysicsBody& body,
                                         const CollisionTriangle& triangle, bool recordMaterial);
