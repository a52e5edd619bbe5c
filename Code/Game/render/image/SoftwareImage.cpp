// Software images: conversions, resampling and generated images.
#include "render/image/SoftwareImage.h"

#include <cmath>
#include <cstring>
#include <new>

#include "render/image/ImageFormats.h"

namespace {

// Converts, resamples and generates images that each own one heap block of pixels. Blit checks the
// block with BlitFits, picks a reader for the source format and runs it over the rows. The size
// operations work out a target size and pass it to the derived class's Resample, which fills a new
// block and swaps it in through Replace. The shared colour code reaches channels through
// Layout::kFields, so one template serves three pixel layouts. An image needs Allocate first:
// without pixels, blits and size operations return false.
uint32_t Field(uint32_t pixel, const PixelField& f) { return (pixel >> f.shift) & ((1u << f.bits) - 1); }

// Built byte by byte, low byte first, so the source needs no alignment and the result does not
// depend on the machine's byte order.
uint32_t Load16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The alpha field with all its bits set: {12, 4} gives 0xF000 and {15, 1} gives 0x8000.
uint32_t FullAlpha(const PixelField& alpha) { return ((1u << alpha.bits) - 1) << alpha.shift; }

// Takes the first three fields only (B, G, R), so alpha stays out of the mask; ARGB1555 gives
// 0x7FFF.
uint32_t ColourMask(const PixelField* fields) {
  uint32_t mask = 0;
  for (int i = 0; i < 3; ++i) mask |= ((1u << fields[i].bits) - 1) << fields[i].shift;
  return mask;
}

// Face directions of a cube map; s runs along a row, t down the rows.
bool CubeDirection(uint32_t face, float half, float s, float t, float d[3]) {
  // The face's own axis gets half and the other two come from s and t, so the result is not of
  // unit length. Face 0 with half 2, s 1 and t -2 gives (2, 2, -1). For a face above 5, d is left
  // unwritten.
  switch (face) {
    case 0: d[0] = half, d[1] = -t, d[2] = -s; return true;
    case 1: d[0] = -half, d[1] = -t, d[2] = s; return true;
    case 2: d[0] = s, d[1] = half, d[2] = t; return true;
    case 3: d[0] = s, d[1] = -half, d[2] = -t; return true;
    case 4: d[0] = s, d[1] = -t, d[2] = half; return true;
    case 5: d[0] = -s, d[1] = -t, d[2] = -half; return true;
    default: return false;
  }
}

// Whether a block of width x height fits an image at (x, y).
template <typename Image>
bool BlitFits(const Image& image, uint32_t x, uint32_t y, uint32_t width, uint32_t height, const void* source) {
  // x and y are compared first so that the subtractions cannot wrap below zero, and comparing with
  // the remaining room avoids an overflow in x + width. In an image 8 wide, a block at x 6 may be
  // at most 2 wide.
  return image.mpPixels && source && width && height && x <= image.mWidth && y <= image.mHeight &&
         width <= image.mWidth - x && height <= image.mHeight - y;
}

// Runs Convert(source pixel) for each pixel of the block into the image.
template <auto Convert, typename Image>
void BlitRows(Image& image, uint32_t x, uint32_t y, uint32_t width, uint32_t height, const void* source,
              uint32_t sourceBytes) {
  const uint8_t* in = static_cast<const uint8_t*>(source);
  // The source pointer runs on from row to row without padding, while the target pointer is worked
  // out afresh for each row from the image's own width.
  for (uint32_t row = 0; row < height; ++row) {
    auto* out = image.mpPixels + size_t(y + row) * image.mWidth + x;
    for (uint32_t col = 0; col < width; ++col, in += sourceBytes) out[col] = Convert(in);
  }
}

// A block of one of the colour formats into the image, each pixel converted
// by the destination's Readers; other formats leave the image as it was.
template <typename Readers, typename Image>
bool BlitColours(Image& image, uint32_t x, uint32_t y, uint32_t width, uint32_t height, const void* source,
                 uint32_t sourceFormat) {
  if (!BlitFits(image, x, y, width, height, source)) return false;
  const uint32_t bytes = ImageFormatBytesPerPixel(sourceFormat);
  // Formats without a case here never reach BlitRows, so their byte count of 0 is not used as a
  // step; they still return true.
  switch (sourceFormat) {
    case kImageFormatARGB4444: BlitRows<Readers::FromARGB4444>(image, x, y, width, height, source, bytes); break;
    case kImageFormatRGB565: BlitRows<Readers::FromRGB565>(image, x, y, width, height, source, bytes); break;
    case kImageFormatARGB1555: BlitRows<Readers::FromARGB1555>(image, x, y, width, height, source, bytes); break;
    case kImageFormatRGB888: BlitRows<Readers::FromRGB888>(image, x, y, width, height, source, bytes); break;
    case kImageFormatARGB8888: BlitRows<Readers::FromARGB8888>(image, x, y, width, height, source, bytes); break;
    default: break;
  }
  return true;
}

uint8_t CopyIndex(const uint8_t* p) { return *p; }

// The source readers of the three colour image classes.
struct ReadARGB8888 {
  // Each 4-bit value lands in the upper half of its byte and the lower half stays zero: 0xF84C
  // becomes 0xF08040C0, so full alpha arrives as 240.
  static uint32_t FromARGB4444(const uint8_t* p) {
    const uint32_t s = Load16(p);
    return (s >> 12) << 28 | ((s >> 8) & 15) << 20 | ((s >> 4) & 15) << 12 | (s & 15) << 4;
  }
  // The source has no alpha, so the result is opaque. Low bits are not filled: white, 0xFFFF,
  // becomes 0xFFF8FCF8.
  static uint32_t FromRGB565(const uint8_t* p) {
    const uint32_t s = Load16(p);
    return 0xFF000000u | ((s >> 11) & 31) << 19 | ((s >> 5) & 63) << 10 | (s & 31) << 3;
  }
  // A set alpha bit becomes 0x80, which is just enough for ARGB8888ToARGB1555 to give the bit
  // back.
  static uint32_t FromARGB1555(const uint8_t* p) {
    const uint32_t s = Load16(p);
    return ((s & 0x8000) ? 0x80000000u : 0u) | ((s >> 10) & 31) << 19 | ((s >> 5) & 31) << 11 | (s & 31) << 3;
  }
  static uint32_t FromRGB888(const uint8_t* p) {
    return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  static uint32_t FromARGB8888(const uint8_t* p) { return Load32(p); }
};

// Narrows channels by dropping low bits, without rounding. Green from RGB565 has six bits and so
// loses two where red and blue lose one.
struct ReadARGB4444 {
  static uint16_t FromARGB4444(const uint8_t* p) { return uint16_t(Load16(p)); }
  static uint16_t FromRGB565(const uint8_t* p) {
    const uint32_t s = Load16(p);
    return PackARGB4444(15, ((s >> 11) & 31) >> 1, ((s >> 5) & 63) >> 2, (s & 31) >> 1);
  }
  static uint16_t FromARGB1555(const uint8_t* p) {
    const uint32_t s = Load16(p);
    // The set alpha bit becomes 8 of 15, the same half level that ReadARGB8888 gives it.
    return PackARGB4444((s & 0x8000) ? 8 : 0, ((s >> 10) & 31) >> 1, ((s >> 5) & 31) >> 1, (s & 31) >> 1);
  }
  static uint16_t FromRGB888(const uint8_t* p) { return PackARGB4444(15, p[2] >> 4, p[1] >> 4, p[0] >> 4); }
  static uint16_t FromARGB8888(const uint8_t* p) { return ARGB8888ToARGB4444(Load32(p)); }
};

struct ReadARGB1555 {
  static uint16_t FromARGB4444(const uint8_t* p) {
    const uint32_t s = Load16(p);
    // Only the top bit of the 4-bit alpha survives, so 8 and above become 1 and 7 becomes 0.
    // Colours are doubled to five bits, so 15 becomes 30.
    return PackARGB1555(s >> 15, ((s >> 8) & 15) << 1, ((s >> 4) & 15) << 1, (s & 15) << 1);
  }
  static uint16_t FromRGB565(const uint8_t* p) {
    const uint32_t s = Load16(p);
    return PackARGB1555(1, (s >> 11) & 31, ((s >> 5) & 63) >> 1, s & 31);
  }
  static uint16_t FromARGB1555(const uint8_t* p) { return uint16_t(Load16(p)); }
  static uint16_t FromRGB888(const uint8_t* p) { return PackARGB1555(1, p[2] >> 3, p[1] >> 3, p[0] >> 3); }
  static uint16_t FromARGB8888(const uint8_t* p) { return ARGB8888ToARGB1555(Load32(p)); }
};

}  // namespace

// A component above its range wraps instead of saturating: a red of 16 is stored as 0. Callers
// shift their values down to size first.
uint16_t PackARGB4444(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return uint16_t((a & 15) << 12 | (r & 15) << 8 | (g & 15) << 4 | (b & 15));
}

uint16_t PackARGB1555(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return uint16_t((a & 1) << 15 | (r & 31) << 10 | (g & 31) << 5 | (b & 31));
}

// Keeps the top four bits of each byte: 0xFF8040C0 becomes 0xF84C.
uint16_t ARGB8888ToARGB4444(uint32_t c) { return PackARGB4444(c >> 28, (c >> 20) & 15, (c >> 12) & 15, (c >> 4) & 15); }

uint16_t ARGB8888ToARGB1555(uint32_t c) {
  // Alpha is a threshold here, not a shift: 127 gives 0 and 128 gives 1.
  return PackARGB1555((c >> 24) >= 128 ? 1 : 0, (c >> 19) & 31, (c >> 11) & 31, (c >> 3) & 31);
}

uint32_t ImageFormatBytesPerPixel(uint32_t format) {
  switch (format) {
    case kImageFormatARGB4444:
    case kImageFormatRGB565:
    case kImageFormatARGB1555: return 2;
    case kImageFormatRGB888: return 3;
    case kImageFormatARGB8888: return 4;
    case kImageFormatIndex8:
    case kImageFormatIndex4: return 1;
    default: return 0;
  }
}

// ---- cImage ------------------------------------------------------------------------

template <typename Derived, typename Pixel>
bool cImage<Derived, Pixel>::Allocate(uint32_t width, uint32_t height) {
  // The old block goes first, so the two never exist together; after a false return the image is
  // empty, at 0 x 0.
  FreePixels();
  // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
  if (width == 0 || height == 0 || uint64_t(width) * height > kMaxImagePixels) return false;
  Pixel* pixels = new (std::nothrow) Pixel[size_t(width) * height]();
  if (!pixels) return false;
  Replace(pixels, width, height);
  return true;
}

template <typename Derived, typename Pixel>
void cImage<Derived, Pixel>::FreePixels() {
  // Deleting null does nothing, so this may run on an empty image or twice. The sizes are cleared
  // with the pointer because loops over pixels rely on them.
  delete[] mpPixels;
  mpPixels = nullptr;
  mWidth = mHeight = 0;
}

template <typename Derived, typename Pixel>
void cImage<Derived, Pixel>::Replace(Pixel* pixels, uint32_t width, uint32_t height) {
  // The image now owns the block, which must come from new[] and must not be the current one,
  // since that is deleted before the pointer is stored.
  delete[] mpPixels;
  mpPixels = pixels;
  mWidth = width;
  mHeight = height;
}

template <typename Derived, typename Pixel>
Pixel cImage<Derived, Pixel>::GetPixelClamped(int32_t x, int32_t y) const {
  // Coordinates outside the image read the nearest edge pixel. The resamplers and the normal map
  // count on this at the borders, where they ask for column -1 or mWidth.
  if (!mpPixels) return 0;
  x = x < 0 ? 0 : (x >= int32_t(mWidth) ? int32_t(mWidth) - 1 : x);
  y = y < 0 ? 0 : (y >= int32_t(mHeight) ? int32_t(mHeight) - 1 : y);
  return mpPixels[size_t(y) * mWidth + size_t(x)];
}

template <typename Derived, typename Pixel>
bool cImage<Derived, Pixel>::ScaleBy(float fx, float fy) {
  // Written as a negated comparison so that NaN is refused along with zero and negative factors.
  if (!mpPixels || !(fx > 0.0f) || !(fy > 0.0f)) return false;
  const float w = float(mWidth) * fx, h = float(mHeight) * fy;
  // Checked before the conversion below, because turning a float too large for uint32_t into one
  // is undefined. Halving a 1 x 8 image gives 1 x 4, as the width of 0.5 is raised to 1.
  if (!(w < float(kMaxImagePixels)) || !(h < float(kMaxImagePixels))) return false;
  const uint32_t width = w < 1.0f ? 1 : uint32_t(w), height = h < 1.0f ? 1 : uint32_t(h);
  return static_cast<Derived*>(this)->Resample(width, height);
}

template <typename Derived, typename Pixel>
bool cImage<Derived, Pixel>::ClampSize(uint32_t maxWidth, uint32_t maxHeight) {
  // Each dimension is limited by itself, so the proportions can change: 1024 x 512 with limits of
  // 256 x 256 becomes 256 x 256. Nothing is ever enlarged.
  if (!mpPixels || maxWidth == 0 || maxHeight == 0) return false;
  const uint32_t width = mWidth < maxWidth ? mWidth : maxWidth;
  const uint32_t height = mHeight < maxHeight ? mHeight : maxHeight;
  if (width == mWidth && height == mHeight) return true;
  return static_cast<Derived*>(this)->Resample(width, height);
}

template <typename Derived, typename Pixel>
bool cImage<Derived, Pixel>::RoundDownToPowerOfTwo() {
  if (!mpPixels) return false;
  // Comparing with v / 2 keeps the doubling from overflowing for a large v. 100 gives 64, and 64
  // stays 64.
  auto floorPower = [](uint32_t v) {
    uint32_t p = 1;
    while (p <= v / 2) p *= 2;
    return p;
  };
  const uint32_t width = floorPower(mWidth), height = floorPower(mHeight);
  if (width == mWidth && height == mHeight) return true;
  return static_cast<Derived*>(this)->Resample(width, height);
}

// ---- Colour images -------------------------------------------------------------------

template <typename Derived, typename Layout>
bool cColourImage<Derived, Layout>::ApplyColourKey(Pixel key, bool setAlpha) {
  if (!this->mpPixels) return false;
  // The key's own alpha is masked away as well, so in ARGB1555 a key of 0x7C1F also matches the
  // pixel 0xFC1F.
  const uint32_t mask = ColourMask(Layout::kFields), alpha = FullAlpha(Layout::kFields[3]);
  const size_t count = size_t(this->mWidth) * this->mHeight;
  for (size_t i = 0; i < count; ++i) {
    Pixel& p = this->mpPixels[i];
    if ((p & mask) == (key & mask))
      p = 0;
    else if (setAlpha)
      p = Pixel(p | alpha);
  }
  return true;
}

template <typename Derived, typename Layout>
bool cColourImage<Derived, Layout>::Resample(uint32_t width, uint32_t height) {
  if (!this->mpPixels || width == 0 || height == 0 || uint64_t(width) * height > kMaxImagePixels) return false;
  for (;;) {
    // Signed 64-bit copies, because the differences below can be negative and their products can
    // exceed 32 bits. They are read again on each turn, as every pass changes the image's size.
    const int64_t W = this->mWidth, H = this->mHeight, w = width, h = height;
    // The last pass runs once neither dimension has to shrink below half. Enlarging therefore
    // takes a single pass, and an unchanged size takes none.
    if (w >= W / 2 && h >= H / 2) return w == W && h == H ? true : ResamplePass(width, height);
    bool ok;
    if (w >= W / 2) {
      // Halve the height; the width moves as far as keeps the aspect change.
      ok = ResamplePass(uint32_t(W + (H / 2 - H) * (w - W) / (h - H)), uint32_t(H / 2));
    } else {
      // Here w is below W / 2, so the divisor w - W cannot be zero. The height covers the same
      // share of its way as the width: 256 x 256 to 64 x 100 goes through 128 x 152, then straight
      // to the target.
      ok = ResamplePass(uint32_t(W / 2), uint32_t(H + (W / 2 - W) * (h - H) / (w - W)));
    }
    if (!ok) return false;
  }
}

template <typename Derived, typename Layout>
bool cColourImage<Derived, Layout>::ResamplePass(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || uint64_t(width) * height > kMaxImagePixels) return false;
  Pixel* out = new (std::nothrow) Pixel[size_t(width) * height];
  if (!out) return false;
  const float sx = float(this->mWidth) / float(width), sy = float(this->mHeight) / float(height);
  for (uint32_t j = 0; j < height; ++j) {
    // Maps the centre of the target row into source rows. From 4 rows to 2, sy is 2 and fy is 0.5
    // and 2.5, so rows 0 and 1, then 2 and 3, are averaged equally.
    const float fy = sy * 0.5f - 0.5f + float(j) * sy;
    // Floor, not a plain cast, since fy can be negative when enlarging: -0.25 must give row -1
    // with a weight of 0.75 for row 0. GetPixelClamped then reads row 0 for both.
    const float y0f = std::floor(fy), ty = fy - y0f;
    const int32_t y0 = int32_t(y0f);
    for (uint32_t i = 0; i < width; ++i) {
      const float fx = sx * 0.5f - 0.5f + float(i) * sx;
      const float x0f = std::floor(fx), tx = fx - x0f;
      const int32_t x0 = int32_t(x0f);
      const uint32_t p00 = this->GetPixelClamped(x0, y0), p10 = this->GetPixelClamped(x0 + 1, y0);
      const uint32_t p01 = this->GetPixelClamped(x0, y0 + 1), p11 = this->GetPixelClamped(x0 + 1, y0 + 1);
      const float w00 = (1.0f - tx) * (1.0f - ty), w10 = tx * (1.0f - ty), w01 = (1.0f - tx) * ty, w11 = tx * ty;
      uint32_t pixel = 0;
      // Channels are blended one at a time so that no carry runs into a neighbour. The four
      // weights add up to 1, and the fraction is cut off: halfway between 10 and 11 gives 10.
      for (const PixelField& f : Layout::kFields) {
        const float v = float(Field(p00, f)) * w00 + float(Field(p10, f)) * w10 + float(Field(p01, f)) * w01 +
                        float(Field(p11, f)) * w11;
        pixel |= uint32_t(v) << f.shift;
      }
      out[size_t(j) * width + i] = Pixel(pixel);
    }
  }
  // Only now may the old block go, because every target pixel was read from it.
  this->Replace(out, width, height);
  return true;
}

