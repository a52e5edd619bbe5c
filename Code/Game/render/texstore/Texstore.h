// The render library's texstore wing, its public face: the named-texture
// store: the texture manager and the search-path lists it (and the model
// manager) look names up along.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely.
#pragma once

#include "render/texstore/SearchPathList.h"
#include "render/texstore/cTextureManager.h"
