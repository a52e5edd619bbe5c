// Model instances: models and bones, the draw with its visibility cache, the
// reflected draw, and collision built from ink triangles.
#include "render/model/ModelInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"
#include "render/mesh/Mesh.h"
#include "render/model/ModelManager.h"
#include "render/model/RomFile.h"
#include "render/model/cModel.h"
#include "render/shader/Shader.h"

namespace {

const InstanceCollisionHooks* gCollisionHooks = nullptr;

bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Only the pointer is kept, and all instances share it, so the hook table must outlive its
// installation.
void SetInstanceCollisionHooks(const InstanceCollisionHooks* hooks) { gCollisionHooks = hooks; }
const InstanceCollisionHooks* GetInstanceCollisionHooks() { return gCollisionHooks; }

ModelInstance::ModelInstance() = default;

int32_t ModelInstance::LoadModel(const char* name, uint32_t loadFlags, uint32_t variant, const float* origin,
                                 int32_t spare) {
  // A second load would otherwise keep the first model's count for ever.
  if (mManaged && mpModel && GetModelManager()) GetModelManager()->ReleaseModel(mpModel);
  // Cleared before the load, so a failed load leaves the instance without a model and Release has
  // nothing to hand back.
  mpModel = nullptr;
  mManaged = 0;
  cModel* model = GetModelManager() ? GetModelManager()->LoadModel(name, loadFlags, variant, origin, spare,
                                                                   mLowestLevel, mHighestLevel)
                                    : nullptr;
  if (!model) return 0;
  mpModel = model;
  mManaged = 1;
  BindModel();
  return 1;
}

void ModelInstance::SetModel(cModel* model) {
  mpModel = model;
  // The bone array is sized for one skeleton, so a change of model has to make it again; a null
  // model just drops the bones.
  BindModel();
}

void ModelInstance::BindModel() {
  const BasSkeleton* skeleton = mpModel ? mpModel->GetSkeleton() : nullptr;
  // The array and its count are cleared first and the count is set only once the allocation has
  // succeeded, so mBoneCount never exceeds what mpBones holds. The new bones have no pose until
  // UpdateBoneMatrices copies one in.
  mpBones.Reset();
  mBoneCount = 0;
  if (!skeleton || skeleton->GetBoneCount() <= 0) return;
  mpBones.Reset(new (std::nothrow) BasBone[size_t(skeleton->GetBoneCount())]);
  if (mpBones) mBoneCount = uint32_t(skeleton->GetBoneCount());
}

void ModelInstance::UpdateBoneMatrices() {
  const BasSkeleton* skeleton = mpModel ? mpModel->GetSkeleton() : nullptr;
  if (!skeleton || !mpBones) return;
  // A skeleton reloaded with more bones than the instance was given stops
  // at the instance's.
  const uint32_t count = std::min(uint32_t(skeleton->GetBoneCount()), mBoneCount);
  for (uint32_t i = 0; i < count; ++i) mpBones[i] = skeleton->GetBone(int32_t(i));
}

void ModelInstance::SetupAnimation(int32_t, int32_t) {
  if (!mpModel || !mpModel->GetSkeleton()) return;
  // Gives an instance without bones, for example after a failed allocation, another try; if that
  // fails too, the update below does nothing.
  if (!mpBones) BindModel();
  UpdateBoneMatrices();
  mAnimatedBounds = mpModel->GetBounds();
}

void ModelInstance::FreeCollision() {
  if (gCollisionHooks) {
    // The mesh was built over the triangles, so it is deleted before them.
    if (mpCollisionMesh) gCollisionHooks->deleteMesh(mpCollisionMesh);
    if (mpCollisionTriangles) gCollisionHooks->freeTriangles(mpCollisionTriangles);
  }
  mpCollisionMesh = nullptr;
  mpCollisionTriangles = nullptr;
  mCollisionTriangleCount = 0;
}

void ModelInstance::Release() {
  if (mManaged && mpModel) {
    if (GetModelManager()) GetModelManager()->ReleaseModel(mpModel);
    // The cleared pointer keeps a second Release, such as the destructor's after an explicit one,
    // from handing the model back twice.
    mpModel = nullptr;
  }
  FreeCollision();
  mpBones.Reset();
  mBoneCount = 0;
}

// ---- Drawing ------------------------------------------------------------------------------

int32_t ModelInstance::Render(uint32_t flags) {
  const uint32_t frame = Renderer::GetFrameNumber();
  // An instance may be drawn several times in a frame. The first call of a frame resets the cache
  // and later ones add to it: draws at depths 12 and 5 leave nearest 5, farthest 12 and mDepth 5.
  // The huge starting values let the first draw replace both limits.
  if (frame != mFrameStamp) {
    mFrameStamp = frame;
    mDrawnThisFrame = 0;
    mDepth = 9e30f;
    mNearestDepth = 9e30f;
    mFarthestDepth = -9e30f;
  }
  if (WorldVisibility* world = Renderer::GetWorldVisibility()) {
    const bool visible = mWorldCell == -1 ? world->IsInstanceVisible(*this) : world->IsCellVisible(mWorldCell);
    if (!visible) {
      // A rejected instance is marked as outside and returns before any tint is set; what earlier
      // draws of the frame put in the cache remains.
      mFrustumResult = 1;
      return 0;
    }
  }
  if (!mpModel) return 0;
  Renderer::SetTintColour(mTint1);
  Renderer::SetSecondTintColour(mTint2);
  const int32_t result = mpModel->Render(this, flags);
  if (result) {
    mDrawnThisFrame = 1;
    // The depth is kept in the model, not in the instance, so it is read straight after this
    // instance's draw.
    mDepth = mpModel->GetViewDepth();
    mNearestDepth = std::min(mNearestDepth, mDepth);
    mFarthestDepth = std::max(mFarthestDepth, mDepth);
  }
  // The tints are renderer state and are reset even when the model drew nothing, so they do not
  // carry over to the next draw.
  ResetInstanceTint();
  return result;
}

int32_t ModelInstance::RenderReflected(const cPlane& plane, uint32_t flags) {
  if (!mpModel) return 0;
  // The plane is trusted to be of unit normal.
  const float s = plane.Dot4(mPosition);
  // With a radius of 2 and a scale of 1.5 the position must be more than 3 in front of the plane.
  // Written as a negated test, it also turns away a distance that is not a number.
  if (!(s > mpModel->GetBoundingRadius() * mScale)) return 0;
  const cVector3 savedPosition = mPosition;
  const cMatrix33 savedMatrix = mMatrix;
  const cVector3& n = plane.normal;
  // Going back twice the distance puts the position as far behind the plane as it was in front:
  // from 5 to -5. Each matrix row is reflected the same way but without the plane's offset, since
  // rows are directions.
  mPosition = mPosition - n * (2.0f * s);
  for (cVector3& row : mMatrix.row) row = row - n * (2.0f * row.Dot(n));
  Renderer::SetTintColour(mTint1);
  // The reflected matrix has the opposite handedness; the flag is up for this one draw only. The
  // model is called directly, so the world's visibility test and the depth cache in Render are
  // passed by.
  Renderer::SetMirrorFlag(true);
  const int32_t result = mpModel->Render(this, flags);
  Renderer::SetMirrorFlag(false);
  ResetInstanceTint();
  // The draw reads the instance's own fields, so they are changed in place and must be put back
  // before the owner sees them.
  mPosition = savedPosition;
  mMatrix = savedMatrix;
  return result;
}

// ---- Collision -----------------------------------------------------------------------------

template <typename Corner>
bool ModelInstance::BuildFromCorners(int32_t count, uint32_t material, Corner corner) {
  if (!gCollisionHooks || count <= 0) return false;
  // The old collision goes only after the checks above have passed; if the allocation then fails,
  // the instance has none.
  FreeCollision();
  CollisionTriangle* triangles = gCollisionHooks->allocateTriangles(count);
  if (!triangles) {
    DebugPrintf("ModelInstance: no memory for %d collision triangles\n", count);
    return false;
  }
  for (int32_t t = 0; t < count; ++t) {
    cVector3 p[3];
    for (int32_t k = 0; k < 3; ++k) p[k] = corner(t, k);
    gCollisionHooks->setTriangle(triangles, t, p[0], p[1], p[2], material);
  }
  mpCollisionTriangles = triangles;
  mCollisionTriangleCount = count;
  EnsureCollisionMesh();
  // If no mesh could be made the triangles are still kept and the result is still true.
  if (mpCollisionMesh) gCollisionHooks->buildMesh(mpCollisionMesh, triangles, count, kCollisionLeafSize);
  return true;
}

void ModelInstance::EnsureCollisionMesh() {
  if (!mpCollisionMesh && gCollisionHooks) mpCollisionMesh = gCollisionHooks->createMesh();
}

void ModelInstance::BuildCollisionMesh(uint32_t surface, uint32_t flags) {
  const int32_t count = mpModel ? mpModel->GetInkTriangleCount() : 0;
  if (count <= 0) return;
  // Surface 5 with flags 0x103 gives 0x305; higher bits of both arguments are dropped.
  const uint32_t material = (surface & 0xFFu) | (flags & 0xFFu) << 8;
  // Corners are stored in world space with the placement of this moment, so an instance that moves
  // later has to build again.
  BuildFromCorners(count, material,
                   [&](int32_t t, int32_t k) { return mpModel->GetInkTriangle(t)->mCorners[k] * mMatrix + mPosition; });
}

bool ModelInstance::LoadInk(const char* name) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  uint32_t size = 0;
  char* data = files && name ? LoadWholeFile(files->Open(name, kOpenRead, 0), &size, false, 0, 0) : nullptr;
  if (!data) return false;
  const bool built = LoadInkFromMemory(reinterpret_cast<const uint8_t*>(data), size, name);
  // The build copies the corners into its own triangles, so the file's bytes can go whatever the
  // result.
  delete[] data;
  return built;
}

