// cTexture's file loaders: ".bog" textures and cube maps, Targa textures and
// cube maps, and the load by base path that tries ".bog", ".tga" and ".bed".
// Each file reader reads the whole file and hands the bytes to its
// from-memory twin, which does all the checking.
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Kiln/cOwnedArray.h"
#include "Kiln/strformat.h"
#include "Platform/GraphicsDevice.h"
#include "Platform/GraphicsFormats.h"
#include "Platform/GraphicsImage.h"
#include "core/files/Files.h"
#include "render/device/DeviceAccess.h"
#include "render/device/RenderDiagnostics.h"
#include "render/device/TextureInternal.h"
#include "render/device/cTexture.h"
#include "render/image/Image.h"

namespace {

// Eleven characters and the closing zero fill the 12 bytes of BogHeader::mMagic exactly, so the
// three blanks count in the comparison.
constexpr const char kBogMagic[] = "BOG 1.01   ";
// 256 entries of 4 bytes, 1024 bytes in all, lying between the header and the level data of an
// INDEX8 file. INDEX4 files are read without such a block.
constexpr uint32_t kBogPaletteBytes = 256 * 4;
// File name suffixes. The index is also the position in the faces arrays and is cast to
// Platform::CubeFace for the upload, so the order must match that enum.
constexpr const char* kCubeSides[6] = {"right", "left", "top", "bottom", "front", "back"};
// Targa mip chains stop once a side would reach this size.
constexpr uint32_t kSmallestAutoMip = 16;

// A whole file in memory, freed when it goes out of scope.
struct FileData {
  cOwnedArray<char> mpData;
  uint32_t mSize = 0;
  // Empties the holder first, so a failed read never leaves the bytes of an earlier file behind.
  // False without a file manager, for a null name, or when the load gives no data.
  bool Read(const char* name) {
    mpData.Reset();
    mSize = 0;
    cFileSystemManager* files = cFileSystemManager::Instance();
    if (files && name) mpData.Reset(LoadWholeFile(files->Open(name, kOpenRead, 0), &mSize, false, 0, 0));
    return static_cast<bool>(mpData);
  }
  void Release() {
    mpData.Reset();
    mSize = 0;
  }
  // Points into mpData: valid until Release, the next Read or the end of the FileData, which must
  // therefore outlive the from-memory loader it feeds.
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(mpData.Get()); }
};

bool Exists(const char* name) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  return files && files->Exists(name);
}

// name + extension into out; false when it does not fit a path.
bool FormPath(char (&out)[kPathStringBytes], const char* format, const char* a, const char* b = nullptr) {
  if (!a) return false;
  // Measures the text with a null buffer first, so out is written only once the length is known to
  // be within the path limit.
  const int bytes = b ? strformat(nullptr, format, a, b) : strformat(nullptr, format, a);
  if (bytes < 0 || bytes > kMaxPathBytes) return false;
  if (b)
    strformat(out, format, a, b);
  else
    strformat(out, format, a);
  return true;
}

// The magic, compared without case as a zero-terminated text.
bool BogMagicMatches(const uint8_t* data, uint32_t size) {
  // A zero byte must lie within the first 12 bytes, otherwise the text comparison below could run
  // past the end of the file's data.
  if (size < sizeof(BogHeader::mMagic) || !std::memchr(data, 0, sizeof(BogHeader::mMagic))) return false;
  return strcomparei(reinterpret_cast<const char*>(data), kBogMagic) == 0;
}

void ReportDodgyBog(const uint8_t* data, uint32_t size, const char* name) {
  // The file's leading text, shown only as far as it is printable.
  char lead[sizeof(BogHeader::mMagic) + 1] = {};
  // Takes at most 12 characters. The array starts zeroed and its 13th byte is never written, so
  // lead stays terminated. A file starting with "BOG" and a zero byte prints as "BOG".
  for (uint32_t i = 0; i + 1 < sizeof lead && i < size; ++i) {
    const char c = char(data[i]);
    if (c < 0x20 || c > 0x7E) break;
    lead[i] = c;
  }
  DebugPrintf("Dodgy bog standard (Jesus, Fennick!) '%s' in '%s'!\n", lead, name);
}

// The formats whose level data is copied as it stands. DXT1 and DXT5 are not among them:
// LoadBogFromMemory branches off for those before asking, and the cube loader refuses them.
bool UncompressedBogFormat(uint32_t format) {
  return format == kImageFormatARGB1555 || format == kImageFormatARGB8888 || format == kImageFormatIndex8 ||
         format == kImageFormatIndex4;
}

