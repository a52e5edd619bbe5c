// Impostors: a group of model instances (the parts of a distant vehicle)
// drawn as one camera-facing billboard textured with a picture of the group
// taken from the camera's direction. Each impostor owns one 256 x 256
// texture with a cell per viewport camera; every frame, for every viewport,
// it draws the real models, the billboard or nothing, and the impostor whose
// picture has gone most out of date is photographed again into its cell.
// The global ImpostorList (100) holds every impostor and runs those steps.
//
// Rules:
// - At most one picture per viewport per frame (the list's selection) and at
//   most one texture size change per frame over all impostors (one frame
//   number records the last change).
// - Owners (vehicles, traffic) make the impostor with their viewport count,
//   add it to the list, steer it through the per-camera modes, weights and
//   their callbacks, and remove it before deleting it (the destructor also
//   takes it out of the global list, so a forgotten removal leaves no stale
//   entry).
// - Camera counts are 0 to 8: a larger count is reported and clamped to 8.
//   A camera index outside the count draws the real models and is never
//   updated or photographed.
// - The picture is taken in the viewport's area of the back buffer and
//   copied into the cell, before the viewport's own view clears it.
// - Nothing allocates after construction. Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/PooledList.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cRect.h"
#include "Kiln/cVector.h"
#include "gui/base/Base.h"
#include "render/sprite/Sprite.h"

class ModelInstance;
class RenderScene;
class SortedDrawList;
class cTexture;
struct Frustum;
struct RenderCamera;

class cImposter {
 public:
  static constexpr int32_t kMaxCameras = 8;
  static constexpr uint32_t kTextureSize = 256;
  // The texture's image format (the display's own).
  static constexpr uint32_t kTextureFormat = 0x8000;
  // Depths and priorities start at the largest finite float.
  static constexpr float kFar = 3.4028235e38f;
  // A clean picture is never refreshed beyond this many scaled units.
  static constexpr float kRefreshRange = 100.0f;
  // The blend mode that draws the billboard opaque, once, in Render.
  static constexpr uint32_t kBlendOpaque = 14;

  // Per-camera decisions of Update.
  static constexpr uint32_t kStateNothing = 0;
  static constexpr uint32_t kStateOutside = 1;
  static constexpr uint32_t kStateModels = 2;
  static constexpr uint32_t kStateBillboard = 3;
  static constexpr uint32_t kStateRefresh = 4;
  // Per-camera modes set by the owner.
  static constexpr uint32_t kModeModels = 0;  // and first choice for the near set
  static constexpr uint32_t kModeBillboard = 1;
  static constexpr uint32_t kModeAuto = 2;
  static constexpr uint32_t kModeHidden = 3;

  // Owner callbacks, called with the impostor.
  using Callback = MethodDelegate<void(cImposter*)>;

  // capacity: entries of the draw list. A camera count above 8 is reported
  // and clamped; below 0 it is 0.
  cImposter(int32_t capacity, int32_t cameraCount);
  ~cImposter();
  cImposter(const cImposter&) = delete;
  cImposter& operator=(const cImposter&) = delete;

  // The group's draw list; false when full, or for an instance not listed.
  bool AddObject(ModelInstance* instance);
  bool RemoveObject(ModelInstance* instance);
  void ClearObjects();

  // Position, orientation (rows) and box (minimum, maximum in the group's
  // own space); derives the half extents, centres and radius.
  void SetTransform(const cVector3& position, const cMatrix33& orientation, const cVector3& boxMin,
                    const cVector3& boxMax, uint32_t animated);

  // The per-camera decision; returns the refresh priority (0 when there is
  // nothing to refresh, the largest float for a dirty cell).
  float Update(const RenderCamera& camera, int32_t c, const Frustum& frustum);
  // The texture's size from the nearest camera that would draw the
  // billboard.
  void UpdateTexture(const RenderCamera& camera);
  float RefreshPriority(const RenderCamera& camera, int32_t c);
  // Photographs the group for camera c into its cell.
  void RenderToTexture(const RenderCamera& camera, int32_t c);
  // The scene pass's draw for camera c (flag true: opaque models and the
  // billboard of any blend mode).
  void Render(const RenderCamera& camera, int32_t c, bool flag);
  // The translucent pass: the billboard of a blended impostor.
  void RenderBillboard(const RenderCamera& camera, int32_t c);
  void DrawBillboard(int32_t c);

  // The two scene callbacks of the picture's views.
  void DrawContents(const RenderCamera& camera);
  void CopyFromBackBuffer(const RenderCamera& camera);

  // Owner settings. Camera indices outside the count are ignored.
  void SetMode(int32_t c, uint32_t mode);
  void SetWeight(int32_t c, float weight);
  void SetState(int32_t c, uint32_t state);
  void SetCallbacks(Callback* update, Callback* before, Callback* after);
  void SetNearDistance(float distance) { mNearDistance = distance; }
  void SetBlendMode(uint32_t mode) { mBlendMode = mode; }
  void SetTint(float r, float g, float b, float a);

