// Model drawing: visibility and detail level, lights and transforms, per-mesh
// culling, blending, textures, environment maps, the projected texture,
// instance tints and shaders; the shadow pass; the projector set-up.
//
// The camera's distance scale is 1 and its depth axis is the current
// frustum's view plane: a depth is that plane's value at a point.
#include <algorithm>
#include <cmath>
#include <new>

#include "Platform/GraphicsDevice.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/mesh/Mesh.h"
#include "render/model/ModelInstance.h"
#include "render/model/cModel.h"
#include "render/model/cModelMesh.h"
#include "render/shader/Shader.h"

using Renderer::gRenderer;
using Renderer::gView;

namespace {

// Pixel-shader slots by the blend mode (0 to 6) of a second layer that
// blends; any other second layer takes kSlotSecondLayerPlain.
constexpr uint32_t kSecondLayerSlots[7] = {5, 7, 8, 9, 10, 11, 12};
constexpr uint32_t kSlotSecondLayerPlain = 33;
constexpr uint32_t kSlotEnvironment = 1;
constexpr uint32_t kSlotEnvironmentProjector = 21;
constexpr uint32_t kSlotProjector = 22;

// Texture-mode selectors.
constexpr uint32_t kModePlain = 0;
constexpr uint32_t kModeEnvironment = 2;
constexpr uint32_t kModeEnvironmentProjector = 6;
constexpr uint32_t kModeProjector = 7;

// Vertex-shader slots written here besides those of ShaderConstants.h.
constexpr uint32_t kSlotEyeInObject = 105;
constexpr uint32_t kSlotProjectorRows = 111;
constexpr uint32_t kSlotEnvironmentVector = 181;
constexpr uint32_t kSlotSkinning = 185;
constexpr uint32_t kSkinStream = 6;
constexpr uint32_t kSkinStride = 24;
constexpr int32_t kMaxModelLights = 4;
constexpr float kFarDepth = 9e30f;

void WriteSlot(uint32_t slot, float x, float y, float z, float w) {
  if (!gRenderer.pDevice) return;
  const float v[4] = {x, y, z, w};
  gRenderer.pDevice->SetVertexShaderConstant(slot, v, 1);
}

void WriteSlot(uint32_t slot, const cARGB& c) { WriteSlot(slot, c.r, c.g, c.b, c.a); }

void SetAlphaKill(uint32_t value) {
  if (gRenderer.pDevice) gRenderer.pDevice->SetTextureStageState(0, Platform::TextureStageState::AlphaKill, value);
}

// A texture slot's texture on a stage with the slot's U and V addressing.
void BindSlot(uint32_t stage, const TextureSlot* slot) {
  Renderer::SetTexture(stage, slot ? slot->mpTexture : nullptr);
  if (slot)
    Renderer::SetTextureAddress(stage, slot->mAddressU, slot->mAddressV, gRenderer.cache.stages[stage].addressW);
}

void BindClamped(uint32_t stage, cTexture* texture) {
  Renderer::SetTexture(stage, texture);
  Renderer::SetTextureAddress(stage, Platform::kAddressClamp, Platform::kAddressClamp,
                              gRenderer.cache.stages[stage].addressW);
}

void WriteProjectorRows(const cMatrix44& m) {
  if (!gRenderer.pDevice) return;
  gRenderer.pDevice->SetVertexShaderConstant(kSlotProjectorRows, &m.row[0].x, 2);
}

// The depth of a point along the current view axis.
float ViewAxisDepth(const cVector3& p) { return gView.frustum.mViewPlane.Dot4(p); }

// Integer part of a float, held inside the int range (a NaN gives 0).
int32_t Truncate(float value) {
  if (!(value > -2.0e9f)) return value != value ? 0 : -2000000000;
  if (value > 2.0e9f) return 2000000000;
  return int32_t(value);
}

const VisibilityFlags& Visibility(const cModel& model, const cModelMesh& mesh) {
  return model.GetVisibilityFlags()[mesh.GetGroup() + 1];
}

bool MeshVisible(const cModel& model, const cModelMesh& mesh, int32_t level) {
  const VisibilityFlags& v = Visibility(model, mesh);
  return v.mEnabled && (level < 0 || level > 15 || (v.mLevelMask >> level) & 1);
}

void SetCullFor(uint32_t meshFlags) {
  if (meshFlags & rom::kMeshDoubleSided)
    Renderer::SetCullMode(Platform::kCullNone);
  else if (Renderer::GetMirrorFlag())
    Renderer::SetCullModeCW();
  else
    Renderer::SetCullModeCCW();
}

// Skinned when the model has a skeleton and the instance bones.
void SelectShader(const cModel& model, const ModelInstance& instance) {
  if (model.GetSkeleton() && instance.mpBones && instance.mBoneCount) {
    if (gRenderer.pDevice) gRenderer.pDevice->SetStreamSource(kSkinStream, model.GetSkinStream(), kSkinStride);
    VertexShaderManager::SetSkinnedShader();
    WriteSlot(kSlotSkinning, 0.0f, 1.0f, 0.5f, 2.0f);
  } else {
    VertexShaderManager::SetMeshShader();
  }
}

void DrawMesh(const cModelMesh& mesh, const ModelInstance& instance, const cModel& model) {
  const bool bones = model.GetSkeleton() && instance.mpBones && instance.mBoneCount;
  mesh.Draw(bones ? instance.mpBones.Get() : nullptr, bones ? int32_t(instance.mBoneCount) : 0);
}

struct MeshDistance {
  int32_t mesh;
  float distance;
};

// The alpha pass's ordering scratch: grows to the largest model drawn, so
// that a frame allocates nothing once every model has been seen.
struct OrderScratch {
  MeshDistance* mpEntries = nullptr;
  int32_t mCapacity = 0;
  ~OrderScratch() { delete[] mpEntries; }
  MeshDistance* Take(int32_t count) {
    if (count > mCapacity) {
      MeshDistance* bigger = new (std::nothrow) MeshDistance[size_t(count)];
      if (!bigger) return nullptr;
      delete[] mpEntries;
      mpEntries = bigger;
      mCapacity = count;
    }
    return mpEntries;
  }
};
OrderScratch gOrder;

// Visibility: the frustum test under kRenderFrustumTest, else the flags the
// caller set; either way the instance's frustum result and the view depth.
// False when the model lies outside.
bool TestVisibility(ModelInstance& instance, float radius, uint32_t& flags, float& depth) {
  const cVector3 position = instance.mPosition;
  if (flags & kRenderFrustumTest) {
    flags &= ~(kRenderPartlyInside | kRenderCrossingNear);
    const int32_t test = gView.frustum.TestSphere(position, radius, &depth);
    instance.mFrustumResult = uint32_t(test);
    if (test == kFrustumOutside) return false;
    if (test == kFrustumCrossing) flags |= kRenderPartlyInside;
    if (test == kFrustumCrossingNear) flags |= kRenderCrossingNear;
  } else {
    instance.mFrustumResult = (flags & kRenderCrossingNear) ? 3 : (flags & kRenderPartlyInside);
    depth = ViewAxisDepth(position);
  }
  return true;
}

// The lights of the light classes the flags ask for, unless kRenderNoLighting.
void SetLights(const ModelInstance& instance, const cMatrix33& rotation, float radius, uint32_t flags) {
  if (flags & kRenderNoLighting) return;
  const cVector3 position = instance.mPosition;
  const uint32_t classes = ((flags & kRenderLightClass0) ? 1u : 0u) | ((flags & kRenderLightClass1) ? 2u : 0u);
  const int32_t lit = (flags & kRenderLit) ? 1 : 0, sun = (flags & kRenderSun) ? 1 : 0;
  if (classes) {
    const PointLight* const* lights = nullptr;
    const int32_t count = Renderer::SelectLights(position, radius, classes, kMaxModelLights, &lights);
    Renderer::SetLightConstants(lit, sun, count, lights, &rotation, &position);
  } else {
    Renderer::SetLightConstants(lit, sun, 0, nullptr, nullptr, nullptr);
  }
}

// The directions, rotation rows and eye in object space, then the transform
// and the environment projector unless the flags keep them.
void SetObjectConstants(const ModelInstance& instance, const cMatrix33& rotation, uint32_t flags, bool environment) {
  const cVector3 position = instance.mPosition;
  Renderer::SetLightDirection(rotation.Transform(gView.rotation.row[2]));
  Renderer::SetRotationConstants(rotation.GetTranspose());
  Renderer::SetViewDirection(rotation.Transform(Renderer::GetSunDirection()));
  const cVector3 eye = instance.mMatrix.Transform(gView.eye - position);
  WriteSlot(kSlotEyeInObject, eye.x, eye.y, eye.z, 1.0f);

  if (!(flags & kRenderKeepTransform)) Renderer::SetWorldViewProjConstants(instance.mMatrix, position);
  if (!(flags & kRenderNoEnvironmentProjector) && environment) Renderer::SetProjectorConstants(position, rotation);
}

// The alpha pass walks its meshes farthest first: the meshes ordered so, or
// null (and a count of 0) to walk them in table order.
MeshDistance* OrderFarthestFirst(const cModelMesh* meshes, int32_t meshCount, const ModelInstance& instance,
                                 uint32_t flags, int32_t* ordered) {
  *ordered = 0;
  MeshDistance* order = (flags & kRenderAlphaPass) && meshCount > 1 ? gOrder.Take(meshCount) : nullptr;
  if (!order) return nullptr;
  for (int32_t m = 0; m < meshCount; ++m) {
    const cVector3 centre = meshes[m].GetCentre() * instance.mMatrix + instance.mPosition;
    order[(*ordered)++] = {m, (centre - gView.eye).LengthSquared()};
  }
  std::sort(order, order + *ordered, [](const MeshDistance& a, const MeshDistance& b) {
    return a.distance < b.distance || (a.distance == b.distance && a.mesh < b.mesh);
  });
  std::reverse(order, order + *ordered);
  return order;
}

// Culling and blending of one mesh; depthWritesOff remembers that an earlier
// mesh of the draw switched depth writes off.
void SetMeshBlending(uint32_t meshFlags, bool blending, bool& depthWritesOff) {
  SetCullFor(meshFlags);
  if (!blending) return;
  if (meshFlags & rom::kMeshAlpha) {
    RenderState::EnableAlphaBlend();
    Renderer::DisableZWrite();
    depthWritesOff = true;
  } else if (meshFlags & rom::kMeshAdditive) {
    Renderer::SetBlendAdd();
    Renderer::DisableZWrite();
    depthWritesOff = true;
  } else if (meshFlags & rom::kMeshAdditiveAlpha) {
    Renderer::SetBlendAddAlpha();
    Renderer::DisableZWrite();
    depthWritesOff = true;
  } else {
    RenderState::DisableAlphaBlend();
    if (depthWritesOff) Renderer::EnableZWrite();
    depthWritesOff = false;
    Renderer::EnableAlphaModulate();
  }
}

// The instance tints in the ambient slot. The first tint latches until a
// mesh without it puts white back; the second tint does not latch.
void ApplyTint(uint32_t meshFlags, uint32_t flags, bool& latch) {
  if (!latch) {
    if (meshFlags & rom::kMeshTint2) {
      WriteSlot(ShaderSlots::kAmbient, Renderer::GetSecondTintColour());
    } else if (meshFlags & rom::kMeshTint1) {
      WriteSlot(ShaderSlots::kAmbient, Renderer::GetTintColour());
      latch = true;
      VertexShaderManager::SetSunSelector(0);
    }
  } else if (!(meshFlags & rom::kMeshTint1)) {
    WriteSlot(ShaderSlots::kAmbient, kWhiteTint);
    latch = false;
    VertexShaderManager::SetSunSelector((flags & kRenderSun) ? 1 : 0);
  }
}

}  // namespace

