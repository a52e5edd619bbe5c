// WorldGeometry: the level's static scenery from its ".row" world file: a
// tree of bounding spheres whose leaves hold world meshes in one region of a
// shared vertex buffer each, and the tables of textures, mirrors, named
// boxes, points, light records, object instances, face-me sprites,
// projections and texture animations. Per view it collects the visible
// leaves and meshes into one sorted list and draws the opaque meshes, the
// translucent ones (twice) and the projections added to them.
//
// Rules:
// - Load checks the whole file (every count, size, offset and index
//   against the bytes left, in 64 bits; names within their fields; floats
//   finite; the tree's depth) before it builds anything, and a file refused
//   at any point leaves an empty, unloaded world: never a half-built one.
// - The per-view mesh list is fixed (1000 leaves, 2000 meshes); a view
//   with more draws what fits. Nothing is allocated per frame.
// - The world owns its lights while loaded: LoadAmbient adds them to the
//   light list and Free takes them out again.
// - Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"
#include "render/world/World.h"
#include "world/LocatorLights.h"
#include "worldfx/view/LightList.h"

class cTexture;
class UvAnimator;
struct MirrorRecord;
struct RenderCamera;
struct TextureSlot;
struct VertexRegion;
struct WorldFaceMe;

// An entry of the world's texture table: the world mesh's texture slot
// (name, texture, load mode, U and V addressing, the two words of the file).
using WorldTexture = TextureSlot;

// A mirror quad of the world file, a box (read as the level's locator
// lights too: the record is the locator's layout), a named point, a light
// record and a projection.
using WorldBox = ModelLocator;
struct WorldPoint {
  char mName[32];
  cVector3 mPosition;
};
struct WorldLightRecord {
  char mName[32];
  uint32_t mType;
  float mRange;  // hundredths
  cVector3 mPosition;
  cVector3 mDirection;
  cVector3 mColour;  // 0..255
};
struct WorldProjection {
  char mName[64];
  cVector3 mPosition;
  cVector3 mValues;
  cMatrix33 mOrientation;
  uint32_t mColour;
};

// A camera-facing sprite of the world, attached to the leaf that holds it.
struct WorldFaceMe {
  cVector3 mPosition;
  cVector3 mAxis;
  uint32_t mAnchor = 0;
  float mWidth = 0.0f;
  float mHeight = 0.0f;
  uint32_t mZero[2] = {};
  uint32_t mColour = 0;
  float mCorners[4][2] = {};
  uint32_t mSpare = 0;
  cTexture* mpTexture = nullptr;
  WorldFaceMe* mpNext = nullptr;
};

struct WorldNode {
  uint32_t mMeshCount = 0;  // 0: an inner node
  float mRadius = 0.0f;
  float mViewDepth = 0.0f;
  uint32_t mFrustumResult = 0;
  cVector3 mCentre{0.0f, 0.0f, 0.0f};
  float mBounds[6] = {};
  VertexRegion* mpRegion = nullptr;
  WorldMesh* mpMeshes = nullptr;
  int32_t* mpMeshIds = nullptr;  // the visibility set's ids, -1 unregistered
  // A leaf with patches keeps its mesh records to tessellate them again.
  uint8_t* mpRecords = nullptr;
  WorldNode* mpChildren[2] = {};
  WorldFaceMe* mpFaceMes = nullptr;
};

// One entry of the per-view mesh list.
struct WorldMeshEntry {
  float mKey;
  WorldNode* mpLeaf;
  WorldMesh* mpMesh;
};

class WorldGeometry {
 public:
  static constexpr int32_t kTessellationLevel = 5;
  static constexpr int32_t kMaxVisibleLeaves = 1000;
  static constexpr int32_t kMaxMeshList = 2000;
  static constexpr int32_t kMaxPatchRecords = 100;
  // Deeper trees are refused: a real level's tree is a few dozen deep.
  static constexpr int32_t kMaxTreeDepth = 128;
  // World mesh flags this pass reads beyond the mesh's own.
  static constexpr uint32_t kMeshHidden = 0x400000;
  static constexpr uint32_t kMeshTranslucent = 0x4 | 0x8 | 0x10;
  static constexpr uint32_t kMeshNoProjection = 0x400;
  static constexpr uint32_t kMeshNoProjectionKind0 = 0x100000;
  // Translucent keys: far meshes get small keys and come first.
  static constexpr float kTranslucentKeyBase = 1.31072e9f;
  static constexpr float kTranslucentKeyScale = 131072.0f;

