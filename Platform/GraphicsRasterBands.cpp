// The rasteriser's draws and their triangles: a draw's set-up and the
// projection of its vertices, triangles kept for bands of rows, the queue of
// draws with more than one lane, and the lanes that share its bands. See
// GraphicsRaster.h for the rules of the bands and the queue.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

#include "Platform/GraphicsRasterLocal.h"
#include "Platform/System.h"

namespace Platform {
using namespace raster;

namespace {

// Below about this many pixels a draw's bands are drawn on the calling
// thread: waking the lanes would cost more than they save.
constexpr float kSharedPixels = 8192.0f;
// Bands of shared draws are no lower than this (unless the draw's own
// bands are), so a triangle is set up only a few times over.
constexpr int kFewestSharedRows = 12;
// Room for the triangles a draw keeps before its bands are drawn; a draw
// with more draws its bands each time the room is full.
constexpr uint32_t kKeptTriangles = 2048;
constexpr uint32_t kKeptFloats = 65536;
// Room of the queue: its draws and their triangles. A queue that is full is
// drawn and starts again, the frame waiting for every lane: a four-player
// frame holds some 750 draws, so the room holds a whole frame's.
constexpr uint32_t kQueuedDraws = 1024;
constexpr uint32_t kQueuedTriangles = 32768;
constexpr uint32_t kQueuedFloats = kQueuedTriangles * 48;
// Room for the memory the queued draws touch; a draw that finds no room
// draws the queue first.
constexpr uint32_t kQueuedTargets = 16;
constexpr uint32_t kQueuedSamples = 64;
// Parts of the queue one after another (see Queue); the queue is drawn when
// a draw would start one more.
constexpr uint32_t kQueuedParts = 32;

}  // namespace

struct Rasteriser::Kept {
  int32_t y0, y1;  // rows whose centres it covers
  float area;      // 0 for a queued clear (a triangle of no area is never kept)
  uint32_t first;  // its corners' floats in mpKeptFloats
  uint32_t draw;   // its draw's record in the queue
};

namespace {
constexpr uint32_t kNoMoreParts = 1u << 31;
}  // namespace

// The lanes past the first: each a rasteriser with its own working arrays
// and plan (its boxes of alpha-0 texels found anew each draw), drawing the
// triangles the first one keeps.
struct Rasteriser::Lanes {
  WorkerPool* pool = nullptr;
  Rasteriser* lane[kMaxRasterLanes] = {};
  Rasteriser* owner = nullptr;
  bool queued = false;   // the bands are the queue's
  bool running = false;  // the job is started and not yet finished
  // Kept triangles [first, end) over rows [top, bottom), drawn band by band
  // once every band of the parts before is. Each band is a ticket, taken in
  // order; a worker's lane that finds no ticket it may take leaves the job,
  // and the lane that ends a part (or the drawing thread that publishes
  // one) signals the workers back.
  struct Part {
    uint32_t first = 0, end = 0;
    int top = 0, bottom = 0, bandRows = 0, firstTicket = 0, endTicket = 0;
    uint32_t queuePart = 0;  // its part of the queue
    std::atomic<int> bandsLeft{0};
    std::atomic<bool> prepared{false};  // a lane took its preparation
  };
  Part parts[kQueuedParts];
  uint32_t partCount = 0;      // published (the drawing thread's count)
  float pendingPixels = 0.0f;  // of the parts published before the job starts
  std::atomic<int> nextTicket{0};
  std::atomic<uint32_t> published{0};   // parts published, with kNoMoreParts once the last is
  std::atomic<uint32_t> partsDone{0};   // parts whose every band is drawn
  std::atomic<uint32_t> partsReady{0};  // parts prepared
  // Raises a count and signals the workers, waking as many as the part
  // `next` (if published) has bands for: lanes leave the job when they
  // find nothing to do and come back at a signal.
  void Raise(std::atomic<uint32_t>& count, uint32_t value, uint32_t next) {
    count.store(value);
    const uint32_t shown = published.load() & ~kNoMoreParts;
    uint32_t bands = 0;
    if (next < shown) bands = uint32_t(parts[next].endTicket - parts[next].firstTicket);
    pool->Signal(std::min(bands, pool->Lanes() - 1));
  }
  ~Lanes() {
    delete pool;
    for (Rasteriser* r : lane) delete r;
  }
};

// A run of memory a draw touches; pitch 0 for sampled memory.
struct Rasteriser::MemoryUse {
  uintptr_t begin = 0, end = 0;
  uint32_t pitch = 0;
};

struct Rasteriser::QueuedDraw {
  DrawSetup setup;
  PixelPlan pixels;
  bool levelsPerSpan;
  bool planned;
  bool clears;  // a clear, not a draw: only `clear` holds
  ClearSetup clear;
};

// Taken from the C library, not the game's heap: a few megabytes that only
// drawing on several lanes needs.
struct Rasteriser::Queue {
  // Draws that cannot follow the others band by band (one samples what an
  // earlier one draws, as a copy of the frame does) start a part of their
  // own: its bands are drawn once every band before it is. Each part
  // records its first kept triangle and, once the next begins, its targets.
  struct Part {
    uint32_t first = 0;
    MemoryUse targets[kQueuedTargets];
    uint32_t targetCount = 0;
  };
  Part parts[kQueuedParts];
  uint32_t partCount = 1;  // the last is the one draws join
  QueuedDraw* draws = nullptr;
  uint32_t drawCount = 0;  // records in use; the current draw's is the last
  Kept* kept = nullptr;
  float* floats = nullptr;
  // What the last part's draws write (colour and depth, each with its row
  // pitch) and sample. Bands map rows of every target alike, so draws to
  // other targets may share a part as long as none samples memory another
  // writes and no two lay out the same memory in different rows.
  MemoryUse targets[kQueuedTargets];
  MemoryUse samples[kQueuedSamples];
  uint32_t targetCount = 0, sampleCount = 0;
  ~Queue() {
    std::free(draws);
    std::free(kept);
    std::free(floats);
  }
};

namespace {
// Drawing and settling hold this lock, so that a door called on another
// thread draws the queue between two draws, never inside one.
std::mutex gQueueLock;
Rasteriser* gQueued = nullptr;  // the rasteriser whose queue holds draws

// Memory released while draws that may touch it were queued; given back
// once the queue is drawn (or dropped).
struct Released {
  ReleaseMemory release;
  uint8_t *begin, *end;
};
constexpr uint32_t kReleasedRoom = 64;
Released gReleased[kReleasedRoom];
uint32_t gReleasedCount = 0;

// Called with gQueueLock held, nothing queued.
void GiveBackReleased() {
  for (uint32_t i = 0; i < gReleasedCount; ++i) gReleased[i].release(gReleased[i].begin, gReleased[i].end);
  gReleasedCount = 0;
}
}  // namespace

namespace {
// A draw's setup into the queue without the levels its stages do not
// sample, most of its size; those are never read.
void CopySetup(DrawSetup* to, const DrawSetup& from) {
  static_assert(std::is_trivially_copyable_v<DrawSetup> && std::is_trivially_copyable_v<PixelPlan>);
  constexpr size_t kLevelsAt = offsetof(StageSetup, levels), kLevelsEnd = kLevelsAt + sizeof StageSetup::levels;
  constexpr size_t kStagesAt = offsetof(DrawSetup, stages), kStagesEnd = kStagesAt + sizeof DrawSetup::stages;
  auto bytes = [](auto* p) { return reinterpret_cast<uint8_t*>(p); };
  auto fromBytes = [](const auto* p) { return reinterpret_cast<const uint8_t*>(p); };
  std::memcpy(bytes(to), &from, kStagesAt);
  std::memcpy(bytes(to) + kStagesEnd, fromBytes(&from) + kStagesEnd, sizeof(DrawSetup) - kStagesEnd);
  for (uint32_t i = 0; i < kMaxTextureStages; ++i) {
    StageSetup& t = to->stages[i];
    const StageSetup& f = from.stages[i];
    std::memcpy(bytes(&t), &f, kLevelsAt);
    std::memcpy(bytes(&t) + kLevelsEnd, fromBytes(&f) + kLevelsEnd, sizeof(StageSetup) - kLevelsEnd);
    if (!f.textured) continue;
    for (uint32_t face = 0; face < (f.cube ? 6u : 1u); ++face)
      std::memcpy(t.levels[face], f.levels[face], sizeof(SamplerLevel) * f.levelCount);
  }
}

bool Overlap(const Rasteriser::MemoryUse& a, const Rasteriser::MemoryUse& b) {
  return a.begin < b.end && b.begin < a.end;
}

Rasteriser::MemoryUse TargetUse(const uint8_t* bits, uint32_t pitch, int32_t rows) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(bits);
  return {begin, begin + uintptr_t(pitch) * uintptr_t(std::max(rows, 0)), pitch};
}
}  // namespace

