// The render library's movie wing, its public face: full-screen and textured
// movies with their subtitles.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely.
#pragma once

#include "render/movie/MovieSlot.h"
#include "render/movie/SubtitlePlayer.h"
#include "render/movie/cMPEGManager.h"
