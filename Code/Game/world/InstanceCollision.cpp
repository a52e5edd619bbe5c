// Collision triangles and meshes of model instances.
#include "world/InstanceCollision.h"

#include <new>

#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/CollisionTriangle.h"
#include "render/model/Model.h"

namespace {

// Backs the render library's instance collision with the physics types: the functions here fill
// the slots of kHooks, which InstallInstanceCollisionHooks passes on by address. Triangle arrays
// and meshes are both created and freed on this side, which keeps new and delete paired.
CollisionTriangle* AllocateTriangles(int32_t count) {
  // Value-initialised: material words start at 0.
  return count > 0 ? new (std::nothrow) CollisionTriangle[size_t(count)]() : nullptr;
}

void FreeTriangles(CollisionTriangle* triangles) { delete[] triangles; }

void SetTriangle(CollisionTriangle* triangles, int32_t index, const cVector3& p0, const cVector3& p1,
                 const cVector3& p2, uint32_t material) {
  CollisionTriangle& t = triangles[index];
  t.Set(p0, p1, p2, 0);
  // Written after Set, so this material is the one that stays.
  t.mMaterial = material;
}

CollisionTriMesh* CreateMesh() { return new (std::nothrow) CollisionTriMesh; }

void DeleteMesh(CollisionTriMesh* mesh) { delete mesh; }

void BuildMesh(CollisionTriMesh* mesh, CollisionTriangle* triangles, int32_t count, int32_t leafSize) {
  mesh->Create(triangles, count, leafSize);
}

// The entries must keep the order of the struct's members.
constexpr InstanceCollisionHooks kHooks = {AllocateTriangles, FreeTriangles, SetTriangle,
                                           CreateMesh,        DeleteMesh,    BuildMesh};

}  // namespace

void InstallInstanceCollisionHooks() { SetInstanceCollisionHooks(&kHooks); }
