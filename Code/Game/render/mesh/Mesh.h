// The render library's mesh wing, its public face: the shared vertex buffers
// and their pool, curved patches, the indexed base mesh with its skeleton's
// bind pose, texture-coordinate animation, bounding spheres, and the draw
// state meshes read.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely.
#pragma once

#include "render/mesh/BasSkeleton.h"
#include "render/mesh/BoundingSphereBuilder.h"
#include "render/mesh/ModelDrawState.h"
#include "render/mesh/MultiVertexBuffer.h"
#include "render/mesh/UvAnimation.h"
#include "render/mesh/VertexBufferPool.h"
#include "render/mesh/cBaseMesh.h"
#include "render/mesh/cPatch.h"