template <typename Derived, typename Layout>
bool cColourImage<Derived, Layout>::MakeNormalMap() {
  if (!this->mpPixels) return false;
  const PixelField* f = Layout::kFields;
  // Half of the channel's largest value, so that (n + 1) * s maps -1 to 0 and 1 to the maximum.
  const float s = Layout::kNormalScale;
  const uint32_t alpha = FullAlpha(f[3]);
  auto height = [this, f](int32_t x, int32_t y) { return float(Field(this->GetPixelClamped(x, y), f[2])) / 255.0f; };
  // In raster order each pixel's right and lower neighbours are still
  // unchanged when it is computed.
  for (uint32_t y = 0; y < this->mHeight; ++y) {
    for (uint32_t x = 0; x < this->mWidth; ++x) {
      const float h = height(int32_t(x), int32_t(y));
      // In the last column or row the clamped neighbour is the pixel itself, so the slope there is
      // 0.
      const float dx = height(int32_t(x) + 1, int32_t(y)) - h, dy = height(int32_t(x), int32_t(y) + 1) - h;
      // The 1 under the root keeps it from being zero, even on flat ground.
      const float inv = 1.0f / std::sqrt(dx * dx + dy * dy + 1.0f);
      const float n[3] = {-dx * inv, -dy * inv, inv};
      // The normal's x goes to red, y to green and z to blue. A flat ARGB8888 pixel becomes
      // 0xFF7F7FFF, as 127.5 is cut to 127.
      this->mpPixels[size_t(y) * this->mWidth + x] =
          Pixel(alpha | uint32_t((n[0] + 1.0f) * s) << f[2].shift | uint32_t((n[1] + 1.0f) * s) << f[1].shift |
                uint32_t((n[2] + 1.0f) * s) << f[0].shift);
    }
  }
  return true;
}