// The level bytes a header of an uncompressed format promises: level 0 is
// width x height x bytes per pixel, each further level a quarter of the one
// before. False for a size or level count no texture can have.
bool BogLevelBytes(uint32_t format, uint32_t width, uint32_t height, uint32_t levels, uint32_t* level0,
                   uint64_t* total) {
  // These limits come before the multiplication because width and height are raw file values; they
  // bound the 32-bit product below.
  if (width == 0 || height == 0 || width > Platform::kMaxTextureSize || height > Platform::kMaxTextureSize ||
      levels == 0 || levels > Platform::MipChainLength(width, height))
    return false;
  uint32_t bytes = width * height * ImageFormatBytesPerPixel(format);
  *level0 = bytes;
  *total = 0;
  // For 64 x 64 ARGB8888 with 3 levels: 16384 + 4096 + 1024 = 21504 bytes. The sum is 64-bit so
  // that the callers' comparison with the file size, palette included, does not wrap.
  for (uint32_t level = 0; level < levels; ++level, bytes /= 4) *total += bytes;
  return true;
}

// Copies the levels of one face from the file into the texture; the level
// bytes of the file never exceed the level's size here.
uint32_t CopyBogLevels(Platform::Texture* texture, int32_t face, const uint8_t* data, uint32_t level0,
                       uint32_t levels) {
  // A negative face means a plain 2D texture, locked with LockRect; 0 to 5 picks a cube face. Both
  // the caller's size check and this loop divide by 4 per level, so they walk the same bytes.
  uint32_t total = 0, bytes = level0;
  for (uint32_t level = 0; level < levels; ++level, bytes /= 4) {
    Platform::LockedRect locked;
    const Platform::Result result =
        face < 0 ? texture->LockRect(level, &locked) : texture->LockFace(Platform::CubeFace(face), level, &locked);
    const Platform::Surface* surface = texture->Level(face < 0 ? 0 : uint32_t(face), level);
    if (Platform::Succeeded(result) && surface) {
      // Copies the smaller of the file's level and the surface, so neither buffer is overrun
      // should the two sizes differ.
      std::memcpy(locked.bits, data, bytes < surface->Size() ? bytes : surface->Size());
      if (face < 0)
        texture->UnlockRect(level);
      else
        texture->UnlockFace(Platform::CubeFace(face), level);
    }
    // Advances even when the lock failed, so the next level is still read from its own offset. The
    // returned total therefore counts the file's level bytes, whether or not they were written.
    data += bytes;
    total += bytes;
  }
  return total;
}

bool LoadBogPalette(cPalette& palette, const uint8_t* entries, bool halve) {
  uint32_t colours[256];
  // Works on an aligned copy: the entries sit at any byte address in the file, and the halving
  // must not change the caller's data.
  std::memcpy(colours, entries, sizeof colours);
  if (halve)
    for (uint32_t& c : colours) c = (c & 0xFF000000u) | ((c >> 1) & 0x007F7F7Fu);
  return palette.Create(cPalette::kKind256) && palette.SetEntries(colours, 0, 256);
}

// Returns false in all cases, so a caller can report and fail in one return statement.
bool Unhappy(const char* name) {
  DebugPrintf("Unhappy with texture '%s'!\n", name);
  return false;
}

template <typename Image>
bool ConvertTarga(Image& image, const cTga& tga, const char* name) {
  // The image takes the Targa's own size; Blit then converts from the Targa's pixel format to that
  // of the Image type. Resizing is left to later steps.
  if (!image.Allocate(tga.mWidth, tga.mHeight)) {
    DebugPrintf("Can't create dest image for texture '%s'!\n", name);
    return false;
  }
  if (!image.Blit(0, 0, tga.mWidth, tga.mHeight, tga.mpPixels, tga.mImageFormat)) return Unhappy(name);
  return true;
}

// Steps of a Targa colour texture after the conversion: the normal map, the
// colour key of images without alpha, the halving and the size limits.
template <typename Image>
bool ShapeColourImage(Image& image, bool hasAlpha, typename Image::Pixel key, uint32_t flags, bool scaleFlags,
                      const char* name) {
  // The order matters: the normal map and the colour key work on the image at its Targa size,
  // before any of the resizing below.
  if ((flags & kLoadNormalMap) && !image.MakeNormalMap()) return Unhappy(name);
  if (!hasAlpha && !image.ApplyColourKey(key, true)) return Unhappy(name);
  // scaleFlags lets a format opt out of the halving: the ARGB1555 path passes false, so
  // kLoadHalveSize has no effect there.
  if (scaleFlags && (flags & kLoadHalveSize) && !image.ScaleBy(0.5f, 0.5f)) return Unhappy(name);
  // The size limits run last because UploadImage builds the mip chain from the size left here.
  // Power-of-two sides halve without a remainder until they reach 1.
  if (!image.ClampSize(cTexture::kMaxLoadSize, cTexture::kMaxLoadSize) || !image.RoundDownToPowerOfTwo())
    return Unhappy(name);
  return true;
}

