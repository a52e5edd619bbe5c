// Image format numbers and texture load flags, shared by textures, software
// images, Targa and BOG files and the texture manager.
//
// Rules:
// - Every format is one bit; 0 means that nothing is held.
// - Formats from 2048 to 16384 are named only: nothing makes or reads them.
#pragma once

#include <cstdint>

enum : uint32_t {
  kImageFormatNone = 0,
  kImageFormatARGB4444 = 2,
  kImageFormatRGB565 = 4,
  kImageFormatARGB1555 = 8,
  kImageFormatRGB888 = 16,    // bytes B, G, R
  kImageFormatARGB8888 = 32,  // bytes B, G, R, A
  kImageFormatIndex8 = 64,
  kImageFormatIndex4 = 128,  // a 16-colour index in one byte per pixel
  kImageFormatDXT1 = 256,
  kImageFormatDXT5 = 512,
  kImageFormatYUY2 = 1024,
  kImageFormatRGBDXT1A8 = 2048,
  kImageFormatA8 = 4096,
  kImageFormatRGBDXT1AS = 8192,
  kImageFormatRGBDXT1DXT1A = 16384,
  kImageFormatAuto = 32768,  // chosen from the source (file or display)
};

// Flags of texture loads.
enum : uint32_t {
  kLoadNormalMap = 0x1,       // Targa path, 16- and 32-bit formats
  kLoadHalveSize = 0x2,       // Targa path, ARGB4444 and ARGB8888
  kLoadHalveColours = 0x4,    // of the image (Targa) or of the palette (BOG, INDEX8)
  kLoadPrivate = 0x20,        // texture manager: a private copy
  kLoadPurgeable = 0x100,     // texture manager: a purgeable entry
  kLoadGreyPalette = 0x2000,  // turn an INDEX8 texture's palette grey
};

// "IMAGE_FORMAT_ARGB4444" and so on; the empty text for any other value.
const char* ImageFormatName(uint32_t format);
