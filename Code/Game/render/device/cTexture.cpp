// cTexture: life, video-memory textures, generated cube maps, copies and
// boxes. The file loaders are in cTextureLoad.cpp.
#include "render/device/cTexture.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Platform/GraphicsDevice.h"
#include "Platform/GraphicsImage.h"
#include "render/device/RenderDiagnostics.h"
#include "render/device/RendererState.h"
#include "render/device/TextureInternal.h"
#include "render/image/Image.h"

using Renderer::gRenderer;

namespace TextureInternal {

// INDEX4 and INDEX8 share the 8-bit P8 format, so 4-bit indices have to be widened to a byte each
// before their rows are copied. RGB565 and RGB888 are not listed and give kFormatUnknown.
Platform::Format DeviceFormatOf(uint32_t imageFormat) {
  switch (imageFormat) {
    case kImageFormatARGB4444: return Platform::kFormatA4R4G4B4;
    case kImageFormatARGB1555: return Platform::kFormatA1R5G5B5;
    case kImageFormatARGB8888: return Platform::kFormatA8R8G8B8;
    case kImageFormatIndex8:
    case kImageFormatIndex4: return Platform::kFormatP8;
    case kImageFormatDXT1: return Platform::kFormatDXT1;
    case kImageFormatDXT5: return Platform::kFormatDXT5;
    case kImageFormatYUY2: return Platform::kFormatYUY2;
    default: return Platform::kFormatUnknown;
  }
}

// The source advances by rowBytes and the level by its pitch, which may be larger but must not be
// smaller. The caller holds the lock during the copy. With 64 texels of 4 bytes, source rows start
// 256 bytes apart.
void CopyRows(const Platform::LockedRect& locked, const void* source, uint32_t rowBytes, uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y)
    std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(y) * locked.pitch,
                static_cast<const uint8_t*>(source) + size_t(y) * rowBytes, rowBytes);
}

}  // namespace TextureInternal

namespace {

// The shared header of a video-memory mode, remade when its size or format
// changes; the caller gets a reference of its own.
Platform::Texture* SharedHeader(Renderer::SharedHeader which, uint32_t width, uint32_t height, Platform::Format format,
                                uint32_t pitch, void* memory) {
  // A reference to the slot itself, so that assigning it below replaces the header kept in
  // gRenderer.
  Platform::Texture*& slot = gRenderer.pSharedHeaders[which];
  Platform::SurfaceDesc desc;
  // A pitch of 0 accepts whatever pitch the existing header has; otherwise the pitch has to match
  // along with size and format.
  if (!slot || slot->Width() != width || slot->Height() != height || slot->GetFormat() != format ||
      Platform::Failed(slot->GetLevelDesc(0, &desc)) || (pitch && desc.pitch != pitch)) {
    Platform::Texture* header = nullptr;
    const Platform::Result result =
        gRenderer.pDevice->CreateTextureHeader(width, height, format, pitch, nullptr, &header);
    if (Platform::Failed(result)) {
      ReportDXError(result, "Can't create texture header!");
      return nullptr;
    }
    // The old header is given up only after the new one exists, so a failed creation leaves the
    // slot as it was. Textures still showing the old header hold references of their own.
    if (slot) slot->Release();
    slot = header;
  }
  // The memory is set on every call, even for a reused header, because the match above does not
  // compare addresses. Every texture sharing the header sees the change.
  slot->SetData(memory);
  // One reference stays with the slot until ReleaseSharedHeaders; this one is the caller's, and
  // cTexture::Free gives it back.
  slot->AddRef();
  return slot;
}

// The device formats (tiled and linear) and pixel size of a colour texture
// made in video memory; kImageFormatAuto follows the screen's colour depth.
struct VramFormat {
  uint32_t imageFormat;
  Platform::Format deviceFormat;
  Platform::Format linearFormat;
  uint32_t bytesPerPixel;
};

// Settles the image format first, then picks the tiled and linear device formats that go with it.
// Returns false for formats with no case here, such as the DXT and indexed ones.
bool ChooseVramFormat(uint32_t format, VramFormat& out) {
  uint32_t imageFormat = format;
  // A 32-bit screen gives ARGB8888 and a 24-bit one RGB888; every other depth, 16 included, gives
  // RGB565.
  if (imageFormat == kImageFormatAuto)
    imageFormat = gRenderer.colourDepth == 32 ? kImageFormatARGB8888
                                              : (gRenderer.colourDepth == 24 ? kImageFormatRGB888 : kImageFormatRGB565);
  out.imageFormat = imageFormat;
  switch (imageFormat) {
    case kImageFormatARGB4444:
    case kImageFormatRGB565:
    case kImageFormatARGB1555:
      out.deviceFormat = Platform::kFormatR5G6B5;
      out.linearFormat = Platform::kFormatLinX1R5G5B5;
      out.bytesPerPixel = 2;
      return true;
    case kImageFormatRGB888:
      out.deviceFormat = Platform::kFormatX8R8G8B8;
      out.linearFormat = Platform::kFormatLinX8R8G8B8;
      out.bytesPerPixel = 3;
      return true;
    case kImageFormatARGB8888:
      out.deviceFormat = Platform::kFormatA8R8G8B8;
      out.linearFormat = Platform::kFormatLinA8R8G8B8;
      out.bytesPerPixel = 4;
      return true;
    case kImageFormatYUY2:
      // YUY2 rows are linear on this device whichever way it is asked for.
      out.deviceFormat = out.linearFormat = Platform::kFormatYUY2;
      out.bytesPerPixel = 4;
      return true;
    default: DebugPrintf("Unsupported texture format %ld for CreateInVRAM!\n", long(imageFormat)); return false;
  }
}

}  // namespace