// What UploadImage hands back. It is filled on success alone, and the reference to the texture
// then belongs to the caller.
struct Upload {
  Platform::Texture* texture = nullptr;
  uint32_t levels = 0;
  uint32_t totalBytes = 0;
};

// Writes the image and its halvings into a new texture through a linear
// staging texture, level by level.
template <typename Image>
bool UploadImage(Image& image, Platform::Format format, uint32_t bytesPerPixel, int32_t mipLevels, const char* name,
                 Upload* out) {
  Platform::GraphicsDevice* device = Renderer::GetDevice();
  uint32_t levels = 1;
  if (mipLevels <= 0) {
    // The smaller side decides: 128 x 32 gives 2 levels, the second being 64 x 16, where the
    // height has reached the limit. An image with a side of 16 or less gets a single level.
    for (uint32_t w = image.mWidth, h = image.mHeight; w > kSmallestAutoMip && h > kSmallestAutoMip; w /= 2, h /= 2)
      ++levels;
  } else {
    // A requested count is cut to the full chain of this size, since a texture cannot have more
    // levels than that.
    const uint32_t chain = Platform::MipChainLength(image.mWidth, image.mHeight);
    levels = uint32_t(mipLevels) < chain ? uint32_t(mipLevels) : chain;
  }
  Platform::Texture* staging = nullptr;
  // A missing device is turned into a failed result, so it takes the same exit as a failed
  // creation and the code below can use device without asking again.
  Platform::Result result =
      device ? device->CreateTexture(image.mWidth, image.mHeight, levels, Platform::LinearFormat(format), &staging)
             : Platform::kResultOutOfMemory;
  if (Platform::Failed(result)) {
    ReportDXError(Platform::kResultOutOfMemory, "Can't create source surface for texture '%s'", name);
    return false;
  }
  Platform::Texture* texture = nullptr;
  result = device->CreateTexture(image.mWidth, image.mHeight, levels, format, &texture);
  if (Platform::Failed(result)) {
    // The staging texture already exists here and has no other owner, so this exit has to release
    // it.
    staging->Release();
    ReportDXError(Platform::kResultOutOfMemory, "Can't create dest surface for texture '%s'", name);
    return false;
  }
  uint32_t total = 0;
  bool ok = true;
  for (uint32_t level = 0; ok && level < levels; ++level) {
    Platform::SurfaceDesc desc;
    staging->GetLevelDesc(level, &desc);
    // The image is halved in software while the device works out its own level sizes. They must
    // agree, or the row copy below would use the wrong width and height.
    if (desc.width != image.mWidth || desc.height != image.mHeight) {
      ok = Unhappy(name);
      break;
    }
    Platform::LockedRect locked;
    staging->LockRect(level, &locked);
    // Rows are copied one by one through the locked rectangle because the staging pitch need not
    // equal width x bytes per pixel.
    TextureInternal::CopyRows(locked, image.mpPixels, image.mWidth * bytesPerPixel, image.mHeight);
    staging->UnlockRect(level);
    // Shrinks the image in place for the next pass; after the last level there is nothing left to
    // prepare. From here on the image no longer has the size of the current level, so the code
    // below uses desc.
    if (level + 1 < levels && !image.ScaleBy(0.5f, 0.5f)) {
      ok = Unhappy(name);
      break;
    }
    Platform::Surface* from = staging->GetSurfaceLevel(level);
    Platform::Surface* to = texture->GetSurfaceLevel(level);
    if (!from || !to) {
      DebugPrintf("Couldn't create surface loading texture '%s'\n", name);
      ok = false;
    } else {
      Platform::LockedRect source, dest;
      from->LockRect(&source, nullptr, Platform::kLockReadOnly);
      to->LockRect(&dest);
      // Moves the level from the linear staging layout to the layout of the final texture. Size
      // and byte count come from desc, as the image may already be half as large.
      Platform::SwizzleRect(source.bits, uint32_t(source.pitch), nullptr, dest.bits, desc.width, desc.height, nullptr,
                            bytesPerPixel);
      total += desc.width * desc.height * bytesPerPixel;
    }
    // GetSurfaceLevel hands out references, so each surface obtained is given back, also when its
    // partner was missing.
    if (from) from->Release();
    if (to) to->Release();
  }
  staging->Release();
  // A chain that broke off part way is thrown away whole; out keeps its empty values.
  if (!ok) {
    texture->Release();
    return false;
  }
  out->texture = texture;
  out->levels = levels;
  out->totalBytes = total;
  return true;
}