template <typename Derived, typename Layout>
template <typename Encode>
bool cColourImage<Derived, Layout>::MakeCubeSide(uint32_t face, uint32_t edge, Encode encode) {
  // The face is tested before Allocate, so a wrong one leaves the image untouched, and the results
  // of CubeDirection below need no check.
  if (face > 5 || !this->Allocate(edge, edge)) return false;
  // Whole-number division: an edge of 4 gives half 2 and offsets -2 to 1, an edge of 3 gives half
  // 1 and offsets -1 to 1.
  const float half = float(edge / 2);
  for (uint32_t y = 0; y < edge; ++y) {
    for (uint32_t x = 0; x < edge; ++x) {
      float d[3];
      CubeDirection(face, half, float(x) - half, float(y) - half, d);
      float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      if (length == 0.0f) {
        // A one-texel face has no offset from its centre: it looks along
        // the face's own axis.
        CubeDirection(face, 1.0f, 0.0f, 0.0f, d);
        length = 1.0f;
      }
      const float n[3] = {d[0] / length, d[1] / length, d[2] / length};
      this->mpPixels[size_t(y) * edge + x] = Pixel(encode(n));
    }
  }
  return true;
}

template <typename Derived, typename Layout>
bool cColourImage<Derived, Layout>::MakeNormalizingCubeSide(uint32_t face, uint32_t edge) {
  const PixelField* f = Layout::kFields;
  const float s = Layout::kNormalScale;
  // The encoder gets unit directions, so each component lies between -1 and 1 and fits its channel
  // after scaling.
  return MakeCubeSide(face, edge, [f, s](const float n[3]) {
    return FullAlpha(f[3]) | uint32_t((n[0] + 1.0f) * s) << f[2].shift | uint32_t((n[1] + 1.0f) * s) << f[1].shift |
           uint32_t((n[2] + 1.0f) * s) << f[0].shift;
  });
}

