// Light halos: the glows and lens flares of the level's lights, of its
// smashable scenery, of the vehicles and of the sun. A halo is a small record
// (position, facing normal, colour, sizes, flags); the halo kinds add timing
// (turning beams, switching, blinking, flickering, random blinking, the sun).
// The one HaloManager owns the halo textures and the sun halo and draws every
// listed halo in three passes of each view: visibility, the sun reflection,
// and the glows, sun and flares.
//
// Rules:
// - A halo belongs to its creator, who lists it with HaloManager::AddHalo and
//   unlists it with RemoveHalo before deleting it; the halo destructor does
//   not unlink itself. A halo already listed is refused by AddHalo.
// - Ids come from one counter that wraps from 499 to 0; two live halos can
//   share an occlusion slot.
// - The visible flag and fraction are per view: the last view of a frame
//   overwrites them.
// - The flicker and random-blink halos share one generator.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cOBBox.h"
#include "Kiln/cRandom.h"
#include "Kiln/cVector.h"
#include "render/sprite/Sprite.h"

class HaloManager;
class cTexture;
struct RenderCamera;

// What the drawing slots read of the current view.
struct HaloView {
  cVector3 mEye{0.0f, 0.0f, 0.0f};
  // The camera rotation's rows: right, up, forward.
  cMatrix33 mRotation{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  float mNear = 0.5f;
  float mFar = 100.0f;
  float mSizeFactor = 1.0f;  // the camera's sprite scale
  float mAspectX = 1.0f;     // the camera's view width
  float mAspectY = 0.75f;    // and view height
  bool mFog = false;         // fog is restored after the flares

  static HaloView FromCamera(const RenderCamera& camera);
};

// Four corner texture coordinates: top-left, top-right, bottom-left,
// bottom-right.
struct HaloBox {
  float mUV[4][2];
};

class cHalo {
 public:
  static constexpr int32_t kIdCount = 500;
  static constexpr uint32_t kFlagProbe = 0x2;
  static constexpr uint32_t kFlagIgnoreCamBoxes = 0x4;
  static constexpr uint32_t kFlagOmni = 0x8;
  static constexpr uint32_t kFlagShrink = 0x10;
  static constexpr uint32_t kDefaultFlags = kFlagProbe;
  // World units the probe point is pulled towards the camera, near and far.
  static constexpr float kPullNear = 0.5f;
  static constexpr float kPullFar = 5.0f;
  static constexpr float kPullFarDepth = 30.0f;
  static constexpr float kProbeSize = 0.01f;  // clip units

  cHalo();
  virtual ~cHalo();
  cHalo(const cHalo&) = delete;
  cHalo& operator=(const cHalo&) = delete;

  // ---- Virtual operations, in slot order ----
  virtual void SetPosition(const cVector3& position);
  virtual void SetNormal(const cVector3& normal);
  virtual void Reset();
  // Seconds.
  virtual void Update(float dt);
  virtual void ComputeVisibility(const HaloView& view);
  virtual void RenderGlow(const HaloView& view, HaloManager& manager);
  virtual void RenderFlare(const HaloView& view, HaloManager& manager);
  virtual void RenderReflection(const HaloView& view, HaloManager& manager);

  // The glow sprites with sharpness s and glow g (the kinds scale them).
  void DrawGlow(const HaloView& view, HaloManager& manager, float s, float g);
  void DrawFlare(const HaloView& view, HaloManager& manager, float s);
  // The level's camera-box registry lets the halo be drawn in this view.
  bool PassesCameraBoxes() const;
  // The size scale handed to the sprite batch (-1: constant on screen).
  float GetSizeScale(const HaloView& view) const;

  // The next id the counter gives (for tests of the wrap).
  static void SetNextId(int32_t id);

