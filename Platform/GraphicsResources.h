// Resources of the graphics device stand-in: surfaces, 2D and cube textures,
// vertex and index buffers and palettes, all in main memory.
//
// Rules:
// - Resources are reference-counted: the creator holds one reference,
//   `AddRef` adds one, `Release` drops one and frees the resource at zero.
//   The device holds a reference on everything bound to it (textures,
//   palettes, streams, indices, render targets), so releasing a bound
//   resource never leaves the device with a dangling pointer.
// - A surface of a texture shares the texture's count: fetching a level
//   surface keeps the whole texture alive until the surface is released.
// - Every resource has a serial number (`Id`, 1, 2, 3, ... in creation order),
//   which the call log records instead of addresses.
// - Memory is stored in linear row order in every format; locks hand out the
//   memory itself and cost nothing.
// - A texture header (`GraphicsDevice::CreateTextureHeader`) owns no memory:
//   it shows memory given to it (`SetData`), which the caller keeps alive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/GraphicsFormats.h"
#include "Platform/GraphicsTypes.h"

namespace Platform {

class Texture;

enum class ResourceType : uint8_t { Surface, Texture, VertexBuffer, IndexBuffer, Palette };

// The memory of what the device owns (pixels, vertices, indices) stands for
// the console's graphics memory beside the game's heap: it comes from the
// system (small blocks from slabs whose pages come in at once), never from
// the game's 20 MiB heap that the global new serves.
// writtenWhole: the caller soon writes every byte (pixels loaded, cleared or
// filled), so a large block's pages come in with it at once, not a fault
// each; a block that may stay partly untouched (a vertex ring) leaves them
// to their first write.
uint8_t* AllocDeviceMemory(size_t bytes, bool zeroed, bool writtenWhole = false);
void FreeDeviceMemory(void* memory);

class GraphicsResource {
 public:
  GraphicsResource(const GraphicsResource&) = delete;
  GraphicsResource& operator=(const GraphicsResource&) = delete;

  virtual uint32_t AddRef();
  // The references left; the resource is gone when this returns 0.
  virtual uint32_t Release();

  uint32_t Id() const { return mId; }
  ResourceType Type() const { return mType; }

 protected:
  explicit GraphicsResource(ResourceType type);
  virtual ~GraphicsResource() = default;

 private:
  uint32_t mRefs = 1;
  uint32_t mId;
  ResourceType mType;
};

class Surface final : public GraphicsResource {
 public:
  uint32_t AddRef() override;
  uint32_t Release() override;

  Format GetFormat() const { return mFormat; }
  uint32_t Width() const { return mWidth; }
  uint32_t Height() const { return mHeight; }
  uint32_t Pitch() const { return mPitch; }
  uint32_t Size() const { return mSize; }
  SurfaceDesc Desc() const;

  // The whole surface when rect is null. Compressed formats take only
  // rectangles on block boundaries. Fails when the surface has no memory.
  Result LockRect(LockedRect* out, const Rect* rect = nullptr, uint32_t flags = 0);
  Result UnlockRect();

  // The memory the surface shows (null for a texture header not yet given any).
  // Data, a lock and an unlock are the doors for writing it: each draws
  // what the rasteriser has queued and tells it the texels may change.
  uint8_t* Data() const;
  // The same for the device's draws into it: the queue stays.
  uint8_t* DrawnData() const;
  // The same memory for reading only.
  const uint8_t* Texels() const;
  // The texture this surface is a level of, or null for a free surface.
  Texture* Container() const { return mpContainer; }

 private:
  friend class Texture;
  friend class GraphicsDevice;
  Surface();
  ~Surface() override;
  // Zeroed unless `filledByCaller`: the caller writes every byte before
  // anything can read them.
  static Surface* CreateFree(Format format, uint32_t width, uint32_t height, bool filledByCaller = false);

  Format mFormat = kFormatUnknown;
  uint32_t mWidth = 0, mHeight = 0, mPitch = 0, mSize = 0;
  Texture* mpContainer = nullptr;
  uint32_t mOffset = 0;        // into the container's memory
  uint8_t* mpOwned = nullptr;  // a free surface's own memory
};

class Texture final : public GraphicsResource {
 public:
  Format GetFormat() const { return mFormat; }
  uint32_t Width() const { return mWidth; }
  uint32_t Height() const { return mHeight; }
  uint32_t LevelCount() const { return mLevels; }
  bool IsCube() const { return mFaces == 6; }
  bool IsHeader() const { return mHeader; }

