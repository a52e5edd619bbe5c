// The blood trail of a character: while its ragdoll is active, a ragdoll
// part touching a surface that takes blood sprays blood there and lays a
// strip of blood marks along the ground; the straight length of each
// finished strip adds to a blood-loss amount that the HUD takes once per
// frame. The rider's trail (RiderBloodTrail) also renders the rider's
// shadow: model B drawn from the sun into a 256 x 256 texture, projected
// onto the world under the rider and fading with the rider's depth.
//
// Rules:
// - A strip closes when no part bleeds (its length counts) or when the
//   ragdoll stops being active (it counts nothing).
// - The part that bled last keeps bleeding while it touches blood;
//   otherwise the first bleeding part in part order takes over.
// - Spray, marks, projection and materials go through the hooks of
//   AnimHooks.h: without them nothing is sprayed or marked.
// - The shadow operations run only with the owner's model B and a texture;
//   a trail without them does nothing there.
// - The trail belongs to its manager and lives as long as it. Main thread
//   only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "anim/AnimHooks.h"
#include "anim/Ragdoll.h"
#include "render/camera/Camera.h"
#include "render/view/View.h"

class AnimController;
class cTexture;

class BloodTrail {
 public:
  static constexpr int32_t kContactRecords = Ragdoll::kPartCount;
  static constexpr int32_t kBloodMarkKind = 3;
  static constexpr float kBloodMarkWidth = 0.25f;  // world units
  static constexpr float kMarkLift = 0.1f;         // world units above the contact
  static constexpr uint32_t kShadowSize = 256;     // texels
  static constexpr uint32_t kShadowFormat = 32768;
  // The shadow camera stands this far beyond the projector's fog start and
  // near distance, towards the sun.
  static constexpr float kShadowEyeMargin = 5.0f;
  // Render flags of the shadow pass: the shadow model, or the model in white.
  static constexpr uint32_t kShadowRenderFlags = 0x50200;

  explicit BloodTrail(AnimController* owner);
  virtual ~BloodTrail();
  BloodTrail(const BloodTrail&) = delete;
  BloodTrail& operator=(const BloodTrail&) = delete;

  // Once per frame (dt is not used).
  void Update(float dt);
  // True when an amount was pending: a positive amount is written out and
  // cleared. Pending is cleared in every case.
  bool TakeBloodLoss(float* amount);
  void ClearBloodLoss();
  // The record of the part that bleeds, or null.
  const RagdollContact* FindBleedingContact();

  // Makes the shadow's device texture (again); 1.0.
  float RecreateTarget();
  // Before the scene: draws model B from the sun into the texture.
  void RenderShadow();
  // In the scene: projects the texture; viewDepth in world units (the
  // largest float when the rider is outside the view).
  void ProjectShadow(float viewDepth);
  // The shadow alpha for a view depth, before the tint's luminance.
  static float ShadowAlpha(float viewDepth);

  AnimController* mpOwner;
  BloodSprayEmitter* mpSpray = nullptr;
  SkidStrip mMarkStrip = nullptr;
  int32_t mContactCount = 0;
  int32_t mBleedingPart = 0;
  RagdollContact mContacts[kContactRecords] = {};
  cTexture* mpShadowTexture = nullptr;
  int32_t mShadowUpRow = 2;  // the row of model B's rotation used as up
  RenderCamera mProjectorCamera;
  RenderCamera mShadowCamera;
  cMatrix33 mRotation = kMatrix33Identity;
  RenderScene* mpDrawCallback = nullptr;
  uint32_t mbTextureCreated = 0;
  uint32_t mbShadowValid = 0;
  uint32_t mbShadowRendered = 0;
  uint32_t mbShadowEnabled = 1;
  float mBloodAmount = 0.0f;
  cVector3 mFirstMarkPoint{0.0f, 0.0f, 0.0f};
  cVector3 mLastMarkPoint{0.0f, 0.0f, 0.0f};
  uint32_t mbBloodPending = 0;

 protected:
  // Camera placed 30 units towards the sun from model B, looking along it
  // with the up row; false without model B.
  bool AimAlongSun(RenderCamera& camera, const cVector3& up) const;
  // Ends an open strip; with counting, its length adds to the amount.
  void CloseStrip(bool count);
};

class RiderBloodTrail : public BloodTrail {
 public:
  explicit RiderBloodTrail(AnimController* owner);

  void InitShadow();
  // The view's scene: model B in the shadow pass.
  void DrawShadowModel();

 private:
  class ShadowScene : public RenderScene {
   public:
    explicit ShadowScene(RiderBloodTrail* trail) : mpTrail(trail) {}
    void DrawScene(const RenderCamera&) override { mpTrail->DrawShadowModel(); }

   private:
    RiderBloodTrail* mpTrail;
  };
  ShadowScene mShadowScene{this};
};
