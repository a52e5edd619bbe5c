// Model instances' collision through the world's hooks: an ink file's
// triangles become a collision mesh in the world that rays hit, with the
// material words the instance gives them.
#include "world/InstanceCollision.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/CollisionTriangle.h"
#include "render/model/Model.h"

namespace {

std::vector<uint8_t> Ink(const std::vector<float>& corners) {
  std::vector<uint8_t> b(8);
  const uint32_t magic = ModelInstance::kInkMagic, count = uint32_t(corners.size() / 9);
  std::memcpy(b.data(), &magic, 4);
  std::memcpy(b.data() + 4, &count, 4);
  const size_t at = b.size();
  b.resize(at + corners.size() * 4);
  std::memcpy(b.data() + at, corners.data(), corners.size() * 4);
  return b;
}

TEST(InstanceCollision, InkBecomesAMeshInTheWorld) {
  InstallInstanceCollisionHooks();
  {
    ModelInstance instance;
    instance.mMatrix = kMatrix33Identity;
    instance.mPosition = cVector3(100, 5, 0);
    // One floor triangle, counter-clockwise from above.
    const std::vector<uint8_t> file = Ink({-5, 0, -5, -5, 0, 5, 5, 0, -5, 5, 0, 5, 5, 0, -5, -5, 0, 5});
    ASSERT_TRUE(instance.LoadInkFromMemory(file.data(), file.size(), "floor.ink"));
    ASSERT_NE(instance.mpCollisionMesh, nullptr);
    EXPECT_EQ(instance.mpCollisionMesh->mTriangleCount, 2);
    const float t = instance.mpCollisionMesh->RayCast({101, 10, 1}, {0, -10, 0}, nullptr, 0);
    EXPECT_NEAR(t, 0.5f, 1e-4f) << "the floor lies at the instance's height";
    ASSERT_NE(instance.mpCollisionMesh->GetHitTriangle(), nullptr);
    EXPECT_EQ(instance.mpCollisionMesh->GetHitTriangle()->mMaterial, 0u);
    EXPECT_EQ(instance.mpCollisionMesh->RayCast({0, 10, 0}, {0, -10, 0}, nullptr, 0), kRayMiss);
    // The hook that sets a triangle keeps the material word it is given.
    GetInstanceCollisionHooks()->setTriangle(instance.mpCollisionTriangles, 1, {0, 0, 0}, {0, 0, 1}, {1, 0, 0},
                                             0x3407u);
    EXPECT_EQ(instance.mpCollisionTriangles[1].GetMaterialIndex(), 7u);
    EXPECT_EQ(instance.mpCollisionTriangles[1].GetBumpIndex(), 0x34u);
  }
  SetInstanceCollisionHooks(nullptr);
}

}  // namespace