// The memory a draw or clear writes (its targets, up to rows it may reach)
// and samples (each stage's levels, from lowest to highest).
uint32_t Rasteriser::UsesOf(const DrawSetup& s, MemoryUse* targets, MemoryUse* samples, uint32_t* sampleCount) {
  uint32_t n = 0;
  targets[n++] = TargetUse(s.colour, s.colourPitch, s.clipY1);
  if (s.depth) targets[n++] = TargetUse(s.depth, s.depthPitch, s.clipY1);
  *sampleCount = 0;
  for (uint32_t i = 0; i < s.stageCount; ++i) {
    const StageSetup& st = s.stages[i];
    if (!st.textured) continue;
    MemoryUse use{UINTPTR_MAX, 0, 0};
    for (uint32_t f = 0; f < (st.cube ? 6u : 1u); ++f)
      for (uint32_t l = 0; l < st.levelCount; ++l) {
        const SamplerLevel& level = st.levels[f][l];
        const uintptr_t bits = reinterpret_cast<uintptr_t>(level.bits);
        use.begin = std::min(use.begin, bits);
        use.end = std::max(use.end, bits + uintptr_t(level.pitch) * uintptr_t(level.height));
      }
    if (use.begin < use.end) samples[(*sampleCount)++] = use;
  }
  return n;
}

uint32_t Rasteriser::UsesOf(const ClearSetup& c, MemoryUse* targets) {
  uint32_t n = 0;
  if (c.colour) targets[n++] = TargetUse(c.colour, c.colourPitch, c.bottom);
  if (c.depth) targets[n++] = TargetUse(c.depth, c.depthPitch, c.bottom);
  return n;
}