// Drops only the slots' own references, so a texture that still holds a header keeps it alive. The
// slots become null, which makes the next SharedHeader call create a new header.
void ReleaseSharedHeaders() {
  for (Platform::Texture*& header : gRenderer.pSharedHeaders) {
    if (header) header->Release();
    header = nullptr;
  }
}

// Without a device no format counts as supported, so callers fail here before they reach a
// creation call.
bool IsTextureFormatSupported(uint32_t deviceFormat) {
  return gRenderer.pDevice && gRenderer.pDevice->IsTextureFormatSupported(Platform::Format(deviceFormat));
}

// ---- Life ----------------------------------------------------------------------------

cTexture::cTexture() = default;

// Free is skipped when no image format was set, yet such a texture may still hold boxes or a
// palette. The two calls after it cover that case and do nothing if Free has already run.
cTexture::~cTexture() {
  if (mImageFormat) Free();
  FreeBoxes();
  mPalette.Release();
}

void cTexture::SetName(const char* text) {
  mpName.Reset();
  if (!text || !*text) return;
  const int bytes = strbytes(text);
  // The extra byte holds the terminating zero, which the copy below includes. If the allocation
  // fails the texture simply has no name, which is why messages test the name before printing it.
  mpName.Reset(new (std::nothrow) char[size_t(bytes) + 1]);
  if (mpName) std::memcpy(mpName.Get(), text, size_t(bytes) + 1);
}

// Boxes go even when the result is false, which means only that no image format was set. The image
// format, size and name stay, so a second call repeats the steps on null pointers and returns true
// again.
bool cTexture::Free() {
  FreeBoxes();
  if (!mImageFormat) return false;
  // The stage caches must forget this texture before its device texture is released, or a later
  // SetTexture could compare against a stale entry.
  Renderer::ForgetTexture(this);
  if (mPalette.GetKind() != cPalette::kKindNone) {
    DebugTrace("Texture '%s': freed with its palette\n", GetName() ? GetName() : "");
    mPalette.Release();
  }
  // Cleared together with the palette, so that no pointer to a released palette stays behind.
  mpPaletteInUse = nullptr;
  if (mpDeviceTexture) mpDeviceTexture->Release();
  if (mpDeviceCubeTexture) mpDeviceCubeTexture->Release();
  mpDeviceTexture = nullptr;
  mpDeviceCubeTexture = nullptr;
  mbCreated = 0;
  return true;
}

bool cTexture::FreeBoxes() {
  if (!mpBoxes) return false;
  mpBoxes.Reset();
  mBoxCount = 0;
  return true;
}

