// Occlusion queries: halos and flares fade when something stands between them
// and the eye. The renderer draws an invisible quad where the halo is inside
// one of the device's visibility tests and, a frame or more later, reads how
// many of its pixels passed the depth test. Each of four split-screen
// quadrants has 500 halo indices of its own (quadrant x 500 + halo id); the
// last finished count of every index is cached.
//
// Rules:
// - Nothing waits for the device: a result is read only when ready, and a
//   new test for an index is opened only once the previous one finished.
// - A halo off screen, of an id outside 0-499, or too small to cover a whole
//   pixel counts as fully hidden (1.0); otherwise the hidden fraction is at
//   most 0.999.
// - Indices reach only the 2000 cached entries.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

namespace Renderer {

constexpr uint32_t kOcclusionCacheEntries = 2000;
constexpr int32_t kHalosPerQuadrant = 500;

// Creates the point-test buffers; 1, or 0 when one could not be made.
int32_t InitOcclusionTests();
void ReleaseOcclusionTests();
// Every cached count back to 0.
void ClearOcclusionCache();

// x, y, z: the halo's clip-space centre; width and height its size in the
// same units. The hidden fraction, 0 to 0.999, or 1.0 (see above).
float HaloOcclusionTest(float x, float y, float z, float width, float height, int32_t haloId);
// The last count known for the index; draws a new test of the point shape.
uint32_t OcclusionTestPoint(const cVector3& position, float size, uint32_t index);
// The double pyramid of the point test, with colour writes off (and then all
// on again), or as they are.
void DrawOcclusionShape(float x, float y, float z, float size);
void DrawOcclusionShapeVisible(float x, float y, float z, float size);
// The cached count; ready = 1 and the cache updated when the device has a
// result.
uint32_t PollVisibilityTest(uint32_t index, int32_t* ready);
void BeginVisibilityTest();
void EndVisibilityTest(uint32_t index);

}  // namespace Renderer
