// cDSSprite: the strategy that draws a textured, coloured, optionally
// rotated and shadowed quad under its owner: the image of every button,
// panel, icon and gauge. cDSBackgroundTexture is the same sprite under
// another class name that serialises only the base fields.
//
// Rules:
// - The sprite owns its texture when it loaded it by name (or was told so)
//   and gives it back to the texture manager when it is replaced and at
//   destruction.
// - A sprite without texture, or with a colour alpha of 0 or less, draws
//   nothing (not even its shadow).
// - Drawing sets blending on and culling off around the quads and puts
//   counter-clockwise culling and blending off back afterwards.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cRect.h"
#include "gui/display/Display.h"

class cTexture;

class cDSSprite : public cDisplayStrategy {
 public:
  // Loads the named texture (null: none).
  cDSSprite(const cRect& rect, const char* textureName);
  cDSSprite(const cRect& rect, cTexture* texture, bool owns);
  ~cDSSprite() override;

  bool Serialise(cSerialiser* serialiser) override;
  const char* GetClassName() const override { return "cDSSprite"; }
  // Draws the sprite, so that it lies under the owner and its children.
  bool PreRender(cDisplayContext& context) override;

  // A loaded texture is owned; the previous one is given back when owned.
  void SetTextureByName(const char* name);
  void SetTexture(cTexture* texture, bool owns);
  void SetUVRect(float u0, float v0, float u1, float v1);
  // The texture's box of that name framed; false (coordinates kept) when the
  // texture has no such box.
  bool SetAtlasFrame(const char* name);
  void SetRotationCentre(float x, float y);
  void SetColour(float r, float g, float b, float a) { mColour = cARGB(r, g, b, a); }
  // Draws this sprite's rectangle, coordinates, shadow and rotation with the
  // given texture and colour; HUD elements call it with their own records.
  void Draw(const cDisplayContext& context, cTexture* texture, const cARGB& colour) const;

  // The state every sprite-like quad is drawn in, and its undoing.
  static void BeginQuads(const cDisplayContext& context, cTexture* texture);
  static void EndQuads();

  cRect mRect;
  cTexture* mpTexture = nullptr;
  uint32_t mOwnsTexture = 0;
  cARGB mColour{1.0f, 1.0f, 1.0f, 1.0f};
  float mU0 = 0.0f;
  float mV0 = 1.0f;
  float mU1 = 1.0f;
  float mV1 = 0.0f;
  float mShadow = 0.0f;
  float mRotation = 0.0f;  // radians
  float mRotationX = 0.0f;
  float mRotationY = 0.0f;

 private:
  void ReleaseTexture();
};

class cDSBackgroundTexture : public cDSSprite {
 public:
  using cDSSprite::cDSSprite;
  const char* GetClassName() const override { return "cDSBackgroundTexture"; }
  bool Serialise(cSerialiser* serialiser) override { return cDisplayStrategy::Serialise(serialiser); }
};
