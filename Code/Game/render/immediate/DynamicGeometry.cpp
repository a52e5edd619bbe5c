// The dynamic vertex and index buffer rings.
#include "render/immediate/DynamicGeometry.h"

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsDevice.h"
#include "render/device/Device.h"

using Renderer::gRenderer;

namespace DynamicGeometry {

namespace {

// Hands out write space in the current buffer of one of three rings and draws what was written
// there. The calls work in the order Begin, writing through its pointers, Advance, Draw,
// NextBuffer. Begin counts nothing itself, so without Advance the next Begin of that class returns
// the same space again. They all share gRings, and Begin sets its current class, so a Begin for
// another class also redirects later calls to Advance, Draw and NextBuffer.
constexpr uint32_t kMaxRing = 400;
constexpr uint32_t kStride = sizeof(ImmediateVertex);

struct Buffer {
  Platform::VertexBuffer* vertices = nullptr;
  Platform::IndexBuffer* indices = nullptr;
  uint32_t vertexCount = 0;
  uint32_t indexCount = 0;
};

struct Rings {
  Buffer buffers[kClassCount][kMaxRing];
  uint32_t position[kClassCount] = {};
  SizeClass current = kSmall;
  uint32_t firstVertex = 0, firstIndex = 0;
  uint32_t pendingVertices = 0, pendingIndices = 0;
  bool created = false;
};
Rings gRings;

Buffer& Current() { return gRings.buffers[gRings.current][gRings.position[gRings.current]]; }

}  // namespace

int32_t Create() {
  Platform::GraphicsDevice* device = gRenderer.pDevice;
  if (!device) return 0;
  Release();
  gRings.created = true;
  // Large buffers come first, so running out of memory part-way leaves the small ring unfinished
  // or empty.
  for (int c = int(kLarge); c >= int(kSmall); --c) {
    for (uint32_t i = 0; i < kRingBuffers[c]; ++i) {
      Buffer& b = gRings.buffers[c][i];
      Platform::Result result = device->CreateVertexBuffer(kBufferVertices[c] * kStride, &b.vertices);
      if (Platform::Failed(result)) {
        b.vertices = nullptr;
        ReportDXError(Platform::kResultOutOfMemory, "Failed to create vertex buffer.");
        DebugPrintf("Failed to create dynamic vertex buffer!\n");
        return 0;
      }
      result = device->CreateIndexBuffer(kBufferIndices[c] * 2, &b.indices);
      if (Platform::Failed(result)) {
        b.indices = nullptr;
        ReportDXError(Platform::kResultOutOfMemory, "Failed to create index buffer.");
        DebugPrintf("Failed to create dynamic index buffer!\n");
        return 0;
      }
    }
  }
  return 1;
}

int32_t Release() {
  if (Platform::GraphicsDevice* device = gRenderer.pDevice) {
    for (uint32_t stream = 0; stream < 4; ++stream) device->SetStreamSource(stream, nullptr, 0);
    device->SetIndices(nullptr, 0);
  }
  for (auto& ring : gRings.buffers) {
    for (Buffer& b : ring) {
      if (b.vertices) b.vertices->Release();
      if (b.indices) b.indices->Release();
      b = Buffer{};
    }
  }
  for (uint32_t& p : gRings.position) p = 0;
  gRings.current = kSmall;
  gRings.firstVertex = gRings.firstIndex = gRings.pendingVertices = gRings.pendingIndices = 0;
  gRings.created = false;
  return 1;
}

bool IsCreated() { return gRings.created; }

uint16_t* Begin(uint32_t nv, ImmediateVertex** v, uint32_t ni, uint16_t** i, uint32_t flushMode) {
  if (v) *v = nullptr;
  if (i) *i = nullptr;
  // The vertex count alone picks the class, with strict limits: 63 vertices are small, 64 are
  // medium, 2048 are refused. The index count does not move a request to a larger class, so 60
  // vertices with 192 indices are refused.
  const SizeClass c = nv < kBufferVertices[kSmall] ? kSmall : (nv < kBufferVertices[kMedium] ? kMedium : kLarge);
  gRings.current = c;
  const bool fits = c == kLarge ? nv < kBufferVertices[kLarge] && ni < kBufferIndices[kLarge] : ni < kBufferIndices[c];
  if (!fits) return nullptr;
  // Filling a buffer exactly is allowed: with 60 small vertices held, 4 more still fit, while 10
  // more make 70 and force a flush.
  if (Current().vertexCount + nv > kBufferVertices[c] || Current().indexCount + ni > kBufferIndices[c]) {
    // Draws everything written so far in the caller's flushMode; with a mode Draw does not know,
    // NextBuffer simply drops it.
    Draw(flushMode, 0, 0);
    NextBuffer();
  }
  Buffer& b = Current();
  // A ring whose buffers were never made (or failed) takes nothing.
  if ((nv > 0 && !b.vertices) || (ni > 0 && !b.indices)) return nullptr;
  gRings.firstVertex = b.vertexCount;
  gRings.firstIndex = b.indexCount;
  gRings.pendingVertices = nv;
  gRings.pendingIndices = ni;
  if (nv > 0) {
    void* memory = nullptr;
    // kLockNoOverwrite promises not to touch what earlier draws may still read; an empty buffer,
    // perhaps in use from its last turn, is locked without it.
    const uint32_t flags = b.vertexCount > 0 ? Platform::kLockNoOverwrite : 0u;
    if (Platform::Failed(b.vertices->Lock(b.vertexCount * kStride, nv * kStride, &memory, flags))) return nullptr;
    if (v) *v = static_cast<ImmediateVertex*>(memory);
  }
  uint16_t* indices = nullptr;
  if (ni > 0) {
    void* memory = nullptr;
    const uint32_t flags = b.indexCount > 0 ? Platform::kLockNoOverwrite : 0u;
    if (Platform::Failed(b.indices->Lock(b.indexCount * 2, ni * 2, &memory, flags))) {
      if (v) *v = nullptr;
      return nullptr;
    }
    indices = static_cast<uint16_t*>(memory);
    if (i) *i = indices;
  }
  // Null on success too when ni is 0, so callers without indices must test the vertex pointer.
  return indices;
}

// Compares with the space left instead of adding first, so a huge count cannot wrap: with 10 of 64
// vertices used, 100 more are clamped to 64.
void Advance(uint32_t nv, uint32_t ni) {
  Buffer& b = Current();
  const uint32_t c = gRings.current;
  // Never counted past the buffer, whatever the caller claims.
  b.vertexCount = nv < kBufferVertices[c] - b.vertexCount ? b.vertexCount + nv : kBufferVertices[c];
  b.indexCount = ni < kBufferIndices[c] - b.indexCount ? b.indexCount + ni : kBufferIndices[c];
}

void Draw(uint32_t mode, uint32_t start, uint32_t count) {
  Platform::GraphicsDevice* device = gRenderer.pDevice;
  Buffer& b = Current();
  if (!device || !b.vertices) return;
  if (mode == kDrawIndexedList) {
    if (b.vertexCount == 0 || b.indexCount == 0 || !b.indices) return;
    const uint32_t triangles = count ? count : b.indexCount / 3;
    device->SetStreamSource(0, b.vertices, kStride);
    device->SetIndices(b.indices, 0);
    device->DrawIndexedVertices(Platform::kPrimitiveTriangleList, start, triangles * 3);
  } else if (mode == kDrawStrip) {
    if (count == 0 && b.vertexCount < 3) return;
    // A strip of 6 vertices holds 4 triangles; the test above keeps the subtraction from wrapping
    // when there are fewer than 3 vertices.
    const uint32_t triangles = count ? count : b.vertexCount - 2;
    device->SetStreamSource(0, b.vertices, kStride);
    device->DrawVertices(Platform::kPrimitiveTriangleStrip, start, triangles + 2);
  }
}

void NextBuffer() {
  Buffer& b = Current();
  // Cleared on leaving, so each buffer is empty when the ring comes round to it again.
  b.vertexCount = 0;
  b.indexCount = 0;
  uint32_t& p = gRings.position[gRings.current];
  p = (p + 1) % kRingBuffers[gRings.current];
}

uint32_t GetFirstVertex() { return gRings.firstVertex; }
uint32_t GetFirstIndex() { return gRings.firstIndex; }
SizeClass GetCurrentClass() { return gRings.current; }
uint32_t GetRingPosition(SizeClass sizeClass) { return sizeClass < kClassCount ? gRings.position[sizeClass] : 0; }
uint32_t GetVertexCount() { return Current().vertexCount; }
uint32_t GetIndexCount() { return Current().indexCount; }

}  // namespace DynamicGeometry