int32_t cModel::SelectDetailLevel(float depth) const {
  const float d = depth;  // the camera's distance scale is 1
  if (d > mDrawDistance) return -1;
  const int32_t level = 8 - Truncate((d - mBoundingRadius) * mDetailStepFactor);
  if (level < mLowestLevel) return mLowestLevel;
  return std::min(level, mHighestLevel);
}

float cModel::AlphaSortKey(const ModelInstance*, float depth) const { return mAlphaMeshCount ? -depth : 0.0f; }

int32_t cModel::Render(ModelInstance* instance, uint32_t flags) {
  mViewDepth = kFarDepth;
  if (!instance || !mbLoaded) return 0;
  const bool opaqueToDraw = !(flags & kRenderAlphaPass) && mOpaqueMeshCount;
  const bool alphaToDraw = !(flags & kRenderSkipAlpha) && mAlphaMeshCount;
  if (!opaqueToDraw && !alphaToDraw && ((flags & kRenderNeedMeshes) || mFaceMeCount == 0)) return 0;

  if (flags & (kRenderShadowOnly | kRenderShadow)) {
    SetAlphaKill(Platform::kAlphaKillEnable);
    int32_t result = 0;
    if (mpShadowModel)
      result = mpShadowModel->RenderShadow(instance, flags);
    else if (flags & kRenderShadow)
      result = RenderShadow(instance, flags);
    SetAlphaKill(Platform::kAlphaKillDisable);
    return result;
  }

  const float radius = mBoundingRadius * instance->mScale;
  float depth = 0.0f;
  if (!TestVisibility(*instance, radius, flags, depth)) return 0;

  const int32_t level = instance->mForcedLevel ? int32_t(instance->mForcedLevel - 1) : SelectDetailLevel(depth);
  if (level < 0) return 0;
  mCurrentLevel = level;

  if (mAlphaMeshCount && !(depth < mAlphaDistance)) flags |= kRenderBeyondAlphaDistance;
  const bool blending = mAlphaMeshCount && !(flags & kRenderBeyondAlphaDistance);
  if (!blending) RenderState::DisableAlphaBlend();
  mViewDepth = depth;

  cMatrix33 rotation = instance->mMatrix;
  if (instance->mScale != 1.0f) rotation.Divide(instance->mScale);

  SetLights(*instance, rotation, radius, flags);
  SetObjectConstants(*instance, rotation, flags, mEnvironmentMeshCount != 0);

  if (mpRegion && mpRegion->mpBuffer) mpRegion->mpBuffer->SetStreamSources(0);

  int32_t ordered = 0;
  const MeshDistance* order = OrderFarthestFirst(mpMeshes.Get(), mMeshCount, *instance, flags, &ordered);
  const int32_t walk = ordered ? ordered : mMeshCount;

  bool depthWritesOff = false;
  bool tintLatch = false;
  for (int32_t i = 0; i < walk; ++i) {
    const cModelMesh& mesh = mpMeshes[ordered ? order[i].mesh : i];
    const uint32_t meshFlags = mesh.GetFlags();
    if (!MeshVisible(*this, mesh, mCurrentLevel)) continue;
    const bool alpha = meshFlags & rom::kMeshAlphaFlags;
    if ((alpha && (flags & kRenderSkipAlpha)) || (!alpha && (flags & kRenderAlphaPass))) continue;

    if (!(flags & kRenderKeepStates)) SetMeshBlending(meshFlags, blending, depthWritesOff);
    BindMeshTextures(mesh, rotation);
    ApplyTint(meshFlags, flags, tintLatch);
    SelectShader(*this, *instance);
    DrawMesh(mesh, *instance, *this);
    Renderer::DisableSpecular();
  }

  if (!(flags & kRenderKeepStates)) {
    Renderer::EnableZWrite();
    RenderState::DisableAlphaBlend();
  }
  WriteSlot(ShaderSlots::kAmbient, kWhiteTint);
  return 1;
}