  // ---- Fields, in order ----
  int32_t mId;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cVector3 mNormal{0.0f, 0.0f, 1.0f};
  cARGB mColour{1.0f, 1.0f, 1.0f, 1.0f};
  float mGlow = 1.0f;
  float mSharpness = 1.0f;
  float mDepth = 0.0f;
  float mViewNormalZ = 0.0f;
  int32_t mFlareType = 0;
  float mZShrinkMultiplier = 6.0f;
  float mZMaxShrink = 0.8f;
  uint32_t mFlags = kDefaultFlags;
  int32_t mOn = 1;
  int32_t mEnabled = 1;
  float mVisibleFraction = 0.0f;
  float mReflectionBrightness = 1.0f;
  float mReflectionSize = 1.0f;
  float mReflectionLength = 15.0f;
  int32_t mVisible = 0;
  cVector3 mViewDirection{0.0f, 0.0f, 0.0f};
  cVector3 mProbePoint{0.0f, 0.0f, 0.0f};
  cVector3 mViewNormal{0.0f, 0.0f, 0.0f};
  cVector3 mScreenPosition{0.0f, 0.0f, 0.0f};
  int32_t mCamBoxIndex = -1;
  float mBrightness = 0.0f;
  HaloManager* mpOwner = nullptr;
  cHalo* mpPrev = nullptr;
  cHalo* mpNext = nullptr;
};

class cRotatingHalo : public cHalo {
 public:
  void Update(float dt) override;

  float mPeriod = 1.0f;  // seconds per turn
  float mAngle = 0.0f;   // radians
};

class cSwitchHalo : public cHalo {
 public:
  cSwitchHalo();
  void Reset() override;
  void Update(float dt) override;
  void RenderGlow(const HaloView& view, HaloManager& manager) override;
  void RenderFlare(const HaloView& view, HaloManager& manager) override;

  void UpdateColour();
  void SetOnOffColours(const cARGB& on, const cARGB& off);

  float mSwitchTime = 0.25f;  // seconds
  cARGB mOnColour{1.0f, 1.0f, 1.0f, 1.0f};
  cARGB mOffColour{1.0f, 1.0f, 1.0f, 0.0f};
  float mSwitchTimer = 0.0f;
  float mBlend = 0.0f;
};

class cBlinkHalo : public cSwitchHalo {
 public:
  void Reset() override;
  void Update(float dt) override;

  float mOnTime = 0.5f;  // seconds
  float mOffTime = 0.5f;
  float mPhase = 0.0f;
  float mClock = 0.0f;
};

class cFlickerHalo : public cSwitchHalo {
 public:
  cFlickerHalo();
  void Update(float dt) override;
  // Seconds: the waits between bursts, the bursts, the toggles in a burst.
  void SetRanges(float waitMin, float waitMax, float burstMin, float burstMax, float toggleMin, float toggleMax);

  int32_t mBursting = 0;
  float mBurstLeft = 0.0f;
  float mToggleLeft = 0.0f;
  float mWaitLeft = 5.0f;
  float mWaitMin = 3.0f, mWaitMax = 10.0f;
  float mBurstMin = 2.0f, mBurstMax = 4.0f;
  float mToggleMin = 0.05f, mToggleMax = 2.0f;
};

class cRandomBlinkHalo : public cBlinkHalo {
 public:
  cRandomBlinkHalo();
  void SetPosition(const cVector3& position) override;
  void Update(float dt) override;

  cVector3 mAnchor{0.0f, 0.0f, 0.0f};
  cVector3 mJitter{0.0f, 0.0f, 0.0f};
  cOBBox mJitterBox{{0.0f, 0.0f, 0.0f}, kMatrix33Identity, {1.0f, 1.0f, 1.0f}};
  float mOffMin = 0.1f, mOffMax = 10.0f;
  float mOnMin = 0.1f, mOnMax = 10.0f;
};

// Its position is a direction from the camera, its sharpness the size of
// the sun sprite, its colour the sun colour.
class cSunHalo : public cSwitchHalo {
 public:
  static constexpr float kDistanceOfFar = 0.75f;  // the glow sits at this fraction of the far plane
  static constexpr float kChainDistance = 100.0f;
  static constexpr float kProbeSize = 0.05f;

