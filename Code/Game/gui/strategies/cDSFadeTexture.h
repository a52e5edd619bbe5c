// The texture strategies: cDSFadeTexture blends two textures by a value the
// owner keeps, cDSOffOnTexture fades between them as a flag goes on and off,
// cDSPulseTexture pulses from one to the other while a flag is set, and
// cDSForegroundTextureFader fades one sprite in and out, drawing it once
// under and once over its owner.
//
// Rules:
// - Each owns its textures and gives them back at destruction.
// - The flag and value pointers are the caller's and must outlive the
//   strategy; a null pointer reads as 0 (and a null blend value as 0).
// - A zero fade, pulse or fader time completes at once.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cRect.h"
#include "gui/display/Display.h"
#include "gui/strategies/cDSSprite.h"

class cTexture;

class cDSFadeTexture : public cDisplayStrategy {
 public:
  // blend points at a value 0..1 (clamped when drawn): 0 shows A, 1 shows B.
  cDSFadeTexture(float* blend, const char* textureA, const char* textureB);
  ~cDSFadeTexture() override;

  const char* GetClassName() const override { return "cDSFadeTexture"; }
  bool PreRender(cDisplayContext& context) override;

  // Index 0 is texture A, 1 texture B.
  void SetTextureByName(int32_t index, const char* name);
  bool SetAtlasFrame(int32_t index, const char* name);

  cRect mRect{-1.0f, -1.0f, 2.0f, 2.0f};
  cTexture* mpTextures[2] = {};
  // Per texture: U0, V0, U1, V1.
  float mUV[2][4] = {{0.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 1.0f, 0.0f}};
  cARGB mColourA{0.0f, 0.0f, 0.0f, 1.0f};
  cARGB mColourB{1.0f, 1.0f, 1.0f, 1.0f};
  float* mpBlend;
};

class cDSOffOnTexture : public cDSFadeTexture {
 public:
  cDSOffOnTexture(uint32_t* on, const char* textureA, const char* textureB);

  const char* GetClassName() const override { return "cDSOffOnTexture"; }
  UpdateResult Update(float dt) override;

  float mValue = 0.0f;
  uint32_t* mpOn;
  float mFadeTime = 1.0f;  // seconds
};

class cDSPulseTexture : public cDSFadeTexture {
 public:
  cDSPulseTexture(uint32_t* enable, const char* textureA, const char* textureB);

  const char* GetClassName() const override { return "cDSPulseTexture"; }
  // A pulse switched off runs its cycle to the end and stops at 0.
  UpdateResult Update(float dt) override;

  float mValue = 0.0f;
  uint32_t* mpEnable;
  float mPeriod = 1.0f;  // seconds
  float mPhase = 0.0f;
};

class cDSForegroundTextureFader : public cDisplayStrategy {
 public:
  // Times in seconds. Starts fading in; OnShow fades in again and OnHide
  // fades out.
  cDSForegroundTextureFader(float fadeInTime, float fadeOutTime, const char* textureName);

  const char* GetClassName() const override { return "cDSForegroundTextureFader"; }
  // Busy while it fades and the owner is visible.
  UpdateResult Update(float dt) override;
  bool PreRender(cDisplayContext& context) override;
  // Draws the sprite again over everything its owner drew, front-most.
  bool PostRender(cDisplayContext& context) override;
  void OnShow() override;
  void OnHide() override;

  cDSSprite mSprite;
  float mFadeInTime;
  float mFadeOutTime;
  uint32_t mDirection = 1;  // 1 fading in
  float mAmount = 0.0f;
  uint32_t mRunning = 1;
};