// The textures, texture mode and pixel-shader slot of one mesh: a second
// layer, the projector or neither on stage 1 over a plain base; or an
// environment map on stage 0 with the projector on stage 2, the base on 1.
void cModel::BindMeshTextures(const cModelMesh& mesh, const cMatrix33& rotation) {
  const uint32_t meshFlags = mesh.GetFlags();
  if (!(meshFlags & rom::kMeshEnvironmentFlags)) {
    mBaseTextureStage = 0;
    const TextureSlot* second = mesh.GetLayerSlot(1);
    if (second) {
      BindSlot(1, second);
      VertexShaderManager::SetTextureMode(kModePlain);
      // Blend modes past the table are read as a layer that does not blend.
      PixelShaderTable::Select(second->mBlendEnable && second->mBlendMode < 7 ? kSecondLayerSlots[second->mBlendMode]
                                                                              : kSlotSecondLayerPlain);
    } else if (mbProjectorEnabled) {
      BindClamped(1, mpProjectorTexture);
      WriteProjectorRows(mProjectorMatrix);
      VertexShaderManager::SetTextureMode(kModeProjector);
      PixelShaderTable::Select(kSlotProjector);
    } else {
      VertexShaderManager::SetTextureMode(kModePlain);
      PixelShaderTable::Select(PixelShaderTable::kSlotDefault);
    }
  } else {
    mBaseTextureStage = 1;
    cTexture* shared = Renderer::GetEnvironmentTexture();
    bool taken = true;
    float w = 1.0f;
    if (shared && (meshFlags & (rom::kMeshWorldEnvironment7 | rom::kMeshWorldEnvironment8))) {
      Renderer::SetTexture(0, shared);
      w = (meshFlags & rom::kMeshWorldEnvironment7) ? 0.7f : 0.8f;
    } else if (meshFlags & rom::kMeshEnvironment1) {
      Renderer::SetTexture(0, mpEnvironmentTextures[0]);
    } else if (meshFlags & rom::kMeshEnvironment2) {
      Renderer::SetTexture(0, mpEnvironmentTextures[1]);
    } else {
      taken = false;  // stage 0 keeps its texture
    }
    if (taken) {
      const cVector3 up = rotation.Transform(cVector3(0.0f, 1.0f, 0.0f));
      WriteSlot(kSlotEnvironmentVector, up.x, up.y, up.z, w);
      Renderer::EnableSpecular();
    }
    Renderer::SetTextureAddress(0, Platform::kAddressClamp, Platform::kAddressClamp,
                                gRenderer.cache.stages[0].addressW);
    if (mbProjectorEnabled) {
      BindClamped(2, mpProjectorTexture);
      WriteProjectorRows(mProjectorMatrix);
      VertexShaderManager::SetTextureMode(kModeEnvironmentProjector);
      PixelShaderTable::Select(kSlotEnvironmentProjector);
    } else {
      VertexShaderManager::SetTextureMode(kModeEnvironment);
      PixelShaderTable::Select(kSlotEnvironment);
    }
  }
  BindSlot(mBaseTextureStage, mesh.GetLayerSlot(0));
}