// Adds a draw's uses to the queue's; false (nothing added) when drawing it
// after the queued draws, band by band, could change a pixel: it samples
// memory they write, writes memory they sample, or writes memory one of
// them writes laid out in other rows. False too when there is no room.
bool Rasteriser::JoinUses(const MemoryUse* targets, uint32_t targetCount, const MemoryUse* samples,
                          uint32_t sampleCount) {
  Queue& q = *mpQueue;
  for (uint32_t i = 0; i < targetCount; ++i) {
    for (uint32_t j = 0; j < q.targetCount; ++j)
      if (Overlap(targets[i], q.targets[j]) &&
          (targets[i].begin != q.targets[j].begin || targets[i].pitch != q.targets[j].pitch))
        return false;
    for (uint32_t j = 0; j < q.sampleCount; ++j)
      if (Overlap(targets[i], q.samples[j])) return false;
  }
  for (uint32_t i = 0; i < sampleCount; ++i)
    for (uint32_t j = 0; j < q.targetCount; ++j)
      if (Overlap(samples[i], q.targets[j])) return false;
  // Room: targets already queued widen, others take a place.
  uint32_t newTargets = 0, newSamples = 0;
  for (uint32_t i = 0; i < targetCount; ++i) {
    bool known = false;
    for (uint32_t j = 0; j < q.targetCount && !known; ++j) known = targets[i].begin == q.targets[j].begin;
    newTargets += !known;
  }
  for (uint32_t i = 0; i < sampleCount; ++i) {
    bool known = false;
    for (uint32_t j = 0; j < q.sampleCount && !known; ++j)
      known = samples[i].begin == q.samples[j].begin && samples[i].end == q.samples[j].end;
    newSamples += !known;
  }
  if (q.targetCount + newTargets > kQueuedTargets || q.sampleCount + newSamples > kQueuedSamples) return false;
  for (uint32_t i = 0; i < targetCount; ++i) {
    uint32_t j = 0;
    while (j < q.targetCount && targets[i].begin != q.targets[j].begin) ++j;
    if (j == q.targetCount)
      q.targets[q.targetCount++] = targets[i];
    else
      q.targets[j].end = std::max(q.targets[j].end, targets[i].end);
  }
  for (uint32_t i = 0; i < sampleCount; ++i) {
    uint32_t j = 0;
    while (j < q.sampleCount && !(samples[i].begin == q.samples[j].begin && samples[i].end == q.samples[j].end)) ++j;
    if (j == q.sampleCount) q.samples[q.sampleCount++] = samples[i];
  }
  return true;
}

// Draws the queue when the draw `s` cannot join it, then adds its uses.
// Called with gQueueLock held, for a draw that is queued.
void Rasteriser::QueueUses(const MemoryUse* targets, uint32_t targetCount, const MemoryUse* samples,
                           uint32_t sampleCount) {
  bool settled = false;
  if (gQueued && gQueued != this) {
    gQueued->DrawQueue();
    settled = true;
  }
  if (gQueued != this) mpQueue->targetCount = mpQueue->sampleCount = 0;  // nothing of ours is queued
  if (!JoinUses(targets, targetCount, samples, sampleCount)) {
    if (!StartPart()) {
      DrawQueue();
      settled = true;
    }
    JoinUses(targets, targetCount, samples, sampleCount);  // the part is empty: always room
  }
  if (settled) ForgetTargetTexels(targets, targetCount);
}

// Closes the queue's last part so that the draw to come starts the next;
// false when there is no room for another. A part with no triangles yet
// is simply emptied of its uses.
bool Rasteriser::StartPart() {
  Queue& q = *mpQueue;
  Queue::Part& last = q.parts[q.partCount - 1];
  if (gQueued == this && mKeptCount != last.first) {
    if (q.partCount == kQueuedParts) return false;
    std::memcpy(last.targets, q.targets, sizeof(MemoryUse) * q.targetCount);
    last.targetCount = q.targetCount;
    q.parts[q.partCount++].first = mKeptCount;
    // The lanes may draw it while the draws after it are set up.
    if (RasterLanes() > 1 && MakeLanes()) {
      Lanes& lanes = *mpLanes;
      PublishPart(q.partCount - 2, last.first, mKeptCount, gBandRows);
      if (!lanes.running) {
        lanes.pendingPixels += PixelsOf(last.first, mKeptCount, true);
        if (lanes.pendingPixels >= kSharedPixels && mKeptBottom - mKeptTop >= 2 * kFewestSharedRows) StartLanes(true);
      }
    }
  }
  q.targetCount = q.sampleCount = 0;
  return true;
}

// The queue just drawn may have sampled these targets, keeping what it found
// of their texels, before a draw writes them.
void Rasteriser::ForgetTargetTexels(const MemoryUse* targets, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    ForgetTexels(reinterpret_cast<const uint8_t*>(targets[i].begin), reinterpret_cast<const uint8_t*>(targets[i].end));
}

void SettleQueuedDraws() {
  std::lock_guard<std::mutex> lock(gQueueLock);
  if (gQueued) gQueued->DrawQueue();
}

void ReleaseAfterQueuedDraws(ReleaseMemory release, uint8_t* begin, uint8_t* end) {
  std::lock_guard<std::mutex> lock(gQueueLock);
  if (gQueued && gReleasedCount == kReleasedRoom) gQueued->DrawQueue();
  if (!gQueued) {
    release(begin, end);
    return;
  }
  gReleased[gReleasedCount++] = Released{release, begin, end};
}

