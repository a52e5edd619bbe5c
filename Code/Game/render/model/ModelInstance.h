// ModelInstance: a placed model. The position, matrix, scale, tints and flags
// with which a game object draws a cModel, the bone matrices of its
// skeleton, an optional collision mesh built from ink triangles, and the
// per-frame visibility cache that world rendering reads back.
//
// Rules:
// - The owner writes the fields directly (position and matrix every frame);
//   the matrix rows include the scale.
// - A model from LoadModel is counted with the model manager and released
//   through it; a model from SetModel is only used. The destructor releases
//   like Release.
// - Collision triangles and meshes are physics objects that render never
//   sees inside: they are made through hooks that the world library installs
//   (SetInstanceCollisionHooks). Without hooks nothing is built. The hooks
//   must stay installed while any instance holds collision.
// - Ink files are outside data: the count is checked against the file's
//   bytes and every corner for being finite before anything is built.
// - Main thread; no lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cOwnedArray.h"
#include "Kiln/cPlane.h"
#include "Kiln/cVector.h"

class cModel;
struct BasBone;
// Physics types, made and used only through the hooks below.
struct CollisionTriangle;
class CollisionTriMesh;

// CollisionTriangle and CollisionTriMesh as the world library reaches them.
struct InstanceCollisionHooks {
  // An array of count triangles whose material words are 0; null when memory
  // runs out.
  CollisionTriangle* (*allocateTriangles)(int32_t count);
  void (*freeTriangles)(CollisionTriangle* triangles);
  // CollisionTriangle::Set (p0, p1, p2, 0) on triangle index, then its
  // material word.
  void (*setTriangle)(CollisionTriangle* triangles, int32_t index, const cVector3& p0, const cVector3& p1,
                      const cVector3& p2, uint32_t material);
  CollisionTriMesh* (*createMesh)();
  void (*deleteMesh)(CollisionTriMesh* mesh);
  // CollisionTriMesh::Create (triangles, count, leafSize).
  void (*buildMesh)(CollisionTriMesh* mesh, CollisionTriangle* triangles, int32_t count, int32_t leafSize);
};
// Null removes them.
void SetInstanceCollisionHooks(const InstanceCollisionHooks* hooks);
const InstanceCollisionHooks* GetInstanceCollisionHooks();

class ModelInstance {
 public:
  static constexpr uint32_t kDefaultRenderFlags = 249;
  static constexpr uint32_t kInkMagic = 0xCEFDAB;
  // Triangles per leaf of the collision mesh's tree.
  static constexpr int32_t kCollisionLeafSize = 10;

  ModelInstance();
  ~ModelInstance() { Release(); }
  ModelInstance(const ModelInstance&) = delete;
  ModelInstance& operator=(const ModelInstance&) = delete;

  // Through the model manager with the instance's level range; 1 on
  // success, 0 when the model could not be had (the instance keeps none).
  int32_t LoadModel(const char* name, uint32_t loadFlags, uint32_t variant, const float* origin, int32_t spare);
  // Uses a loaded model without counting it (the managed mark stays).
  void SetModel(cModel* model);
  // Bones for the model's skeleton.
  void BindModel();
  // Copies the skeleton's bones (no more than the instance holds).
  void UpdateBoneMatrices();
  // After placement, for a model with a skeleton: the bones take the
  // skeleton's pose and the animated bounds the model's bounds (model
  // space). The two arguments are kept for the callers and not used.
  void SetupAnimation(int32_t first, int32_t second);
  void Release();

  // The model draw's result (cModel::Render); keeps the visibility cache.
  int32_t Render(uint32_t flags);
  // Draws the instance mirrored in the plane (unit normal); nothing when the
  // instance's sphere is not wholly in front of it.
  int32_t RenderReflected(const cPlane& plane, uint32_t flags);

  // Collision triangles from the model's ink triangles: surface (material
  // index) in bits 0-7 of each material word, the low byte of flags in 8-15.
  void BuildCollisionMesh(uint32_t surface, uint32_t flags);
  void EnsureCollisionMesh();
  // Collision triangles from an ink file; false when nothing was built.
  bool LoadInk(const char* name);
  // The same over the file's bytes; name is for messages.
  bool LoadInkFromMemory(const uint8_t* data, size_t size, const char* name);

  void SetMinLevel(int32_t level);
  void SetMaxLevel(int32_t level);

  uint32_t mVisible = 1;
  uint32_t mRenderFlags = kDefaultRenderFlags;
  // 0: the model chooses its detail level; n: level n - 1.
  uint32_t mForcedLevel = 0;
  float mScale = 1.0f;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mMatrix{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  cARGB mTint1 = {1.0f, 1.0f, 1.0f, 1.0f};  // meshes with flag 0x80, and the light tint
  cARGB mTint2 = {1.0f, 1.0f, 1.0f, 1.0f};  // meshes with flag 0x80000
  cModel* mpModel = nullptr;
  CollisionTriangle* mpCollisionTriangles = nullptr;
  int32_t mCollisionTriangleCount = 0;
  CollisionTriMesh* mpCollisionMesh = nullptr;
  uint32_t mManaged = 0;
  // 0 inside, 1 outside (or rejected by the world), 2 partly inside, 3
  // crossing the near plane.
  uint32_t mFrustumResult = 1;
  // The world registry's instance id; -1 until registered.
  int32_t mRegistryId = -1;
  // -1: the world tests the instance itself.
  int32_t mWorldCell = -1;
  // The visibility cache of the frame named by the stamp.
  uint32_t mDrawnThisFrame = 0;
  float mDepth = 9e30f;
  float mNearestDepth = 9e30f;
  float mFarthestDepth = -9e30f;
  uint32_t mFrameStamp = 0xFFFFFFFFu;
  int32_t mLowestLevel = 1;
  int32_t mHighestLevel = 8;
  uint32_t mBoneCount = 0;
  cOwnedArray<BasBone> mpBones;
  // Bounds of the animated model, written by SetupAnimation and its owner.
  cBBox mAnimatedBounds{{9e30f, 9e30f, 9e30f}, {-9e30f, -9e30f, -9e30f}};

 private:
  void FreeCollision();
  // Allocates the triangles, fills them from ink corners and builds the mesh.
  template <typename Corner>
  bool BuildFromCorners(int32_t count, uint32_t material, Corner corner);
};