int32_t cModel::RenderShadow(ModelInstance* instance, uint32_t flags) {
  if (!instance || !mbLoaded) return 0;
  const cVector3 position = instance->mPosition;
  const float radius = mBoundingRadius * instance->mScale;
  float depth = 0.0f;
  if (flags & kRenderFrustumTest) {
    if (gView.frustum.TestSphere(position, radius, &depth) == kFrustumOutside) return 0;
  } else {
    depth = ViewAxisDepth(position);
  }
  mViewDepth = depth;

  cMatrix33 rotation = instance->mMatrix;
  if (instance->mScale != 1.0f) rotation.Divide(instance->mScale);
  const int32_t level = instance->mForcedLevel ? int32_t(instance->mForcedLevel - 1) : SelectDetailLevel(depth);
  if (level < 0) return 0;
  mCurrentLevel = level;

  Renderer::SetWorldViewProjConstants(instance->mMatrix, position);
  const cVector3 eye = instance->mMatrix.Transform(gView.eye - position);
  WriteSlot(kSlotEyeInObject, eye.x, eye.y, eye.z, 1.0f);
  Renderer::SetLightDirection(rotation.Transform(gView.rotation.row[2]));
  Renderer::SetRotationConstants(rotation.GetTranspose());
  Renderer::SetViewDirection(rotation.Transform(Renderer::GetSunDirection()));

  VertexShaderManager::SetTextureMode(kModePlain);
  PixelShaderTable::Select(PixelShaderTable::kSlotDefault);
  if (mpRegion && mpRegion->mpBuffer) mpRegion->mpBuffer->SetStreamSources(0);
  RenderState::DisableAlphaBlend();
  BindClamped(0, Renderer::GetWhiteTexture());
  // One plain white pass: whatever tint or light level the last model left
  // in the ambient slot would otherwise colour the silhouette, and an alpha
  // of 0 there lets the alpha kill drop every pixel.
  WriteSlot(ShaderSlots::kAmbient, kWhiteTint);

  for (int32_t m = 0; m < mMeshCount; ++m) {
    const cModelMesh& mesh = mpMeshes[m];
    if (!MeshVisible(*this, mesh, level)) continue;
    SetCullFor(mesh.GetFlags());
    SelectShader(*this, *instance);
    DrawMesh(mesh, *instance, *this);
  }
  return 1;
}