// Takes ownership of the array, which must come from new[]. A count of zero or less leaves the
// texture with no boxes, and the array is deleted here since nothing else would hold it.
void cTexture::SetBoxes(TextureBox* boxes, int32_t count) {
  FreeBoxes();
  mpBoxes.Reset(count > 0 ? boxes : nullptr);
  mBoxCount = count > 0 ? count : 0;
  if (count <= 0) delete[] boxes;
}

// Searches in array order, so the first of several boxes with the same name wins. Boxes without a
// name are skipped, and a null result means no match.
TextureBox* cTexture::FindBox(const char* name) const {
  if (!name) return nullptr;
  for (int32_t i = 0; i < mBoxCount; ++i)
    if (mpBoxes[i].mpName && strcomparei(mpBoxes[i].mpName, name) == 0) return &mpBoxes[i];
  return nullptr;
}

TextureBox* cTexture::GetBox(int32_t index) const {
  return index >= 0 && index < mBoxCount ? &mpBoxes[index] : nullptr;
}

bool cTexture::LoadFailed(const char* fileName) {
  DebugPrintf("Failed to load texture '%s'!\n", fileName ? fileName : "");
  return false;
}

// ---- Video memory ----------------------------------------------------------------------

bool cTexture::CreateInVRAM(uint32_t mode, uint32_t width, uint32_t height, uint32_t format, bool linear) {
  // Whatever the texture held is gone from here on, even if one of the checks below fails.
  Free();
  mCreationMode = mode;
  mWidth = width;
  mHeight = height;
  mbCreated = 0;
  Platform::GraphicsDevice* device = gRenderer.pDevice;
  if (!device) {
    DebugPrintf("Can't create texture in VRAM without a device!\n");
    return false;
  }
  if (width == 0 || height == 0) {
    DebugPrintf("Invalid texture size %ldx%ld for CreateInVRAM!\n", long(width), long(height));
    return false;
  }
  Platform::Format deviceFormat;
  Platform::Format linearFormat;
  // Relies on the depth modes having consecutive values between these two constants; a new mode
  // placed among them would be treated as depth.
  const bool depth = mode >= kModeDepthView && mode <= kModeDepthTextureLater;
  if (depth) {
    mImageFormat = kImageFormatAuto;
    mMipLevels = 1;
    SetName("Z buffer texture");
    // Depth modes ignore the format and linear arguments and skip the support check made for
    // colour formats.
    deviceFormat = linearFormat = Platform::kFormatLinF24S8;
    mBytesPerPixel = 4;
  } else {
    SetName("VRAM texture");
    mMipLevels = 1;
    VramFormat chosen;
    if (!ChooseVramFormat(format, chosen)) return false;
    const uint32_t imageFormat = chosen.imageFormat;
    deviceFormat = linear ? chosen.linearFormat : chosen.deviceFormat;
    linearFormat = chosen.linearFormat;
    mBytesPerPixel = chosen.bytesPerPixel;
    if (!IsTextureFormatSupported(deviceFormat)) {
      DebugPrintf("Unsupport render target format %ld for CreateInVRAM!\n", long(imageFormat));
      return false;
    }
    // Set only after the format has been found supported, since Free uses a nonzero image format
    // as the sign that there is something to release.
    mImageFormat = imageFormat;
  }
  mDeviceFormat = deviceFormat;

  switch (mode) {
    case kModeBackBuffer: {
      Platform::Surface* back = nullptr;
      if (Platform::Failed(device->GetBackBuffer(0, &back))) return false;
      const Platform::Format backFormat = back->GetFormat();
      // The record keeps the format of the memory it shows, so that drawing
      // from it addresses its texels as the device does.
      mDeviceFormat = backFormat;
      // The header describes the back buffer's own size, format and memory, so no texels are
      // copied: the texture shows whatever the back buffer holds.
      mpDeviceTexture = SharedHeader(Renderer::kHeaderBackBuffer, back->Width(), back->Height(), backFormat,
                                     Platform::BytesPerPixel(backFormat) * back->Width(), back->Data());
      // Gives back the reference GetBackBuffer added. It has to come after the last use of back
      // and before the failure return, so that both paths release it.
      back->Release();
      if (!mpDeviceTexture) return false;
      break;
    }
    case kModeFrontBuffer:
      mDeviceFormat = linearFormat;
      // The pitch comes from the screen depth, with 32 used when the depth is not positive: 640
      // texels at 32 bits give 640 * 32 / 8 = 2560 bytes. The header starts with no memory
      // attached.
      mpDeviceTexture =
          SharedHeader(Renderer::kHeaderFrontBuffer, width, height, linearFormat,
                       width * uint32_t(gRenderer.colourDepth > 0 ? gRenderer.colourDepth : 32) / 8, nullptr);
      if (!mpDeviceTexture) return false;
      break;
    case kModeDepthView: {
      // The scales are cut to whole numbers and never go below 1. A width of 640 becomes 1280 at
      // scale 2.0 but stays 640 at 1.5 or 0.5.
      const float sx = GetSuperSampleScaleX(), sy = GetSuperSampleScaleY();
      mWidth = width * (sx >= 1.0f ? uint32_t(sx) : 1u);
      mHeight = height * (sy >= 1.0f ? uint32_t(sy) : 1u);
      mpDeviceTexture =
          SharedHeader(Renderer::kHeaderDepth, mWidth, mHeight, Platform::kFormatLinF24S8, mWidth * 4, nullptr);
      if (!mpDeviceTexture) return false;
      break;
    }
    case kModeRenderTarget:
    case kModeDepthTexture:
      // These two modes get device memory at once. Create reads the size, level count and device
      // format, so all of them have to be set before this point.
      if (Platform::Failed(Create())) return false;
      break;
    // The Later modes only record size and format; there is no device texture until someone calls
    // Create.
    case kModeRenderTargetLater:
    case kModeDepthTextureLater: break;
    default:
      DebugPrintf("Invalid texture creation mode: %ld\n", long(mode));
      // Undoes the format set above, so that Free sees an empty texture.
      mImageFormat = 0;
      return false;
  }
  // Called last because the depth view may have enlarged mWidth and mHeight, and the byte counts
  // have to follow.
  SetSize(mWidth, mHeight);
  return true;
}