// Each text is a format string with one %s for the texture's name. Both callers have ruled out
// other formats beforehand; the default serves INDEX8.
const char* FormatRefusal(uint32_t format) {
  switch (format) {
    case kImageFormatARGB4444: return "Can't set ARGB4444 for '%s'!\n";
    case kImageFormatARGB1555: return "Can't set ARGB1555 for '%s'!\n";
    case kImageFormatARGB8888: return "Can't set ARGB8888 for '%s'!\n";
    default: return "Can't set 8-bit palettized texture for '%s'!\n";
  }
}

}  // namespace

// ---- Load by base path --------------------------------------------------------------------

uint32_t cTexture::Load(const char* path, uint32_t format, int32_t mipLevels, uint32_t flags) {
  char name[kPathStringBytes];
  uint32_t result = 0;
  // The Targa is tried not only when the ".bog" is absent but also when it exists and fails to
  // load. format and mipLevels matter to the Targa alone; a ".bog" brings its own.
  if (FormPath(name, "%s.bog", path) && Exists(name) && LoadBog(name, flags)) {
    result = kLoadedImage;
  } else if (FormPath(name, "%s.tga", path) && Exists(name) && LoadTga(name, format, mipLevels, flags)) {
    result = kLoadedImage;
  }
  // Boxes do not depend on the image: the result can be 8 for an image, 16 for boxes alone, or 24
  // for both.
  if (FormPath(name, "%s.bed", path) && Exists(name)) {
    int32_t count = 0;
    TextureBox* boxes = LoadTextureBoxFile(name, &count);
    if (boxes && count >= 1) {
      // SetBoxes takes over the array. In the other branch nobody else owns it, so it is deleted
      // here; a null pointer is harmless to delete[].
      SetBoxes(boxes, count);
      result += kLoadedBoxes;
    } else {
      delete[] boxes;
    }
  }
  return result;
}

uint32_t cTexture::Reload(const char* path, uint32_t flags) {
  // Freed up front because Load reaches a loader only for files that exist: with both files gone,
  // the old image would otherwise stay in place.
  Free();
  return Load(path, kImageFormatAuto, mMipLevels, flags);
}

// ---- BOG --------------------------------------------------------------------------------------

bool cTexture::LoadBog(const char* fileName, uint32_t flags) {
  FileData file;
  if (!file.Read(fileName)) {
    // A file that cannot be read leaves the object as a refused one does: the old texture freed
    // and the new name set.
    if (mImageFormat) Free();
    SetName(fileName);
    return LoadFailed(fileName);
  }
  return LoadBogFromMemory(fileName, file.Bytes(), file.mSize, flags);
}