template <typename Derived, typename Layout>
bool cColourImage<Derived, Layout>::MakeLightCubeSide(uint32_t face, uint32_t edge, float lx, float ly, float lz) {
  const PixelField* f = Layout::kFields;
  // Taken from blue alone; red and green have the same width in each of the three layouts, so one
  // level fits all of them.
  const float m = float((1u << f[0].bits) - 1);
  return MakeCubeSide(face, edge, [f, m, lx, ly, lz](const float n[3]) {
    // A light longer than 1 could leave the channel's range.
    const float level = (lx * n[0] + ly * n[1] + lz * n[2] + 1.0f) * 0.5f * m;
    // Limited before the conversion, since a negative float cannot be turned into uint32_t. With a
    // unit light in ARGB8888, facing it gives 255, a right angle 127 and facing away 0.
    const uint32_t v = level > 0.0f ? (level < m ? uint32_t(level) : uint32_t(m)) : 0u;
    return FullAlpha(f[3]) | v << f[2].shift | v << f[1].shift | v << f[0].shift;
  });
}

// ---- The four classes -------------------------------------------------------------------

bool cImageARGB8888::Blit(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const void* source,
                          uint32_t sourceFormat) {
  return BlitColours<ReadARGB8888>(*this, x, y, width, height, source, sourceFormat);
}