// Makes the device texture from the recorded fields and may be called again: once mbCreated is set
// it returns success at once. A level count of zero or less is taken as 1, and a missing device is
// reported as an invalid call.
int32_t cTexture::Create() {
  if (mbCreated) return Platform::kResultOk;
  Platform::Result result = Platform::kResultInvalidCall;
  if (gRenderer.pDevice)
    result = gRenderer.pDevice->CreateTexture(mWidth, mHeight, uint32_t(mMipLevels > 0 ? mMipLevels : 1),
                                              Platform::Format(mDeviceFormat), &mpDeviceTexture);
  if (Platform::Failed(result)) {
    ReportDXError(result, "Can't create texture in cTexture::Create");
    return result;
  }
  mbCreated = 1;
  // A stage that took this texture before it had a device texture binds it
  // again on its next SetTexture.
  Renderer::ForgetTexture(this);
  return result;
}

// Acts only on a texture made by Create. Shared headers and copies leave mbCreated at 0 and are
// untouched here; Free releases those. Size and format stay recorded, so Create can build the
// texture again.
void cTexture::Destroy() {
  if (!mbCreated) return;
  mbCreated = 0;
  Renderer::ForgetTexture(this);
  if (mpDeviceTexture) mpDeviceTexture->Release();
  mpDeviceTexture = nullptr;
}

void cTexture::SetSize(uint32_t width, uint32_t height) {
  mWidth = width;
  mHeight = height;
  // Counts a single level, using mBytesPerPixel, which must be set first: 640 by 480 at 4 bytes
  // gives 1228800.
  mLevel0Bytes = mTotalBytes = mBytesPerPixel * width * height;
}

// ---- Cube maps -----------------------------------------------------------------------------