bool cTexture::LoadBogFromMemory(const char* name, const uint8_t* data, uint32_t size, uint32_t flags) {
  if (mImageFormat) Free();
  SetName(name);
  if (!data) return LoadFailed(name);
  // The magic is judged before the full header length, so a short file that is no BOG at all gets
  // the more telling message. BogMagicMatches checks the 12 bytes it needs itself.
  if (!BogMagicMatches(data, size)) {
    ReportDodgyBog(data, size, name);
    return false;
  }
  if (size < sizeof(BogHeader)) return LoadFailed(name);
  BogHeader header;
  // Copied out rather than cast, since the data pointer may have any alignment.
  std::memcpy(&header, data, sizeof header);
  const uint8_t* payload = data + sizeof header;
  const uint32_t payloadBytes = size - uint32_t(sizeof header);

  if (header.mFormat == kImageFormatDXT1 || header.mFormat == kImageFormatDXT5) {
    // LoadCompressed fills in size, levels and byte counts but not the image format, so it is set
    // here.
    mImageFormat = header.mFormat;
    const bool ok = LoadCompressed(payload, payloadBytes, header, flags);
    if (!ok) LoadFailed(name);
    return ok;
  }
  if (!UncompressedBogFormat(header.mFormat)) {
    DebugPrintf("Fuck off!  Unsupported image format '%d' in '%s'!\n", int32_t(header.mFormat), name);
    return false;
  }
  uint32_t level0 = 0;
  uint64_t levelBytes = 0;
  const uint32_t paletteBytes = header.mFormat == kImageFormatIndex8 ? kBogPaletteBytes : 0;
  // The sum is 64-bit. INDEX8 at 64 x 64 with one level needs 1024 + 4096 = 5120 bytes after the
  // header; a longer file is accepted and its tail ignored.
  if (!BogLevelBytes(header.mFormat, header.mWidth, header.mHeight, header.mMipLevels, &level0, &levelBytes) ||
      paletteBytes + levelBytes > payloadBytes)
    return LoadFailed(name);

  mCreationMode = kModeLoaded;
  mImageFormat = header.mFormat;
  mWidth = header.mWidth;
  mHeight = header.mHeight;
  mMipLevels = int32_t(header.mMipLevels);
  mLevel0Bytes = level0;
  mTotalBytes = 0;

  if (header.mFormat == kImageFormatIndex8) {
    if (!LoadBogPalette(mPalette, payload, (flags & kLoadHalveColours) != 0)) return false;
    mpPaletteInUse = &mPalette;
    // Must follow LoadBogPalette, which would otherwise overwrite the grey entries with the file's
    // colours.
    if (flags & kLoadGreyPalette) mPalette.MakeGrey();
    DebugPrintf("Texture '%s': %u x %u, paletted\n", name, unsigned(mWidth), unsigned(mHeight));
  }

  Platform::GraphicsDevice* device = Renderer::GetDevice();
  const Platform::Result result =
      device ? device->CreateTexture(mWidth, mHeight, uint32_t(mMipLevels),
                                     TextureInternal::DeviceFormatOf(mImageFormat), &mpDeviceTexture)
             : Platform::kResultOutOfMemory;
  if (Platform::Failed(result)) {
    ReportDXError(Platform::kResultOutOfMemory, "Can't create dest surface for texture '%s'", name);
    return false;
  }
  // Skips the palette block, which is 0 bytes for formats other than INDEX8; -1 selects the 2D
  // path.
  mTotalBytes = CopyBogLevels(mpDeviceTexture, -1, payload + paletteBytes, level0, uint32_t(mMipLevels));
  return true;
}

// The payload is a complete image file with its own header, which the platform parses. Of the BOG
// header only the level count is used, and no member changes until the texture exists.
bool cTexture::LoadCompressed(const uint8_t* payload, uint32_t size, const BogHeader& header, uint32_t flags) {
  (void)flags;
  Platform::GraphicsDevice* device = Renderer::GetDevice();
  Platform::ImageFileInfo info;
  Platform::Texture* texture = nullptr;
  // The image file's own size is kept: this device does not resample it to
  // the header's size.
  if (!device ||
      Platform::Failed(Platform::CreateTextureFromImageFile(device, payload, size, header.mMipLevels, &info, &texture)))
    return false;
  mpDeviceTexture = texture;
  mCreationMode = kModeLoaded;
  mWidth = info.width;
  mHeight = info.height;
  mMipLevels = int32_t(texture->LevelCount());
  mLevel0Bytes = mTotalBytes = 0;
  // Asks the texture for its level sizes instead of dividing by 4: DXT data is stored in 4 x 4
  // blocks, so a 2 x 2 level of DXT1 still takes a whole block of 8 bytes.
  for (uint32_t level = 0; level < texture->LevelCount(); ++level) {
    Platform::SurfaceDesc desc;
    texture->GetLevelDesc(level, &desc);
    if (level == 0) mLevel0Bytes = desc.size;
    mTotalBytes += desc.size;
  }
  DebugTrace("Texture '%s': %u x %u, compressed, %d levels\n", GetName() ? GetName() : "", unsigned(mWidth),
             unsigned(mHeight), int(mMipLevels));
  return true;
}

bool cTexture::LoadBogCube(const char* baseName) {
  // All six files stay in memory together because faces points into them until the from-memory
  // loader returns.
  FileData sides[6];
  const uint8_t* faces[6];
  uint32_t sizes[6];
  char name[kPathStringBytes];
  for (uint32_t side = 0; side < 6; ++side) {
    if (!FormPath(name, "%s_%s.bog", baseName, kCubeSides[side]) || !sides[side].Read(name)) {
      if (mImageFormat) Free();
      SetName(baseName);
      return LoadFailed(name);
    }
    faces[side] = sides[side].Bytes();
    sizes[side] = sides[side].mSize;
  }
  return LoadBogCubeFromMemory(baseName, faces, sizes);
}

