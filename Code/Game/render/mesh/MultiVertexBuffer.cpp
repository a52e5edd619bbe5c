// Multi-stream shared vertex buffers.
#include "render/mesh/MultiVertexBuffer.h"

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsDevice.h"
#include "render/device/Device.h"
#include "render/mesh/cPatch.h"

namespace {

// Makes, fills, binds and frees one device buffer per vertex attribute, all with the same vertex
// numbering, so one index fetches a whole vertex. Create fixes the capacity and the set count; the
// append functions lock the streams at the append position, write them and move the position on;
// SetStreamSources binds them for a draw. The order of this stride table is also the stream order
// that Lock and the binding rely on.
constexpr uint32_t kStreamStrides[MultiVertexBuffer::kStreamCount] = {12, 12, 4, 8, 8, 8};
constexpr uint32_t kTexCoordStream = 3;

}  // namespace

bool MultiVertexBuffer::Create(uint32_t capacity, uint32_t sharingClass, uint32_t setCount) {
  Release();
  mSharingClass = sharingClass;
  mCapacity = capacity;
  mSetCount = setCount < kMaxTexCoordSets ? setCount : kMaxTexCoordSets;
  mAppendPosition = 0;
  Platform::GraphicsDevice* device = Renderer::GetDevice();
  bool ok = true;
  for (uint32_t stream = 0; stream < kTexCoordStream + mSetCount; ++stream) {
    // Worked out in 64 bits so that a huge capacity is caught below rather than wrapped: 400000000
    // positions of 12 bytes need 4800000000 bytes, more than 32 bits hold.
    const uint64_t bytes = uint64_t(capacity) * kStreamStrides[stream];
    Platform::VertexBuffer* buffer = nullptr;
    if (!device || bytes > 0xFFFFFFFFu || Platform::Failed(device->CreateVertexBuffer(uint32_t(bytes), &buffer))) {
      ReportDXError(Platform::kResultOutOfMemory, "Failed to create vertex buffer.");
      ok = false;
      // One failure does not end the loop. The failed stream stays null, which makes a later Lock
      // return false, and the streams that were made are kept until Release.
      continue;
    }
    mpStreams[stream] = buffer;
  }
  if (!ok) DebugPrintf("Failed to create multi vertex buffer.\n");
  return ok;
}

bool MultiVertexBuffer::Lock(uint32_t firstVertex, uint32_t count, VertexStreams* out) const {
  *out = VertexStreams{};
  // Tested by subtraction because firstVertex + count could wrap. With capacity 1024 and first
  // vertex 1000, 24 vertices pass and 25 are refused.
  if (firstVertex > mCapacity || count > mCapacity - firstVertex) return false;
  void* pointers[kStreamCount] = {};
  for (uint32_t stream = 0; stream < kTexCoordStream + mSetCount; ++stream) {
    Platform::VertexBuffer* buffer = mpStreams[stream];
    if (!buffer || Platform::Failed(buffer->Lock(firstVertex * kStreamStrides[stream], 0, &pointers[stream])))
      return false;
  }
  // The pointers are handed over only after every stream has locked, so a failed Lock leaves them
  // all null.
  out->mpPositions = static_cast<cVector3*>(pointers[0]);
  out->mpNormals = static_cast<cVector3*>(pointers[1]);
  out->mpColours = static_cast<uint32_t*>(pointers[2]);
  for (uint32_t set = 0; set < mSetCount; ++set) out->mpTexCoords[set] = static_cast<cUV*>(pointers[3 + set]);
  return true;
}

uint32_t MultiVertexBuffer::AppendVertices(const VertexAppendRecord* records, uint32_t count) {
  VertexStreams streams;
  // A refusal shows only as an unchanged position, so a caller compares the result with the
  // position before the call; appending 0 vertices looks the same.
  if (!Lock(mAppendPosition, count, &streams)) {
    DebugPrintf("Couldn't append vertex entries to multi vertex buffer.\n");
    return mAppendPosition;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const VertexAppendRecord& r = records[i];
    streams.mpPositions[i] = r.mPosition;
    streams.mpNormals[i] = r.mNormal;
    streams.mpColours[i] = r.mColour;
    for (uint32_t set = 0; set < mSetCount; ++set) streams.mpTexCoords[set][i] = r.mTexCoords[set];
  }
  mAppendPosition += count;
  return mAppendPosition;
}

uint32_t MultiVertexBuffer::AppendPatch(const cPatch& patch, int32_t level, bool strip) {
  // The count must match what the tessellation calls below write, so all of them take the same
  // level and strip choice. A count of 0 is refused like a full buffer.
  const uint32_t count = strip ? StripPatchVertexCount(level) : GridPatchVertexCount(level);
  VertexStreams streams;
  if (count == 0 || !Lock(mAppendPosition, count, &streams)) {
    DebugPrintf("Couldn't append patch entries to multi vertex buffer.\n");
    return mAppendPosition;
  }
  patch.TessellatePositions(streams.mpPositions, streams.mpNormals, level, strip);
  patch.TessellateColours(streams.mpColours, level, strip);
  for (uint32_t set = 0; set < mSetCount; ++set)
    patch.TessellateTexCoords(int32_t(set), streams.mpTexCoords[set], level, strip);
  mAppendPosition += count;
  return mAppendPosition;
}

uint32_t MultiVertexBuffer::AppendGridPatch(const cPatch& patch, int32_t level) {
  return AppendPatch(patch, level, false);
}

uint32_t MultiVertexBuffer::AppendStripPatch(const cPatch& patch, int32_t level) {
  return AppendPatch(patch, level, true);
}

void MultiVertexBuffer::SetStreamSources(uint32_t firstStream) const {
  Platform::GraphicsDevice* device = Renderer::GetDevice();
  if (!device) return;
  for (uint32_t stream = 0; stream < kTexCoordStream + mSetCount; ++stream)
    device->SetStreamSource(firstStream + stream, mpStreams[stream], kStreamStrides[stream]);
  // The mesh declaration reads all three sets: the sets this buffer lacks
  // repeat its first set (or its normals when it has none), never a stream
  // left from an earlier draw.
  const uint32_t standIn = mSetCount ? kTexCoordStream : 1;
  for (uint32_t stream = kTexCoordStream + mSetCount; stream < kStreamCount; ++stream)
    device->SetStreamSource(firstStream + stream, mpStreams[standIn], kStreamStrides[standIn]);
}

bool MultiVertexBuffer::Release() {
  bool any = false;
  for (Platform::VertexBuffer* buffer : mpStreams) any = any || buffer;
  // A repeated Release, such as the destructor's after an explicit one, ends here and leaves the
  // device's bindings alone.
  if (!any) {
    mCapacity = 0;
    return true;
  }
  // The device holds a reference on what is bound; nothing is drawn from a
  // released buffer.
  if (Platform::GraphicsDevice* device = Renderer::GetDevice()) {
    // Clears slots 0 to 5 whichever buffer is bound there, so the next draw must bind its streams
    // and indices again.
    for (uint32_t stream = 0; stream < kStreamCount; ++stream) device->SetStreamSource(stream, nullptr, 0);
    device->SetIndices(nullptr, 0);
  }
  for (Platform::VertexBuffer*& buffer : mpStreams) {
    if (buffer) buffer->Release();
    buffer = nullptr;
  }
  mCapacity = 0;
  mAppendPosition = 0;
  return true;
}
