// The names of the image formats.
#include "render/image/ImageFormats.h"

// Turns an image format number into the text of its constant through one switch. The whole value
// must match, so 0, several format bits together or an unknown number give the empty text, never
// null. The results are string literals, which callers must not free or change.
const char* ImageFormatName(uint32_t format) {
  switch (format) {
    case kImageFormatARGB4444: return "IMAGE_FORMAT_ARGB4444";
    case kImageFormatRGB565: return "IMAGE_FORMAT_RGB565";
    case kImageFormatARGB1555: return "IMAGE_FORMAT_ARGB1555";
    case kImageFormatRGB888: return "IMAGE_FORMAT_RGB888";
    case kImageFormatARGB8888: return "IMAGE_FORMAT_ARGB8888";
    case kImageFormatIndex8: return "IMAGE_FORMAT_INDEX8";
    case kImageFormatIndex4: return "IMAGE_FORMAT_INDEX4";
    case kImageFormatDXT1: return "IMAGE_FORMAT_DXT1";
    case kImageFormatDXT5: return "IMAGE_FORMAT_DXT5";
    case kImageFormatYUY2: return "IMAGE_FORMAT_YUY2";
    case kImageFormatRGBDXT1A8: return "IMAGE_FORMAT_RGBDXT1A8";
    case kImageFormatA8: return "IMAGE_FORMAT_A8";
    case kImageFormatRGBDXT1AS: return "IMAGE_FORMAT_RGBDXT1AS";
    case kImageFormatRGBDXT1DXT1A: return "IMAGE_FORMAT_RGBDXT1DXT1A";
    case kImageFormatAuto: return "IMAGE_FORMAT_AUTO";
    default: return "";
  }
}
