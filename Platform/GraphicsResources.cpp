// Resources of the graphics device stand-in: reference counts, level layout,
// locks and the memory of surfaces, textures, buffers and palettes.
#include "Platform/GraphicsResources.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "Platform/GraphicsRaster.h"

#if defined(__SANITIZE_ADDRESS__)
#define PLATFORM_DEVICE_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLATFORM_DEVICE_POISON 1
#endif
#endif
#if defined(PLATFORM_DEVICE_POISON)
#include <sanitizer/asan_interface.h>
#define DEVICE_SEAL(start, bytes) ASAN_POISON_MEMORY_REGION(start, bytes)
#define DEVICE_OPEN(start, bytes) ASAN_UNPOISON_MEMORY_REGION(start, bytes)
#else
#define DEVICE_SEAL(start, bytes) ((void)(start), (void)(bytes))
#define DEVICE_OPEN(start, bytes) ((void)(start), (void)(bytes))
#endif

namespace Platform {

namespace {

std::atomic<uint32_t> gNextResourceId{1};

constexpr uint32_t kLevelAlignment = 16;

uint32_t AlignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

// A rectangle inside width x height, or the whole of it for null.
bool ResolveRect(const Rect* rect, uint32_t width, uint32_t height, Rect* out) {
  if (!rect) {
    *out = Rect{0, 0, int32_t(width), int32_t(height)};
    return true;
  }
  if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
      uint32_t(rect->right) > width || uint32_t(rect->bottom) > height)
    return false;
  *out = *rect;
  return true;
}

Result LockMemory(uint8_t* data, Format format, uint32_t width, uint32_t height, uint32_t pitch, const Rect* rect,
                  LockedRect* out) {
  if (!out) return kResultInvalidCall;
  Rect r;
  if (!data || !ResolveRect(rect, width, height, &r)) return kResultInvalidCall;
  size_t offset;
  if (IsCompressedFormat(format)) {
    // Only whole blocks can be locked.
    if ((r.left & 3) || (r.top & 3)) return kResultInvalidCall;
    offset = size_t(r.top / 4) * pitch + size_t(r.left / 4) * BlockBytes(format);
  } else if (format == kFormatYUY2) {
    if (r.left & 1) return kResultInvalidCall;
    offset = size_t(r.top) * pitch + size_t(r.left) * 2;
  } else {
    offset = size_t(r.top) * pitch + size_t(r.left) * BytesPerPixel(format);
  }
  out->pitch = int32_t(pitch);
  out->bits = data + offset;
  return kResultOk;
}

}  // namespace

// ---- GraphicsResource ----------------------------------------------------------

GraphicsResource::GraphicsResource(ResourceType type) : mId(gNextResourceId++), mType(type) {}

uint32_t GraphicsResource::AddRef() { return ++mRefs; }

uint32_t GraphicsResource::Release() {
  if (mRefs == 0) return 0;
  const uint32_t left = --mRefs;
  if (left == 0) delete this;
  return left;
}

