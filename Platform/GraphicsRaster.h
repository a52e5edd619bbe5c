// Internal to the graphics device: the software rasteriser. The device turns
// its states into one `DrawSetup` per draw; the rasteriser projects and clips
// the shaded vertices and fills triangles span by span.
//
// Rules:
// - Pixel centres lie at (x + 0.5, y + 0.5); a pixel is drawn when its centre
//   is inside the triangle, with the top-left rule for centres on an edge, so
//   triangles that share an edge never both draw a pixel of it.
// - Clipping is against the near plane (z >= 0), the far plane (z <= w), a
//   guard band of kGuardBand times the view on x and y, and w above a small
//   epsilon; the viewport rectangle clips the rest per span. An edge is cut
//   from its inside end, so two triangles that walk a shared edge in
//   opposite directions cut it at the same point and stay watertight.
// - Attributes are interpolated with perspective correction (1/w); when all
//   three vertices share one w the per-pixel division is skipped.
// - The pixel stage works on chunks of up to 64 pixels of a span: attributes,
//   depth, sampling and each texture-stage operation are loops whose
//   decisions are made once per chunk, not per pixel.
// - The commonest draws (one 32-bit texture and the diffuse colour, each
//   channel group their product or one of them, as sprites and text use
//   them; bilinear or trilinear, opaque or blended by source alpha) take a
//   loop of their own, chosen per triangle and span, that draws exactly what
//   the general loops draw; so do the same draws with no texture bound or no
//   stage enabled.
//   The same stage followed by fog, an alpha test, other blending or a write
//   mask takes that loop for its colours and a pixel writer that works in
//   passes over the chunk (as do the general loops for 32-bit targets).
// - Colours in the pixel pipeline are 8 bits per channel; a product of two
//   channels is rounded (a × b / 255).
// - A draw's triangles are kept until its end and then drawn band by band
//   of rows, each band's triangles in the draw's order, so that a band's
//   colour and depth stay in the cache while the draw covers it. Rows are
//   drawn whole, so every pixel is what drawing triangle by triangle gives,
//   in the same order; a draw that samples its own target or depth is drawn
//   triangle by triangle.
//   Two triangles in a row over the same rows (a quad's halves, as text and
//   sprites draw) are walked together, a row of both in one chunk where
//   their spans meet; each pixel still takes its own triangle's planes.
// - With more than one lane (see SetRasterThreads) draws are queued rather
//   than drawn: their triangles are kept in submission order, each with its
//   draw's setup, until something reads or changes memory they touch. Then
//   the bands of rows are shared out among the lanes, each band drawn whole
//   by one lane, every draw's triangles in the order they came, so every
//   pixel is what one lane draws. SettleQueuedDraws draws the queue: every
//   door that reads or writes device memory (a surface's or texture's data,
//   locks, a palette's lock, releases), presents, visibility results and
//   statistics call it first. Draws to other targets join the queue, since
//   bands map the rows of every target alike; a draw or clear that samples
//   memory a queued draw writes, writes memory one samples, or writes a
//   queued target's memory laid out in other rows starts a part of the
//   queue of its own, whose bands are drawn once every band before it is
//   (as a copy of the frame into a smaller target, and the draws that
//   sample that copy, need): the lanes go on through the parts without
//   the frame waiting for them at each. Draws that sample their own target
//   or sample memory that may change with no call to the device are not
//   left in the queue. A visibility test's draws are queued too, counting
//   into their test (see AddVisible).
// - Nothing allocates while drawing: the vertex caches are made once, the
//   lanes and their threads at the first draw that shares its bands, the
//   queue at the first draw queued.
#pragma once

#include <cstdint>

#include "Platform/GraphicsFormats.h"
#include "Platform/GraphicsTexel.h"
#include "Platform/GraphicsTypes.h"

