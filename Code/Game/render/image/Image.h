// The render library's image wing, its public face: images in main memory and
// the files they come from: the image formats and load flags, software images
// and their conversions, the Targa reader and writer, and the texture box
// files.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely.
#pragma once

#include "render/image/ImageFormats.h"
#include "render/image/SoftwareImage.h"
#include "render/image/TextureBox.h"
#include "render/image/cTga.h"