void ClearRows(const ClearSetup& c, int32_t y0, int32_t y1) {
  y0 = std::max(y0, c.top);
  y1 = std::min(y1, c.bottom);
  // Pixels of a fixed size, so that each copy is one load or store.
  auto fill = [&](uint8_t* bits, uint32_t pitch, auto word, uint32_t value, uint32_t mask) {
    using Word = decltype(word);
    for (int32_t y = y0; y < y1; ++y) {
      uint8_t* p = bits + size_t(y) * pitch + size_t(c.left) * sizeof(Word);
      if (Word(mask) == Word(~Word(0))) {
        // Every bit written: plain stores, nothing read.
        const Word v = Word(value);
        for (int32_t x = c.left; x < c.right; ++x, p += sizeof(Word)) std::memcpy(p, &v, sizeof(Word));
        continue;
      }
      for (int32_t x = c.left; x < c.right; ++x, p += sizeof(Word)) {
        Word old;
        std::memcpy(&old, p, sizeof(Word));
        const Word v = Word((value & mask) | (old & ~mask));
        std::memcpy(p, &v, sizeof(Word));
      }
    }
  };
  if (c.colour) {
    if (c.colourBytes == 4)
      fill(c.colour, c.colourPitch, uint32_t(), c.colourValue, c.colourMask);
    else
      fill(c.colour, c.colourPitch, uint16_t(), c.colourValue, c.colourMask);
  }
  if (c.depth) {
    if (c.depthBytes == 4)
      fill(c.depth, c.depthPitch, uint32_t(), c.depthValue, c.depthMask);
    else
      fill(c.depth, c.depthPitch, uint16_t(), c.depthValue, c.depthMask);
  }
}

Rasteriser::~Rasteriser() {
  // Only a rasteriser with a queue can be gQueued (the lanes' have none and
  // are ended inside a draw, holding the lock).
  if (mpQueue) {
    std::lock_guard<std::mutex> lock(gQueueLock);
    if (mpLanes && mpLanes->running) FinishLanes();  // nothing of the queue is used after this
    if (gQueued == this) {
      gQueued = nullptr;  // its targets may be gone: dropped
      GiveBackReleased();
    }
  }
  delete mpQueue;
  delete mpLanes;
  delete[] mpShaded;
  delete[] mpProjected;
  std::free(mpCorners);
  std::free(mpGathered);
  delete mpChunk;
  delete mpPlan;
  delete[] mpOwnKeptFloats;
  delete[] mpOwnKept;
}

bool Rasteriser::Allocate() {
  if (!gKernelsChosen)
    SetRasterKernels(RasterKernelsSupported(RasterKernels::Avx512) ? RasterKernels::Avx512
                     : RasterKernelsSupported(RasterKernels::Avx2) ? RasterKernels::Avx2
                                                                   : RasterKernels::Sse2);
  mpShaded = new (std::nothrow) ShadedVertex[kMaxDrawVertices];
  mpProjected = new (std::nothrow) Projected[kMaxDrawVertices];
  // From the C library, as the queue: the game's heap has no room set
  // aside for them, and pages of vertices no draw reaches stay untouched.
  mpCorners = static_cast<RasterVertex*>(std::malloc(sizeof(RasterVertex) * kMaxDrawVertices));
  mpGathered = static_cast<uint32_t*>(std::calloc(kMaxDrawVertices, sizeof(uint32_t)));
  mpChunk = new (std::nothrow) Chunk;
  mpPlan = new (std::nothrow) Plan;
  mpKeptFloats = mpOwnKeptFloats = new (std::nothrow) float[kKeptFloats];
  mpKept = mpOwnKept = new (std::nothrow) Kept[kKeptTriangles];
  mKeptRoom = kKeptTriangles;
  mKeptFloatRoom = kKeptFloats;
  return mpShaded && mpProjected && mpCorners && mpGathered && mpChunk && mpPlan && mpKeptFloats && mpKept;
}

bool Rasteriser::MakeQueue() {
  if (mpQueue) return true;
  Queue* q = new (std::nothrow) Queue;
  if (!q) return false;
  // Zeroed: the levels a copied setup leaves out hold nothing of chance.
  // Written through now rather than left to fault in page by page: the
  // first frame that fills the room would pay for some ten megabytes.
  q->draws = static_cast<QueuedDraw*>(std::malloc(sizeof(QueuedDraw) * kQueuedDraws));
  if (q->draws) std::memset(static_cast<void*>(q->draws), 0, sizeof(QueuedDraw) * kQueuedDraws);
  q->kept = static_cast<Kept*>(std::malloc(sizeof(Kept) * kQueuedTriangles));
  q->floats = static_cast<float*>(std::malloc(sizeof(float) * kQueuedFloats));
  if (!q->draws || !q->kept || !q->floats) {
    delete q;
    return false;
  }
  mpQueue = q;
  return true;
}

