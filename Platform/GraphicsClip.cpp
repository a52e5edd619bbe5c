// The rasteriser's triangles from shaded vertices: those inside the guard
// band go to the fill as they are, the others are clipped against the
// planes they cross first.
#include <cmath>
#include <cstring>

#include "Platform/GraphicsRaster.h"
#include "Platform/GraphicsVertexStage.h"

namespace Platform {

static float PlaneDistance(uint32_t plane, const float* p) {
  switch (plane) {
    case 0: return p[2];
    case 1: return p[3] - p[2];
    case 2: return p[0] + kGuardBand * p[3];
    case 3: return kGuardBand * p[3] - p[0];
    case 4: return p[1] + kGuardBand * p[3];
    case 5: return kGuardBand * p[3] - p[1];
    default: return p[3] - kMinW;
  }
}

void Rasteriser::Gather(const ShadedVertex& v, float* out) const {
  const DrawSetup& s = *mpSetup;
  out[0] = v.diffuse[0];
  out[1] = v.diffuse[1];
  out[2] = v.diffuse[2];
  out[3] = v.diffuse[3];
  if (s.specularAttribute) {
    out[s.specularOffset] = v.specular[0];
    out[s.specularOffset + 1] = v.specular[1];
    out[s.specularOffset + 2] = v.specular[2];
  }
  if (s.fog) out[s.fogOffset] = v.fog;
  for (uint32_t i = 0; i < s.stageCount; ++i) {
    const StageSetup& st = s.stages[i];
    if (!st.components) continue;
    const float* t = v.tex[st.texCoordSet];
    for (uint32_t c = 0; c < st.components; ++c) out[st.attribute + c] = t[c];
  }
}

void Rasteriser::ToRaster(const float* p, const float* attributes, RasterVertex* out) const {
  const DrawSetup& s = *mpSetup;
  const float q = 1.0f / p[3];
  out->q = q;
  out->x = s.viewX + (p[0] * q + 1.0f) * s.viewHalfWidth;
  out->y = s.viewY + (1.0f - p[1] * q) * s.viewHalfHeight;
  out->z = s.viewMinZ + p[2] * q * s.viewScaleZ;
  for (uint32_t k = 0; k < s.attributeCount; ++k) out->a[k] = attributes[k] * q;
}

void Rasteriser::Triangle(uint32_t a, uint32_t b, uint32_t c) {
  const Projected& pa = mpProjected[a];
  const Projected& pb = mpProjected[b];
  const Projected& pc = mpProjected[c];
  const uint32_t any = pa.outside | pb.outside | pc.outside;
  if (any & kInvalid) return;
  if (pa.outside & pb.outside & pc.outside) return;
  if (any) {
    ClipAndDraw(a, b, c, any);
    return;
  }
  Fill(Corner(a), Corner(b), Corner(c));
}

// Made once a draw: a vertex is a corner of several triangles of a mesh.
const Rasteriser::RasterVertex& Rasteriser::Corner(uint32_t index) {
  RasterVertex& v = mpCorners[index];
  if (mpGathered[index] == mDrawStamp) return v;
  mpGathered[index] = mDrawStamp;
  const Projected& p = mpProjected[index];
  v.x = p.x;
  v.y = p.y;
  v.z = p.z;
  v.q = p.q;
  Gather(mpShaded[index], v.a);
  for (uint32_t k = 0; k < mpSetup->attributeCount; ++k) v.a[k] *= p.q;
  return v;
}

void Rasteriser::ClipAndDraw(uint32_t a, uint32_t b, uint32_t c, uint32_t outside) {
  struct ClipVertex {
    float p[4];
    float a[kMaxAttributes];
  };
  const uint32_t n = mpSetup->attributeCount;
  ClipVertex buffers[2][kMaxPolygon];
  uint32_t count = 3;
  const uint32_t index[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    std::memcpy(buffers[0][i].p, mpShaded[index[i]].position, sizeof(float) * 4);
    Gather(mpShaded[index[i]], buffers[0][i].a);
  }
  int cur = 0;
  for (uint32_t plane = 0; plane < kClipPlanes && count >= 3; ++plane) {
    if (!(outside & (1u << plane))) continue;
    const ClipVertex* in = buffers[cur];
    ClipVertex* out = buffers[cur ^ 1];
    uint32_t written = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const ClipVertex& v0 = in[i];
      const ClipVertex& v1 = in[(i + 1) % count];
      const float d0 = PlaneDistance(plane, v0.p), d1 = PlaneDistance(plane, v1.p);
      // Overflowing positions, or a polygon bent by rounding into more
      // crossings than a convex one has, drop the triangle.
      if (!std::isfinite(d0) || !std::isfinite(d1) || written + 2 > kMaxPolygon) return;
      if (d0 >= 0.0f) out[written++] = v0;
      if ((d0 >= 0.0f) != (d1 >= 0.0f)) {
        // Always from the inside end: a neighbour walks a shared edge the
        // other way round and must get the same bits, or the edge cracks.
        const bool fromV0 = d0 >= 0.0f;
        const ClipVertex& from = fromV0 ? v0 : v1;
        const ClipVertex& to = fromV0 ? v1 : v0;
        const float dFrom = fromV0 ? d0 : d1, dTo = fromV0 ? d1 : d0;
        const float t = dFrom / (dFrom - dTo);
        ClipVertex& m = out[written++];
        for (int k = 0; k < 4; ++k) m.p[k] = from.p[k] + (to.p[k] - from.p[k]) * t;
        for (uint32_t k = 0; k < n; ++k) m.a[k] = from.a[k] + (to.a[k] - from.a[k]) * t;
      }
    }
    count = written;
    cur ^= 1;
  }
  if (count < 3) return;
  RasterVertex v[kMaxPolygon];
  for (uint32_t i = 0; i < count; ++i) ToRaster(buffers[cur][i].p, buffers[cur][i].a, &v[i]);
  for (uint32_t i = 1; i + 1 < count; ++i) Fill(v[0], v[i], v[i + 1]);
}

}  // namespace Platform
