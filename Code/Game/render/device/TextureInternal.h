// Helpers the texture files share: device formats of the image formats,
// locking a texture level, and copying a block of rows into a level.
#pragma once

#include <cstdint>

#include "Platform/GraphicsTypes.h"

namespace Platform {
class GraphicsDevice;
class Texture;
}  // namespace Platform

namespace TextureInternal {

// The device format textures of an image format are made in (kFormatUnknown
// for a format no texture holds).
Platform::Format DeviceFormatOf(uint32_t imageFormat);

// Copies rows of rowBytes from a tightly packed source into a locked level
// at its pitch.
void CopyRows(const Platform::LockedRect& locked, const void* source, uint32_t rowBytes, uint32_t rows);

}  // namespace TextureInternal