  // Reads. A camera index outside the count reads the initial values.
  int32_t GetCameraCount() const { return mCameraCount; }
  uint32_t GetMode(int32_t c) const { return Valid(c) ? mViews[c].mMode : kModeAuto; }
  uint32_t GetState(int32_t c) const { return Valid(c) ? mViews[c].mState : kStateModels; }
  bool IsNear(int32_t c) const { return Valid(c) && mViews[c].mNear != 0; }
  bool IsDirty(int32_t c) const { return Valid(c) && mViews[c].mDirty != 0; }
  float GetViewDepth(int32_t c) const { return Valid(c) ? mViews[c].mViewDepth : kFar; }
  // Width, height and depth of the last picture of camera c.
  cVector3 GetPictureSize(int32_t c) const { return Valid(c) ? mViews[c].mSize : cVector3(0, 0, 0); }
  const cVector3& GetWorldCentre() const { return mWorldCentre; }
  const cVector3& GetHalfExtents() const { return mHalfExtents; }
  float GetRadius() const { return mRadius; }
  uint32_t GetTextureSize() const { return mTextureSize; }
  cTexture* GetTexture() const { return mpTexture; }
  // The cell of camera c (fractions of the texture); null without a layout.
  const cRect* GetCell(int32_t c) const { return mpLayout != nullptr && Valid(c) ? &mpLayout[c] : nullptr; }
  const FaceMeSprite& GetBillboard() const { return mBillboard; }

 private:
  struct CameraView {
    cMatrix33 mFrame{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // rows right, up, direction of the last picture
    cVector3 mPictureCentre{0, 0, 0};                   // the local centre when it was taken
    cVector3 mUp{0, 1, 0};
    cVector3 mSize{0, 0, 0};  // billboard width, height, depth
    float mViewDepth = kFar;
    float mScaledDepth = kFar;
    uint32_t mDirty = 0;
    uint32_t mState = kStateOutside;
    uint32_t mMode = kModeAuto;
    uint32_t mNear = 1;
    float mWeight = 1.0f;
  };

  bool Valid(int32_t c) const { return c >= 0 && c < mCameraCount; }
  // Would camera c draw the real models however near it is?
  bool DrawsModelsUpClose(const CameraView& view) const;
  void CallOwner(Callback* callback);

  cMatrix33 mOrientation{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  cVector3 mPosition{0, 0, 0};
  cVector3 mHalfExtents{0, 0, 0};
  cVector3 mLocalCentre{0, 0, 0};
  cVector3 mWorldCentre{0, 0, 0};
  CameraView mViews[kMaxCameras];
  uint32_t mAnimated = 0;
  float mRadius = 0.0f;
  float mNearDistance = 0.0f;
  float mDetailStep = 1.0f;
  int32_t mCameraCount = 0;
  uint32_t mTextureSize = 0;
  float mNearestDepth = kFar;
  cVector3 mBoxMin{0, 0, 0};
  cVector3 mBoxMax{0, 0, 0};
  FaceMeSprite mBillboard{};
  const cRect* mpLayout = nullptr;
  uint32_t mBlendMode = kBlendOpaque;
  float mTint[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // R, G, B, A
  float mScale[2] = {1.0f, 1.0f};
  SortedDrawList* mpDrawList = nullptr;
  cTexture* mpTexture = nullptr;
  bool mbTextureMade = false;
  RenderScene* mpContentsScene = nullptr;
  RenderScene* mpCopyScene = nullptr;
  Callback* mpUpdate = nullptr;
  Callback* mpBefore = nullptr;
  Callback* mpAfter = nullptr;
  // The back buffer's area the last picture was drawn into (fractions).
  cRect mPictureArea{0, 0, 1, 1};

  friend class ImpostorList;
};

class ImpostorList {
 public:
  static constexpr int32_t kCapacity = 100;
  // One selection per viewport camera.
  static constexpr int32_t kMaxViewports = cImposter::kMaxCameras;
  // The near count of the in-game update.
  static constexpr int32_t kGameNearCount = 3;

  ImpostorList();
  ImpostorList(const ImpostorList&) = delete;
  ImpostorList& operator=(const ImpostorList&) = delete;

  // Appended at the tail; a full list reports and refuses.
  bool Add(cImposter* impostor);
  // Also forgets the impostor where it is selected.
  bool Remove(cImposter* impostor);
  bool Contains(const cImposter* impostor) const;
  // Level start: the list and the selections.
  void Clear();

  // Every impostor's per-frame owner callback.
  void Update();
  // The per-camera decision of every impostor and the selection of the one
  // to photograph; a viewport index outside 0-7 does nothing.
  void UpdateForCamera(const RenderCamera& camera, int32_t viewport, int32_t nearCount);
  // Photographs the selected impostor of the viewport, if any.
  void RenderTextures(const RenderCamera& camera, int32_t viewport);
  void Render(const RenderCamera& camera, int32_t viewport, bool flag);
  void RenderBillboards(const RenderCamera& camera, int32_t viewport);
  // Walks the list; writes nothing.
  void Dump();

  int32_t Count() const { return mList.Count(); }
  cImposter* GetSelected(int32_t viewport) const {
    return viewport >= 0 && viewport < kMaxViewports ? mpSelected[viewport] : nullptr;
  }

 private:
  PooledList mList;
  cImposter* mpSelected[kMaxViewports] = {};
};

// The global list; null until made.
ImpostorList* GetImpostorList();

// Makes the global list once (nothing when it exists), fills the scene
// pass's three impostor slots and joins the level start's clearing of the
// render lists; false without memory.
bool CreateImpostorList();
// Empties the slots and deletes the list (tests and shutdown).
void DestroyImpostorList();
