// The halo manager: its list, its textures and boxes, the three drawing
// passes of a view, and the program's one manager with its scene steps and
// the world's halo hooks.
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsTypes.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/image/Image.h"
#include "render/texstore/Texstore.h"
#include "render/view/View.h"
#include "world/WorldHooks.h"
#include "worldfx/halos/Halos.h"
#include "worldfx/view/SceneSteps.h"

namespace {

constexpr uint32_t kTextureFormat = 0x8000;
constexpr uint32_t kBlendModeReflection = 12;

// The box used when a halo texture lacks one of its boxes: the whole texture.
constexpr HaloBox kMissingBox{{{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}}};

// Corners run left to right, then top to bottom, the order CentredQuad relies on. Quadrant(0.5, 0)
// covers u from 0.5 to 1 and v from 0 to 0.5.
HaloBox Quadrant(float u0, float v0) { return {{{u0, v0}, {u0 + 0.5f, v0}, {u0, v0 + 0.5f}, {u0 + 0.5f, v0 + 0.5f}}}; }

HaloBox BoxOf(const cTexture* texture, const char* name) {
  const TextureBox* box = texture != nullptr ? texture->FindBox(name) : nullptr;
  if (box == nullptr || box->mpPoints == nullptr || box->mPointCount < 1) {
    DebugPrintf("HaloManager: the halo texture has no box \"%s\"; the shared \"missing\" box is used\n", name);
    return kMissingBox;
  }
  const cUV& a = box->mpPoints[0];
  // Point 2 is opposite point 0 when four points run round a rectangle; with fewer than three
  // points the last one is used. Points (0, 0), (0.5, 0), (0.5, 0.25), (0, 0.25) give a box from
  // (0, 0) to (0.5, 0.25). A single point gives a box without area.
  const cUV& b = box->mpPoints[box->mPointCount >= 3 ? 2 : box->mPointCount - 1];
  return {{{a.u, a.v}, {b.u, a.v}, {a.u, b.v}, {b.u, b.v}}};
}

// Null before CreateHaloManager and after DestroyHaloManager, so the hooks and level functions
// test it first.
HaloManager* gpHaloManager = nullptr;

// Reads the camera anew for each scene step, so a step uses whichever camera is current when it
// runs.
HaloView CurrentView() { return HaloView::FromCamera(Renderer::GetCurrentCamera()); }

// The context is the manager pointer registered by CreateHaloManager, so the step must be cleared
// before that manager is deleted.
void VisibilityStep(void* context, const SceneStepArgs&) {
  static_cast<HaloManager*>(context)->UpdateVisibility(CurrentView());
}
void ReflectionStep(void* context, const SceneStepArgs&) {
  static_cast<HaloManager*>(context)->RenderReflections(CurrentView());
}
void FlareStep(void* context, const SceneStepArgs&) {
  static_cast<HaloManager*>(context)->RenderFlares(
      CurrentView(), HaloManager::kPartSun | HaloManager::kPartGlows | HaloManager::kPartFlares);
}

// The world's halo hooks: the level's lights, locator lights and smasher
// lights make their halos through them.
class ManagerHaloHooks : public HaloHooks {
 public:
  // Builds a halo and fills it from the description, but does not list it: it is not updated or
  // drawn by the manager until AddHalo is called. Shared fields come first, then the settings of
  // each kind, and the position last.
  cHalo* CreateHalo(const HaloDesc& desc) override {
    cHalo* halo = nullptr;
    switch (desc.mClass) {
      case HaloClass::kPlain: halo = new (std::nothrow) cHalo(); break;
      case HaloClass::kRotating:
        if (auto* h = new (std::nothrow) cRotatingHalo()) {
          h->mPeriod = desc.mRotationPeriod;
          h->mAngle = desc.mTurnAngle;
          halo = h;
        }
        break;
      case HaloClass::kSwitch: halo = new (std::nothrow) cSwitchHalo(); break;
      case HaloClass::kBlink: halo = new (std::nothrow) cBlinkHalo(); break;
      case HaloClass::kFlicker: halo = new (std::nothrow) cFlickerHalo(); break;
      case HaloClass::kRandomBlink: halo = new (std::nothrow) cRandomBlinkHalo(); break;
    }
    // Catches both a failed allocation and a class value that the switch does not handle.
    if (halo == nullptr) {
      DebugPrintf("HaloHooks: no halo made (class %d)\n", static_cast<int>(desc.mClass));
      return nullptr;
    }
    halo->mColour = desc.mColour;
    halo->mGlow = desc.mGlow;
    halo->mSharpness = desc.mSharpness;
    halo->mFlareType = desc.mFlareType;
    halo->mFlags = desc.mFlags;
    halo->mZShrinkMultiplier = desc.mZShrinkMultiplier;
    halo->mZMaxShrink = desc.mZMaxShrink;
    if (desc.mbHasNormal) halo->SetNormal(desc.mNormal);
    // The casts match derived kinds too, so a random blink halo also takes the blink times and a
    // flicker halo the switch settings. A time of 0 or less keeps the kind's default.
    if (auto* blink = dynamic_cast<cBlinkHalo*>(halo)) {
      if (desc.mBlinkOnTime > 0.0f) blink->mOnTime = desc.mBlinkOnTime;
      if (desc.mBlinkOffTime > 0.0f) blink->mOffTime = desc.mBlinkOffTime;
    }
    // A description without a switch time keeps the kind's own switching.
    if (auto* toggle = dynamic_cast<cSwitchHalo*>(halo); toggle != nullptr && desc.mSwitchTime > 0.0f) {
      toggle->mSwitchTime = desc.mSwitchTime;
      // The two colours are taken only together with a switch time; without one, the kind's own
      // colours stay.
      toggle->SetOnOffColours(desc.mOnColour, desc.mOffColour);
    }
    // A positive upper bound for the wait or the burst marks the ranges as given. Otherwise the
    // flicker halo keeps its own.
    if (auto* flicker = dynamic_cast<cFlickerHalo*>(halo);
        flicker != nullptr && (desc.mFlickerRanges[1] > 0.0f || desc.mFlickerValues[1] > 0.0f)) {
      flicker->SetRanges(desc.mFlickerRanges[0], desc.mFlickerRanges[1], desc.mFlickerValues[0], desc.mFlickerValues[1],
                         desc.mFlickerValues[2], desc.mFlickerValues[3]);
    }
    if (auto* random = dynamic_cast<cRandomBlinkHalo*>(halo)) {
      random->mJitterBox = desc.mBox;
      if (desc.mRandomBlinkValues[1] > 0.0f || desc.mRandomBlinkValues[3] > 0.0f) {
        // The description lists the off range before the on range.
        random->mOffMin = desc.mRandomBlinkValues[0];
        random->mOffMax = desc.mRandomBlinkValues[1];
        random->mOnMin = desc.mRandomBlinkValues[2];
        random->mOnMax = desc.mRandomBlinkValues[3];
      }
      // Set directly because cRandomBlinkHalo::SetPosition moves the drawn position only while it
      // equals the anchor. The call below then sets the anchor to the same point.
      random->mPosition = desc.mPosition;
    }
    halo->SetPosition(desc.mPosition);
    return halo;
  }
  // Deleting does not unlink. A listed halo must go through RemoveHalo first, or the list keeps a
  // pointer to freed memory.
  void DeleteHalo(cHalo* halo) override { delete halo; }
  void AddHalo(cHalo* halo) override {
    if (gpHaloManager != nullptr) gpHaloManager->AddHalo(halo);
  }
  void RemoveHalo(cHalo* halo) override {
    // The owner check makes it harmless to remove a halo that was never listed or has been removed
    // already.
    if (gpHaloManager != nullptr && halo != nullptr && halo->mpOwner == gpHaloManager) gpHaloManager->RemoveHalo(halo);
  }
  void MoveHalo(cHalo* halo, const cVector3& offset) override {
    if (halo == nullptr) return;
    if (auto* random = dynamic_cast<cRandomBlinkHalo*>(halo)) {
      // Moves the drawn point and the anchor by the same offset, so the current jitter is kept:
      // with the anchor at 10, the halo drawn at 12 and an offset of 5, they become 15 and 17.
      // SetPosition alone would leave a jittered halo in place until its next cycle.
      random->mPosition = random->mPosition + offset;
      random->SetPosition(random->mAnchor + offset);
      return;
    }
    halo->SetPosition(halo->mPosition + offset);
  }
  void FlickerSetRanges(cHalo* halo, float a, float b, float c, float d, float e, float f) override {
    // A null halo fails the cast as well and ends in the message.
    if (auto* flicker = dynamic_cast<cFlickerHalo*>(halo)) {
      flicker->SetRanges(a, b, c, d, e, f);
    } else {
      DebugPrintf("Halo.FlickerSetRanges: not a flicker halo; nothing set\n");
    }
  }
};
ManagerHaloHooks sHooks;

}  // namespace