void Rasteriser::Begin(const DrawSetup* setup, uint32_t count) {
  gQueueLock.lock();  // until End
  const DrawSetup& s = *setup;
  mBandRows = gBandRows != 0 && !SamplesItsTarget(s) ? gBandRows : 0;
  const bool lanes = RasterLanes() > 1;
  mQueueing = lanes && mBandRows != 0 && MakeQueue();
  mDraw = 0;
  MemoryUse targets[2], samples[kMaxTextureStages];
  uint32_t sampleCount;
  const uint32_t targetCount = UsesOf(s, targets, samples, &sampleCount);
  // A queue is drawn before a draw that does not join it.
  if (gQueued && !mQueueing) {
    gQueued->DrawQueue();
    ForgetTargetTexels(targets, targetCount);
  }
  if (mQueueing) {
    QueueUses(targets, targetCount, samples, sampleCount);
    mDraw = mpQueue->drawCount;
    QueuedDraw& draw = mpQueue->draws[mDraw];
    CopySetup(&draw.setup, s);
    draw.planned = false;
    draw.clears = false;
    mpSetup = &draw.setup;
    mpKept = mpQueue->kept;
    mpKeptFloats = mpQueue->floats;
    mKeptRoom = kQueuedTriangles;
    mKeptFloatRoom = kQueuedFloats;
    mSettleAtEnd = false;
    for (uint32_t i = 0; i < s.stageCount; ++i)
      if (s.stages[i].textured && s.stages[i].writtenUnseen) mSettleAtEnd = true;
  } else {
    mpSetup = setup;
    mpKept = mpOwnKept;
    mpKeptFloats = mpOwnKeptFloats;
    mKeptRoom = kKeptTriangles;
    mKeptFloatRoom = kKeptFloats;
  }
  mPlanned = false;
  mKeepAll = mBandRows != 0 && lanes;
  for (int j = 0; j < kChunk; ++j) mpChunk->factor[j] = s.textureFactor;
  if (++mDrawStamp == 0) {  // wrapped: no corner may pass as made
    std::memset(mpGathered, 0, sizeof(uint32_t) * kMaxDrawVertices);
    mDrawStamp = 1;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const float* p = mpShaded[i].position;
    Projected& out = mpProjected[i];
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]) || !std::isfinite(p[3])) {
      out.outside = kInvalid;
      continue;
    }
    if (s.screenSpace) {
      out.x = p[0];
      out.y = p[1];
      out.z = p[2];
      out.q = p[3];
      out.outside = p[3] > 0.0f ? 0 : kInvalid;
      continue;
    }
    out.outside = OutsideBits(p);
    if (out.outside == 0) {
      const float q = 1.0f / p[3];
      out.q = q;
      out.x = s.viewX + (p[0] * q + 1.0f) * s.viewHalfWidth;
      out.y = s.viewY + (1.0f - p[1] * q) * s.viewHalfHeight;
      out.z = s.viewMinZ + p[2] * q * s.viewScaleZ;
    }
  }
}

void Rasteriser::Fill(const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2) {
  const DrawSetup& s = *mpSetup;
  const float area = (v1.x - v0.x) * (v2.y - v0.y) - (v2.x - v0.x) * (v1.y - v0.y);
  if (!(area != 0.0f) || !std::isfinite(area)) return;
  // Positive area: clockwise on screen (y grows downwards).
  if ((s.cull == kCullCw && area > 0.0f) || (s.cull == kCullCcw && area < 0.0f)) return;
  const RowSpan rows = RowsOf(s, v0, v1, v2);
  if (rows.y0 >= rows.y1) return;
  ++stats.triangles;
  if (mBandRows == 0) {
    FillRows(v0, v1, v2, area, rows.y0, rows.y1);
    return;
  }
  // A triangle no taller than a band, on rows no kept triangle covers,
  // gains nothing from the bands: drawn now, every pixel still sees the
  // draw's triangles in order. Flat triangles wait where the pair loop may
  // take them with the next one.
  if (!mKeepAll && rows.y1 - rows.y0 <= int(mBandRows) &&
      (mKeptCount == 0 || rows.y1 <= mKeptTop || rows.y0 >= mKeptBottom)) {
    bool mayPair = false;
    if (!Perspective(v0, v1, v2)) {
      const PixelPlan& plan = DrawPlan().pixels;
      mayPair = plan.textured && !plan.texturedPlan.tail && RunsAvx2Loops(gKernels);
    }
    if (!mayPair) {
      FillRows(v0, v1, v2, area, rows.y0, rows.y1);
      return;
    }
  }
  const uint32_t floats = CornerFloats(s);
  if (mKeptCount == mKeptRoom || (mKeptCount != 0 && mKeptFloatsUsed + 3 * floats > mKeptFloatRoom)) DrawBands();
  // Queued draws keep corners of different sizes.
  const uint32_t first = mKeptCount ? mKeptFloatsUsed : 0;
  mKeptFloatsUsed = first + 3 * floats;
  float* out = mpKeptFloats + first;
  for (const RasterVertex* v : {&v0, &v1, &v2}) {
    std::memcpy(out, v, sizeof(float) * floats);
    out += floats;
  }
  static_assert(kMaxTextureSize <= 65535);
  mKeptTop = uint16_t(mKeptCount ? std::min(int(mKeptTop), rows.y0) : rows.y0);
  mKeptBottom = uint16_t(mKeptCount ? std::max(int(mKeptBottom), rows.y1) : rows.y1);
  mpKept[mKeptCount++] = Kept{rows.y0, rows.y1, area, first, mDraw};
  if (mQueueing) mpQueue->drawCount = mDraw + 1;
}

void Rasteriser::Clear(const ClearSetup& c) {
  if (c.left >= c.right || c.top >= c.bottom || (!c.colour && !c.depth)) return;
  std::lock_guard<std::mutex> lock(gQueueLock);
  const bool queue = RasterLanes() > 1 && gBandRows != 0 && MakeQueue();
  MemoryUse targets[2];
  const uint32_t targetCount = UsesOf(c, targets);
  if (!queue) {
    if (gQueued) {
      gQueued->DrawQueue();
      ForgetTargetTexels(targets, targetCount);
    }
    ClearRows(c, c.top, c.bottom);
    return;
  }
  if (gQueued == this && mKeptCount == kQueuedTriangles) DrawQueue();
  QueueUses(targets, targetCount, nullptr, 0);
  Queue& q = *mpQueue;
  if (mKeptCount == 0) mKeptFloatsUsed = 0;
  mpKept = q.kept;
  mpKeptFloats = q.floats;
  QueuedDraw& draw = q.draws[q.drawCount];
  draw.clears = true;
  draw.planned = true;  // nothing to plan
  draw.clear = c;
  mKeptTop = uint16_t(mKeptCount ? std::min(int(mKeptTop), c.top) : c.top);
  mKeptBottom = uint16_t(mKeptCount ? std::max(int(mKeptBottom), c.bottom) : c.bottom);
  mpKept[mKeptCount++] = Kept{c.top, c.bottom, 0.0f, 0, q.drawCount};
  ++q.drawCount;
  gQueued = this;
  if (q.drawCount == kQueuedDraws) DrawQueue();
}