bool cTexture::FillCube(const void* const faces[6], uint32_t edge, uint32_t format, uint32_t bytesPerPixel,
                        const char* sourceFailure, const char* destFailure) {
  Platform::GraphicsDevice* device = gRenderer.pDevice;
  const Platform::Format deviceFormat = TextureInternal::DeviceFormatOf(format);
  Platform::Texture* source = nullptr;
  // The staging texture is linear so that rows can be copied in plainly; SwizzleRect then reorders
  // each face into the cube's layout. One staging texture serves all six faces in turn.
  Platform::Result result = device ? device->CreateTexture(edge, edge, 1, Platform::LinearFormat(deviceFormat), &source)
                                   : Platform::kResultOutOfMemory;
  if (Platform::Failed(result)) {
    ReportDXError(result, sourceFailure, mpName ? mpName.Get() : "");
    return false;
  }
  Platform::Texture* cube = nullptr;
  result = device->CreateCubeTexture(edge, 1, deviceFormat, &cube);
  if (Platform::Failed(result)) {
    // From here on the staging texture has to be released on every way out.
    source->Release();
    ReportDXError(result, destFailure, mpName ? mpName.Get() : "");
    return false;
  }
  for (uint32_t face = 0; face < 6; ++face) {
    Platform::LockedRect staging, dest;
    source->LockRect(0, &staging);
    TextureInternal::CopyRows(staging, faces[face], edge * bytesPerPixel, edge);
    cube->LockFace(Platform::CubeFace(face), 0, &dest);
    Platform::SwizzleRect(staging.bits, uint32_t(staging.pitch), nullptr, dest.bits, edge, edge, nullptr,
                          bytesPerPixel);
    cube->UnlockFace(Platform::CubeFace(face), 0);
    source->UnlockRect(0);
  }
  source->Release();
  // The creation reference passes to this object and Free gives it back. The fields are written
  // only now, so a failed fill leaves them unchanged.
  mpDeviceCubeTexture = cube;
  mImageFormat = format;
  mCreationMode = kModeLoaded;
  mWidth = mHeight = edge;
  mMipLevels = 1;
  // All six faces are counted: an edge of 64 at 4 bytes gives 64 * 64 * 4 * 6 = 98304.
  mLevel0Bytes = mTotalBytes = edge * edge * bytesPerPixel * 6;
  return true;
}

namespace {

// Stops at the first face that fails. Any kind other than kCubeNormalising makes a light cube,
// with (0, 0, -1) passed for each side.
template <typename Image>
bool MakeCubeFaces(Image (&images)[6], uint32_t edge, uint32_t kind) {
  for (uint32_t face = 0; face < 6; ++face) {
    const bool made = kind == cTexture::kCubeNormalising
                          ? images[face].MakeNormalizingCubeSide(face, edge)
                          : images[face].MakeLightCubeSide(face, edge, 0.0f, 0.0f, -1.0f);
    if (!made) {
      DebugPrintf(kind == cTexture::kCubeNormalising ? "Can't create normalizing cube map side %ld\n"
                                                     : "Can't create light cube map side %ld\n",
                  long(face));
      return false;
    }
  }
  return true;
}

// Collects pointers into the images without copying, so the images must outlive every use of the
// array.
template <typename Image>
const void* const* FacePixels(Image (&images)[6], const void* out[6]) {
  for (int i = 0; i < 6; ++i) out[i] = images[i].mpPixels;
  return out;
}

}  // namespace

// Builds six faces in memory, then hands them to FillCube. Only three formats are accepted, and
// the message for an unsupported one is chosen before the device is asked. The old content is
// freed first, so any failure leaves the texture without device data.
bool cTexture::CreateCubeMap(uint32_t edge, uint32_t format, uint32_t kind) {
  Free();
  const char* refusal;
  switch (format) {
    case kImageFormatARGB4444: refusal = "Can't set ARGB4444 for cube map!\n"; break;
    case kImageFormatARGB1555: refusal = "Can't set ARGB1555 for cube map!\n"; break;
    case kImageFormatARGB8888: refusal = "Can't set ARGB8888 for cube map!\n"; break;
    default: DebugPrintf("Unsupported texture format for cube map!\n"); return false;
  }
  if (!IsTextureFormatSupported(TextureInternal::DeviceFormatOf(format))) {
    DebugPrintf("%s", refusal);
    return false;
  }
  const char* sourceFailure = "Can't create cube map source texture surfaces!";
  const char* destFailure = "Can't create cube map dest texture surfaces!";
  const void* faces[6];
  if (format == kImageFormatARGB8888) {
    // The images live until the return statement is done, which covers FillCube's reading of their
    // pixels. If a face fails, FillCube is not called.
    cImageARGB8888 images[6];
    return MakeCubeFaces(images, edge, kind) &&
           FillCube(FacePixels(images, faces), edge, format, 4, sourceFailure, destFailure);
  }
  if (format == kImageFormatARGB4444) {
    cImageARGB4444 images[6];
    return MakeCubeFaces(images, edge, kind) &&
           FillCube(FacePixels(images, faces), edge, format, 2, sourceFailure, destFailure);
  }
  cImageARGB1555 images[6];
  return MakeCubeFaces(images, edge, kind) &&
         FillCube(FacePixels(images, faces), edge, format, 2, sourceFailure, destFailure);
}

