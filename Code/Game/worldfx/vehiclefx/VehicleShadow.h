// cVehicleShadow: the soft shadow a player's vehicle casts. The vehicle's
// wheels and parts, and its rider, are drawn from the world's main light
// into a small render target of the vehicle's own; the level geometry near
// the vehicle is then drawn again with that texture projected onto it,
// dimmed by the vehicle's light level and faded out with camera distance.
//
// Rules:
// - The texture exists only while a camera is nearer than kCutOff; its side
//   follows the distance (256, 128, 64). Each vehicle class re-creates at
//   most one texture per frame; the others keep their size until a later
//   frame.
// - The game session picks, each frame, the two vehicles whose priority
//   (how much they turned since their last drawing, weighted by nearness)
//   is highest; only those draw their texture (RenderShadow).
// - Nothing is projected by a vehicle that was not drawn this frame, whose
//   texture has no side or was never drawn, or whose device texture could
//   not be made.
// - The vehicle is reached through ShadowVehicle, which it implements; the
//   projection goes through the world's texture projection (the level's
//   world meshes). Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "render/camera/Camera.h"
#include "render/view/View.h"

class cTexture;
class ModelInstance;

// The vehicle classes; each keeps its own re-creation frame.
enum class ShadowClass : int32_t { kAtv = 0, kBike, kVoviv, kCar, kKart, kTrike, kCount };

// What the shadow reads of its vehicle, and the vehicle's own drawing.
class ShadowVehicle {
 public:
  virtual ~ShadowVehicle() = default;
  // Whether a level is loaded; without one nothing is made.
  virtual bool IsLevelLoaded() = 0;
  // The pose the shadow follows (Voviv: its character body).
  virtual cVector3 GetShadowPosition() = 0;
  virtual cMatrix33 GetShadowOrientation() = 0;
  // The active viewports and the vehicle's camera distance in each (world
  // units; the largest float when unknown).
  virtual int32_t GetViewportCount() = 0;
  virtual float GetCameraDistance(int32_t viewport) = 0;
  // The viewport being drawn now.
  virtual int32_t GetCurrentViewport() = 0;
  // The vehicle's sampled light colour (r, g, b, 0 to 1).
  virtual cVector3 GetLightColour() = 0;
  // The number of the frame being made.
  virtual uint32_t GetFrameNumber() = 0;
  // Draws the wheels and the attached parts with the draw flags.
  virtual void DrawShadowParts(uint32_t drawFlags) = 0;
};

class cVehicleShadow {
 public:
  // Beyond this camera distance there is no texture and no shadow.
  static constexpr float kCutOff = 30.0f;
  // The priority of a texture just made: it is drawn at once.
  static constexpr float kFreshPriority = 3.4028235e38f;
  // The texture made at construction, before the first size is known.
  static constexpr uint32_t kInitialSize = 128;
  // The back buffer's colour format.
  static constexpr uint32_t kTextureFormat = 0x8000;
  static constexpr uint32_t kVehicleDrawFlags = 0x100;
  static constexpr uint32_t kModelDrawFlags = 0x50200;

  cVehicleShadow(ShadowVehicle* vehicle, ShadowClass kind);
  ~cVehicleShadow();
  cVehicleShadow(const cVehicleShadow&) = delete;
  cVehicleShadow& operator=(const cVehicleShadow&) = delete;

  // Once per in-game frame: clears the drawn flag, sizes the texture for
  // the nearest camera and returns the priority of drawing it.
  float UpdateShadowTarget();
  // Draws the vehicle into the texture (cleared first).
  void RenderShadow();
  // Draws one more model (the rider) into the texture, nothing cleared.
  void RenderModelToShadow(ModelInstance* model);
  // Projects the texture onto the level for the viewport being drawn;
  // returns the strength (light level x fade, 0 to 127.5), 0 when nothing
  // was projected.
  float ProjectShadow();
  // The vehicle's draw callback drew it this frame.
  void MarkDrawn() { mbDrawnThisFrame = 1; }

  uint32_t GetTextureSize() const { return mTextureSize; }
  bool IsImageValid() const { return mbImageValid != 0; }
  bool WasDrawnThisFrame() const { return mbDrawnThisFrame != 0; }
  cTexture* GetTexture() const { return mpTexture; }
  const RenderCamera& GetShadowCamera() const { return mShadowCamera; }

  // The light direction the shadows are cast along (unit length).
  static const cVector3& GetLightDirection();
  // Every class may re-create a texture again (level start and tests).
  static void ResetRecreationFrames();
  // The wanted side for a camera distance: 256 below 5, 128 below 7, else
  // 64; 0 from kCutOff on.
  static uint32_t SizeForDistance(float distance);

 private:
  class VehicleScene : public RenderScene {
   public:
    explicit VehicleScene(cVehicleShadow* shadow) : mpShadow(shadow) {}
    void DrawScene(const RenderCamera&) override { mpShadow->ShadowDrawVehicle(); }

   private:
    cVehicleShadow* mpShadow;
  };
  class ModelScene : public RenderScene {
   public:
    explicit ModelScene(cVehicleShadow* shadow) : mpShadow(shadow) {}
    void DrawScene(const RenderCamera&) override { mpShadow->ShadowDrawModel(); }

   private:
    cVehicleShadow* mpShadow;
  };

  void ShadowDrawVehicle();
  void ShadowDrawModel();
  float NearestDistance();
  // Aims the camera along the light with the reference axis as up.
  void AimAlongLight(RenderCamera& camera);
  // The texture can be drawn into: it has a side and a device texture.
  bool HasTarget() const;

  ShadowVehicle* mpVehicle;
  ShadowClass mClass;
  cMatrix33 mLastOrientation;
  RenderCamera mProjectionCamera;
  RenderCamera mShadowCamera;
  int32_t mReferenceRow = 2;  // the row of the orientation used as up
  cTexture* mpTexture = nullptr;
  uint32_t mTextureSize = 0;
  uint32_t mbImageValid = 0;
  uint32_t mbDrawnThisFrame = 0;
  VehicleScene mVehicleScene{this};
  ModelScene mModelScene{this};
  ModelInstance* mpModelToDraw = nullptr;
};