namespace Platform {

enum class TargetKind : uint8_t { Argb8888, Xrgb8888, Rgb565, Argb1555, Xrgb1555, Argb4444 };
enum class DepthKind : uint8_t { None, D24S8, D16 };

// The rasteriser's kind of a drawable colour format; false for others.
inline bool TargetKindOf(Format format, TargetKind* out) {
  switch (format) {
    case kFormatA8R8G8B8:
    case kFormatLinA8R8G8B8: *out = TargetKind::Argb8888; return true;
    case kFormatX8R8G8B8:
    case kFormatLinX8R8G8B8: *out = TargetKind::Xrgb8888; return true;
    case kFormatR5G6B5:
    case kFormatLinR5G6B5: *out = TargetKind::Rgb565; return true;
    case kFormatA1R5G5B5:
    case kFormatLinA1R5G5B5: *out = TargetKind::Argb1555; return true;
    case kFormatX1R5G5B5:
    case kFormatLinX1R5G5B5: *out = TargetKind::Xrgb1555; return true;
    case kFormatA4R4G4B4:
    case kFormatLinA4R4G4B4: *out = TargetKind::Argb4444; return true;
    default: return false;
  }
}

// Depth formats by size: 32 bits hold depth over stencil, 16 bits depth only.
inline DepthKind DepthKindOf(Format format) {
  switch (BytesPerPixel(format)) {
    case 4: return DepthKind::D24S8;
    case 2: return DepthKind::D16;
    default: return DepthKind::None;
  }
}

// Diffuse (4), specular (3), fog (1) and three coordinates per stage.
constexpr uint32_t kMaxAttributes = 4 + 3 + 1 + 3 * kMaxTextureStages;

struct SamplerLevel {
  const uint8_t* bits = nullptr;
  uint32_t pitch = 0;
  int32_t width = 0, height = 0;
  float scaleU = 0.0f, scaleV = 0.0f;  // coordinate to texel: the size, or 1 for texel coordinates
};

struct StageSetup {
  uint32_t colorOp, colorArg[3], alphaOp, alphaArg[3], resultArg;

  bool readsTexture = false;  // an argument of the stage is the texture
  bool textured = false;      // and a texture with memory is bound
  TexelKind kind = TexelKind::None;
  bool cube = false;
  bool yuv = false;
  bool ownedTexels = false;  // only the device's doors write the memory (not a header's)
  // Memory that may change with no call to the device: a header's, unless
  // it shows one of the device's own buffers (written by draws and doors).
  bool writtenUnseen = false;
  uint32_t levelCount = 0;
  uint32_t firstLevel = 0;
  SamplerLevel levels[6][kMaxMipLevels];
  const uint32_t* palette = nullptr;
  uint32_t paletteCount = 0;
  uint32_t addressU = kAddressWrap, addressV = kAddressWrap;
  uint32_t border = 0;
  uint32_t magFilter = kFilterPoint, minFilter = kFilterPoint, mipFilter = kFilterNone;
  float lodBias = 0.0f;
  bool alphaKill = false;
  uint32_t texCoordSet = 0;
  uint8_t attribute = 0;   // first coordinate in the attribute array
  uint8_t components = 0;  // 2, or 3 for cube textures
};

struct DrawSetup {
  uint8_t* colour = nullptr;
  uint32_t colourPitch = 0;
  TargetKind colourKind = TargetKind::Argb8888;
  uint8_t* depth = nullptr;
  uint32_t depthPitch = 0;
  DepthKind depthKind = DepthKind::None;
  int32_t clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;  // viewport within the target

  float viewX = 0, viewY = 0, viewHalfWidth = 0, viewHalfHeight = 0, viewMinZ = 0, viewScaleZ = 1;
  bool screenSpace = false;

  bool zEnable = true, zWrite = true;
  uint32_t zFunc = kCmpLessEqual;
  bool stencilEnable = false;
  uint32_t stencilFunc = kCmpAlways, stencilRef = 0, stencilMask = 0xFF, stencilWriteMask = 0xFF;
  uint32_t stencilFail = kStencilOpKeep, stencilZFail = kStencilOpKeep, stencilPass = kStencilOpKeep;
  bool alphaTest = false;
  uint32_t alphaFunc = kCmpAlways, alphaRef = 0;
  bool blend = false;
  uint32_t srcBlend = kBlendOne, destBlend = kBlendZero, blendOp = kBlendOpAdd, blendColor = 0;
  uint32_t writeMask = 0xFFFFFFFFu;  // byte mask over ARGB
  bool shadeColour = true;           // false when no colour reaches the target
  bool fog = false;
  uint32_t fogMode = kFogNone;
  float fogStart = 0, fogEnd = 1, fogDensity = 1;
  uint32_t fogColor = 0;
  bool specular = false;
  uint32_t cull = kCullNone;
  uint32_t textureFactor = 0xFFFFFFFFu;

