// Software images: pixels of one image format in main memory, on their way
// from a Targa file to a texture. ARGB8888 (bytes B, G, R, A), ARGB4444,
// ARGB1555 and 8-bit palette indices; rows top to bottom, tightly packed.
// With them: the pixel conversions between the image formats, the bilinear
// resampler (nearest-neighbour for indices), and the generators of normal
// maps and cube-map faces.
//
// Rules:
// - Every operation works in place on one block or replaces it with one new
//   block; a failed allocation leaves the image as it was and returns false.
// - Sizes are at least 1 x 1 and hold at most kMaxImagePixels pixels; a zero
//   size is refused, never divided by.
// - Resampling never reduces a dimension by more than half in one pass, so
//   each target pixel sees all four of its source neighbours.
#pragma once

#include <cstdint>

constexpr uint32_t kMaxImagePixels = 1u << 26;

// Pixel packers and conversions (low bits of each component are taken).
uint16_t PackARGB4444(uint32_t a, uint32_t r, uint32_t g, uint32_t b);
uint16_t PackARGB1555(uint32_t a, uint32_t r, uint32_t g, uint32_t b);
uint16_t ARGB8888ToARGB4444(uint32_t argb);
uint16_t ARGB8888ToARGB1555(uint32_t argb);
// Bytes per pixel of an image format's pixels in a block (16-bit formats 2,
// RGB888 3, ARGB8888 4, indices 1); 0 for formats that are not pixel blocks.
uint32_t ImageFormatBytesPerPixel(uint32_t format);

// The common layout. Derived names the class whose Resample the size
// operations use.
template <typename Derived, typename Pixel>
class cImage {
 public:
  using PixelType = Pixel;

  cImage() = default;
  ~cImage() { FreePixels(); }
  cImage(const cImage&) = delete;
  cImage& operator=(const cImage&) = delete;

  // Frees the old block; a zero-filled block of width x height.
  bool Allocate(uint32_t width, uint32_t height);
  void FreePixels();
  Pixel GetPixelClamped(int32_t x, int32_t y) const;
  // Resample to (width * fx, height * fy) truncated; a dimension that would
  // vanish stays 1 (so that a mip chain can halve down to 1 x 1).
  bool ScaleBy(float fx, float fy);
  // Resample to at most maxWidth x maxHeight when that differs.
  bool ClampSize(uint32_t maxWidth, uint32_t maxHeight);
  // Resample each dimension to its largest power of two not above it.
  bool RoundDownToPowerOfTwo();

  uint32_t mWidth = 0;
  uint32_t mHeight = 0;
  Pixel* mpPixels = nullptr;

 protected:
  // Takes over a new block of width x height.
  void Replace(Pixel* pixels, uint32_t width, uint32_t height);
};

// Bit fields of a colour layout, in the order B, G, R, A.
struct PixelField {
  uint32_t shift, bits;
};

struct LayoutARGB8888 {
  using Pixel = uint32_t;
  static constexpr PixelField kFields[4] = {{0, 8}, {8, 8}, {16, 8}, {24, 8}};
  static constexpr float kNormalScale = 127.5f;
};
struct LayoutARGB4444 {
  using Pixel = uint16_t;
  static constexpr PixelField kFields[4] = {{0, 4}, {4, 4}, {8, 4}, {12, 4}};
  static constexpr float kNormalScale = 7.5f;
};
struct LayoutARGB1555 {
  using Pixel = uint16_t;
  static constexpr PixelField kFields[4] = {{0, 5}, {5, 5}, {10, 5}, {15, 1}};
  static constexpr float kNormalScale = 15.5f;
};

// The operations the three colour classes share.
template <typename Derived, typename Layout>
class cColourImage : public cImage<Derived, typename Layout::Pixel> {
 public:
  using Pixel = typename Layout::Pixel;

  // Pixels whose R, G and B equal the key's become 0 (alpha too); with
  // setAlpha every other pixel gets full alpha. The key is a pixel of this
  // layout.
  bool ApplyColourKey(Pixel key, bool setAlpha);
  // Bilinear, in passes that at most halve a dimension.
  bool Resample(uint32_t width, uint32_t height);
  // Heights from the R channel's stored value / 255; the pixel becomes the
  // surface normal encoded in R, G, B with full alpha.
  bool MakeNormalMap();
  // Face 0 to 5 (+X, -X, +Y, -Y, +Z, -Z) of a cube map of unit directions,
  // edge x edge; false for another face.
  bool MakeNormalizingCubeSide(uint32_t face, uint32_t edge);
  // The same directions lit by (lx, ly, lz): grey (l . n + 1) / 2.
  bool MakeLightCubeSide(uint32_t face, uint32_t edge, float lx, float ly, float lz);

 protected:
  bool ResamplePass(uint32_t width, uint32_t height);
  template <typename Encode>
  bool MakeCubeSide(uint32_t face, uint32_t edge, Encode encode);
};

class cImageARGB8888 : public cColourImage<cImageARGB8888, LayoutARGB8888> {
 public:
  // Converts a tightly packed block of width x height source pixels into the
  // image from (x, y). A source format without a conversion leaves the image
  // unchanged and succeeds; an image without pixels, or a block that does
  // not fit, fails.
  bool Blit(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const void* source, uint32_t sourceFormat);
  bool HalveColours();
};

class cImageARGB4444 : public cColourImage<cImageARGB4444, LayoutARGB4444> {
 public:
  bool Blit(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const void* source, uint32_t sourceFormat);
  bool HalveColours();
};

class cImageARGB1555 : public cColourImage<cImageARGB1555, LayoutARGB1555> {
 public:
  bool Blit(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const void* source, uint32_t sourceFormat);
};

class cImageIndex8 : public cImage<cImageIndex8, uint8_t> {
 public:
  // Copies indices from a source of format INDEX8 only.
  bool Blit(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const void* source, uint32_t sourceFormat);
  // One nearest-neighbour pass.
  bool Resample(uint32_t width, uint32_t height);
};