bool cTexture::LoadBogCubeFromMemory(const char* baseName, const uint8_t* const faces[6], const uint32_t sizes[6]) {
  if (mImageFormat) Free();
  SetName(baseName);
  char name[kPathStringBytes];
  // All six are checked for magic and header length first, so the passes below can copy any face's
  // header without testing again.
  for (uint32_t side = 0; side < 6; ++side) {
    if (!faces[side]) return LoadFailed(baseName);
    if (!BogMagicMatches(faces[side], sizes[side])) {
      ReportDodgyBog(faces[side], sizes[side], baseName);
      return false;
    }
    if (sizes[side] < sizeof(BogHeader)) {
      FormPath(name, "%s_%s.bog", baseName, kCubeSides[side]);
      return LoadFailed(name);
    }
  }
  BogHeader right;
  std::memcpy(&right, faces[0], sizeof right);
  if (!UncompressedBogFormat(right.mFormat)) {
    DebugPrintf("Fuck off!  Unsupported image format '%d' in '%s'!\n", int32_t(right.mFormat), baseName);
    return false;
  }
  // The right face sets format, edge and level count for the whole cube. From the other headers
  // only the format is read, to tell whether a palette block precedes their levels.
  const uint32_t edge = right.mWidth, levels = right.mMipLevels;
  uint32_t level0 = 0;
  uint64_t levelBytes = 0;
  if (!BogLevelBytes(right.mFormat, edge, edge, levels, &level0, &levelBytes)) return LoadFailed(baseName);
  // Each face needs its own palette block (when it says INDEX8) and levels.
  for (uint32_t side = 0; side < 6; ++side) {
    BogHeader header;
    std::memcpy(&header, faces[side], sizeof header);
    const uint32_t paletteBytes = header.mFormat == kImageFormatIndex8 ? kBogPaletteBytes : 0;
    // With an edge of 64, ARGB8888 and one level, a face file needs at least 40 + 16384 = 16424
    // bytes. This runs for all faces before the cube is created, so a short file costs no device
    // memory.
    if (sizeof(BogHeader) + paletteBytes + levelBytes > sizes[side]) {
      FormPath(name, "%s_%s.bog", baseName, kCubeSides[side]);
      return LoadFailed(name);
    }
  }

  Platform::GraphicsDevice* device = Renderer::GetDevice();
  Platform::Texture* cube = nullptr;
  const Platform::Result result =
      device ? device->CreateCubeTexture(edge, levels, TextureInternal::DeviceFormatOf(right.mFormat), &cube)
             : Platform::kResultOutOfMemory;
  if (Platform::Failed(result)) {
    ReportDXError(Platform::kResultOutOfMemory, "Can't create cube map dest surface for texture '%s'", baseName);
    return false;
  }
  mpDeviceCubeTexture = cube;
  mCreationMode = kModeLoaded;
  mImageFormat = right.mFormat;
  mWidth = mHeight = edge;
  mMipLevels = int32_t(levels);
  mLevel0Bytes = level0;
  mTotalBytes = 0;
  if (right.mFormat == kImageFormatIndex8) {
    // The cube has one palette, that of the right face. The other faces' palette blocks are
    // skipped in the copy loop, so their indices are looked up in this one.
    if (!LoadBogPalette(mPalette, faces[0] + sizeof(BogHeader), false)) return false;
    mpPaletteInUse = &mPalette;
  }
  for (uint32_t side = 0; side < 6; ++side) {
    BogHeader header;
    std::memcpy(&header, faces[side], sizeof header);
    const uint32_t paletteBytes = header.mFormat == kImageFormatIndex8 ? kBogPaletteBytes : 0;
    mTotalBytes += CopyBogLevels(cube, int32_t(side), faces[side] + sizeof(BogHeader) + paletteBytes, level0, levels);
  }
  return true;
}

// ---- Targa -------------------------------------------------------------------------------------

bool cTexture::LoadTga(const char* fileName, uint32_t format, int32_t mipLevels, uint32_t flags) {
  FileData file;
  if (!file.Read(fileName)) {
    if (mImageFormat) Free();
    SetName(fileName);
    return LoadFailed(fileName);
  }
  return LoadTgaFromMemory(fileName, file.Bytes(), file.mSize, format, mipLevels, flags);
}