  uint32_t stageCount = 0;  // stages before the first disabled one
  StageSetup stages[kMaxTextureStages];

  bool specularAttribute = false;
  uint8_t specularOffset = 0, fogOffset = 0, attributeCount = 4;

  uint32_t* visibility = nullptr;  // counts drawn pixels while a test is open
};

// The instruction sets the span loops have kernels for. SSE2 runs on every
// x86-64 processor; AVX2 where the processor has it (and POPCNT); AVX-512
// where it has AVX-512 F and BW as well.
enum class RasterKernels : uint8_t { Sse2, Avx2, Avx512 };

// Forgets what the rasteriser keeps across draws about the texels in
// [begin, end): called by every door to device memory that may write it.
void ForgetTexels(const uint8_t* begin, const uint8_t* end);

// Whether this processor and build run a set's kernels.
bool RasterKernelsSupported(RasterKernels kernels);
// The kernels every rasteriser draws with from now on; false (and no
// change) for a set this processor cannot run. Unless set before, the first
// rasteriser allocated picks the best the processor runs.
bool SetRasterKernels(RasterKernels kernels);
RasterKernels GetRasterKernels();

// Leaves out the stages of a draw whose results never reach the target,
// given its shaded vertices; true when it did. The setup then draws the same
// pixels with fewer stages.
bool ReduceToLastStage(DrawSetup* setup, const ShadedVertex* shaded, uint32_t count);

// Rows per band of the banded drawing for every rasteriser; 0 draws each
// triangle as it comes. Pixels are the same either way.
void SetRasterBandRows(uint32_t rows);
uint32_t GetRasterBandRows();

// Lanes every rasteriser draws a large draw's bands on, the calling thread
// among them; 1 draws on the calling thread only, 0 (the default) takes
// DefaultRasterLanes(). Pixels are the same for any count.
void SetRasterThreads(uint32_t lanes);
uint32_t GetRasterThreads();

// Draws whatever a rasteriser has queued; any thread may call it (the
// queue is drawn under a lock that drawing holds too).
void SettleQueuedDraws();

// Gives back device memory [begin, end) that queued draws may still read or
// write: release(begin, end) is called at once when nothing is queued, else
// once the queue is drawn, so a released texture does not make the frame
// wait for the lanes.
using ReleaseMemory = void (*)(uint8_t* begin, uint8_t* end);
void ReleaseAfterQueuedDraws(ReleaseMemory release, uint8_t* begin, uint8_t* end);

// A rectangle of a target and its depth cleared to one value: bits of a
// pixel outside a mask keep their value.
struct ClearSetup {
  uint8_t* colour = nullptr;  // null: the colour is kept
  uint32_t colourPitch = 0, colourBytes = 4, colourValue = 0, colourMask = 0;
  uint8_t* depth = nullptr;  // null: depth and stencil are kept
  uint32_t depthPitch = 0, depthBytes = 4, depthValue = 0, depthMask = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// Clears rows [y0, y1) of the rectangle (within it).
void ClearRows(const ClearSetup& clear, int32_t y0, int32_t y1);

struct RasterStatistics {
  uint64_t triangles = 0;
  uint64_t pixels = 0;
};

class Rasteriser {
 public:
  Rasteriser() = default;
  ~Rasteriser();
  Rasteriser(const Rasteriser&) = delete;
  Rasteriser& operator=(const Rasteriser&) = delete;

  bool Allocate();
  // Room for kMaxDrawVertices; the vertex program writes here.
  ShadedVertex* Shaded() { return mpShaded; }

  // After the program wrote `count` vertices: project, classify, and keep
  // the setup for the triangles that follow.
  void Begin(const DrawSetup* setup, uint32_t count);
  void Triangle(uint32_t a, uint32_t b, uint32_t c);
  // After the draw's last triangle: draws the triangles kept for bands.
  void End();
  // Clears in its turn among the draws: queued with them when they are
  // queued, else at once.
  void Clear(const ClearSetup& clear);

  RasterStatistics stats;
  struct Chunk;         // working arrays of the pixel stage
  struct RasterVertex;  // a corner in pixels, its attributes over w

 private:
  struct Projected;
  struct Plan;  // what the pixel stage of the current draw does
  Plan& DrawPlan();