  WorldGeometry();
  ~WorldGeometry();
  WorldGeometry(const WorldGeometry&) = delete;
  WorldGeometry& operator=(const WorldGeometry&) = delete;

  // Reads the file through the file layer; false (with a message) when it
  // is missing or refused. Frees a loaded world first.
  bool Load(const char* fileName);
  // The same from bytes in memory (the name only names it in messages).
  bool LoadFromMemory(const uint8_t* data, size_t size, const char* fileName);
  void FreeAll() { Free(); }
  void Free();

  // Ambient and sun colours of the renderer and the world's lights in the
  // light list, from the light records.
  void LoadAmbient();

  // The passes of a view: the opaque pass (every entry when drawTranslucent
  // is set), the translucent entries of the last Render (pass 2 when second,
  // else 1), and the projections batched on the listed meshes.
  int32_t Render(bool drawTranslucentNow);
  int32_t RenderAlpha(bool second);
  void RenderMeshBatches();

  // Adds the projector's texture to every listed mesh inside its volume.
  // colour: r, g, b, a.
  void ProjectOntoMeshes(const RenderCamera& projector, cTexture* texture, const float colour[4], float fadeStart,
                         float fadeEnd, bool flush);
  // Draws the projected texture over the listed meshes inside the volume;
  // kind 0 skips meshes flagged 0x100000, kind 1 those flagged 0x400.
  int32_t RenderProjection(const RenderCamera& projector, bool enabled, cTexture* texture, const float values[4],
                           int32_t kind);
  // Tessellates the leaves of the recorded meshes again at the world's
  // tessellation level when they were built at another, and empties the
  // patch records. Offered; the frame never calls it.
  void UpdatePatches(float frameTime);
  // The patch detail of the next load and of UpdatePatches: 1 to 8; other
  // levels are refused (false, with a message).
  bool SetTessellationLevel(int32_t level);
  int32_t GetTessellationLevel() const { return mTessellationLevel; }
  // Draws the face-me sprites of the visible leaves; twice the sprites
  // drawn. Offered; the frame never calls it.
  int32_t RenderFaceMes();

  const WorldBox* FindBox(const char* name) const;
  const WorldLightRecord* FindLightRecord(const char* name) const;
  // False when the index is outside the texture table.
  bool SetTextureSlot(cTexture* texture, int32_t index);
  // Releases the instance records once the level placed its objects.
  void FreeInstances();

  // Replaces the draw of each mesh (the benchmarks and tests record the
  // draws); null draws through the mesh again.
  using MeshDrawFunction = void (*)(WorldNode* leaf, WorldMesh* mesh, int32_t pass);
  void SetMeshDrawFunction(MeshDrawFunction function) { mpDrawFunction = function; }

  // The projector volume test of a sphere (for the passes and the tests).
  static bool IsInsideProjector(const RenderCamera& projector, const cVector3& centre, float radius);

  // Resolves texture-animation names at load (the texture animations
  // install it); without it every name resolves to none.
  using TexAnimResolver = UvAnimator* (*)(const char* name);
  static void SetTexAnimResolver(TexAnimResolver resolver);

  bool IsLoaded() const { return mbLoaded; }
  uint32_t GetHeaderWord() const { return mHeaderWord; }
  WorldNode* GetRoot() const { return mpRoot; }
  int32_t GetTextureCount() const { return mTextureCount; }
  const WorldTexture* GetTextures() const { return mpTextures.Get(); }
  int32_t GetMirrorCount() const { return mMirrorCount; }
  const MirrorRecord* GetMirrors() const { return mpMirrors.Get(); }
  int32_t GetBoxCount() const { return mBoxCount; }
  const WorldBox* GetBoxes() const { return mpBoxes.Get(); }
  int32_t GetPointCount() const { return mPointCount; }
  const WorldPoint* GetPoints() const { return mpPoints.Get(); }
  int32_t GetBuiltLightCount() const { return mBuiltLightCount; }
  WorldLight* GetBuiltLights() const { return mpBuiltLights.Get(); }
  int32_t GetInstanceCount() const { return mInstanceCount; }
  const uint8_t* GetInstanceRecords() const { return mpInstances.Get(); }
  int32_t GetFaceMeCount() const { return mFaceMeCount; }
  const WorldFaceMe* GetFaceMes() const { return mpFaceMes.Get(); }
  int32_t GetProjectionCount() const { return mProjectionCount; }
  const WorldProjection* GetProjections() const { return mpProjections.Get(); }
  int32_t GetTexAnimCount() const { return mTexAnimCount; }
  int32_t GetMeshCount() const { return mMeshCount; }
  int32_t GetVisibleLeafCount() const { return mVisibleLeafCount; }
  WorldNode* const* GetVisibleLeaves() const { return mpVisibleLeaves; }
  int32_t GetMeshListCount() const { return mMeshListCount; }
  int32_t GetTranslucentCount() const { return mTranslucentCount; }
  const WorldMeshEntry* GetMeshList() const { return mMeshList; }
  int32_t GetPatchRecordCount() const { return mPatchRecordCount; }

