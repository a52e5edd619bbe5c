// WorldGeometry at run time: the lights of the light records, the view's
// visible-leaf walk, mesh list and sort, the opaque and translucent passes,
// projections onto the listed meshes, face-me sprites, patch records and the
// cubic patch weights.
#include <cmath>
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Platform/GraphicsDevice.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/mesh/Mesh.h"
#include "render/shader/Shader.h"
#include "render/sprite/Sprite.h"
#include "render/view/View.h"
#include "world/WorldRegistry.h"
#include "worldfx/geometry/WorldGeometry.h"
#include "worldfx/view/RenderLists.h"

namespace {

// Each view, Render tests the world's tree against the visibility registry and the frustum,
// gathers the surviving leaves, lists their visible meshes with a sort key and sorts the list so
// the translucent ones end up last. The list then stays in place: the translucent pass, the
// projections and their flush walk it without rebuilding it, so they work on whatever the last
// Render saw. Draws go through RenderMesh, which also notes meshes with patches for UpdatePatches
// to tessellate again. Apart from the view, LoadAmbient turns the light records into the ambient
// colour, the sun and the world's entries in the light list.
constexpr float kByte = 1.0f / 255.0f;
constexpr float kRangeScale = 0.01f;
constexpr float kDefaultGrey = 0.5f;
constexpr uint32_t kSlotEye = 105;
constexpr uint32_t kSelectorMesh = 0;
constexpr uint32_t kSelectorProjection = 4;
constexpr uint32_t kPixelShaderProjection = 18;
constexpr uint32_t kPixelShaderFaceMe = 14;
// The renderer's distance scale of the projection fades.
constexpr float kDistanceScale = 1.0f;
// The gaps follow 3h + 1 from 1 upwards. The last must stay 1, because only that pass compares
// neighbours and so completes the order.
constexpr int32_t kSortGaps[] = {40, 13, 4, 1};
constexpr int32_t kPatchBlendVectorCount = 32;

void WriteSlot(uint32_t slot, const float values[4]) {
  if (Platform::GraphicsDevice* device = Renderer::GetDevice()) device->SetVertexShaderConstant(slot, values, 1);
}

bool IsTranslucent(const WorldMesh& mesh) { return (mesh.GetFlags() & WorldGeometry::kMeshTranslucent) != 0; }
bool IsHidden(const WorldMesh& mesh) { return (mesh.GetFlags() & WorldGeometry::kMeshHidden) != 0; }

// The projector's coordinates of a point: u and v in 0..1 across the view
// window, w the depth along its axis.
struct ProjectorFrame {
  float ku, kv, near, far;
  cVector3 r0, r1, r2, eye;

