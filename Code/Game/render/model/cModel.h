// cModel: a loaded model: the tables read from its model file (textures,
// boxes, points, face-mes), its meshes in one region of a shared vertex
// buffer, the companions read beside it (collision ink, shadow model,
// skeleton) and the state its drawing reads. Built from one model file, or
// with load flag 0x100000 from three (a main part, a head part and a third
// part, named through the model manager).
//
// Rules:
// - The model manager creates, counts and deletes models; a model is
//   loaded once, may be reloaded in place with a file of the same meshes,
//   and freed by Free (also on a second load and by the destructor).
// - A file that does not hold what it claims is refused with "Failed to
//   load model '%s'" and leaves the model unloaded; nothing of a failed
//   build stays behind.
// - Companion files are optional: each is looked for only when its load
//   flag is set and the name has at least three characters to replace.
// - Built and freed on the thread that loads it (possibly the loading
//   thread under its job lock); no lock here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix44.h"
#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"
#include "render/model/RomFile.h"

namespace Platform {
class VertexBuffer;
}

class cTexture;
class cModelMesh;
struct MeshBuildContext;
class BasSkeleton;
class ModelInstance;
struct RenderCamera;
struct VertexRegion;

// Load flags of cModel::Load.
enum : uint32_t {
  kModelShareClass0 = 0x2,
  kModelLoadInk = 0x4,
  kModelFullMipChain = 0x8,
  kModelLoadShadow = 0x10,
  kModelSkinned = 0x20,
  kModelPrivate = 0x40,
  kModelLevel4 = 0x80,
  kModelLevel6 = 0x100,
  kModelLevel7 = 0x200,
  kModelTextureFlag200 = 0x400,
  kModelShadowLoad = 0x800,
  kModelRoundNormals = 0x2000,
  kModelZeroOrigin = 0x4000,
  kModelWhiteTextures = 0x8000,
  kModelSharedTextures = 0x10000,
  kModelGrey = 0x40000,
  kModelComposite = 0x100000,
};

// Render flags of cModel::Render (an instance's flag word with the pass
// bits its caller adds).
enum : uint32_t {
  kRenderFrustumTest = 0x1,
  kRenderPartlyInside = 0x2,  // set by the draw
  kRenderCrossingNear = 0x4,  // set by the draw
  kRenderSun = 0x8,
  kRenderLit = 0x10,
  kRenderLightClass0 = 0x20,
  kRenderLightClass1 = 0x40,
  kRenderShadowOnly = 0x100,  // shadow pass: the shadow model only
  kRenderShadow = 0x200,      // shadow pass: the shadow model, else the model
  kRenderNoEnvironmentProjector = 0x400,
  kRenderKeepTransform = 0x800,
  kRenderNoLighting = 0x1000,
  kRenderAlphaPass = 0x2000,  // skip opaque meshes, alpha meshes back to front
  kRenderSkipAlpha = 0x4000,
  kRenderNeedMeshes = 0x8000,  // nothing to draw means nothing, face-mes or not
  kRenderKeepStates = 0x10000,
  kRenderBeyondAlphaDistance = 0x20000,  // set by the draw
};

// One texture of the model (Direct3D addressing: 1 wrap, 3 clamp).
struct TextureSlot {
  static constexpr uint32_t kKindShared = 0;
  static constexpr uint32_t kKindPrivate = 2;

  char* mpName = nullptr;
  cTexture* mpTexture = nullptr;
  uint32_t mKind = kKindShared;
  uint32_t mAddressU = 1;
  uint32_t mAddressV = 1;
  uint32_t mBlendMode = 0;
  uint32_t mBlendEnable = 0;
};

// A camera-facing sprite of the model.
struct FaceMe {
  cVector3 mPosition;
  cVector3 mDirection;
  uint32_t mOffset = 0;
  uint32_t mParameter = 0;
  float mSize = 0.0f;
  uint32_t mZero[2] = {};
  uint32_t mColour = 0;
  float mCorners[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
  uint32_t mSpare[5] = {};
  cTexture* mpTexture = nullptr;
  // The texture's name, which orders the face-mes.
  char mTextureName[33] = {};
};

// The visibility of one group at each detail level.
struct VisibilityFlags {
  uint8_t mEnabled = 1;
  uint8_t mSpare = 0;
  uint16_t mLevelMask = 0xFFFF;
};

// The two further part names of a composite load belong to the model
// manager, which stands above the model: it installs these when it is made.
// name(which) gives part name 0 or 1 (null: none); clear drops both once a
// load has read them. Until they are installed a composite load finds no
// part names.
struct CompanionNameHooks {
  const char* (*name)(int32_t which);
  void (*clear)();
};

class cModel {
 public:
  static constexpr int32_t kNameBytes = 256;

  static void SetCompanionNameHooks(const CompanionNameHooks* hooks) { spCompanionNameHooks = hooks; }