  void Gather(const ShadedVertex& v, float* out) const;
  void ToRaster(const float* clip, const float* attributes, RasterVertex* out) const;
  const RasterVertex& Corner(uint32_t index);
  void ClipAndDraw(uint32_t a, uint32_t b, uint32_t c, uint32_t outside);
  void Fill(const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2);
  void FillRows(const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2, float area, int rowStart,
                int rowEnd);
  void DrawBands();
  // Draws the triangles [first, end) `kept` keeps over rows [band,
  // bandEnd); `queued`: those of its queue, each with its own draw.
  void DrawBand(const Rasteriser& kept, int band, int bandEnd, uint32_t first, uint32_t end, bool queued);
  void KeptRows(uint32_t first, uint32_t end, int* top, int* bottom) const;
  struct Lanes;  // the other lanes' rasterisers and the pool they draw on
  bool ShareBands(bool queued);
  float PixelsOf(uint32_t first, uint32_t end, bool queued) const;
  bool MakeLanes();
  void PublishPart(uint32_t queuePart, uint32_t first, uint32_t end, uint32_t mostBandRows);
  void StartLanes(bool queued);
  void FinishLanes();
  struct QueuedDraw;  // a queued draw's setup and plan
  struct Queue;       // queued draws and their triangles
 public:
  struct MemoryUse;  // a run of memory a queued draw writes or samples

 private:
  static uint32_t UsesOf(const DrawSetup& s, MemoryUse* targets, MemoryUse* samples, uint32_t* sampleCount);
  static uint32_t UsesOf(const ClearSetup& c, MemoryUse* targets);
  bool JoinUses(const MemoryUse* targets, uint32_t targetCount, const MemoryUse* samples, uint32_t sampleCount);
  void QueueUses(const MemoryUse* targets, uint32_t targetCount, const MemoryUse* samples, uint32_t sampleCount);
  static void ForgetTargetTexels(const MemoryUse* targets, uint32_t count);
  friend void SettleQueuedDraws();
  friend void ReleaseAfterQueuedDraws(ReleaseMemory release, uint8_t* begin, uint8_t* end);
  bool MakeQueue();
  bool StartPart();
  void PlanQueuedDraws(uint32_t first, uint32_t end);
  void DrawQueue();
  void UseDraw(const QueuedDraw& draw);
  static void LaneJob(uint32_t lane, void* user);
  void FillPair(const RasterVertex* a, float areaA, const RasterVertex* b, float areaB, int rowStart, int rowEnd);

  const DrawSetup* mpSetup = nullptr;
  ShadedVertex* mpShaded = nullptr;
  Projected* mpProjected = nullptr;
  RasterVertex* mpCorners = nullptr;  // vertices of the current draw as triangle corners,
  uint32_t* mpGathered = nullptr;     // each made when this holds mDrawStamp
  uint32_t mDrawStamp = 0;            // one more per draw
  Chunk* mpChunk = nullptr;
  Plan* mpPlan = nullptr;
  bool mPlanned = false;  // mpPlan holds the current draw's plan
  // The rows the kept triangles cover between them (targets are at most
  // kMaxTextureSize rows); beside mPlanned, the rasteriser keeps its size.
  uint16_t mKeptTop = 0, mKeptBottom = 0;

  struct Kept;                    // a triangle kept for the bands: its rows and area
  float* mpKeptFloats = nullptr;  // three corners per kept triangle, as much of each as the draw reads
  Kept* mpKept = nullptr;
  uint32_t mKeptCount = 0;
  uint32_t mBandRows = 0;                      // of the current draw; 0 when it is not banded
  Lanes* mpLanes = nullptr;                    // made at the first draw that shares its bands
  bool mKeepAll = false;                       // the draw may share its bands: every triangle is kept
  uint32_t mKeptFloatsUsed = 0;                // by the kept triangles
  uint32_t mKeptRoom = 0, mKeptFloatRoom = 0;  // of the arrays mpKept and mpKeptFloats point at
  Kept* mpOwnKept = nullptr;                   // the arrays of draws not queued
  float* mpOwnKeptFloats = nullptr;
  Queue* mpQueue = nullptr;   // made at the first draw queued
  bool mQueueing = false;     // the current draw goes to the queue
  bool mSettleAtEnd = false;  // and is drawn at its end
  uint32_t mDraw = 0;         // its record in the queue
};

}  // namespace Platform
