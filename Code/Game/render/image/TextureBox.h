// TextureBox: a named sub-rectangle or point of a texture (a sprite, a GUI
// piece, a particle frame), read from the ".bed" box file beside the texture.
// Points are texture coordinates 0 to 1; sizes and pivots are in display
// units (texture pixels / 320 horizontally, / 240 vertically).
//
// Rules:
// - A box owns its points and name.
// - LoadTextureBoxFile checks every count and text against the bytes of the
//   file; a file that does not hold what it claims gives no boxes.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

class TextureBox {
 public:
  static constexpr int32_t kKindArea = 0;
  static constexpr int32_t kKindPoint = 2;
  static constexpr int32_t kKindNone = -1;

  TextureBox() = default;
  ~TextureBox();
  TextureBox(const TextureBox&) = delete;
  TextureBox& operator=(const TextureBox&) = delete;

  // False when the array cannot be made.
  bool AllocFrames(int32_t count);
  void SetFrame(int32_t index, const cUV& uv);
  void SetPivot(const cVector2& pivot);
  void SetName(const char* text, int32_t length);
  bool CopyFrom(const TextureBox& other);
  // The middle between point 0 and point 2 (point 0 when there are fewer).
  cUV GetCentre() const;

  int32_t mKind = kKindNone;
  char* mpName = nullptr;
  cUV* mpPoints = nullptr;
  int32_t mPointCount = 0;
  float mWidth = 0.0f, mHeight = 0.0f;
  float mPivotX = 0.0f, mPivotY = 0.0f;
  int32_t mLink = -1;
};

// Reads a ".bed" file: the boxes (an array the caller deletes with delete[])
// and their count, or null and 0.
TextureBox* LoadTextureBoxFile(const char* path, int32_t* count);
// The same over the file's bytes in memory; path names it in messages.
TextureBox* LoadTextureBoxData(const uint8_t* data, uint32_t size, const char* path, int32_t* count);