// ---- HaloManager ------------------------------------------------------------------------------

HaloManager::HaloManager() {
  mSun.mSwitchTime = 0.25f;
  // The sun has an owner but is not in the list, so AddHalo refuses it and the list walks do not
  // reach it. The render passes call it by name.
  mSun.mpOwner = this;
  mFlareBoxes[0] = Quadrant(0.5f, 0.0f);
  mFlareBoxes[1] = Quadrant(0.0f, 0.0f);
  mFlareBoxes[2] = Quadrant(0.0f, 0.5f);
  mFlareBoxes[3] = Quadrant(0.5f, 0.5f);
  // Until a halo texture is loaded, glow, streak and spikes each use the whole texture.
  mGlowBox = mStreakBox = mSpikesBox = kMissingBox;
  // The corners and flags set up here last; the sun's reflection overwrites the sizes and the
  // colour each time it is drawn.
  mFaceMe.mHalfWidth = mFaceMe.mHalfHeight = 1.0f;
  mFaceMe.mColour = 0xFFFFFFFFu;
  const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
  std::memcpy(mFaceMe.mUV, corners, sizeof corners);
}

HaloManager::~HaloManager() {
  FreeTextures();
  // Halos still listed are their owners'; only the links go.
  for (cHalo* halo = mpHead; halo != nullptr;) {
    // The next pointer is read before the links are cleared; otherwise the walk would stop after
    // one halo.
    cHalo* next = halo->mpNext;
    halo->mpPrev = halo->mpNext = nullptr;
    halo->mpOwner = nullptr;
    halo = next;
  }
}