// ---- Copies ------------------------------------------------------------------------------------

bool cTexture::CopyFrom(const cTexture& other) {
  // These refusals come before Free, so they leave this texture as it was. A generated cube map is
  // refused as a source because it has no mpDeviceTexture.
  if (&other == this || !other.mImageFormat || !other.mpDeviceTexture) return false;
  Platform::GraphicsDevice* device = gRenderer.pDevice;
  if (!device) return false;
  Free();
  Platform::Texture* source = other.mpDeviceTexture;
  Platform::Texture* copy = nullptr;
  Platform::Result result =
      device->CreateTexture(source->Width(), source->Height(), source->LevelCount(), source->GetFormat(), &copy);
  if (Platform::Failed(result)) {
    ReportDXError(result, "Can't create dest surface for texture '%s'", other.mpName ? other.mpName.Get() : "");
    return false;
  }
  for (uint32_t level = 0; level < copy->LevelCount(); ++level) {
    Platform::Surface* from = source->GetSurfaceLevel(level);
    Platform::Surface* to = copy->GetSurfaceLevel(level);
    // A level with no surface or no data is skipped and result keeps its earlier success, so the
    // copy still goes on to the next level.
    if (from && to && from->Data()) result = device->CopyRects(from, nullptr, 0, to, nullptr);
    // Both level surfaces are released before the result is tested, so the failure path has only
    // the copy itself left to release.
    if (from) from->Release();
    if (to) to->Release();
    if (Platform::Failed(result)) {
      copy->Release();
      ReportDXError(result, "Can't copy texture '%s'", other.mpName ? other.mpName.Get() : "");
      return false;
    }
  }
  mpDeviceTexture = copy;
  mCreationMode = kModeLoaded;
  mImageFormat = other.mImageFormat;
  mWidth = other.mWidth;
  mHeight = other.mHeight;
  mMipLevels = other.mMipLevels;
  mLevel0Bytes = other.mLevel0Bytes;
  mTotalBytes = other.mTotalBytes;
  mBytesPerPixel = other.mBytesPerPixel;
  // The palette is copied but not put in use, as the game does.
  if (other.mPalette.GetKind() != cPalette::kKindNone) mPalette.CopyFrom(other.mPalette);
  if (other.mBoxCount > 0) {
    // A failed allocation costs only the boxes; the copy still succeeds. The array is new because
    // SetBoxes takes ownership of what it is given.
    TextureBox* boxes = new (std::nothrow) TextureBox[size_t(other.mBoxCount)];
    if (boxes) {
      for (int32_t i = 0; i < other.mBoxCount; ++i) boxes[i].CopyFrom(other.mpBoxes[i]);
      SetBoxes(boxes, other.mBoxCount);
    }
  }
  return true;
}

// ---- Facing basis ------------------------------------------------------------------------------

void BuildFacingBasis(const cVector3& point, const cMatrix33& matrix, const cVector3& eye, const cVector3& up,
                      cMatrix33* out) {
  if (!out) return;
  // Points from the eye to the point. Within 1e-6 of the eye there is no usable direction, so the
  // basis stays identity and the result is matrix itself.
  cVector3 f = point - eye;
  cMatrix33 basis;
  basis.SetIdentity();
  if (f.Length() > 1e-6f) {
    f.Normalise();
    cVector3 r = f.Cross(up);
    r.Normalise();  // a zero vector (facing along up) stays zero
    // As r and f are unit length and at right angles, r cross f is up straightened to be
    // perpendicular to f. With f (0, 0, 1) and up (0, 1, 0), r is (-1, 0, 0) and the first vector
    // is (0, 1, 0).
    basis = cMatrix33(r.Cross(f), r, f);
  }
  *out = matrix * basis.GetTranspose();
}