  void SetPosition(const cVector3& direction) override;
  void RenderGlow(const HaloView& view, HaloManager& manager) override;
  void RenderFlare(const HaloView& view, HaloManager& manager) override;
  void RenderReflection(const HaloView& view, HaloManager& manager) override;
};

// The generator the flicker and random-blink halos share.
cRandom& GetHaloRandom();

class HaloManager {
 public:
  static constexpr uint32_t kMaxGlowSprites = 249;
  static constexpr uint32_t kPartSun = 1;
  static constexpr uint32_t kPartGlows = 2;
  static constexpr uint32_t kPartFlares = 4;
  static constexpr const char* kHaloTexture = "sprites\\lighthalo";
  static constexpr const char* kFlareTexture = "sprites\\flares";
  static constexpr const char* kSunTexture = "sprites\\sun";
  static constexpr const char* kSunReflectionTexture = "sprites\\SunReflectionPreMul";

  HaloManager();
  ~HaloManager();
  HaloManager(const HaloManager&) = delete;
  HaloManager& operator=(const HaloManager&) = delete;

  void LoadHaloTexture(const char* name);
  void LoadFlareTexture(const char* name);
  void LoadSunTexture(const char* name);
  void LoadSunReflectionTexture(const char* name);
  void FreeTextures();

  // False (with a message) when the halo is null or already has an owner.
  bool AddHalo(cHalo* halo);
  // The halo, unlinked; null when it is not listed here.
  cHalo* RemoveHalo(cHalo* halo);
  void ResetAll();
  // Seconds.
  void UpdateAll(float dt);
  void ResetFrame() { mViewsDrawn = 0; }
  void UpdateVisibility(const HaloView& view);
  void RenderReflections(const HaloView& view);
  void RenderFlares(const HaloView& view, uint32_t parts);

  // A sprite of the glow batch (dropped once the batch is full).
  void AddGlowSprite(const cVector3& position, const FaceMeSprite& sprite);

  int32_t GetCount() const { return mCount; }
  cHalo* GetHead() const { return mpHead; }
  cSunHalo& GetSun() { return mSun; }
  bool IsSunEnabled() const { return mSunEnabled != 0; }
  void EnableSun(bool on) { mSunEnabled = on ? 1 : 0; }
  int32_t GetViewsDrawn() const { return mViewsDrawn; }
  int32_t GetViewsSinceLoad() const { return mViewsSinceLoad; }
  // Glow sprites drawn by the last RenderFlares.
  int32_t GetLastGlowSprites() const { return mLastGlowSprites; }

  // ---- Fields, in order ----
  cHalo* mpHead = nullptr;
  cHalo* mpTail = nullptr;
  int32_t mCount = 0;
  int32_t mSunEnabled = 0;
  cSunHalo mSun;
  int32_t mViewsDrawn = 0;
  cTexture* mpHaloTexture = nullptr;
  HaloBox mGlowBox{};
  HaloBox mStreakBox{};
  HaloBox mSpikesBox{};
  cTexture* mpFlareTexture = nullptr;
  HaloBox mFlareBoxes[4]{};
  cTexture* mpSunTexture = nullptr;
  float mReflectionScale = 0.0f;
  cTexture* mpReflectionTexture = nullptr;
  cTexture* mpSunReflectionTexture = nullptr;
  FaceMeSprite mFaceMe{};

 private:
  cTexture* Load(cTexture* old, const char* name);
  int32_t mViewsSinceLoad = 0;  // for the log
  uint32_t mGlowOpened = 0;
  uint32_t mGlowAdded = 0;
  int32_t mLastGlowSprites = 0;
};

// The program's halo manager (made at start-up, kept for the run), or null.
HaloManager* GetHaloManager();
// Makes it, fills its three scene steps and installs the world's halo
// hooks; false without memory.
bool CreateHaloManager();
void DestroyHaloManager();
// Level loading: the three textures, then ResetAll.
void LoadLevelHalos();
// Level unload.
void UnloadLevelHalos();