bool cTexture::LoadTgaFromMemory(const char* fileName, const uint8_t* data, uint32_t size, uint32_t format,
                                 int32_t mipLevels, uint32_t flags) {
  if (mImageFormat) Free();
  SetName(fileName);
  if (!data) return LoadFailed(fileName);
  cTga tga;
  // The last argument asks for palettised pixels to be expanded to colours. Indices are kept only
  // when INDEX8 is requested by name; kImageFormatAuto expands them too.
  if (!tga.Read(data, size, format != kImageFormatIndex8)) {
    DebugPrintf("Unhappy with targa '%s'!\n", fileName);
    return false;
  }
  if (format == kImageFormatAuto)
    format = tga.mImageFormat == kImageFormatRGB888 ? kImageFormatARGB8888 : tga.mImageFormat;
  // Only a 32-bit source counts as having alpha. Anything else, ARGB1555 included, goes through
  // the colour key.
  const bool hasAlpha = tga.mImageFormat == kImageFormatARGB8888;
  const Platform::Format deviceFormat = TextureInternal::DeviceFormatOf(format);
  const bool known = format == kImageFormatARGB4444 || format == kImageFormatARGB1555 ||
                     format == kImageFormatARGB8888 || format == kImageFormatIndex8;
  if (!known) return Unhappy(fileName);
  if (!IsTextureFormatSupported(deviceFormat)) {
    DebugPrintf(FormatRefusal(format), fileName);
    return false;
  }

  Upload upload;
  uint32_t bytesPerPixel = 0, width = 0, height = 0;
  switch (format) {
    case kImageFormatARGB4444: {
      cImageARGB4444 image;
      if (!ConvertTarga(image, tga, fileName) ||
          !ShapeColourImage(image, hasAlpha, PackARGB4444(0, 15, 0, 15), flags, true, fileName))
        return false;
      // Comes after the colour key, whose channels are at full strength: darkened pixels would no
      // longer match it.
      if ((flags & kLoadHalveColours) && !image.HalveColours()) return Unhappy(fileName);
      bytesPerPixel = 2;
      // The size is noted before the upload because UploadImage shrinks the image as it goes: a
      // 256 x 256 image with 5 levels comes back as 16 x 16.
      width = image.mWidth;
      height = image.mHeight;
      if (!UploadImage(image, deviceFormat, bytesPerPixel, mipLevels, fileName, &upload)) return false;
      break;
    }
    case kImageFormatARGB1555: {
      cImageARGB1555 image;
      // The false turns off kLoadHalveSize for this format, and kLoadHalveColours is not applied
      // in this case either.
      if (!ConvertTarga(image, tga, fileName) ||
          !ShapeColourImage(image, hasAlpha, PackARGB1555(0, 31, 0, 31), flags, false, fileName))
        return false;
      bytesPerPixel = 2;
      width = image.mWidth;
      height = image.mHeight;
      if (!UploadImage(image, deviceFormat, bytesPerPixel, mipLevels, fileName, &upload)) return false;
      break;
    }
    case kImageFormatARGB8888: {
      cImageARGB8888 image;
      // The key is magenta with zero alpha: red and blue 255, green 0. The 15s and 31s of the
      // other two formats are the same colour at 4 and 5 bits a channel.
      if (!ConvertTarga(image, tga, fileName) || !ShapeColourImage(image, hasAlpha, 0x00FF00FFu, flags, true, fileName))
        return false;
      if ((flags & kLoadHalveColours) && !image.HalveColours()) return Unhappy(fileName);
      bytesPerPixel = 4;
      width = image.mWidth;
      height = image.mHeight;
      if (!UploadImage(image, deviceFormat, bytesPerPixel, mipLevels, fileName, &upload)) return false;
      break;
    }
    default: {  // INDEX8
      if (flags & kLoadNormalMap) {
        DebugPrintf("Can't convert palettized image to normal map yet!\n");
        return false;
      }
      // Indices need a palette: a true-colour Targa cannot become INDEX8.
      if (tga.mImageFormat != kImageFormatIndex8 || !tga.mpPalette) return Unhappy(fileName);
      cImageIndex8 image;
      if (!ConvertTarga(image, tga, fileName)) return false;
      if (!image.ClampSize(kMaxLoadSize, kMaxLoadSize) || !image.RoundDownToPowerOfTwo()) return Unhappy(fileName);
      // The kind follows the entry count: 16 entries or fewer make a 16-colour palette, 17 already
      // a 256-colour one. The pixels stay one byte each in both cases.
      if (!mPalette.Create(tga.mPaletteCount > 16 ? cPalette::kKind256 : cPalette::kKind16) ||
          !mPalette.LoadFromImage(tga.mpPalette, tga.mPaletteFormat, 0))
        return Unhappy(fileName);
      mpPaletteInUse = &mPalette;
      if (flags & kLoadGreyPalette) mPalette.MakeGrey();
      bytesPerPixel = 1;
      width = image.mWidth;
      height = image.mHeight;
      if (!UploadImage(image, deviceFormat, bytesPerPixel, mipLevels, fileName, &upload)) return false;
      break;
    }
  }
  // Takes over the reference from UploadImage. The size stored below is that after halving and
  // limits, not the Targa's own.
  mpDeviceTexture = upload.texture;
  mCreationMode = kModeLoaded;
  mImageFormat = format;
  mWidth = width;
  mHeight = height;
  mMipLevels = int32_t(upload.levels);
  mLevel0Bytes = width * height * bytesPerPixel;
  mTotalBytes = upload.totalBytes;
  DebugTrace("Texture '%s': %u x %u from its Targa, %s, %d levels\n", fileName, unsigned(width), unsigned(height),
             ImageFormatName(format), int(mMipLevels));
  return true;
}