void Rasteriser::End() {
  if (mQueueing) {
    if (mpQueue->drawCount != 0) gQueued = this;
    if (mSettleAtEnd || mpQueue->drawCount == kQueuedDraws) DrawQueue();
    mQueueing = false;
  } else if (mKeptCount) {
    DrawBands();
  }
  gQueueLock.unlock();
}

// Band by band down the target, each band's triangles in the draw's order.
void Rasteriser::DrawBands() {
  if (mQueueing) {
    // The queue is full in the middle of a draw: drawn, and the draw's
    // record goes first in the queue that starts again.
    DrawQueue();
    if (mDraw != 0) std::memcpy(&mpQueue->draws[0], &mpQueue->draws[mDraw], sizeof(QueuedDraw));
    mDraw = 0;
    UseDraw(mpQueue->draws[0]);  // planned by DrawQueue
    MemoryUse targets[2], samples[kMaxTextureStages];
    uint32_t sampleCount;
    const uint32_t targetCount = UsesOf(*mpSetup, targets, samples, &sampleCount);
    JoinUses(targets, targetCount, samples, sampleCount);  // the queue is empty
    return;
  }
  DrawPlan();  // made before any lane reads it
  const int top = mKeptTop, bottom = mKeptBottom;
  if (!mKeepAll || !ShareBands(false))
    for (int band = top; band < bottom; band += int(mBandRows))
      DrawBand(*this, band, std::min(bottom, band + int(mBandRows)), 0, mKeptCount, false);
  mKeptCount = 0;
}

// Draws every queued triangle, band by band, on the lanes when there is
// enough to share. Called with gQueueLock held.
void Rasteriser::DrawQueue() {
  Queue& q = *mpQueue;
  if (mKeptCount != 0) {
    Queue::Part& last = q.parts[q.partCount - 1];
    std::memcpy(last.targets, q.targets, sizeof(MemoryUse) * q.targetCount);
    last.targetCount = q.targetCount;
    if (mpLanes && mpLanes->running) {
      PublishPart(q.partCount - 1, last.first, mKeptCount, gBandRows);
      FinishLanes();
    } else if (!ShareBands(true)) {
      for (uint32_t i = 0; i < q.partCount; ++i) {
        const uint32_t first = q.parts[i].first, end = i + 1 < q.partCount ? q.parts[i + 1].first : mKeptCount;
        int top, bottom;
        KeptRows(first, end, &top, &bottom);
        if (i != 0) ForgetTargetTexels(q.parts[i].targets, q.parts[i].targetCount);
        PlanQueuedDraws(first, end);
        for (int band = top; band < bottom; band += int(gBandRows))
          DrawBand(*this, band, std::min(bottom, band + int(gBandRows)), first, end, true);
      }
    }
  }
  if (mpLanes) {
    mpLanes->partCount = 0;
    mpLanes->pendingPixels = 0.0f;
  }
  mKeptCount = 0;
  q.drawCount = 0;
  q.partCount = 1;
  q.targetCount = q.sampleCount = 0;
  if (gQueued == this) gQueued = nullptr;
  GiveBackReleased();
  // Lane 0 drew with the queued draws' plans: the current draw's is made again.
  mPlanned = false;
}

void Rasteriser::UseDraw(const QueuedDraw& draw) {
  mpSetup = &draw.setup;
  mpPlan->pixels = draw.pixels;
  mpPlan->levelsPerSpan = draw.levelsPerSpan;
  mpPlan->alphaBoxes.count = 0;
  mPlanned = true;
  mpChunk->texturedDrawMade = 0;
  for (int j = 0; j < kChunk; ++j) mpChunk->factor[j] = draw.setup.textureFactor;
}

// Plans the draws of kept triangles [first, end) of the queue before any
// lane reads them: once the parts before are drawn, since a plan looks at
// the texels its draw samples.
void Rasteriser::PlanQueuedDraws(uint32_t first, uint32_t end) {
  if (first == end) return;
  const Kept* kept = mpQueue->kept;
  for (uint32_t d = kept[first].draw; d <= kept[end - 1].draw; ++d) {
    QueuedDraw& draw = mpQueue->draws[d];
    if (draw.planned) continue;
    draw.pixels = PlanPixels(draw.setup);
    draw.levelsPerSpan = LevelsFollowDetail(draw.setup);
    draw.planned = true;
  }
}

// The rows kept triangles [first, end) cover between them.
void Rasteriser::KeptRows(uint32_t first, uint32_t end, int* top, int* bottom) const {
  *top = INT32_MAX;
  *bottom = INT32_MIN;
  for (uint32_t i = first; i < end; ++i) {
    *top = std::min(*top, mpKept[i].y0);
    *bottom = std::max(*bottom, mpKept[i].y1);
  }
}

