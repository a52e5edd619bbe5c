// The render library's shader wing, its public face: the vertex and pixel
// shaders: the shader files and the vertex programs that stand in for them,
// the vertex-shader keys, the pixel-shader slots, lighting and the vertex-
// shader constants.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely.
#pragma once

#include "render/shader/PixelShaderTable.h"
#include "render/shader/ShaderConstants.h"
#include "render/shader/ShaderFiles.h"
#include "render/shader/VertexPrograms.h"
#include "render/shader/VertexShaderManager.h"