namespace {

template <typename Image>
bool LoadCubeSides(Image (&images)[6], const char* baseName, uint32_t edge, typename Image::Pixel key) {
  char name[kPathStringBytes];
  for (uint32_t side = 0; side < 6; ++side) {
    // Declared inside the loop, so one side's file is freed before the next is read; the converted
    // pixels live on in images.
    FileData file;
    if (!FormPath(name, "%s_%s.tga", baseName, kCubeSides[side]) || !file.Read(name)) {
      DebugPrintf("Failed to load texture '%s'!\n", name);
      return false;
    }
    // Palettised sides are expanded: their indices alone would convert to
    // nothing.
    cTga tga;
    if (!tga.Read(file.mpData.Get(), file.mSize, true)) {
      DebugPrintf("Unhappy with targa '%s'!\n", name);
      return false;
    }
    if (!ConvertTarga(images[side], tga, name)) return false;
    // Keyed before the resampling, so the comparison sees the pixels as converted from the file.
    if (tga.mImageFormat != kImageFormatARGB8888 && !images[side].ApplyColourKey(key, true)) return Unhappy(name);
    // The sides may come in any size; the cube needs six squares of the same edge.
    if (!images[side].Resample(edge, edge)) return Unhappy(name);
  }
  return true;
}

}  // namespace

bool cTexture::LoadTgaCube(const char* baseName, uint32_t edge, uint32_t format) {
  if (mImageFormat) Free();
  SetName(baseName);
  // The cube path handles three colour formats. INDEX8 and kImageFormatAuto are refused here, so
  // the caller has to name one.
  if (format != kImageFormatARGB4444 && format != kImageFormatARGB1555 && format != kImageFormatARGB8888) {
    DebugPrintf("Unsupported cube map texture format!\n");
    return false;
  }
  if (!IsTextureFormatSupported(TextureInternal::DeviceFormatOf(format))) {
    DebugPrintf(FormatRefusal(format), baseName ? baseName : "");
    return false;
  }
  const char* sourceFailure = "Can't create cube map source texture surfaces for '%s'!";
  const char* destFailure = "Can't create cube map dest texture surfaces for '%s'!";
  const void* faces[6];
  bool ok;
  // Each format has its own image type, hence three like branches. faces points into the local
  // images array, so FillCube must run before the branch ends and frees the pixels.
  if (format == kImageFormatARGB8888) {
    cImageARGB8888 images[6];
    ok = LoadCubeSides(images, baseName, edge, 0x00FF00FFu);
    // faces is filled only if all six sides loaded; the ok test on the next line keeps FillCube
    // from seeing unset pointers.
    for (int i = 0; ok && i < 6; ++i) faces[i] = images[i].mpPixels;
    ok = ok && FillCube(faces, edge, format, 4, sourceFailure, destFailure);
  } else if (format == kImageFormatARGB4444) {
    cImageARGB4444 images[6];
    ok = LoadCubeSides(images, baseName, edge, PackARGB4444(0, 15, 0, 15));
    for (int i = 0; ok && i < 6; ++i) faces[i] = images[i].mpPixels;
    ok = ok && FillCube(faces, edge, format, 2, sourceFailure, destFailure);
  } else {
    cImageARGB1555 images[6];
    ok = LoadCubeSides(images, baseName, edge, PackARGB1555(0, 31, 0, 31));
    for (int i = 0; ok && i < 6; ++i) faces[i] = images[i].mpPixels;
    ok = ok && FillCube(faces, edge, format, 2, sourceFailure, destFailure);
  }
  if (ok) SetName(baseName);
  return ok;
}