  Result GetLevelDesc(uint32_t level, SurfaceDesc* out) const;
  Result LockRect(uint32_t level, LockedRect* out, const Rect* rect = nullptr, uint32_t flags = 0);
  Result UnlockRect(uint32_t level);
  Result LockFace(CubeFace face, uint32_t level, LockedRect* out, const Rect* rect = nullptr, uint32_t flags = 0);
  Result UnlockFace(CubeFace face, uint32_t level);

  // With a reference added; null when out of range.
  Surface* GetSurfaceLevel(uint32_t level);
  Surface* GetCubeMapSurface(CubeFace face, uint32_t level);
  // Without a reference: for the rasteriser and the texture's own users.
  const Surface* Level(uint32_t face, uint32_t level) const;

  // The memory the texture shows, starting with face 0 level 0 (a door for
  // writing it, as Surface::Data is).
  uint8_t* Data() const;
  uint8_t* DrawnData() const;
  const uint8_t* Texels() const { return mpData; }
  // Texture headers only: point the header at other memory (null for none),
  // which the caller keeps alive and large enough. Fails on owning textures.
  Result SetData(void* memory);
  // Exchanges the memory of two textures of the same format, size, level and
  // face count (a decoder writes into one while the other is shown).
  Result SwapData(Texture* other);

 private:
  friend class GraphicsDevice;
  Texture();
  ~Texture() override;
  static Result Create(Format format, uint32_t width, uint32_t height, uint32_t levels, uint32_t faces, bool header,
                       uint32_t headerPitch, Texture** out);

  Format mFormat = kFormatUnknown;
  uint32_t mWidth = 0, mHeight = 0, mLevels = 0, mFaces = 0;
  bool mHeader = false;
  uint8_t* mpData = nullptr;   // shown memory
  uint8_t* mpOwned = nullptr;  // owned memory (null for headers)
  size_t mBytes = 0;
  Surface* mpSurfaces = nullptr;  // faces x levels, face major
};

class VertexBuffer final : public GraphicsResource {
 public:
  uint32_t Size() const { return mSize; }
  // Bytes offset .. offset + size (size 0: to the end). kLockNoOverwrite is
  // accepted and changes nothing: nothing reads behind the caller's back.
  Result Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags = 0);
  Result Unlock() { return kResultOk; }
  const uint8_t* Data() const { return mpData; }

 private:
  friend class GraphicsDevice;
  VertexBuffer() : GraphicsResource(ResourceType::VertexBuffer) {}
  ~VertexBuffer() override;
  uint8_t* mpData = nullptr;
  uint32_t mSize = 0;
};

// 16-bit indices.
class IndexBuffer final : public GraphicsResource {
 public:
  uint32_t Size() const { return mSize; }
  uint32_t IndexCount() const { return mSize / 2; }
  Result Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags = 0);
  Result Unlock() { return kResultOk; }
  const uint16_t* Data() const { return mpData; }

 private:
  friend class GraphicsDevice;
  IndexBuffer() : GraphicsResource(ResourceType::IndexBuffer) {}
  ~IndexBuffer() override;
  uint16_t* mpData = nullptr;
  uint32_t mSize = 0;
};

// Entries are 32-bit ARGB colours (bytes B, G, R, A).
class Palette final : public GraphicsResource {
 public:
  uint32_t EntryCount() const { return mCount; }
  PaletteSize GetSize() const { return mSize; }
  Result Lock(uint32_t** out, uint32_t flags = 0);
  Result Unlock() { return kResultOk; }
  const uint32_t* Entries() const { return mEntries; }

 private:
  friend class GraphicsDevice;
  Palette() : GraphicsResource(ResourceType::Palette) {}
  ~Palette() override;
  uint32_t mEntries[256] = {};
  uint32_t mCount = 0;
  PaletteSize mSize = kPalette256;
};

}  // namespace Platform