// Frees the old texture before loading, so the result has to be stored in the slot that held it,
// even when it is null. Without a texture manager nothing changes and the old pointer is returned.
cTexture* HaloManager::Load(cTexture* old, const char* name) {
  cTextureManager* textures = GetTextureManager();
  if (textures == nullptr) return old;
  if (old != nullptr) textures->FreeTexture(old);
  cTexture* texture = textures->LoadTexture(name, kTextureFormat, 1, 0, -1);
  if (texture == nullptr) DebugPrintf("HaloManager: texture \"%s\" not loaded\n", name);
  return texture;
}

void HaloManager::LoadHaloTexture(const char* name) {
  mpHaloTexture = Load(mpHaloTexture, name);
  // The boxes belong to the texture just loaded, so they are looked up again after each load. A
  // missing texture gives the whole-texture box.
  mGlowBox = BoxOf(mpHaloTexture, "HaloGlow2");
  mStreakBox = mGlowBox;
  mSpikesBox = BoxOf(mpHaloTexture, "HaloSpikes");
}

void HaloManager::LoadFlareTexture(const char* name) {
  mpFlareTexture = Load(mpFlareTexture, name);
  // Flare boxes are fixed quarters, not named boxes read from the texture. The element tables in
  // DrawFlare and the sun's RenderFlare index them in this order.
  mFlareBoxes[0] = Quadrant(0.5f, 0.0f);
  mFlareBoxes[1] = Quadrant(0.0f, 0.0f);
  mFlareBoxes[2] = Quadrant(0.0f, 0.5f);
  mFlareBoxes[3] = Quadrant(0.5f, 0.5f);
}

void HaloManager::LoadSunTexture(const char* name) { mpSunTexture = Load(mpSunTexture, name); }
void HaloManager::LoadSunReflectionTexture(const char* name) {
  mpSunReflectionTexture = Load(mpSunReflectionTexture, name);
}

// Clears the slots even when the texture manager is gone, so a second call, such as the
// destructor's after a level unload, frees nothing twice.
void HaloManager::FreeTextures() {
  cTextureManager* textures = GetTextureManager();
  cTexture** slots[] = {&mpHaloTexture, &mpFlareTexture, &mpSunTexture, &mpReflectionTexture, &mpSunReflectionTexture};
  for (cTexture** slot : slots) {
    if (*slot != nullptr && textures != nullptr) textures->FreeTexture(*slot);
    *slot = nullptr;
  }
}

// Appends at the tail, so halos are updated and drawn in the order they were added. The manager
// only links the halo and does not take ownership.
bool HaloManager::AddHalo(cHalo* halo) {
  if (halo == nullptr) return false;
  // A second link would corrupt the list.
  if (halo->mpOwner != nullptr) {
    DebugPrintf("HaloManager::AddHalo: halo %d is listed already; not added again\n", static_cast<int>(halo->mId));
    return false;
  }
  halo->mpPrev = mpTail;
  halo->mpNext = nullptr;
  if (mpTail != nullptr) {
    mpTail->mpNext = halo;
  } else {
    mpHead = halo;
  }
  mpTail = halo;
  halo->mpOwner = this;
  ++mCount;
  return true;
}