bool ModelInstance::LoadInkFromMemory(const uint8_t* data, size_t size, const char* name) {
  if (!name) name = "";
  if (!data || size < 8) {
    DebugPrintf("INK file %s is too short (%u bytes)\n", name, unsigned(size));
    return false;
  }
  const uint32_t magic = rom::Read<uint32_t>(data);
  // A wrong magic is only reported; loading goes on and the checks below decide.
  if (magic != kInkMagic) DebugPrintf("Dodgy Magic in INK file %s (%x)\n", name, magic);
  const int32_t count = rom::Read<int32_t>(data + 4);
  if (count < 1) return false;
  // The count is compared by dividing the bytes left after the 8-byte header, so a huge count
  // cannot overflow a product. It is at least 1 here, which makes the unsigned cast exact.
  if (uint64_t(count) > (size - 8) / sizeof(rom::InkTriangle)) {
    DebugPrintf("INK file %s claims %d triangles but holds %u bytes\n", name, count, unsigned(size));
    return false;
  }
  // Corners are divided by the scale: a scale of 0 would make them all
  // infinite.
  if (!(mScale != 0.0f) || !std::isfinite(mScale)) {
    DebugPrintf("INK file %s: the instance's scale is %g, no collision triangles built\n", name, double(mScale));
    return false;
  }
  // All corners are checked in a pass of their own because BuildFromCorners frees the old
  // collision first; a bad file thus leaves the existing collision as it was.
  for (int32_t t = 0; t < count; ++t) {
    const rom::InkTriangle triangle = rom::Read<rom::InkTriangle>(data + 8 + size_t(t) * sizeof(rom::InkTriangle));
    for (const cVector3& c : triangle.mCorners) {
      if (!Finite(c)) {
        DebugPrintf("INK file %s: triangle %d has a corner that is not a number\n", name, t);
        return false;
      }
    }
  }
  const float inverse = 1.0f / mScale;
  return BuildFromCorners(count, 0, [&](int32_t t, int32_t k) {
    const rom::InkTriangle triangle = rom::Read<rom::InkTriangle>(data + 8 + size_t(t) * sizeof(rom::InkTriangle));
    // The matrix rows include the scale, and the inverse takes it out again: at scale 2 a corner
    // at 3 becomes 6, then 3, before the position is added. Ink corners are therefore rotated and
    // moved but keep the file's size.
    return triangle.mCorners[k] * mMatrix * inverse + mPosition;
  });
}

void ModelInstance::SetMinLevel(int32_t level) {
  // Kept for the next LoadModel and also passed to the current model. The limit is set on the
  // model itself, so it reaches every instance drawing that model.
  mLowestLevel = level;
  if (mpModel) mpModel->SetLowestLevel(level);
}

void ModelInstance::SetMaxLevel(int32_t level) {
  mHighestLevel = level;
  if (mpModel) mpModel->SetHighestLevel(level);
}