namespace {

// Each block starts with a header that says how it was taken: the length of
// its own mapping, or 0 for the C library's.
constexpr size_t kDeviceHeader = 64;
// Zeroed blocks from here up are mapped: the system's fresh pages are zero
// already and are touched only when written, where calloc may clear them by
// hand first (frame buffers and vertex rings the game fills later).
constexpr size_t kMappedFrom = size_t(64) << 10;

// Mapped blocks freed lately, kept for a block of the same length: a target
// made and dropped every frame would otherwise map, fault in and unmap its
// pages each time, which costs far more than clearing pages already there.
// The newest blocks stay; the oldest are unmapped to make room.
constexpr size_t kKeptBlocks = 4;
constexpr size_t kKeptBytes = size_t(4) << 20;

struct KeptBlocks {
  std::mutex lock;
  void* blocks[kKeptBlocks] = {};  // oldest first
  size_t lengths[kKeptBlocks] = {};
  size_t count = 0, bytes = 0;
};

KeptBlocks& Kept() {
  static KeptBlocks kept;
  return kept;
}

void* TakeKeptBlock(size_t whole) {
  KeptBlocks& k = Kept();
  std::lock_guard<std::mutex> hold(k.lock);
  for (size_t i = k.count; i-- > 0;) {
    if (k.lengths[i] != whole) continue;
    void* block = k.blocks[i];
    for (size_t n = i + 1; n < k.count; ++n) {
      k.blocks[n - 1] = k.blocks[n];
      k.lengths[n - 1] = k.lengths[n];
    }
    --k.count;
    k.bytes -= whole;
    return block;
  }
  return nullptr;
}

// Keeps a freed mapped block, unmapping the oldest kept ones when there is
// no room; false when the block is too large to keep.
bool KeepBlock(void* block, size_t whole) {
  if (whole > kKeptBytes) return false;
  void* dropped[kKeptBlocks];
  size_t droppedLengths[kKeptBlocks], drops = 0;
  {
    KeptBlocks& k = Kept();
    std::lock_guard<std::mutex> hold(k.lock);
    size_t first = 0;
    while (k.count - first == kKeptBlocks || whole > kKeptBytes - (k.bytes)) {
      dropped[drops] = k.blocks[first];
      droppedLengths[drops++] = k.lengths[first];
      k.bytes -= k.lengths[first];
      ++first;
    }
    for (size_t n = first; n < k.count; ++n) {
      k.blocks[n - first] = k.blocks[n];
      k.lengths[n - first] = k.lengths[n];
    }
    k.count -= first;
    k.blocks[k.count] = block;
    k.lengths[k.count++] = whole;
    k.bytes += whole;
  }
  for (size_t i = 0; i < drops; ++i) munmap(dropped[i], droppedLengths[i]);
  return true;
}

// Small blocks (below kMappedFrom) are carved from slabs whose pages come
// in at once: hundreds of small vertex and index rings made at start-up
// would otherwise fault in a page each. A freed block waits on the list of
// its size for the next block of that size; slabs are never given back.
constexpr size_t kSlabBytes = size_t(1) << 20;
constexpr size_t kSlabGrain = 64;
constexpr size_t kSlabClasses = kMappedFrom / kSlabGrain;
// The header's first word for a slab block (no mapping is 1 byte long); the
// second holds its size class.
constexpr size_t kSlabTag = 1;

struct Slabs {
  std::mutex lock;
  uint8_t* next = nullptr;  // the unused rest of the newest slab
  size_t left = 0;
  void* freed[kSlabClasses] = {};  // per class, linked through the blocks' second word
};

Slabs& SlabsOf() {
  static Slabs slabs;
  return slabs;
}

void* TakeSlabBlock(size_t whole, bool zeroed) {
  const size_t size = (whole + kSlabGrain - 1) & ~(kSlabGrain - 1);
  const size_t sizeClass = size / kSlabGrain - 1;
  Slabs& s = SlabsOf();
  uint8_t* block = nullptr;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.freed[sizeClass] != nullptr) {
      block = static_cast<uint8_t*>(s.freed[sizeClass]);
      DEVICE_OPEN(block, size);
      std::memcpy(&s.freed[sizeClass], block + sizeof(size_t), sizeof(void*));
    } else {
      if (s.left < size) {
        void* slab =
            mmap(nullptr, kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (slab == MAP_FAILED) return nullptr;
        DEVICE_SEAL(slab, kSlabBytes);
        s.next = static_cast<uint8_t*>(slab);
        s.left = kSlabBytes;
      }
      // Fresh slab memory is zero already.
      block = s.next;
      s.next += size;
      s.left -= size;
      DEVICE_OPEN(block, size);
      zeroed = false;
    }
  }
  if (zeroed) std::memset(block, 0, size);
  std::memcpy(block + sizeof(size_t), &sizeClass, sizeof sizeClass);
  return block;
}

void GiveSlabBlock(uint8_t* block) {
  size_t sizeClass;
  std::memcpy(&sizeClass, block + sizeof(size_t), sizeof sizeClass);
  Slabs& s = SlabsOf();
  std::lock_guard<std::mutex> hold(s.lock);
  std::memcpy(block + sizeof(size_t), &s.freed[sizeClass], sizeof(void*));
  s.freed[sizeClass] = block;
  DEVICE_SEAL(block, (sizeClass + 1) * kSlabGrain);
}

}  // namespace

uint8_t* AllocDeviceMemory(size_t bytes, bool zeroed, bool writtenWhole) {
  // One byte at least, so that a zero-sized level still has an address.
  const size_t size = bytes > 0 ? bytes : 1;
  if (size > SIZE_MAX - kDeviceHeader) return nullptr;
  const size_t whole = size + kDeviceHeader;
  void* block = nullptr;
  size_t mapped = 0;
  if ((zeroed || writtenWhole) && size >= kMappedFrom) {
    block = TakeKeptBlock(whole);
    if (block) {
      if (zeroed) std::memset(block, 0, whole);
    } else {
      // Faulting a page at a time costs several times the kernel's filling
      // them in one call.
      const int populate = writtenWhole ? MAP_POPULATE : 0;
      block = mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | populate, -1, 0);
      if (block == MAP_FAILED) return nullptr;
    }
    mapped = whole;
  } else if (whole <= kMappedFrom) {
    block = TakeSlabBlock(whole, zeroed);
    if (!block) return nullptr;
    mapped = kSlabTag;
  } else {
    block = zeroed ? std::calloc(whole, 1) : std::malloc(whole);
    if (!block) return nullptr;
  }
  std::memcpy(block, &mapped, sizeof mapped);
  // The header stays sealed: a write before the block's start is caught.
  DEVICE_SEAL(block, kDeviceHeader);
  return static_cast<uint8_t*>(block) + kDeviceHeader;
}