  cModel();
  ~cModel();
  cModel(const cModel&) = delete;
  cModel& operator=(const cModel&) = delete;

  // Reads the model file (and its companions) and builds the model. origin:
  // three floats subtracted from every position (null: none).
  bool Load(const char* name, uint32_t flags, uint32_t variant, const float* origin);
  // Builds from model files held in memory: one part, or three for a
  // composite load (main, head, third). No companions are read. The
  // buffers are edited (positions, environment layer indices).
  bool LoadFromMemory(const char* name, uint8_t* const* buffers, const size_t* sizes, int32_t partCount, uint32_t flags,
                      uint32_t variant, const float* origin);
  bool LoadInk(const char* name);
  // Rewrites the vertices of the existing meshes from a file with the same
  // meshes and counts; anything else is refused and changes nothing.
  bool Reload(const char* name);
  // False when not loaded.
  bool Free();
  void FreeInk();
  void LoadTextures(uint32_t flags, uint32_t variant);
  void FreeTextures();

  // ---- Drawing (cModelRender.cpp) ----
  // Draws the model for the instance with the current camera: 1 when drawn,
  // 0 when culled, beyond the draw distance or with nothing to draw. Writes
  // the instance's frustum result and the model's view depth.
  int32_t Render(ModelInstance* instance, uint32_t flags);
  // One plain white pass of every visible mesh (the shadow pass).
  int32_t RenderShadow(ModelInstance* instance, uint32_t flags);
  // The detail level at a view depth (world units), or -1 beyond the draw
  // distance.
  int32_t SelectDetailLevel(float depth) const;
  // Projects the texture onto the model's next draws along the projector
  // camera's forward axis (orthographic). With test, the projector stays off
  // unless the model's sphere (scaled by scale) lies in the projector's box.
  void SetProjector(const cVector3& position, const cMatrix33& rotation, float scale, const RenderCamera& camera,
                    bool test, cTexture* texture);
  // Minus the depth for a model with alpha meshes, else 0.
  float AlphaSortKey(const ModelInstance* instance, float depth) const;

  bool SetTextureSlot(cTexture* texture, int32_t index);
  const rom::InkTriangle* GetInkTriangle(int32_t index) const;
  cModelMesh* GetMesh(int32_t index) const;
  uint32_t VertexTotal() const;
  void SetDoubleSided(bool on);
  void SetVertexDiffuse(uint32_t colour);
  void SetVertexAlpha(uint32_t alpha);
  void ReplaceVertexDiffuse(uint32_t newColour, uint32_t oldColour);

  bool IsLoaded() const { return mbLoaded; }
  const char* GetName() const { return mpName.Get(); }
  int32_t GetLowestLevel() const { return mLowestLevel; }
  int32_t GetHighestLevel() const { return mHighestLevel; }
  void SetLowestLevel(int32_t level) { mLowestLevel = level; }
  void SetHighestLevel(int32_t level) { mHighestLevel = level; }
  void SetDetailStepFactor(float factor) { mDetailStepFactor = factor; }
  int32_t GetTextureCount() const { return mTextureCount; }
  const TextureSlot* GetTextureSlots() const { return mpTextures.Get(); }
  const TextureSlot& GetDefaultSlot() const { return mDefaultSlot; }
  int32_t GetBoxCount() const { return mBoxCount; }
  const rom::Box* GetBoxes() const { return mpBoxes.Get(); }
  int32_t GetPointCount() const { return mPointCount; }
  const rom::Point* GetPoints() const { return mpPoints.Get(); }
  int32_t GetFaceMeCount() const { return mFaceMeCount; }
  const FaceMe* GetFaceMes() const { return mpFaceMes.Get(); }
  int32_t GetMeshCount() const { return mMeshCount; }
  uint32_t GetVertexTotal() const { return mVertexTotal; }
  uint32_t GetTriangleTotal() const { return mTriangleTotal; }
  uint32_t GetPatchTotal() const { return mPatchTotal; }
  int32_t GetTessellationLevel() const { return mTessellationLevel; }
  uint32_t GetLayerCount() const { return mLayerCount; }
  float GetBoundingRadius() const { return mBoundingRadius; }
  const cBBox& GetBounds() const { return mBounds; }
  float GetCoordinateScale() const { return mCoordinateScale; }
  uint32_t GetEnvironmentMeshCount() const { return mEnvironmentMeshCount; }
  uint32_t GetOpaqueMeshCount() const { return mOpaqueMeshCount; }
  uint32_t GetAlphaMeshCount() const { return mAlphaMeshCount; }
  int32_t GetHighestGroup() const { return mHighestGroup; }
  VisibilityFlags* GetVisibilityFlags() const { return mpVisibility.Get(); }
  int32_t GetInkTriangleCount() const { return mInkTriangleCount; }
  cModel* GetShadowModel() const { return mpShadowModel; }
  BasSkeleton* GetSkeleton() const { return mpSkeleton; }
  const VertexRegion* GetRegion() const { return mpRegion; }
  Platform::VertexBuffer* GetSkinStream() const { return mpSkinStream; }
  uint32_t GetSkinEntryCount() const { return mSkinEntryCount; }
  uint32_t GetLoadFlags() const { return mLoadFlags; }
  uint32_t GetVariant() const { return mVariant; }
  cTexture* GetEnvironmentTexture(int32_t which) const {
    return which == 0 || which == 1 ? mpEnvironmentTextures[which] : nullptr;
  }
  void SetEnvironmentTexture(int32_t which, cTexture* texture) {
    if (which == 0 || which == 1) mpEnvironmentTextures[which] = texture;
  }

