// cTexture: the one texture object: a device texture (2D or cube) with its
// image format, size, mip levels, an optional palette and optional named
// boxes. Filled from a ".bog" file (the game's own format), from a Targa file
// (converted, resized and mip-mapped in software), procedurally (normalising
// and light cube maps), or made empty in video memory as a render target, a
// depth view or a movie target.
//
// Rules:
// - A texture whose image format is 0 holds no device texture; every load
//   first frees what the texture holds. Free leaves the image format as it
//   was: callers that reuse the object overwrite it.
// - Everything read from a file is checked against the file's bytes before it
//   is used: sizes, level counts and payload lengths; a corrupt file is
//   refused with the load's message. Zero sizes are refused everywhere.
// - This device keeps texels in row order, so the ".bog" level data, which is
//   stored in the device's texel order, is row order here.
// - Main thread, or the loading thread under its job lock; no lock here.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"
#include "render/device/cPalette.h"

namespace Platform {
class Texture;
}

class TextureBox;

// The 40-byte header of a ".bog" file.
struct BogHeader {
  char mMagic[12];  // "BOG 1.01" and three blanks, then a zero byte
  uint32_t mFormat;
  uint32_t mWidth;
  uint32_t mHeight;
  uint32_t mMipLevels;
  uint8_t mReserved[12];
};
static_assert(sizeof(BogHeader) == 40);

class cTexture {
 public:
  // Results of Load, added together.
  static constexpr uint32_t kLoadedImage = 8;
  static constexpr uint32_t kLoadedBoxes = 16;
  // Creation modes of CreateInVRAM.
  static constexpr uint32_t kModeLoaded = 0;
  static constexpr uint32_t kModeBackBuffer = 1;
  static constexpr uint32_t kModeFrontBuffer = 3;
  static constexpr uint32_t kModeRenderTarget = 4;
  static constexpr uint32_t kModeRenderTargetLater = 5;
  static constexpr uint32_t kModeDepthView = 6;
  static constexpr uint32_t kModeDepthTexture = 7;
  static constexpr uint32_t kModeDepthTextureLater = 8;
  // Cube-map kinds of CreateCubeMap.
  static constexpr uint32_t kCubeNormalising = 0;
  static constexpr uint32_t kCubeLight = 1;
  // Textures and images are never larger than this on a side.
  static constexpr uint32_t kMaxLoadSize = 1024;

  cTexture();
  ~cTexture();
  cTexture(const cTexture&) = delete;
  cTexture& operator=(const cTexture&) = delete;

  void SetName(const char* text);
  bool Free();
  bool FreeBoxes();

  // path without extension: "%s.bog", else "%s.tga", and "%s.bed" boxes.
  // kLoadedImage when an image loaded, plus kLoadedBoxes when boxes attached.
  uint32_t Load(const char* path, uint32_t format, int32_t mipLevels, uint32_t flags);
  uint32_t Reload(const char* path, uint32_t flags);
  bool LoadBog(const char* fileName, uint32_t flags);
  // The same over a ".bog" file held in memory; name is the texture's name.
  bool LoadBogFromMemory(const char* name, const uint8_t* data, uint32_t size, uint32_t flags);
  bool LoadBogCube(const char* baseName);
  // The six faces' files in memory, in the order right, left, top, bottom,
  // front, back.
  bool LoadBogCubeFromMemory(const char* baseName, const uint8_t* const faces[6], const uint32_t sizes[6]);
  bool LoadCubeMap(const char* baseName, int32_t, int32_t) { return LoadBogCube(baseName); }
  bool LoadCompressed(const uint8_t* payload, uint32_t size, const BogHeader& header, uint32_t flags);
  // mipLevels 0: down to 16 texels (a 256 x 256 image gets 5 levels).
  bool LoadTga(const char* fileName, uint32_t format, int32_t mipLevels, uint32_t flags);
  bool LoadTgaFromMemory(const char* fileName, const uint8_t* data, uint32_t size, uint32_t format, int32_t mipLevels,
                         uint32_t flags);
  bool LoadTgaCube(const char* baseName, uint32_t edge, uint32_t format);

  bool CreateInVRAM(uint32_t mode, uint32_t width, uint32_t height, uint32_t format, bool linear);
  // Makes the device texture of a mode 4, 5, 7 or 8 texture once.
  int32_t Create();
  void Destroy();
  void SetSize(uint32_t width, uint32_t height);
  bool CreateCubeMap(uint32_t edge, uint32_t format, uint32_t kind);
  bool CopyFrom(const cTexture& other);

  // Case-blind name match; null when none.
  TextureBox* FindBox(const char* name) const;
  TextureBox* GetBox(int32_t index) const;
  // Takes over an array of boxes (from LoadTextureBoxFile), freeing the old.
  void SetBoxes(TextureBox* boxes, int32_t count);

  Platform::Texture* GetDeviceTexture() const { return mpDeviceTexture; }
  Platform::Texture* GetDeviceCubeTexture() const { return mpDeviceCubeTexture; }
  cPalette* GetPaletteInUse() const { return mpPaletteInUse; }
  const cPalette& GetPalette() const { return mPalette; }
  int32_t GetBoxCount() const { return mBoxCount; }
  uint32_t GetCreationMode() const { return mCreationMode; }
  uint32_t GetDeviceFormat() const { return mDeviceFormat; }
  uint32_t GetImageFormat() const { return mImageFormat; }
  uint32_t GetWidth() const { return mWidth; }
  uint32_t GetHeight() const { return mHeight; }
  int32_t GetMipLevels() const { return mMipLevels; }
  uint32_t GetBytesPerPixel() const { return mBytesPerPixel; }
  uint32_t GetLevel0Bytes() const { return mLevel0Bytes; }
  uint32_t GetTotalBytes() const { return mTotalBytes; }
  bool IsCreated() const { return mbCreated != 0; }
  const char* GetName() const { return mpName.Get(); }

 private:
  // Reports "Failed to load texture '%s'!" and fails.
  bool LoadFailed(const char* fileName);
  bool FillCube(const void* const faces[6], uint32_t edge, uint32_t format, uint32_t bytesPerPixel,
                const char* sourceFailure, const char* destFailure);

  Platform::Texture* mpDeviceTexture = nullptr;
  Platform::Texture* mpDeviceCubeTexture = nullptr;
  cPalette mPalette;
  cPalette* mpPaletteInUse = nullptr;
  int32_t mBoxCount = 0;
  cOwnedArray<TextureBox> mpBoxes;
  uint32_t mCreationMode = 0;
  uint32_t mDeviceFormat = 0;
  uint32_t mImageFormat = 0;
  uint32_t mWidth = 0, mHeight = 0;
  int32_t mMipLevels = 0;
  uint32_t mBytesPerPixel = 0;
  uint32_t mLevel0Bytes = 0;
  uint32_t mTotalBytes = 0;
  uint32_t mbCreated = 0;
  cOwnedArray<char> mpName;
};

// True when the device takes the format (a Platform::Format) for 2D textures.
bool IsTextureFormatSupported(uint32_t deviceFormat);

// The basis that faces from eye towards point with the given up: rows u, r,
// f; out = matrix x transpose(basis). The identity basis when the point is
// within 1e-6 of the eye.
void BuildFacingBasis(const cVector3& point, const cMatrix33& matrix, const cVector3& eye, const cVector3& up,
                      cMatrix33* out);

// Drops the shared texture headers of the video-memory modes (renderer
// shutdown).
void ReleaseSharedHeaders();