  // The list's sort: Shell sort with the gaps 40, 13, 4, 1 (for the
  // benchmark beside a library sort).
  static void SortMeshList(WorldMeshEntry* entries, int32_t count);

 private:
  struct PatchRecord {
    uint32_t mFlag;
    WorldMesh* mpMesh;
    WorldNode* mpLeaf;
  };
  class Builder;
  friend class Builder;

  void SetWorldConstants();
  void CollectVisibleNodes(WorldNode* node);
  void BuildMeshList();
  void RecordPatches(WorldNode* leaf, WorldMesh* mesh);
  bool RetessellateLeaf(WorldNode* leaf);
  int32_t RenderMesh(WorldNode* leaf, WorldMesh* mesh, int32_t pass);
  void FreeNode(WorldNode* node);
  WorldTextureTable Textures() const { return {mpTextures.Get(), uint32_t(mTextureCount)}; }
  WorldAnimatorTable Animators() const { return {mpTexAnims.Get(), uint32_t(mTexAnimCount)}; }
  void FreeFaceMes();

  bool mbLoaded = false;
  uint32_t mHeaderWord = 0;
  int32_t mTextureCount = 0;
  int32_t mMirrorCount = 0;
  int32_t mBoxCount = 0;
  int32_t mPointCount = 0;
  int32_t mLightRecordCount = 0;
  int32_t mBuiltLightCount = 0;
  int32_t mInstanceCount = 0;
  int32_t mFaceMeCount = 0;
  int32_t mProjectionCount = 0;
  int32_t mTexAnimCount = 0;
  int32_t mLeafCount = 0;
  int32_t mMeshCount = 0;
  int32_t mVisibleLeafCount = 0;
  int32_t mMeshListCount = 0;
  int32_t mTranslucentCount = 0;
  int32_t mTessellationLevel = kTessellationLevel;
  int32_t mPatchRecordCount = 0;

  cOwnedArray<WorldTexture> mpTextures;
  // The textures the world loaded (a slot set from outside is not the
  // world's to release).
  cOwnedArray<cTexture*> mpLoadedTextures;
  cOwnedArray<MirrorRecord> mpMirrors;
  cOwnedArray<WorldBox> mpBoxes;
  cOwnedArray<WorldPoint> mpPoints;
  cOwnedArray<WorldLightRecord> mpLightRecords;
  cOwnedArray<uint8_t> mpInstances;
  cOwnedArray<WorldFaceMe> mpFaceMes;
  cOwnedArray<WorldProjection> mpProjections;
  cOwnedArray<UvAnimator*> mpTexAnims;
  WorldNode* mpRoot = nullptr;
  cOwnedArray<WorldLight> mpBuiltLights;
  MeshDrawFunction mpDrawFunction = nullptr;

  WorldNode* mpVisibleLeaves[kMaxVisibleLeaves] = {};
  WorldMeshEntry mMeshList[kMaxMeshList] = {};
  WorldMeshEntry* mpFirstTranslucent = nullptr;
  PatchRecord mPatchRecords[kMaxPatchRecords] = {};
};

// The cubic Bernstein weights of t: (1 - t)^3, 3t(1 - t)^2, 3t^2(1 - t), t^3.
void CubicPatchWeights(float t, float out[4]);
// The cache of 32 patch blend vectors (filled on first use) and the three
// pairs of per-patch state words.
const float* GetPatchBlendVectors();
void FreePatchBlendVectors();
void ClearPatchStateWords(uint32_t words[6]);