void Rasteriser::DrawBand(const Rasteriser& kept, int band, int bandEnd, uint32_t first, uint32_t end, bool queued) {
  // The queue's arrays are read from the queue: the drawing thread points
  // its own at them again while lanes draw.
  const float* pool = queued ? kept.mpQueue->floats : kept.mpKeptFloats;
  const Kept* list = queued ? kept.mpQueue->kept : kept.mpKept;
  uint32_t floats = 0;
  // Two triangles in a row over the same rows (the two halves of a quad,
  // as text and sprites draw) may be drawn a row of both at a time.
  bool pairs = false;
  auto planned = [&] {
    floats = CornerFloats(*mpSetup);
    const PixelPlan& plan = DrawPlan().pixels;
    pairs = plan.textured && !plan.texturedPlan.tail && RunsAvx2Loops(gKernels);
  };
  uint32_t draw = UINT32_MAX;  // the queued draw this lane draws with
  if (!queued) planned();
  RasterVertex v[3], w[3];
  for (uint32_t i = first; i < end; ++i) {
    const Kept& k = list[i];
    if (k.y1 <= band || k.y0 >= bandEnd) continue;
    if (queued && k.area == 0.0f) {
      ClearRows(kept.mpQueue->draws[k.draw].clear, band, bandEnd);
      continue;
    }
    if (queued && k.draw != draw) {
      draw = k.draw;
      UseDraw(kept.mpQueue->draws[draw]);
      planned();
    }
    for (int c = 0; c < 3; ++c) std::memcpy(&v[c], pool + k.first + c * floats, sizeof(float) * floats);
    const int rowStart = std::max(k.y0, band), rowEnd = std::min(k.y1, bandEnd);
    if (pairs && i + 1 < end && list[i + 1].y0 == k.y0 && list[i + 1].y1 == k.y1 && list[i + 1].draw == k.draw) {
      const Kept& n = list[++i];
      for (int c = 0; c < 3; ++c) std::memcpy(&w[c], pool + n.first + c * floats, sizeof(float) * floats);
      FillPair(v, k.area, w, n.area, rowStart, rowEnd);
      continue;
    }
    FillRows(v[0], v[1], v[2], k.area, rowStart, rowEnd);
  }
}

void Rasteriser::LaneJob(uint32_t index, void* user) {
  Lanes& lanes = *static_cast<Lanes*>(user);
  Rasteriser& owner = *lanes.owner;
  Rasteriser& r = index == 0 ? owner : *lanes.lane[index];
  if (index != 0 && !lanes.queued) {
    r.mpSetup = owner.mpSetup;
    r.mpPlan->pixels = owner.mpPlan->pixels;
    r.mpPlan->levelsPerSpan = owner.mpPlan->levelsPerSpan;
    r.mpPlan->alphaBoxes.count = 0;
    r.mPlanned = true;
    r.mpChunk->texturedDrawMade = 0;
    std::memcpy(r.mpChunk->factor, owner.mpChunk->factor, sizeof r.mpChunk->factor);
  }
  // A lane takes a band only of the part being drawn, so that no lane that
  // waits holds one back; a worker's lane with nothing to do at once
  // leaves (it comes back at the next signal), the drawing thread's waits
  // for the last part.
  SpinBudget budget;
  auto wait = [&] {
    if (!budget.Spin()) YieldThread();
  };
  for (;;) {
    const uint32_t done = lanes.partsDone.load(std::memory_order_acquire);
    const uint32_t word = lanes.published.load(std::memory_order_acquire);
    if (done == (word & ~kNoMoreParts)) {
      if (word & kNoMoreParts || index != 0) return;
      wait();
      continue;
    }
    Lanes::Part& part = lanes.parts[done];
    if (lanes.partsReady.load(std::memory_order_acquire) <= done) {
      // One lane prepares the part: the queue may have sampled its targets,
      // keeping what it found of their texels, before it writes them; and
      // its draws' plans look at texels the parts before drew.
      if (!part.prepared.exchange(true, std::memory_order_acq_rel)) {
        if (lanes.queued) {
          const Queue::Part& q = owner.mpQueue->parts[part.queuePart];
          if (done != 0) ForgetTargetTexels(q.targets, q.targetCount);
          owner.PlanQueuedDraws(part.first, part.end);
        }
        lanes.Raise(lanes.partsReady, done + 1, done);
      } else if (index != 0) {
        return;
      } else {
        wait();
      }
      continue;
    }
    int ticket = lanes.nextTicket.load(std::memory_order_relaxed);
    if (ticket >= part.endTicket) {
      if (index != 0) return;  // its last bands are being drawn
      wait();
      continue;
    }
    if (!lanes.nextTicket.compare_exchange_weak(ticket, ticket + 1, std::memory_order_relaxed)) continue;
    const int band = part.top + (ticket - part.firstTicket) * part.bandRows;
    r.DrawBand(owner, band, std::min(part.bottom, band + part.bandRows), part.first, part.end, lanes.queued);
    if (part.bandsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) lanes.Raise(lanes.partsDone, done + 1, done + 1);
    budget = SpinBudget();
  }
}

// The pixels kept triangles [first, end) cover, about, up to kSharedPixels.
float Rasteriser::PixelsOf(uint32_t first, uint32_t end, bool queued) const {
  float pixels = 0.0f;
  for (uint32_t i = first; i < end && pixels < kSharedPixels; ++i) {
    if (queued && mpKept[i].area == 0.0f) {
      const ClearSetup& c = mpQueue->draws[mpKept[i].draw].clear;
      pixels += float(c.bottom - c.top) * float(c.right - c.left);
      continue;
    }
    const DrawSetup& s = queued ? mpQueue->draws[mpKept[i].draw].setup : *mpSetup;
    pixels +=
        std::min(0.5f * std::fabs(mpKept[i].area), float(mpKept[i].y1 - mpKept[i].y0) * float(s.clipX1 - s.clipX0));
  }
  return pixels;
}

