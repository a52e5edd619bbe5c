// Internal to the rasteriser's files (GraphicsRaster*.cpp): the working
// types of the pixel stage, the small helpers every loop shares and the
// functions one file offers the others. Nothing outside the rasteriser
// includes it; the device's door is GraphicsRaster.h.
//
// Rules: every loop of these files draws exactly the pixels of the general
// loops (GraphicsRasterPixels.cpp), whichever kernel set it belongs to; the
// rasteriser's files are built without contraction (no product fused into a
// sum), so that the kernels' lane arithmetic matches the general loops'.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Platform/GraphicsRaster.h"
#include "Platform/GraphicsVertexStage.h"
#include "Platform/GraphicsWorkers.h"

// AVX2 and AVX-512 kernels are built beside the SSE2 ones and chosen at run time.
#if defined(__x86_64__) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define ZORVEX_RASTER_AVX2 1
#endif

namespace Platform {
namespace raster {

constexpr float kCoordLimit = 4194304.0f;  // texels
// Working arrays of the pixel stage hold up to kChunk pixels of one span.
constexpr int kChunk = 64;

// Room in a chunk for the textured loop's constants of a triangle.
constexpr size_t kTexturedTriangleBytes = 1536;

// The span loops' kernels for every rasteriser; chosen by the first
// rasteriser made unless a caller set them before.
extern RasterKernels gKernels;
extern bool gKernelsChosen;
// The AVX-512 set draws lone spans sixteen pixels at a time and runs the
// AVX2 kernels for the rest, with their constants.
inline bool RunsAvx2Loops(RasterKernels kernels) { return kernels != RasterKernels::Sse2; }

// Rows of a band (see SetRasterBandRows) and lanes (0: DefaultRasterLanes()).
extern uint32_t gBandRows;
extern uint32_t gRasterLanes;
inline uint32_t RasterLanes() { return gRasterLanes != 0 ? gRasterLanes : DefaultRasterLanes(); }

struct C4 {
  int r, g, b, a;
};

inline C4 Unpack(uint32_t c) { return C4{int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255), int(c >> 24)}; }
inline uint32_t Pack(const C4& c) {
  return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
// Round(x / 255) for 0 <= x <= 255 * 255 * 2.
inline int Div255(int x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }
inline int Mul(int a, int b) { return Div255(a * b); }
inline int Lerp(int a, int b, int f) { return Div255(a * f + b * (255 - f)); }

// Plain comparisons compile to min/max instructions; NaN gives `b`.
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }

inline int ToByte(float v) { return int(Min(Max(v * 255.0f + 0.5f, 0.0f), 255.5f)); }

inline bool Compare(uint32_t func, uint32_t a, uint32_t b) {
  switch (func) {
    case kCmpNever: return false;
    case kCmpLess: return a < b;
    case kCmpEqual: return a == b;
    case kCmpLessEqual: return a <= b;
    case kCmpGreater: return a > b;
    case kCmpNotEqual: return a != b;
    case kCmpGreaterEqual: return a >= b;
    default: return true;
  }
}

inline uint32_t StencilOp(uint32_t op, uint32_t s, uint32_t ref) {
  switch (op) {
    case kStencilOpZero: return 0;
    case kStencilOpReplace: return ref & 255;
    case kStencilOpIncrSat: return s < 255 ? s + 1 : 255;
    case kStencilOpDecrSat: return s > 0 ? s - 1 : 0;
    case kStencilOpInvert: return ~s & 255;
    case kStencilOpIncr: return (s + 1) & 255;
    case kStencilOpDecr: return (s - 1) & 255;
    default: return s;
  }
}

// A texel index inside 0..size-1 by the addressing mode, or -1 for the
// border colour.
inline int Address(uint32_t mode, int i, int size) {
  if (uint32_t(i) < uint32_t(size)) return i;
  switch (mode) {
    case kAddressWrap: {
      const int m = i % size;
      return m < 0 ? m + size : m;
    }
    case kAddressMirror: {
      const int period = 2 * size;
      int m = i % period;
      if (m < 0) m += period;
      return m < size ? m : period - 1 - m;
    }
    case kAddressBorder: return -1;
    default: return i < 0 ? 0 : size - 1;
  }
}

inline uint32_t Fetch(const StageSetup& st, const SamplerLevel& level, int x, int y) {
  if (x < 0 || y < 0) return st.border;
  return FetchTexel(st.kind, level.bits, level.pitch, uint32_t(x), uint32_t(y), st.palette, st.paletteCount, st.yuv);
}

// a + (b - a) * w / 256 on all four channels, two at a time, rounded.
inline uint32_t Lerp2(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t iw = 256 - w;
  const uint32_t rb = (((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
  const uint32_t ag = (((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u) & 0xFF00FF00u;
  return rb | ag;
}

// Floor of v in 24.8 fixed point; v is first held to +-kCoordLimit texels,
// which keeps wrapping exact for any coordinate a game passes.
inline int32_t FixedFloor8(float v) {
  const float t = Min(Max(v, -kCoordLimit), kCoordLimit) * 256.0f;
  int32_t i = int32_t(t);
  if (float(i) > t) --i;
  return i;
}

// Per-span choice of levels and filter for one stage.
struct StageSpan {
  uint32_t level0 = 0, level1 = 0;
  int mix = 0;  // 0..256 towards level1
  bool linear = false;
};

// The bilinear footprints of a chunk's pixels in its one or two levels, made
// four at a time: byte offsets of the top and bottom rows' left texels, the
// step to the right texel (4 unless the pair wraps or clamps) and the
// weights across and down, as w | w << 16.
struct TexturedFootprints {
  int32_t top[2][kChunk], bottom[2][kChunk], across[2][kChunk];
  uint32_t weightAcross[2][kChunk];
  uint32_t weightDown[kChunk][2];  // both levels' side by side
  uint32_t down[2][kChunk];        // the same, level by level (the AVX2 loop)
};

// Fixed-point coordinates of a chunk for the two levels of a stage.
struct ChunkCoordinates {
  int32_t u0[kChunk], v0[kChunk], u1[kChunk], v1[kChunk];
};

inline bool PowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// How the textured span loops address texels along an axis, as Address does.
enum class AxisMode { Clamp, Wrap, Mirror };

// How a span of a stage can be sampled by the 32-bit bilinear loops: -1 when
// they do not apply (point filtering, other formats or addressing), else
// kWrappedU and kWrappedV bits for wrapped axes and kMirroredU and kMirroredV
// bits for mirrored ones (power-of-two sizes both); clamped otherwise.
constexpr int kWrappedU = 1, kWrappedV = 2, kMirroredU = 4, kMirroredV = 8;

inline uint32_t Ch(uint32_t c, int shift) { return (c >> shift) & 255; }

inline uint32_t TargetBytes(TargetKind kind) {
  return (kind == TargetKind::Argb8888 || kind == TargetKind::Xrgb8888) ? 4 : 2;
}

// A triangle's planes: depth, 1/w and each attribute over w, as a value at
// the first corner and steps per pixel across and down.
struct Planes {
  const Rasteriser::RasterVertex* origin;
  float dzdx, dzdy, dqdx, dqdy;
  float dadx[kMaxAttributes], dady[kMaxAttributes];
  bool perspective;  // false when all corners share one w
  bool flatDiffuse;  // and the diffuse colour is the same everywhere
  float constantW;
  uint32_t flatColour;  // that colour as the span loops make it, when flatDiffuse
};

// The commonest draws of a frame, for the textured span loop: one stage
// over a 32-bit texture and the diffuse colour whose colour and alpha each
// are their product or one of them passed through (sprites modulate both;
// text takes its colour from the diffuse one and its alpha from the
// product); depth tested without stencil (or no depth at all); nothing
// after the combiner but a plain write or blending by source alpha. The
// same stage with no texture bound (its texels read as white, as particles
// without theirs draw), with a texture of one colour or whose texels are not
// read, or no stage at all takes the loop without texels. Draws whose pixels
// go on to fog, an alpha test, a write mask or other blending take the loop
// for their colours only (its tail): it leaves them with their depths and
// live pixels in the chunk, and the general pixel writer finishes them. The
// AVX2 loop finishes fog (but the exponential tables), the alpha test and
// write masks itself.
struct TexturedPlan {
  enum class Fog : uint8_t { None, Linear, Step, Factor };
  enum class Source : uint8_t { Modulate, Texture, Diffuse };
  Source colour = Source::Modulate;
  Source alpha = Source::Modulate;
  uint8_t depthPasses = 7;  // passing orders of new against stored depth: 1 less, 2 equal, 4 greater
  // Finished by the loop (not the tail): the fog factor as FogPass makes
  // it (Linear with a range, Step without, Factor the attribute as it
  // stands), and the alpha test, before which depth is not written.
  Fog fog = Fog::None;
  uint8_t alphaPasses = 7;  // as depthPasses, of the alpha against the reference
  // Flags as bits, so that the plan keeps its size and the rasteriser's
  // allocations their places in the heap.
  bool blend : 1 = false;         // source alpha over the target, else a plain write
  bool screen : 1 = false;        // and blending is source x (1 - target) + target instead
  bool add : 1 = false;           // or source x factor + target, the factor source alpha
  bool addInverse : 1 = false;    // or 1 - target alpha
  bool opaqueTarget : 1 = false;  // the target's alpha reads as 255
  bool opaqueTexels : 1 = false;  // the texture's alpha reads as 255
  bool texels : 1 = true;         // false: nothing is sampled; every texel reads as `texel`
  bool depthWrite : 1 = false;
  bool tail : 1 = false;  // colours into the chunk for the general pixel writer; the target is not touched
  bool alphaTest : 1 = false;
  uint32_t texel = 0xFFFFFFFFu;  // white when no texture is bound
};

// What the pixel stage of a draw does, decided once per triangle.
struct PixelPlan {
  bool earlyTests;  // depth and stencil before shading (nothing can discard after)
  bool needShade;
  // The plain depth test: 24-bit depth, no stencil, no discard after it.
  bool plainDepth;
  // Shaded colours go straight to a 32-bit target: no specular, alpha test,
  // fog, blending or write mask.
  bool plainWrite;
  // The textured span loop applies: see TexturedPlan.
  bool textured;
  // Pixels are finished by WritePixelsByPasses.
  bool passWrites;
  TexturedPlan texturedPlan;
  // The stages whose texels' alpha, all 0, makes a pixel's final alpha 0,
  // which then cannot change the target; 0 when there are none (see
  // ZeroAlphaStages).
  uint32_t zeroAlphaStages;
  float depthScale;
  uint32_t depthMax, depthBytes, colourBytes;
};

// What a stage-0 argument names plainly: at stage 0 the current colour is

// Whether a triangle's w changes over it, from its corners alone.
inline bool Perspective(const Rasteriser::RasterVertex& v0, const Rasteriser::RasterVertex& v1,
                        const Rasteriser::RasterVertex& v2) {
  return !(v0.q == v1.q && v1.q == v2.q);
}

// Per stage and level of a draw's zero-alpha stages, the box of texels whose
// alpha is not 0, found at the first chunk that asks. It keeps the size it
// had with one stage's levels, so the rasteriser's allocations keep their
// places in the heap.
struct AlphaBoxes {
  static constexpr uint32_t kSlots = 23;
  uint32_t count = 0;      // boxes found; past kSlots the oldest slot is taken again
  uint8_t key[kSlots];     // stage << 4 | level
  int16_t box[kSlots][4];  // x0, y0, x1, y1 inclusive; x0 > x1 when empty
};
static_assert(sizeof(AlphaBoxes) == 4 + kMaxMipLevels * 16 && kMaxTextureSize <= 32768);

// Draws a chunk of a span; returns the pixels drawn.
using TexturedChunkLoop = uint32_t (*)(const DrawSetup&, const Planes&, const PixelPlan&, const StageSpan&, float,
                                       float, int, uint8_t*, uint8_t*, Rasteriser::Chunk&);
// Draws two triangles' spans of a row side by side as one chunk.
using TexturedPairLoop = uint32_t (*)(const DrawSetup&, const Planes&, const Planes&, uint32_t, float, float, float,
                                      float, int, int, uint8_t*, uint8_t*, Rasteriser::Chunk&);

// A level as the textured span loop reads it, held in registers: stores
// to the target may alias anything reached through a pointer.
struct LevelView {
  const uint8_t* bits;
  int32_t pitch, width, height;
  float scaleU, scaleV;
};

// std::ceil as an int for values held inside the viewport: a truncation is
// the ceiling at or below zero and one short of it above, so one compare
// makes it exact for any float of int range.
inline int CeilToInt(float v) {
  const int i = int(v);
  return i + int(float(i) < v);
}

// The corners in order down the screen, and the rows whose centres lie in
// [top, bottom) within the viewport.
struct RowSpan {
  const Rasteriser::RasterVertex *top, *mid, *bot;
  int y0, y1;
};

// The corners in order down the screen only (rows left at 0).
inline RowSpan CornersDown(const Rasteriser::RasterVertex& v0, const Rasteriser::RasterVertex& v1,
                           const Rasteriser::RasterVertex& v2) {
  RowSpan r{&v0, &v1, &v2, 0, 0};
  if (r.mid->y < r.top->y) std::swap(r.mid, r.top);
  if (r.bot->y < r.mid->y) std::swap(r.bot, r.mid);
  if (r.mid->y < r.top->y) std::swap(r.mid, r.top);
  return r;
}

inline RowSpan RowsOf(const DrawSetup& s, const Rasteriser::RasterVertex& v0, const Rasteriser::RasterVertex& v1,
                      const Rasteriser::RasterVertex& v2) {
  RowSpan r = CornersDown(v0, v1, v2);
  const float clipTop = float(s.clipY0), clipBottom = float(s.clipY1);
  r.y0 = CeilToInt(Min(Max(r.top->y - 0.5f, clipTop), clipBottom));
  r.y1 = CeilToInt(Min(Max(r.bot->y - 0.5f, clipTop), clipBottom));
  return r;
}

// The floats of a corner the pixel stage reads: position and attributes.
inline uint32_t CornerFloats(const DrawSetup& s) { return 4 + s.attributeCount; }

// A triangle's edges, walked row by row.
struct RowEdges {
  const Rasteriser::RasterVertex *top, *mid, *bot;
  float slopeLong, slopeTop, slopeBottom;
  explicit RowEdges(const RowSpan& rows)
      : top(rows.top),
        mid(rows.mid),
        bot(rows.bot),
        slopeLong((bot->x - top->x) / (bot->y - top->y)),
        slopeTop(mid->y > top->y ? (mid->x - top->x) / (mid->y - top->y) : 0.0f),
        slopeBottom(bot->y > mid->y ? (bot->x - mid->x) / (bot->y - mid->y) : 0.0f) {}
  // The pixels [xs, xe) of the row whose centres lie at cy, within the
  // viewport's columns.
  [[gnu::always_inline]] void Span(float cy, float clipLeft, float clipRight, int* xs, int* xe) const {
    const float xLong = top->x + (cy - top->y) * slopeLong;
    const float xShort = cy < mid->y ? top->x + (cy - top->y) * slopeTop : mid->x + (cy - mid->y) * slopeBottom;
    const float left = Min(xLong, xShort), right = Max(xLong, xShort);
    *xs = CeilToInt(Min(Max(left - 0.5f, clipLeft), clipRight));
    *xe = CeilToInt(Min(Max(right - 0.5f, clipLeft), clipRight));
  }
};

// Sampling (GraphicsRasterSample.cpp)
void ChooseLevels(const StageSetup& st, float lod, StageSpan* out);
uint32_t Sample(const StageSetup& st, const StageSpan& span, const float* coord);
int BilinearAddressing(const StageSetup& st, const StageSpan& span);
bool SampleChunkFast(const StageSetup& st, const StageSpan& span, const float* u, const float* v, const uint8_t* live,
                     uint32_t* out, int n, ChunkCoordinates& at, TexturedFootprints& footprints);

// The draw's plan and a triangle's planes (GraphicsRasterSetup.cpp)
bool SamplesItsTarget(const DrawSetup& s);

// Counts pixels into the open visibility test: lanes drawing bands of one
// queue may count into it at once.
inline void AddVisible(const DrawSetup& s, uint32_t pixels) {
  if (pixels) std::atomic_ref<uint32_t>(*s.visibility).fetch_add(pixels, std::memory_order_relaxed);
}
uint8_t DepthPasses(uint32_t func);
PixelPlan PlanPixels(const DrawSetup& s);
Planes PlanesOf(const DrawSetup& s, const Rasteriser::RasterVertex& v0, const Rasteriser::RasterVertex& v1,
                const Rasteriser::RasterVertex& v2, float inv);
void ChooseSpanLevels(const DrawSetup& s, const Planes& p, float ox, float oy, int pixels, StageSpan* spans);
bool LevelsFollowDetail(const DrawSetup& s);

// The general loops (GraphicsRasterPixels.cpp)
const uint32_t* CombineChunk(const DrawSetup& s, const StageSpan* spans, Rasteriser::Chunk& c, int n);
template <bool kW = true>
void InterpolateDepth(const Planes& p, const PixelPlan& plan, float cx, float oy, int count, Rasteriser::Chunk& c);
void InterpolateAttributes(const Planes& p, float cx, float oy, int count, uint32_t first, uint32_t end,
                           Rasteriser::Chunk& c);
void Interpolate(const DrawSetup& s, const Planes& p, const PixelPlan& plan, float cx, float oy, int count,
                 Rasteriser::Chunk& c);
void FogAttribute(const DrawSetup& s, const Planes& p, float cx, float oy, int count, Rasteriser::Chunk& c);
int EarlyTests(const DrawSetup& s, const PixelPlan& plan, uint8_t* depthAt, int count, Rasteriser::Chunk& c);
void ColoursOf(const DrawSetup& s, int count, Rasteriser::Chunk& c);
uint32_t WritePixels(const DrawSetup& s, const PixelPlan& plan, const uint32_t* colours, uint8_t* colourAt,
                     uint8_t* depthAt, int count, const Rasteriser::Chunk& c);
uint32_t WritePixelsByPasses(const DrawSetup& s, const PixelPlan& plan, const uint32_t* colours, uint8_t* colourAt,
                             uint8_t* depthAt, int count, Rasteriser::Chunk& c, bool depthTested = false);

// Pixels that read only alpha-0 texels (GraphicsRasterAlpha.cpp)
bool AlphaTestPasses(const DrawSetup& s, const Planes& p, const PixelPlan& plan, const Rasteriser::RasterVertex& v1,
                     const Rasteriser::RasterVertex& v2, int y0, int y1);
bool RowsSurelyZero(const DrawSetup& s, const Planes& p, const PixelPlan& plan, const StageSpan* spans, float cx,
                    int count, float oyTop, float oyBottom, AlphaBoxes& boxes);
uint32_t SurelyZeroChunk(const DrawSetup& s, const Planes& p, const PixelPlan& plan, float cx, float oy, int count,
                         uint8_t* depthAt, Rasteriser::Chunk& c);
bool ZeroAlphaChunk(const DrawSetup& s, const Planes& p, const PixelPlan& plan, const StageSpan* spans, float cx,
                    float oy, int count, uint8_t* depthAt, Rasteriser::Chunk& c, AlphaBoxes& boxes, uint32_t* drawn);
void ZeroAlphaRow(const DrawSetup& s, const Planes& p, const PixelPlan& plan, const StageSpan* spans, int xs, int xe,
                  float originX, float oy, AlphaBoxes& boxes, int* left, int* right);

// A kernel set's loop for a span's addressing (BilinearAddressing), from
// `Loops`, whose `Of<kU, kV, kTwoLevels, kTexels>` are its loops of type
// `Loops::Fn`. Mirrored axes are few in a frame: their loops are made for
// one level with the other axis clamped or wrapped, and the general loops
// draw the rest (null). Each set calls it with its own `Loops`, so every
// instantiation is compiled for that set alone.
template <class Loops>
typename Loops::Fn LoopByAddressing(int addressing, bool two, bool texels) {
  using enum AxisMode;
  if (!texels) return Loops::template Of<Clamp, Clamp, false, false>;
  switch (addressing) {
    case kWrappedU | kWrappedV:
      return two ? Loops::template Of<Wrap, Wrap, true, true> : Loops::template Of<Wrap, Wrap, false, true>;
    case kWrappedU:
      return two ? Loops::template Of<Wrap, Clamp, true, true> : Loops::template Of<Wrap, Clamp, false, true>;
    case kWrappedV:
      return two ? Loops::template Of<Clamp, Wrap, true, true> : Loops::template Of<Clamp, Wrap, false, true>;
    case 0: return two ? Loops::template Of<Clamp, Clamp, true, true> : Loops::template Of<Clamp, Clamp, false, true>;
    case kMirroredU: return two ? nullptr : Loops::template Of<Mirror, Clamp, false, true>;
    case kMirroredU | kWrappedV: return two ? nullptr : Loops::template Of<Mirror, Wrap, false, true>;
    case kMirroredV: return two ? nullptr : Loops::template Of<Clamp, Mirror, false, true>;
    case kWrappedU | kMirroredV: return two ? nullptr : Loops::template Of<Wrap, Mirror, false, true>;
    default: return nullptr;
  }
}

// The kernel sets' textured span loops (GraphicsRasterSse2.cpp,
// GraphicsRasterAvx2.cpp, GraphicsRasterAvx512.cpp) for a span's addressing
// (BilinearAddressing) and levels (`two`: two are mixed); null when the
// general loops must draw it. Without `texels` the loop samples nothing.
TexturedChunkLoop TexturedLoopForSse2(int addressing, bool two, bool texels);
#if defined(ZORVEX_RASTER_AVX2)
TexturedChunkLoop TexturedLoopForAvx2(int addressing, bool two, bool texels);
TexturedChunkLoop TexturedLoopForAvx512(int addressing, bool two, bool texels);
// The AVX2 loop for two triangles' spans side by side in a row.
TexturedPairLoop PairLoopForAvx2(int addressing, bool two, bool texels);
// Makes the constants of a triangle the AVX2 and AVX-512 loops read.
void PrepareTexturedAvx2(const DrawSetup& s, const Planes& p, const PixelPlan& plan, const StageSpan& span,
                         Rasteriser::Chunk& c, uint32_t slot, bool sameTriangle, bool passes);
// SampleChunk32 on AVX2 for the first whole groups of eight pixels of a
// chunk, dead ones too (their texels are not used); returns the pixels done.
int SampleChunkAvx2(const StageSetup& st, const StageSpan& span, int addressing, const float* u, const float* v,
                    uint32_t* out, int n, TexturedFootprints& at);
#endif

}  // namespace raster

struct Rasteriser::Chunk {
  raster::ChunkCoordinates coordinates;
  raster::TexturedFootprints footprints;
  float w[raster::kChunk];
  float attr[kMaxAttributes][raster::kChunk];  // perspective-corrected
  uint32_t depth[raster::kChunk];
  uint8_t live[raster::kChunk];
  uint32_t diffuse[raster::kChunk], specular[raster::kChunk], texture[raster::kChunk], factor[raster::kChunk];
  uint32_t colours[3][raster::kChunk];  // current, temp and the result being made
  uint32_t args[3][raster::kChunk];     // arguments changed by their modifiers
  // The AVX2 textured loop's constants of the triangle being drawn.
  // Two: the triangles of a quad are drawn a row of both at a time.
  alignas(32) unsigned char texturedTriangle[2][raster::kTexturedTriangleBytes];
  uint32_t texturedSlot = 0;          // the one a span of a single triangle reads
  uint32_t texturedDrawMade = 0;      // slots holding the current draw's part
  raster::StageSpan texturedSpan[2];  // the levels each slot holds
};

struct Rasteriser::Plan {
  raster::PixelPlan pixels;
  raster::AlphaBoxes alphaBoxes;
  bool levelsPerSpan;  // a stage's levels or filter follow the level of detail
};

}  // namespace Platform
