// A synthetic collision skin for the simulation tests of every library: a
// writer that lays triangles out as a collision skin file, the surface
// materials of the scenes, and the scene's skin itself (a floor, a wall and
// a ramp). Shared by the physics and world tests and the benchmarks.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/CollisionTriangle.h"
#include "physics/collision/SurfacePhysics.h"

namespace scene_skin {

// Collects triangles and writes them as a collision skin file: triangle
// count, triangles, node count, box-tree nodes (the tree the model builder
// makes, leaf size 10).
class SkinWriter {
 public:
  void Add(const cVector3& a, const cVector3& b, const cVector3& c, uint32_t material) {
    CollisionTriangle t;
    t.Set(a, b, c, 0);
    t.mMaterial = material;
    mTriangles.push_back(t);
  }
  // A quad a b c d (counter-clockwise seen from the front) as two triangles.
  void AddQuad(const cVector3& a, const cVector3& b, const cVector3& c, const cVector3& d, uint32_t material) {
    Add(a, b, c, material);
    Add(a, c, d, material);
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<CollisionTriangle> sorted = mTriangles;
    CollisionTriMesh builder;
    builder.Create(sorted.data(), static_cast<int32_t>(sorted.size()), CollisionTriMesh::kModelLeafSize);
    std::vector<uint8_t> out;
    Append(out, static_cast<uint32_t>(sorted.size()));
    Append(out, sorted.data(), sorted.size() * sizeof(CollisionTriangle));
    Append(out, static_cast<uint32_t>(builder.mNodeCount));
    Append(out, builder.mpNodes, static_cast<size_t>(builder.mNodeCount) * sizeof(BoxTreeNode));
    return out;
  }

 private:
  static void Append(std::vector<uint8_t>& out, uint32_t value) { Append(out, &value, 4); }
  // Grown, then copied into: the range insert of a byte vector trips a false
  // overflow warning of the optimiser in the benchmark builds.
  static void Append(std::vector<uint8_t>& out, const void* data, size_t bytes) {
    if (bytes == 0) return;
    const size_t at = out.size();
    out.resize(at + bytes);
    std::memcpy(out.data() + at, data, bytes);
  }
  std::vector<CollisionTriangle> mTriangles;
};

// Surface materials of the scenes.
enum : uint32_t { kMaterialGrippy = 0, kMaterialSlippery = 1, kMaterialWall = 2 };

inline void PublishSceneMaterials() {
  static const SurfaceMaterialProperties kMaterials[3] = {
      {1.0f, 1.0f, 1.0f, 0.0f}, {0.1f, 1.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 1.0f, 0.0f}};
  PublishSurfacePhysics(kMaterials, nullptr, 3);
  SetSurfaceMaterialScales(1.0f, 1.0f);
}

// The skin of the scenes: a 200 × 200 floor at y = 0 (grippy), a wall at
// x = 30 facing −x, and a 30° ramp rising along +z from z = 40 to 80 between
// x = −20 and −10, half grippy (x < −15) and half slippery. Scenes that need
// more add their own triangles after these.
inline void AddSceneQuads(SkinWriter& skin) {
  skin.AddQuad({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100}, kMaterialGrippy);
  skin.AddQuad({30, 0, -20}, {30, 0, 20}, {30, 10, 20}, {30, 10, -20}, kMaterialWall);
  const float rise = 40.0f * 0.57735027f;  // tan 30°
  skin.AddQuad({-20, 0, 40}, {-20, rise, 80}, {-15, rise, 80}, {-15, 0, 40}, kMaterialGrippy);
  skin.AddQuad({-15, 0, 40}, {-15, rise, 80}, {-10, rise, 80}, {-10, 0, 40}, kMaterialSlippery);
}

inline std::vector<uint8_t> BuildSceneSkin() {
  SkinWriter skin;
  AddSceneQuads(skin);
  return skin.Bytes();
}

}  // namespace scene_skin