// The lanes for RasterLanes(), made at the first draw that shares its
// bands; false when they cannot be made.
bool Rasteriser::MakeLanes() {
  const uint32_t count = RasterLanes();
  if (mpLanes && (mpLanes->running || mpLanes->pool->Lanes() == count)) return true;
  delete mpLanes;
  mpLanes = nullptr;
  // Made on the ordinary heap, where leak checkers look for its pointers.
  Lanes* made = new (std::nothrow) Lanes;
  bool ok = made != nullptr;
  for (uint32_t i = 1; ok && i < count; ++i) {
    Rasteriser* r = made->lane[i] = new (std::nothrow) Rasteriser;
    ok = r && (r->mpChunk = new (std::nothrow) Chunk) && (r->mpPlan = new (std::nothrow) Plan);
  }
  if (ok) made->pool = WorkerPool::Create(count);
  if (!ok || !made->pool || made->pool->Lanes() != count) {
    delete made;
    SetRasterThreads(1);  // said once: later draws stay on this thread
    DebugOutput("GraphicsDevice: the drawing lanes could not be made; drawing on one thread\n");
    return false;
  }
  mpLanes = made;
  return true;
}

// Adds kept triangles [first, end) as the lanes' next part; a running job's
// lanes may draw it at once.
void Rasteriser::PublishPart(uint32_t queuePart, uint32_t first, uint32_t end, uint32_t mostBandRows) {
  Lanes& lanes = *mpLanes;
  if (first == end) return;  // a part no draw kept a triangle for
  Lanes::Part& part = lanes.parts[lanes.partCount];
  part.first = first;
  part.end = end;
  part.queuePart = queuePart;
  KeptRows(first, end, &part.top, &part.bottom);
  // About three bands a lane, so that one slow band leaves the others work.
  const int lanesCount = int(lanes.pool->Lanes());
  const int rows = part.bottom - part.top;
  const int wanted = (rows + 3 * lanesCount - 1) / (3 * lanesCount);
  part.bandRows = std::min(int(mostBandRows), std::max(wanted, kFewestSharedRows));
  part.firstTicket = lanes.partCount ? lanes.parts[lanes.partCount - 1].endTicket : 0;
  part.endTicket = part.firstTicket + (rows + part.bandRows - 1) / part.bandRows;
  part.bandsLeft.store(part.endTicket - part.firstTicket, std::memory_order_relaxed);
  part.prepared.store(false, std::memory_order_relaxed);
  ++lanes.partCount;
  if (lanes.running) lanes.Raise(lanes.published, lanes.partCount, lanes.partsDone.load());
}

// Starts the lanes on the parts published so far; more may follow.
void Rasteriser::StartLanes(bool queued) {
  Lanes& lanes = *mpLanes;
  lanes.owner = this;
  lanes.queued = queued;
  lanes.running = true;
  lanes.nextTicket.store(0, std::memory_order_relaxed);
  lanes.partsDone.store(0, std::memory_order_relaxed);
  lanes.partsReady.store(0, std::memory_order_relaxed);
  // Zeroed here: a lane no worker came to this time adds nothing.
  for (uint32_t i = 1; i < lanes.pool->Lanes(); ++i) lanes.lane[i]->stats = RasterStatistics{};
  lanes.published.store(lanes.partCount, std::memory_order_relaxed);  // published by Start
  int bands = lanes.partCount ? lanes.parts[lanes.partCount - 1].endTicket : 0;
  // A queue's parts may bring more bands: every lane is worth waking.
  if (queued) bands = int(lanes.pool->Lanes());
  lanes.pool->Start(&Rasteriser::LaneJob, &lanes, uint32_t(std::min(bands, int(lanes.pool->Lanes()))));
}

// Draws on this thread too until every published part is drawn.
void Rasteriser::FinishLanes() {
  Lanes& lanes = *mpLanes;
  lanes.published.store(lanes.partCount | kNoMoreParts);
  lanes.pool->Finish();
  lanes.running = false;
  lanes.partCount = 0;
  lanes.pendingPixels = 0.0f;
  for (uint32_t i = 1; i < lanes.pool->Lanes(); ++i) {
    stats.pixels += lanes.lane[i]->stats.pixels;
    stats.triangles += lanes.lane[i]->stats.triangles;
  }
}

// Draws the kept triangles' bands on every lane; false (nothing drawn) when
// the draw is too small to gain or the lanes cannot be made.
bool Rasteriser::ShareBands(bool queued) {
  if (RasterLanes() < 2 || mKeptBottom - mKeptTop < 2 * kFewestSharedRows) return false;
  if (PixelsOf(0, mKeptCount, queued) < kSharedPixels || !MakeLanes()) return false;
  mpLanes->partCount = 0;  // the queue's, published again whole
  const uint32_t queueParts = queued ? mpQueue->partCount : 1;
  for (uint32_t i = 0; i < queueParts; ++i) {
    const uint32_t first = queued ? mpQueue->parts[i].first : 0;
    const uint32_t end = queued && i + 1 < queueParts ? mpQueue->parts[i + 1].first : mKeptCount;
    PublishPart(i, first, end, queued ? gBandRows : mBandRows);
  }
  StartLanes(queued);
  FinishLanes();
  return true;
}

// Made at the first triangle a draw fills: the setup holds for the draw.
Rasteriser::Plan& Rasteriser::DrawPlan() {
  if (!mPlanned) {
    mpPlan->pixels = PlanPixels(*mpSetup);
    mpPlan->levelsPerSpan = LevelsFollowDetail(*mpSetup);
    mpPlan->alphaBoxes.count = 0;
    mpChunk->texturedDrawMade = 0;
    mPlanned = true;
  }
  return *mpPlan;
}

}  // namespace Platform