void FreeDeviceMemory(void* memory) {
  if (!memory) return;
  uint8_t* block = static_cast<uint8_t*>(memory) - kDeviceHeader;
  DEVICE_OPEN(block, kDeviceHeader);
  size_t mapped;
  std::memcpy(&mapped, block, sizeof mapped);
  if (mapped == kSlabTag) {
    GiveSlabBlock(block);
  } else if (mapped != 0) {
    if (!KeepBlock(block, mapped)) munmap(block, mapped);
  } else {
    std::free(block);
  }
}

// ---- Surface ---------------------------------------------------------------------

Surface::Surface() : GraphicsResource(ResourceType::Surface) {}

namespace {
void FreeReleased(uint8_t* begin, uint8_t*) { FreeDeviceMemory(begin); }
// The memory may come back as another texture's.
void ForgetAndFreeReleased(uint8_t* begin, uint8_t* end) {
  ForgetTexels(begin, end);
  FreeDeviceMemory(begin);
}
}  // namespace

// Queued draws may still draw to or sample the memory: it is given back
// after them rather than making the frame wait for them here.
Surface::~Surface() {
  if (mpOwned) ReleaseAfterQueuedDraws(FreeReleased, mpOwned, mpOwned + mSize);
}

uint32_t Surface::AddRef() { return mpContainer ? mpContainer->AddRef() : GraphicsResource::AddRef(); }

uint32_t Surface::Release() { return mpContainer ? mpContainer->Release() : GraphicsResource::Release(); }

SurfaceDesc Surface::Desc() const {
  SurfaceDesc desc;
  desc.format = mFormat;
  desc.width = mWidth;
  desc.height = mHeight;
  desc.pitch = mPitch;
  desc.size = mSize;
  return desc;
}

uint8_t* Surface::Data() const {
  SettleQueuedDraws();
  return DrawnData();
}

uint8_t* Surface::DrawnData() const {
  if (mpContainer) {
    uint8_t* base = mpContainer->DrawnData();
    return base ? base + mOffset : nullptr;
  }
  if (mpOwned) ForgetTexels(mpOwned, mpOwned + mSize);
  return mpOwned;
}

const uint8_t* Surface::Texels() const {
  if (!mpContainer) return mpOwned;
  const uint8_t* base = mpContainer->Texels();
  return base ? base + mOffset : nullptr;
}

Result Surface::LockRect(LockedRect* out, const Rect* rect, uint32_t flags) {
  return LockMemory(Data(), mFormat, mWidth, mHeight, mPitch, rect, out);
}

// Writes made while locked may come after a draw read the texels.
Result Surface::UnlockRect() {
  Data();
  return kResultOk;
}

Surface* Surface::CreateFree(Format format, uint32_t width, uint32_t height, bool filledByCaller) {
  uint32_t pitch, size;
  if (!LevelLayout(format, width, height, &pitch, &size)) return nullptr;
  if (width > kMaxTextureSize || height > kMaxTextureSize) return nullptr;
  Surface* surface = new (std::nothrow) Surface();
  if (!surface) return nullptr;
  surface->mpOwned = AllocDeviceMemory(size, !filledByCaller, true);
  if (!surface->mpOwned) {
    surface->Release();
    return nullptr;
  }
  surface->mFormat = format;
  surface->mWidth = width;
  surface->mHeight = height;
  surface->mPitch = pitch;
  surface->mSize = size;
  return surface;
}

// ---- Texture ---------------------------------------------------------------------

Texture::Texture() : GraphicsResource(ResourceType::Texture) {}

Texture::~Texture() {
  delete[] mpSurfaces;
  if (mpOwned)
    ReleaseAfterQueuedDraws(ForgetAndFreeReleased, mpOwned, mpOwned + mBytes);
  else
    SettleQueuedDraws();
}

uint8_t* Texture::Data() const {
  SettleQueuedDraws();
  return DrawnData();
}

uint8_t* Texture::DrawnData() const {
  if (mpData) ForgetTexels(mpData, mpData + mBytes);
  return mpData;
}

