// Small world files for the geometry tests of worldfx and the level: camera-
// facing quads and a tree of leaves with the texture "white".
#pragma once

#include <cstdint>
#include <vector>

#include "tools/level/writers/RowWriter.h"

namespace rowfixtures {

// A quad facing the camera at the origin (which looks along +z) in the
// plane z = cz, its front towards the camera.
inline RowMesh FacingQuad(float cx, float cy, float cz, float half, uint32_t colour, uint32_t flags = 0,
                          uint32_t texture = 0) {
  return RowMesh::Quad({cx - half, cy - half, cz}, {cx - half, cy + half, cz}, {cx + half, cy + half, cz},
                       {cx + half, cy - half, cz}, colour, texture, flags);
}

// A writer with the texture "white" and a tree of the given leaves.
inline RowWriter World(const std::vector<std::vector<RowMesh>>& leaves) {
  RowWriter w;
  w.AddTexture("white", false, true, true, 0, 0);
  w.BuildTree(leaves);
  return w;
}

}  // namespace rowfixtures