bool cImageARGB8888::HalveColours() {
  if (!mpPixels) return false;
  // The whole pixel is shifted at once, and the mask 0x007F7F7F removes the bit each channel
  // receives from the one above it. Alpha is taken unshifted: 0xFF804020 becomes 0xFF402010.
  for (size_t i = 0, n = size_t(mWidth) * mHeight; i < n; ++i)
    mpPixels[i] = (mpPixels[i] & 0xFF000000u) | ((mpPixels[i] >> 1) & 0x007F7F7Fu);
  return true;
}

bool cImageARGB4444::Blit(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const void* source,
                          uint32_t sourceFormat) {
  return BlitColours<ReadARGB4444>(*this, x, y, width, height, source, sourceFormat);
}

bool cImageARGB4444::HalveColours() {
  if (!mpPixels) return false;
  // The same with 4-bit channels and the mask 0x0777: 0xF842 becomes 0xF421.
  for (size_t i = 0, n = size_t(mWidth) * mHeight; i < n; ++i)
    mpPixels[i] = uint16_t((mpPixels[i] & 0xF000u) | ((mpPixels[i] >> 1) & 0x0777u));
  return true;
}

bool cImageARGB1555::Blit(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const void* source,
                          uint32_t sourceFormat) {
  return BlitColours<ReadARGB1555>(*this, x, y, width, height, source, sourceFormat);
}