// Returns the unlinked halo, or null if this manager does not own it. Clearing the owner is what
// lets the halo be added again later.
cHalo* HaloManager::RemoveHalo(cHalo* halo) {
  if (halo == nullptr || halo->mpOwner != this) return nullptr;
  if (halo->mpPrev != nullptr) {
    halo->mpPrev->mpNext = halo->mpNext;
  } else {
    mpHead = halo->mpNext;
  }
  if (halo->mpNext != nullptr) {
    halo->mpNext->mpPrev = halo->mpPrev;
  } else {
    mpTail = halo->mpPrev;
  }
  halo->mpPrev = halo->mpNext = nullptr;
  halo->mpOwner = nullptr;
  --mCount;
  return halo;
}

void HaloManager::ResetAll() {
  for (cHalo* halo = mpHead; halo != nullptr; halo = halo->mpNext) halo->Reset();
  // The sun stays off after a reset until something enables it again.
  mSunEnabled = 0;
  // Starting again from 0 lets RenderFlares print its first-view message for the new level.
  mViewsSinceLoad = 0;
}

void HaloManager::UpdateAll(float dt) {
  // A halo must not remove itself during Update: RemoveHalo clears mpNext, and the walk would end
  // there.
  for (cHalo* halo = mpHead; halo != nullptr; halo = halo->mpNext) halo->Update(dt);
}

// Has to come before RenderFlares for the same view, since the glow and flare passes read the
// results stored in each halo.
void HaloManager::UpdateVisibility(const HaloView& view) {
  for (cHalo* halo = mpHead; halo != nullptr; halo = halo->mpNext) halo->ComputeVisibility(view);
}

void HaloManager::RenderReflections(const HaloView& view) {
  // Per-halo reflections have a scale of 0: only the sun's is drawn.
  if (mSunEnabled == 0 || mSun.mReflectionBrightness == 0.0f) return;
  // The comparison always passes, so scene depth does not hide the reflection; the normal test is
  // put back after drawing.
  Renderer::SetZFunc(0, Platform::kCmpAlways);
  Renderer::DisableZWrite();
  Renderer::SetCullMode(Platform::kCullNone);
  Renderer::SetBlendMode(0, kBlendModeReflection);
  Renderer::SetTexture(0, mpSunReflectionTexture != nullptr ? mpSunReflectionTexture : Renderer::GetWhiteTexture());
  mSun.RenderReflection(view, *this);
  Renderer::SetZFunc(0, Platform::kCmpLessEqual);
  Renderer::EnableZWrite();
  RenderState::DisableAlphaBlend();
}

void HaloManager::AddGlowSprite(const cVector3& position, const FaceMeSprite& sprite) {
  // Drops sprites beyond the number opened for the batch. Outside the glow pass both counters are
  // 0, so a stray DrawGlow adds nothing.
  if (mGlowAdded >= mGlowOpened) return;
  ++mGlowAdded;
  Renderer::AddProjectedSprite(position, sprite);
}