  // What the model draw keeps between draws.
  int32_t GetCurrentLevel() const { return mCurrentLevel; }
  void SetDrawDistance(float distance) { mDrawDistance = distance; }
  uint32_t GetBaseTextureStage() const { return mBaseTextureStage; }
  float GetViewDepth() const { return mViewDepth; }
  bool IsProjectorEnabled() const { return mbProjectorEnabled != 0; }
  const cMatrix44& GetProjectorMatrix() const { return mProjectorMatrix; }

  static int32_t sLiveModels;

  static inline const CompanionNameHooks* spCompanionNameHooks = nullptr;

 private:
  bool Build(RomFile* parts, int32_t partCount, const char* fileName);
  bool BuildTables(RomFile* parts, int32_t partCount, uint32_t** remap, const char* fileName);
  bool BuildTextureTable(RomFile* parts, int32_t partCount, uint64_t textures, uint32_t** remap, const char* fileName);
  bool StartMeshTable(RomFile* parts, int32_t partCount);
  // What every mesh build of this model shares: its textures, bounds, level and region.
  MeshBuildContext MakeBuildContext();
  bool BuildMeshes(RomFile* parts, int32_t partCount, const uint32_t* const* partRemap);
  void BuildSkinStream(RomFile* parts, int32_t partCount, uint64_t vertices);
  void BindMeshTextures(const cModelMesh& mesh, const cMatrix33& rotation);
  void ReadCompanions(const char* name, uint32_t flags, uint32_t variant, const float* origin);
  // Everything a load made, loaded or not.
  void ReleaseAll();
  void ReleaseCompanions();

  // Drawing state (projected texture) kept for the model draw.
  uint32_t mbProjectorEnabled = 0;
  cMatrix44 mProjectorMatrix = kMatrix44Identity;
  cTexture* mpProjectorTexture = nullptr;

  bool mbLoaded = false;
  int32_t mLowestLevel = 1;
  int32_t mHighestLevel = 8;
  int32_t mCurrentLevel = -1;
  float mDrawDistance = 9e30f;
  float mAlphaDistance = 9e30f;
  int32_t mTextureCount = 0, mBoxCount = 0, mPointCount = 0, mFaceMeCount = 0;
  uint32_t mVertexTotal = 0, mTriangleTotal = 0, mPatchTotal = 0;
  int32_t mTessellationLevel = 5;
  uint32_t mBaseTextureStage = 0;
  float mDetailStepFactor = 0.05f;
  float mBoundingRadius = 0.0f;
  float mCoordinateScale = 1.0f;
  int32_t mInkTriangleCount = 0;
  int32_t mMeshCount = 0;
  uint32_t mEnvironmentMeshCount = 0, mOpaqueMeshCount = 0, mAlphaMeshCount = 0;
  int32_t mHighestGroup = -1;
  uint32_t mSkinWord = 255;
  cBBox mBounds{{9e30f, 9e30f, 9e30f}, {-9e30f, -9e30f, -9e30f}};
  cOwnedArray<TextureSlot> mpTextures;
  TextureSlot mDefaultSlot;
  cOwnedArray<rom::Box> mpBoxes;
  cOwnedArray<rom::Point> mpPoints;
  cOwnedArray<FaceMe> mpFaceMes;
  cOwnedArray<cModelMesh> mpMeshes;
  cOwnedArray<VisibilityFlags> mpVisibility;
  cTexture* mpEnvironmentTextures[2] = {};
  cOwnedArray<rom::InkTriangle> mpInkTriangles;
  cModel* mpShadowModel = nullptr;
  cOwnedArray<char> mpName;
  float mViewDepth = 0.0f;
  uint32_t mLoadFlags = 0;
  uint32_t mVariant = 0;
  cVector3 mOrigin{0.0f, 0.0f, 0.0f};
  VertexRegion* mpRegion = nullptr;
  Platform::VertexBuffer* mpSkinStream = nullptr;
  uint32_t mSkinEntryCount = 0;
  BasSkeleton* mpSkeleton = nullptr;
  uint32_t mLayerCount = 0;
};