  explicit ProjectorFrame(const RenderCamera& camera) {
    const float offset = 0.0f;  // a RenderCamera has no near offset
    // Both scales are fixed at the near distance and never divided by a point's own depth, so the
    // projection is parallel: the volume is a box, not a widening pyramid.
    ku = (camera.mFocalLength / camera.mWindowWidth) / (offset + camera.mNear);
    kv = (camera.mFocalLength / camera.mWindowHeight) / (offset + camera.mNear);
    near = camera.mNear;
    far = camera.mFar;
    r0 = camera.mRotation.row[0];
    r1 = camera.mRotation.row[1];
    r2 = camera.mRotation.row[2];
    eye = camera.mEye;
  }
  // Compares the sphere with each pair of faces separately, growing it by its radius in window
  // units. With u = 1.2 and ku * radius = 0.3 the near edge lies at 0.9, so it still counts as
  // inside. Close to a corner this can accept a sphere that misses the box, but it does not reject
  // one that touches it. The rotation rows need unit length for the radius to scale correctly.
  bool Inside(const cVector3& centre, float radius) const {
    const cVector3 d = centre - eye;
    const float u = ku * r0.Dot(d) + 0.5f, v = -kv * r1.Dot(d) + 0.5f, w = r2.Dot(d);
    return near <= w + radius && w - radius < far && u + ku * radius > 0.0f && u - ku * radius < 1.0f &&
           v + kv * radius > 0.0f && v - kv * radius < 1.0f;
  }
  // rows: u = ku R0 . p + (0.5 - ku R0 . E), v = -kv R1 . p + (0.5 + kv R1 . E).
  void Rows(float out[8]) const {
    // Folding the eye into the fourth value lets a shader get u and v from the world position with
    // one dot product each. The minus sign is already in v, so both constants have the same form.
    const cVector3 u = r0 * ku, v = r1 * -kv;
    const float rows[8] = {u.x, u.y, u.z, 0.5f - u.Dot(eye), v.x, v.y, v.z, 0.5f - v.Dot(eye)};
    std::memcpy(out, rows, sizeof rows);
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Lighting

void WorldGeometry::LoadAmbient() {
  const WorldLightRecord* ambient = nullptr;
  const WorldLightRecord* sun = nullptr;
  // The first record of each name wins and the search ends once both are found. A later record
  // with the same name is built as an ordinary light below.
  for (int32_t i = 0; i < mLightRecordCount && (ambient == nullptr || sun == nullptr); ++i) {
    const WorldLightRecord& r = mpLightRecords[i];
    if (ambient == nullptr && strcomparei(r.mName, "ambient") == 0) ambient = &r;
    if (sun == nullptr && strcomparei(r.mName, "sun") == 0) sun = &r;
  }
  if (ambient != nullptr) {
    Renderer::SetAmbientColour(
        {ambient->mColour.x * kByte, ambient->mColour.y * kByte, ambient->mColour.z * kByte, 1.0f});
  } else {
    Renderer::SetAmbientColour({kDefaultGrey, kDefaultGrey, kDefaultGrey, 1.0f});
  }
  if (sun != nullptr) {
    cVector3 colour = sun->mColour;
    // With an ambient record of type 1 the ambient share is taken out of the sun colour, while
    // both are still in 0..255. A sun channel of 255 over an ambient of 55 leaves 200, or about
    // 0.78 after scaling.
    if (ambient != nullptr && ambient->mType == 1) colour -= ambient->mColour;
    Renderer::SetSunColour(colour.x * kByte, colour.y * kByte, colour.z * kByte, 1.0f);
    Renderer::SetSunDirection(sun->mDirection);
  } else {
    Renderer::SetSunColour(kDefaultGrey, kDefaultGrey, kDefaultGrey, 0.0f);
    cVector3 direction(0.0f, -1.0f, 0.5f);
    direction.Normalise();
    Renderer::SetSunDirection(direction);
  }

  // Every other record becomes a light of the list (a second call replaces
  // the lights of the first).
  for (int32_t i = 0; i < mBuiltLightCount; ++i)
    if (GetLightList() != nullptr) GetLightList()->RemoveLight(&mpBuiltLights[i]);
  // The list was handed the addresses of these elements, so they had to be removed from it before
  // the array goes.
  mpBuiltLights.Reset();
  mBuiltLightCount = 0;
  // This equals the number of records the loop below does not skip, so its running index stays
  // within the array: ten records with both an ambient and a sun give eight lights.
  const int32_t others = mLightRecordCount - (ambient != nullptr ? 1 : 0) - (sun != nullptr ? 1 : 0);
  if (others <= 0) return;
  mpBuiltLights.Reset(new (std::nothrow) WorldLight[size_t(others)]);
  // Ambient and sun are already set by now, so running out of memory costs only the other lights,
  // and the count stays 0.
  if (!mpBuiltLights) {
    DebugPrintf("World lights: no memory for %d lights\n", others);
    return;
  }
  for (int32_t i = 0; i < mLightRecordCount; ++i) {
    const WorldLightRecord& r = mpLightRecords[i];
    if (&r == ambient || &r == sun) continue;
    WorldLight& light = mpBuiltLights[mBuiltLightCount++];
    // Type 2 becomes kind 0 and type 3 a spot; every other type, 1 included, becomes kind 2.
    light.mKind = r.mType == 2 ? 0 : r.mType == 3 ? WorldLight::kKindSpot : 2;
    light.mSource = WorldLight::kSourceWorld;
    light.mPosition = r.mPosition;
    light.mDirection = r.mDirection;
    light.mRadius = r.mRange * kRangeScale;
    light.mConeAngle = WorldLight::kWorldCone;
    light.mColourW = 1.0f;
    light.mColour = r.mColour * kByte;
    // The length copied is that of the light's own name field, which must therefore not exceed the
    // record's 32 bytes. The terminator is forced afterwards because a name may fill the field.
    std::memcpy(light.mName, r.mName, sizeof light.mName);
    light.mName[WorldLight::kNameBytes - 1] = '\0';
    light.UpdateBounds();
    if (GetLightList() != nullptr) GetLightList()->AddLight(&light);
  }
}

// ---------------------------------------------------------------------------
// The view's mesh list

void WorldGeometry::SetWorldConstants() {
  const RenderCamera& camera = Renderer::GetCurrentCamera();
  Renderer::SetLightDirection(camera.mRotation.row[2]);
  Renderer::SetViewDirection(Renderer::GetSunDirection());
  // The world's meshes are drawn with no rotation or offset of their own, hence the identity
  // matrix and zero position.
  Renderer::SetRotationConstants(kMatrix33Identity);
  Renderer::SetWorldViewProjConstants(kMatrix33Identity, {0.0f, 0.0f, 0.0f});
  const float eye[4] = {camera.mEye.x, camera.mEye.y, camera.mEye.z, 1.0f};
  WriteSlot(kSlotEye, eye);
}

// Walks depth first, child 0 before child 1. The frustum result stored in a node is read again by
// BuildMeshList; a node the registry rejects keeps its old values, which do no harm because it
// never enters the leaf list.
void WorldGeometry::CollectVisibleNodes(WorldNode* node) {
  const WorldRegistryBase* registry = GetCurrentWorldRegistry();
  if (registry != nullptr && !registry->IsNodeVisible(node)) return;
  float depth = 0.0f;
  const int32_t result = Renderer::GetCurrentFrustum().TestSphere(node->mCentre, node->mRadius, &depth);
  node->mViewDepth = depth;
  node->mFrustumResult = uint32_t(result);
  // Dropping the whole subtree here requires a node's sphere to enclose those of its children.
  if (result == kFrustumOutside) return;
  if (node->mMeshCount != 0) {
    // Leaves past the limit are left out, but the walk goes on to its end.
    if (mVisibleLeafCount < kMaxVisibleLeaves) mpVisibleLeaves[mVisibleLeafCount++] = node;
    return;
  }
  if (node->mpChildren[0] != nullptr) CollectVisibleNodes(node->mpChildren[0]);
  if (node->mpChildren[1] != nullptr) CollectVisibleNodes(node->mpChildren[1]);
}

void WorldGeometry::BuildMeshList() {
  mMeshListCount = 0;
  mTranslucentCount = 0;
  const WorldRegistryBase* registry = GetCurrentWorldRegistry();
  const Frustum& frustum = Renderer::GetCurrentFrustum();
  for (int32_t l = 0; l < mVisibleLeafCount && mMeshListCount < kMaxMeshList; ++l) {
    WorldNode* leaf = mpVisibleLeaves[l];
    // A leaf wholly inside the frustum spares its meshes their own sphere tests, which holds only
    // while the leaf's sphere encloses them.
    const bool whole = leaf->mFrustumResult == uint32_t(kFrustumInside);
    for (uint32_t m = 0; m < leaf->mMeshCount && mMeshListCount < kMaxMeshList; ++m) {
      WorldMesh& mesh = leaf->mpMeshes[m];
      if (registry != nullptr && !registry->IsMeshVisible(leaf->mpMeshIds[m])) continue;
      float depth = 0.0f;
      if (!whole) {
        if (frustum.TestSphere(mesh.GetSphereCentre(), mesh.GetSphereRadius(), &depth) == kFrustumOutside) continue;
      } else if (IsTranslucent(mesh)) {
        // The skipped frustum test would have supplied the depth. Only translucent keys use it, so
        // opaque meshes go without.
        depth = Renderer::ViewDepth(mesh.GetSphereCentre(), 0);
      }
      float key = mesh.GetSortKey();
      if (IsTranslucent(mesh)) {
        // The key falls as the sphere's far side recedes: depth 90 with radius 10 gives 1310720000
        // - 100 * 131072 = 1297612800, and it reaches zero at a distance of 10000. Floats of this
        // size are 128 apart, so distances closer than about 1/1024 can tie.
        key = kTranslucentKeyBase - (depth + mesh.GetSphereRadius()) * kTranslucentKeyScale;
        ++mTranslucentCount;
      }
      mMeshList[mMeshListCount++] = {key, leaf, &mesh};
    }
  }
  // Set before the sort, yet it marks the first translucent entry only after it, and only if the
  // opaque meshes' sort keys stay below the translucent ones. With no translucent mesh it points
  // just past the last entry, so RenderAlpha's loop is empty.
  mpFirstTranslucent = &mMeshList[mMeshListCount - mTranslucentCount];
}

// Sorts in place by ascending key. A gap not smaller than the count does nothing, so three entries
// are handled by gap 1 alone: 3, 1, 2 becomes 1, 3, 2 and then 1, 2, 3. Entries with equal keys
// may change places, since the wide gaps move them past one another.
void WorldGeometry::SortMeshList(WorldMeshEntry* entries, int32_t count) {
  for (const int32_t gap : kSortGaps) {
    for (int32_t i = gap; i < count; ++i) {
      const WorldMeshEntry entry = entries[i];
      int32_t j = i;
      for (; j >= gap && entry.mKey < entries[j - gap].mKey; j -= gap) entries[j] = entries[j - gap];
      entries[j] = entry;
    }
  }
}

void WorldGeometry::RecordPatches(WorldNode* leaf, WorldMesh* mesh) {
  // Meshes are dropped while the table is full. There is no check for duplicates, so a mesh drawn
  // in several views takes several records.
  if (mPatchRecordCount >= kMaxPatchRecords) return;
  if (mesh->GetGridPatchCount() + mesh->GetStripPatchCount() == 0) return;
  mPatchRecords[mPatchRecordCount++] = {1, mesh, leaf};
}

int32_t WorldGeometry::RenderMesh(WorldNode* leaf, WorldMesh* mesh, int32_t pass) {
  if (IsHidden(*mesh)) return 0;
  // A mesh with a texture animation takes its animators' offsets before its
  // first draw of the frame (the mask is empty for any later draw).
  if (mesh->UpdateUvAnimationMask() != 0) mesh->ApplyUvAnimation();
  // The alpha-only pass repeats meshes that the normal pass has drawn, so recording there would
  // only use up the table.
  if (pass != WorldMesh::kPassAlphaOnly) RecordPatches(leaf, mesh);
  // The replacement comes after the hidden test, the animation and the patch record, so those run
  // just as in a real draw, while the stream and shader setup is left out.
  if (mpDrawFunction != nullptr) {
    mpDrawFunction(leaf, mesh, pass);
    return 1;
  }
  // The meshes of a leaf share its region's buffer, which has to be bound before the mesh draws
  // from it.
  if (leaf->mpRegion != nullptr && leaf->mpRegion->mpBuffer != nullptr) leaf->mpRegion->mpBuffer->SetStreamSources(0);
  VertexShaderManager::SetTextureMode(kSelectorMesh);
  VertexShaderManager::SetMeshShader();
  mesh->Render(pass);
  return 1;
}

int32_t WorldGeometry::Render(bool drawTranslucentNow) {
  if (!mbLoaded || mpRoot == nullptr) return 0;
  SetWorldConstants();
  mVisibleLeafCount = 0;
  CollectVisibleNodes(mpRoot);
  BuildMeshList();
  SortMeshList(mMeshList, mMeshListCount);
  // The sort has put the translucent entries last, so with 120 entries, 20 of them translucent,
  // the opaque pass stops after the first 100.
  const int32_t count = drawTranslucentNow ? mMeshListCount : mMeshListCount - mTranslucentCount;
  int32_t drawn = 0;
  for (int32_t i = 0; i < count; ++i) drawn += RenderMesh(mMeshList[i].mpLeaf, mMeshList[i].mpMesh, 0);
  Renderer::SetAlphaTestEnable(true);
  return drawn;
}

int32_t WorldGeometry::RenderAlpha(bool second) {
  // The pointer is null until a first Render has built a list.
  if (!mbLoaded || mpFirstTranslucent == nullptr) return 0;
  // Translucent meshes are drawn far to near and must not write depth, or one could hide another
  // drawn after it.
  Renderer::DisableZWrite();
  SetWorldConstants();
  int32_t drawn = 0;
  const int32_t pass = second ? WorldMesh::kPassAlphaOnly : WorldMesh::kPassNormal;
  for (WorldMeshEntry* e = mpFirstTranslucent; e < mMeshList + mMeshListCount; ++e)
    drawn += RenderMesh(e->mpLeaf, e->mpMesh, pass);
  Renderer::EnableZWrite();
  return drawn;
}

// Run this before the next Render: a mesh that drops out of the rebuilt list would no longer be
// reached here.
void WorldGeometry::RenderMeshBatches() {
  if (!mbLoaded) return;
  for (int32_t i = 0; i < mMeshListCount; ++i) mMeshList[i].mpMesh->GetProjections().Flush();
}

// ---------------------------------------------------------------------------
// Projections

bool WorldGeometry::IsInsideProjector(const RenderCamera& projector, const cVector3& centre, float radius) {
  return ProjectorFrame(projector).Inside(centre, radius);
}

void WorldGeometry::ProjectOntoMeshes(const RenderCamera& projector, cTexture* texture, const float colour[4],
                                      float fadeStart, float fadeEnd, bool flush) {
  // The usability check has to come before the frame, which divides by the projector's window size
  // and near distance.
  if (!mbLoaded || projector.CheckUsable() != nullptr) return;
  const ProjectorFrame frame(projector);
  float rows[8];
  frame.Rows(rows);
  const float fs = fadeStart / kDistanceScale, fe = fadeEnd / kDistanceScale;
  // alpha (fe - depth) / fs, depth along the current view direction from
  // the current eye: full alpha at fe - fs, none at fe.
  const RenderCamera& view = Renderer::GetCurrentCamera();
  const cVector3& axis = view.mRotation.row[2];
  const float scale = fs != 0.0f ? colour[3] / fs : 0.0f;
  // A row whose dot product with a world position gives the alpha. For alpha 1, fadeStart 10 and
  // fadeEnd 50, depth 40 gives 1, 45 gives 0.5 and 50 gives 0. Nothing is clamped here: depth 30
  // gives 2. A zero fadeStart makes the whole row zero.
  const float fade[4] = {-axis.x * scale, -axis.y * scale, -axis.z * scale, (fe + axis.Dot(view.mEye)) * scale};
  const cARGB argb{colour[0], colour[1], colour[2], colour[3]};
  const uint32_t key = PackProjectionKey(argb, fs, fe);
  for (int32_t i = 0; i < mMeshListCount; ++i) {
    WorldMesh& mesh = *mMeshList[i].mpMesh;
    if (mesh.GetFlags() & kMeshNoProjection) continue;
    if (!frame.Inside(mesh.GetSphereCentre(), mesh.GetSphereRadius())) continue;
    mesh.GetProjections().Add(texture, rows, argb, fade, key, flush);
  }
}

int32_t WorldGeometry::RenderProjection(const RenderCamera& projector, bool enabled, cTexture* texture,
                                        const float values[4], int32_t kind) {
  if (!enabled || !mbLoaded || projector.CheckUsable() != nullptr) return 0;
  const ProjectorFrame frame(projector);
  float rows[8];
  frame.Rows(rows);
  if (Platform::GraphicsDevice* device = Renderer::GetDevice()) {
    // The eight floats fill two registers and the caller's values go into the next one; null
    // values leave that register as it was.
    device->SetVertexShaderConstant(ShaderSlots::kProjector, rows, 2);
    if (values != nullptr) device->SetVertexShaderConstant(ShaderSlots::kProjector + 2, values, 1);
  }
  Renderer::SetLightConstants(0, 0, 0, nullptr, nullptr, nullptr);
  // Meshes are accepted by their spheres and can reach beyond the window; clamping stretches the
  // texture's edge there instead of repeating the image.
  Renderer::SetTextureAddress(0, Platform::kAddressClamp, Platform::kAddressClamp, Platform::kAddressClamp);
  Renderer::SetTexture(0, texture);
  RenderState::EnableAlphaBlend();
  Renderer::DisableZWrite();
  Renderer::SetCullMode(Platform::kCullNone);
  VertexShaderManager::SetTextureMode(kSelectorProjection);
  VertexShaderManager::SetMeshShader();
  PixelShaderTable::Select(kPixelShaderProjection);
  const uint32_t excluded = kind == 0 ? kMeshNoProjectionKind0 : kMeshNoProjection;
  int32_t drawn = 0;
  for (int32_t i = 0; i < mMeshListCount; ++i) {
    const WorldMeshEntry& e = mMeshList[i];
    if (e.mpMesh->GetFlags() & excluded) continue;
    if (!frame.Inside(e.mpMesh->GetSphereCentre(), e.mpMesh->GetSphereRadius())) continue;
    if (e.mpLeaf->mpRegion != nullptr && e.mpLeaf->mpRegion->mpBuffer != nullptr)
      e.mpLeaf->mpRegion->mpBuffer->SetStreamSources(0);
    // Drawn directly and not through RenderMesh, so no patch is recorded, no animation is applied
    // and the replacement draw function is not called.
    e.mpMesh->DrawPlain();
    ++drawn;
  }
  RenderState::DisableAlphaBlend();
  Renderer::EnableZWrite();
  VertexShaderManager::SetTextureMode(kSelectorMesh);
  PixelShaderTable::Select(PixelShaderTable::kSlotDefault);
  return drawn;
}

// ---------------------------------------------------------------------------
// Offered passes: patches and face-me sprites

void WorldGeometry::UpdatePatches(float) {
  // Meshes of one leaf share its region: the first record rebuilds the
  // leaf, the later ones find it at the level already.
  for (int32_t i = 0; i < mPatchRecordCount; ++i) {
    const PatchRecord& record = mPatchRecords[i];
    // A changed tessellation level thus reaches only leaves with a recorded mesh; the others keep
    // theirs until they are drawn and recorded.
    if ((record.mFlag & 1) != 0 && record.mpMesh->GetLevel() != mTessellationLevel) RetessellateLeaf(record.mpLeaf);
  }
  mPatchRecordCount = 0;
}

int32_t WorldGeometry::RenderFaceMes() {
  if (!mbLoaded) return 0;
  Renderer::EnableZWrite();
  RenderState::DisableAlphaBlend();
  VertexShaderManager::SetTextureMode(kSelectorMesh);
  VertexShaderManager::SetMeshShader();
  PixelShaderTable::Select(kPixelShaderFaceMe);
  int32_t drawn = 0;
  // The leaves are those of the last Render, so that has to run first for the same view.
  for (int32_t l = 0; l < mVisibleLeafCount; ++l) {
    for (const WorldFaceMe* f = mpVisibleLeaves[l]->mpFaceMes; f != nullptr; f = f->mpNext) {
      Renderer::SetTexture(0, f->mpTexture);
      FaceMeSprite sprite{};
      sprite.mHalfWidth = 0.5f * f->mWidth;
      sprite.mHalfHeight = 0.5f * f->mHeight;
      sprite.mColour = f->mColour;
      std::memcpy(sprite.mUV, f->mCorners, sizeof sprite.mUV);
      // A nonzero anchor word selects the draw that also takes the sprite's axis.
      if (f->mAnchor != 0)
        Renderer::DrawFaceMeAxis(f->mPosition, sprite, f->mAxis);
      else
        Renderer::DrawFaceMe(f->mPosition, sprite);
      ++drawn;
    }
  }
  return 2 * drawn;
}

// ---------------------------------------------------------------------------
// Cubic patch weights

namespace {
float* gpBlendVectors = nullptr;
}

// The weights are the terms of (s + t)^3 and so add up to 1: t = 0.5 gives 0.125, 0.375, 0.375,
// 0.125. t is not clamped.
void CubicPatchWeights(float t, float out[4]) {
  const float s = 1.0f - t;
  out[0] = s * s * s;
  out[1] = 3.0f * t * s * s;
  out[2] = 3.0f * t * t * s;
  out[3] = t * t * t;
}

const float* GetPatchBlendVectors() {
  if (gpBlendVectors == nullptr) {
    gpBlendVectors = new (std::nothrow) float[4 * kPatchBlendVectorCount];
    // Nothing is cached on failure, so the next call tries again; callers have to handle null.
    if (gpBlendVectors == nullptr) return nullptr;
    // Dividing by 31 makes the 32 entries include both ends: entry 0 is 1, 0, 0, 0 and entry 31 is
    // 0, 0, 0, 1. Entry i starts at float 4 * i.
    for (int32_t i = 0; i < kPatchBlendVectorCount; ++i)
      CubicPatchWeights(float(i) / float(kPatchBlendVectorCount - 1), gpBlendVectors + 4 * i);
  }
  return gpBlendVectors;
}

// Pointers handed out earlier are invalid after this. Clearing the global lets a later request
// fill the table again.
void FreePatchBlendVectors() {
  delete[] gpBlendVectors;
  gpBlendVectors = nullptr;
}

// The size is spelled out because an array parameter is really a pointer, and sizeof words would
// give the pointer's size.
void ClearPatchStateWords(uint32_t words[6]) { std::memset(words, 0, 6 * sizeof(uint32_t)); }