// The order matters: glows run first because DrawGlow measures the visible fraction and brightness
// that the flares use, and the sun's glow does the same for its own chain. The parts mask selects
// which of the passes run.
void HaloManager::RenderFlares(const HaloView& view, uint32_t parts) {
  const bool sun = mSunEnabled != 0 && (parts & kPartSun) != 0;
  if (mpHead == nullptr && !sun) return;
  Renderer::SetBlendAddAlpha();
  Renderer::DisableZWrite();
  Renderer::SetZFunc(0, Platform::kCmpLessEqual);
  cTexture* white = Renderer::GetWhiteTexture();
  if ((parts & kPartGlows) != 0) {
    Renderer::SetTexture(0, mpHaloTexture != nullptr ? mpHaloTexture : white);
    // Kept as the game does it: 249, not 250, even with 84 halos or more.
    const uint64_t wanted = 3ull * static_cast<uint64_t>(mCount);
    mGlowOpened = wanted < kMaxGlowSprites ? static_cast<uint32_t>(wanted) : kMaxGlowSprites;
    mGlowAdded = 0;
    Renderer::BeginProjectedSprites(mGlowOpened);
    for (cHalo* halo = mpHead; halo != nullptr; halo = halo->mpNext) halo->RenderGlow(view, *this);
    // The batch must be flushed before the next SetTexture, because its sprites use the halo
    // texture set above.
    Renderer::FlushProjectedSprites();
    // Saved before the counters are cleared, for the first-view message below.
    mLastGlowSprites = static_cast<int32_t>(mGlowAdded);
    mGlowOpened = mGlowAdded = 0;
  }
  if (sun) {
    Renderer::SetTexture(0, mpSunTexture != nullptr ? mpSunTexture : white);
    // The sun draws its quad directly, not through the glow batch, so it does not use up the
    // sprite limit.
    mSun.RenderGlow(view, *this);
  }
  if ((parts & kPartFlares) != 0) {
    Renderer::SetTexture(0, mpFlareTexture != nullptr ? mpFlareTexture : white);
    for (cHalo* halo = mpHead; halo != nullptr; halo = halo->mpNext) halo->RenderFlare(view, *this);
    // Uses the flare texture already set for the halos.
    if (sun) mSun.RenderFlare(view, *this);
  }
  RenderState::DisableAlphaBlend();
  Renderer::EnableZWrite();
  ++mViewsDrawn;
  // ResetAll sets the counter to 0, so the message appears once per level load.
  if (++mViewsSinceLoad == 1) {
    DebugPrintf("HaloManager: first view of the level: %d halos listed, %d glow sprites drawn, sun %s\n",
                static_cast<int>(mCount), static_cast<int>(mLastGlowSprites), sun ? "drawn" : "off");
  }
}

// ---- The program's manager --------------------------------------------------------------------

HaloManager* GetHaloManager() { return gpHaloManager; }

// Calling it again while the manager exists changes nothing and still reports success. Steps and
// hooks are registered only after the allocation succeeds, so they do not receive a null manager.
bool CreateHaloManager() {
  if (gpHaloManager != nullptr) return true;
  gpHaloManager = new (std::nothrow) HaloManager();
  if (gpHaloManager == nullptr) {
    DebugPrintf("Start-up: no memory for the halo manager\n");
    return false;
  }
  SetSceneStep(SceneStep::kHaloVisibility, &VisibilityStep, gpHaloManager);
  SetSceneStep(SceneStep::kHaloReflections, &ReflectionStep, gpHaloManager);
  SetSceneStep(SceneStep::kHaloFlares, &FlareStep, gpHaloManager);
  SetHaloHooks(&sHooks);
  return true;
}

void DestroyHaloManager() {
  if (gpHaloManager == nullptr) return;
  // Hooks and steps are taken down before the delete, so nothing registered still points at the
  // dead manager.
  SetHaloHooks(nullptr);
  SetSceneStep(SceneStep::kHaloVisibility, nullptr, nullptr);
  SetSceneStep(SceneStep::kHaloReflections, nullptr, nullptr);
  SetSceneStep(SceneStep::kHaloFlares, nullptr, nullptr);
  // The destructor frees the textures through the texture manager, which therefore has to outlive
  // this call; otherwise the pointers are merely dropped.
  delete gpHaloManager;
  gpHaloManager = nullptr;
}

void LoadLevelHalos() {
  HaloManager* manager = gpHaloManager;
  if (manager == nullptr) return;
  manager->LoadHaloTexture(HaloManager::kHaloTexture);
  manager->LoadFlareTexture(HaloManager::kFlareTexture);
  manager->LoadSunTexture(HaloManager::kSunTexture);
  // Halos listed before the load are reset as well, and the sun is switched off. The sun's
  // reflection texture is not loaded here; RenderReflections uses plain white while there is none.
  manager->ResetAll();
  DebugTrace("HaloManager: level textures loaded (halo %s, flares %s, sun %s); %d halos listed\n",
             manager->mpHaloTexture != nullptr ? "yes" : "no", manager->mpFlareTexture != nullptr ? "yes" : "no",
             manager->mpSunTexture != nullptr ? "yes" : "no", static_cast<int>(manager->GetCount()));
}

void UnloadLevelHalos() {
  if (gpHaloManager == nullptr) return;
  // Only the textures go. Listed halos stay linked and draw with the white texture until the next
  // load.
  gpHaloManager->FreeTextures();
  DebugTrace("HaloManager: level unloaded after %d views drawn; %d halos still listed\n",
             static_cast<int>(gpHaloManager->GetViewsSinceLoad()), static_cast<int>(gpHaloManager->GetCount()));
}