Result Texture::Create(Format format, uint32_t width, uint32_t height, uint32_t levels, uint32_t faces, bool header,
                       uint32_t headerPitch, Texture** out) {
  *out = nullptr;
  if (!IsTextureFormat(format) || width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize ||
      (faces != 1 && faces != 6) || (faces == 6 && width != height))
    return kResultInvalidCall;
  const uint32_t chain = MipChainLength(width, height);
  if (levels == 0 || levels > chain) levels = chain;
  if (header && (levels != 1 || faces != 1)) return kResultInvalidCall;

  Texture* texture = new (std::nothrow) Texture();
  if (!texture) return kResultOutOfMemory;
  texture->mpSurfaces = new (std::nothrow) Surface[size_t(levels) * faces];
  if (!texture->mpSurfaces) {
    texture->Release();
    return kResultOutOfMemory;
  }
  texture->mFormat = format;
  texture->mWidth = width;
  texture->mHeight = height;
  texture->mLevels = levels;
  texture->mFaces = faces;
  texture->mHeader = header;

  size_t offset = 0;
  for (uint32_t face = 0; face < faces; ++face) {
    uint32_t w = width, h = height;
    for (uint32_t level = 0; level < levels; ++level) {
      Surface& s = texture->mpSurfaces[face * levels + level];
      uint32_t pitch, size;
      LevelLayout(format, w, h, &pitch, &size);
      if (header && headerPitch > pitch) {
        size = size / pitch * headerPitch;
        pitch = headerPitch;
      }
      s.mpContainer = texture;
      s.mFormat = format;
      s.mWidth = w;
      s.mHeight = h;
      s.mPitch = pitch;
      s.mSize = size;
      s.mOffset = uint32_t(offset);
      offset += AlignUp(size, kLevelAlignment);
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
    }
  }
  texture->mBytes = offset;
  if (!header) {
    texture->mpOwned = AllocDeviceMemory(offset, true, true);
    if (!texture->mpOwned) {
      texture->Release();
      return kResultOutOfMemory;
    }
    texture->mpData = texture->mpOwned;
  }
  *out = texture;
  return kResultOk;
}

Result Texture::GetLevelDesc(uint32_t level, SurfaceDesc* out) const {
  if (!out || level >= mLevels) return kResultInvalidCall;
  *out = mpSurfaces[level].Desc();
  return kResultOk;
}

Result Texture::LockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags) {
  if (level >= mLevels) return kResultInvalidCall;
  return mpSurfaces[level].LockRect(out, rect, flags);
}

Result Texture::LockFace(CubeFace face, uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags) {
  if (mFaces != 6 || uint32_t(face) >= 6 || level >= mLevels) return kResultInvalidCall;
  return mpSurfaces[face * mLevels + level].LockRect(out, rect, flags);
}

Result Texture::UnlockRect(uint32_t level) {
  if (level >= mLevels) return kResultInvalidCall;
  return mpSurfaces[level].UnlockRect();
}

Result Texture::UnlockFace(CubeFace face, uint32_t level) {
  if (mFaces != 6 || uint32_t(face) >= 6 || level >= mLevels) return kResultInvalidCall;
  return mpSurfaces[face * mLevels + level].UnlockRect();
}

Surface* Texture::GetSurfaceLevel(uint32_t level) {
  if (level >= mLevels) return nullptr;
  AddRef();
  return &mpSurfaces[level];
}

Surface* Texture::GetCubeMapSurface(CubeFace face, uint32_t level) {
  if (mFaces != 6 || uint32_t(face) >= 6 || level >= mLevels) return nullptr;
  AddRef();
  return &mpSurfaces[face * mLevels + level];
}

const Surface* Texture::Level(uint32_t face, uint32_t level) const {
  if (face >= mFaces || level >= mLevels) return nullptr;
  return &mpSurfaces[face * mLevels + level];
}

Result Texture::SetData(void* memory) {
  if (!mHeader) return kResultInvalidCall;
  SettleQueuedDraws();
  mpData = static_cast<uint8_t*>(memory);
  return kResultOk;
}

Result Texture::SwapData(Texture* other) {
  if (!other || other->mFormat != mFormat || other->mWidth != mWidth || other->mHeight != mHeight ||
      other->mLevels != mLevels || other->mFaces != mFaces || other->mHeader != mHeader || other->mBytes != mBytes)
    return kResultInvalidCall;
  Data();
  other->Data();
  std::swap(mpData, other->mpData);
  std::swap(mpOwned, other->mpOwned);
  return kResultOk;
}

// ---- Buffers and palettes -------------------------------------------------------------

VertexBuffer::~VertexBuffer() { FreeDeviceMemory(mpData); }

Result VertexBuffer::Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) {
  if (!out || offset > mSize || size > mSize - offset) return kResultInvalidCall;
  *out = mpData + offset;
  return kResultOk;
}

IndexBuffer::~IndexBuffer() { FreeDeviceMemory(mpData); }

Result IndexBuffer::Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) {
  if (!out || offset > mSize || size > mSize - offset) return kResultInvalidCall;
  *out = reinterpret_cast<uint8_t*>(mpData) + offset;
  return kResultOk;
}

Palette::~Palette() { SettleQueuedDraws(); }

Result Palette::Lock(uint32_t** out, uint32_t flags) {
  if (!out) return kResultInvalidCall;
  SettleQueuedDraws();
  *out = mEntries;
  return kResultOk;
}

}  // namespace Platform