void cModel::SetProjector(const cVector3& position, const cMatrix33& rotation, float scale, const RenderCamera& camera,
                          bool test, cTexture* texture) {
  mbProjectorEnabled = 0;
  const float sx = camera.mFocalLength / (camera.mNear * camera.mWindowWidth);
  const float sy = camera.mFocalLength / (camera.mNear * camera.mWindowHeight);
  if (test) {
    const cVector3 local = camera.mRotation.Transform(position - camera.mEye);
    const float r = mBoundingRadius * scale;
    const bool inside = local.x + r > -0.5f / sx && local.x - r < 0.5f / sx && local.y + r > -0.5f / sy &&
                        local.y - r < 0.5f / sy && local.z + r >= camera.mNear && local.z - r < camera.mFar;
    if (!inside) return;
  }
  const cMatrix33 c = camera.mRotation * rotation.GetTranspose();
  const cVector3 q = rotation.Transform(camera.mEye - position);
  mProjectorMatrix.row[0] = {c.row[0] * sx, 0.5f - sx * c.row[0].Dot(q)};
  mProjectorMatrix.row[1] = {c.row[1] * -sy, 0.5f + sy * c.row[1].Dot(q)};
  mProjectorMatrix.row[2] = {c.row[2], -c.row[2].Dot(q)};
  mProjectorMatrix.row[3] = {0.0f, 0.0f, 0.0f, 1.0f};
  mpProjectorTexture = texture;
  mbProjectorEnabled = 1;
}
