// Viewport: the display object through which one player sees the level. It
// owns the camera director with the five cameras, the screen filter's
// textures and the scene callback the renderer calls once per view (and
// once more for every mirror view); its child is the player's HUD. Drawing
// it draws the scene into the back buffer, filters it and draws the HUD on
// top.
//
// Rules:
// - The game session makes one per split-screen slot (player none, index =
//   slot) and places it with SetRect; what sits above (session values,
//   players, the level's fog and sky, the HUD) is reached through the
//   WorldRenderHost, and the scene steps of other parts through their
//   SceneStep slots (an empty slot is skipped).
// - Render draws nothing, not even the HUD, outside display state 2.
// - The current viewport index is the index of the viewport being drawn,
//   set at the start of its Render.
// - A filter target that could not be made leaves the filter off (the
//   lookup texture still follows the session's name).
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cRect.h"
#include "gui/display/Display.h"

class Player;
class RenderScene;
class cCameraDirector;
class cTexture;
struct RenderCamera;

class Viewport : public cDisplayObject {
 public:
  // View scales of UpdateAspect.
  static constexpr float kViewScale = 0.7f;
  static constexpr float kSplitViewScale = 0.5f;
  // The game mode whose two viewports keep the full view scale.
  static constexpr int32_t kFullScaleGameMode = 9;
  static constexpr float kZedOffset = -0.5f;
  // Clear flags of the view: colour, depth, stencil, and the level's
  // visibility prepared for the eye.
  static constexpr uint32_t kViewClearFlags = 15;
  // The colour masks of the scene pass.
  static constexpr uint32_t kColourWriteRGB = 0x00010101;
  static constexpr uint32_t kColourWriteAll = 0x01010101;
  // Alpha-test reference from the world's translucent pass to the weather,
  // and after it.
  static constexpr uint32_t kTranslucentAlphaRef = 8;
  static constexpr uint32_t kDefaultAlphaRef = 1;
  // Particle systems are drawn within this distance of the eye.
  static constexpr float kParticleRadius = 130.0f;

  Viewport(Player* player, int32_t index);
  ~Viewport() override;

  // Display space (-1..1): the object's rectangle, every camera's viewport
  // rectangle and the aspect.
  void SetRect(const cRect& rect);
  void UpdateAspect();
  // The level's fog to every camera (the script function Fog.ApplySettings).
  void ApplyFog();
  // Binds a player (none allowed): the HUD follows it, the cameras reset.
  void SetDriver(Player* player);
  // Makes the HUD through the host and adds it as a child; false when the
  // host made none.
  bool AddHud();

  // Slot 9: the base update, the sky layers, then the cameras while shown.
  // Always the empty result.
  UpdateResult Update(float dt) override;
  // Slot 15: the view, the vehicle's after-pass, the filter and the HUD.
  void Render(const cDisplayContext& context) override;
  // The scene callback: one view of the world.
  void RenderScene(const RenderCamera& camera);
  // The rider blood pass of every player slot.
  void RenderRiderBlood(const RenderCamera& camera);

  void CreateFilterTextures();
  void ApplyScreenFilter(const RenderCamera& camera);

  int32_t GetIndex() const { return mIndex; }
  Player* GetPlayer() const { return mpPlayer; }
  float GetAspect() const { return mAspect; }
  cCameraDirector* GetCameraDirector() const { return mpDirector; }
  cDisplayObject* GetHud() const { return mpHud; }
  cTexture* GetLookupTexture() const { return mpLookup; }
  cTexture* GetHalfTarget() const { return mpHalfTarget; }
  cTexture* GetQuarterTarget() const { return mpQuarterTarget; }
  void SetFilterEnabled(bool enabled) { mFilterEnabled = enabled ? 1 : 0; }
  bool IsFilterEnabled() const { return mFilterEnabled != 0; }

 private:
  ::RenderScene* mpSceneCallback = nullptr;
  float mAspect = 0.0f;
  int32_t mIndex = 0;
  Player* mpPlayer = nullptr;
  cCameraDirector* mpDirector = nullptr;
  cTexture* mpHalfTarget = nullptr;
  cTexture* mpQuarterTarget = nullptr;
  bool mbTargetsMade = false;
  cTexture* mpLookup = nullptr;
  cDisplayObject* mpHud = nullptr;
  int32_t mFilterEnabled = 1;
};

// The index of the viewport being drawn (0 before any).
int32_t GetCurrentViewportIndex();