bool cImageIndex8::Blit(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const void* source,
                        uint32_t sourceFormat) {
  if (!BlitFits(*this, x, y, width, height, source)) return false;
  // With any other source format the call still returns true once the block fits, but copies
  // nothing.
  if (sourceFormat == kImageFormatIndex8) BlitRows<CopyIndex>(*this, x, y, width, height, source, 1);
  return true;
}

// Indices are picked, not blended, because a value between two indices would name an unrelated
// palette entry. Any change of size is done in one step.
bool cImageIndex8::Resample(uint32_t width, uint32_t height) {
  if (!mpPixels || width == 0 || height == 0 || uint64_t(width) * height > kMaxImagePixels) return false;
  uint8_t* out = new (std::nothrow) uint8_t[size_t(width) * height];
  if (!out) return false;
  const float sx = float(mWidth) / float(width), sy = float(mHeight) / float(height);
  for (uint32_t j = 0; j < height; ++j) {
    // The final 0.5 turns floor into rounding to the nearest row. From 4 rows to 2 this picks rows
    // 1 and 3.
    const int32_t y = int32_t(std::floor(sy * 0.5f - 0.5f + float(j) * sy + 0.5f));
    for (uint32_t i = 0; i < width; ++i) {
      const int32_t x = int32_t(std::floor(sx * 0.5f - 0.5f + float(i) * sx + 0.5f));
      out[size_t(j) * width + i] = GetPixelClamped(x, y);
    }
  }
  Replace(out, width, height);
  return true;
}

// The template members are defined in this source file, so other files can link only to the
// instances made here. A new image class needs its own lines.
template class cImage<cImageARGB8888, uint32_t>;
template class cImage<cImageARGB4444, uint16_t>;
template class cImage<cImageARGB1555, uint16_t>;
template class cImage<cImageIndex8, uint8_t>;
template class cColourImage<cImageARGB8888, LayoutARGB8888>;
template class cColourImage<cImageARGB4444, LayoutARGB4444>;
template class cColourImage<cImageARGB1555, LayoutARGB1555>;
