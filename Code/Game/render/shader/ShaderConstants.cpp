// Scene lights and the vertex-shader constant writers.
#include "render/shader/ShaderConstants.h"

#include <cmath>

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsDevice.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/shader/VertexShaderManager.h"

using Renderer::gRenderer;
using Renderer::gView;

namespace {

// Scene light state is kept here and turned into vertex-shader constants. The colour and
// sun-direction setters only store; ambient, sun and tint reach the device when SetLightConstants
// combines them. The light and view vectors are stored and written at once, and both feed the half
// vector, so a change to either recomputes it. The writers send their values through Write, which
// does nothing without a device. SetLightConstants also sets the two selectors of the
// vertex-shader key, so that the key matches the constants.
struct Lights {
  cARGB ambient{1.0f, 1.0f, 1.0f, 1.0f};
  cARGB sun{1.0f, 1.0f, 1.0f, 1.0f};
  cARGB tint{1.0f, 1.0f, 1.0f, 1.0f};
  cVector3 sunDirection{0.0f, -1.0f, 0.0f};
  cVector3 light{0.0f, 0.0f, -1.0f};  // L, stored negated
  cVector3 view{0.0f, 0.0f, 0.0f};    // V, stored negated
};
Lights gLights;

// count is in registers of four floats, so values must hold 4 x count floats. Without a device the
// answer is success, and callers need no check of their own.
int32_t Write(uint32_t slot, const float* values, uint32_t count) {
  if (!gRenderer.pDevice) return Platform::kResultOk;
  return gRenderer.pDevice->SetVertexShaderConstant(slot, values, count);
}

int32_t Write4(uint32_t slot, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  return Write(slot, v, 1);
}

cVector3 Turn(const cMatrix33* rotation, const cVector3& v) { return rotation ? rotation->Transform(v) : v; }

// After transposing, each register holds one column of m, so a vertex program can form each output
// component with a single dot product.
void WriteTransposed(uint32_t slot, const cMatrix44& m) {
  const cMatrix44 t = m.GetTranspose();
  Write(slot, &t.row[0].x, 4);
}

}  // namespace

namespace Renderer {

int32_t SetLightConstants(int32_t lit, int32_t useSun, int32_t count, const PointLight* const* lights,
                          const cMatrix33* rotation, const cVector3* origin) {
  const cARGB& tint = gLights.tint;
  int32_t result;
  if (lit) {
    const cARGB& a = gLights.ambient;
    result = Write4(ShaderSlots::kAmbient, tint.r * a.r, tint.g * a.g, tint.b * a.b, tint.a * a.a);
  } else {
    result = Write4(ShaderSlots::kAmbient, tint.r, tint.g, tint.b, tint.a);
  }
  if (useSun) {
    // Selector and constant change together. Without the sun the selector alone is enough, and the
    // old colour may stay in its slot.
    VertexShaderManager::SetSunSelector(1);
    const cARGB& s = gLights.sun;
    result = Write4(ShaderSlots::kSun, s.r * tint.r, s.g * tint.g, s.b * tint.b, s.a * tint.a);
  } else {
    VertexShaderManager::SetSunSelector(0);
  }
  if (count < 0 || !lights) count = 0;
  if (count > kMaxPointLights) {
    DebugPrintf("SetLightConstants: %d lights, only the first %d are used\n", count, kMaxPointLights);
    count = kMaxPointLights;
  }
  // Three registers for each light: position with inverse squared radius, direction with cone
  // factor, and colour.
  float slots[kMaxPointLights * 3][4];
  // Counts the lights packed so far, not the list position. With a null second entry in a list of
  // three, the third light lands in registers 3 to 5 and leaves no gap.
  int32_t used = 0;
  for (int32_t i = 0; i < count; ++i) {
    const PointLight* light = lights[i];
    if (!light) continue;
    cVector3 position = light->mPosition;
    // The origin is taken off before turning, since both are given in the unturned space. The
    // direction below has no position, so it is only negated and turned.
    if (origin) position -= *origin;
    position = Turn(rotation, position);
    const cVector3 direction = Turn(rotation, -light->mDirection);
    const float radius2 = light->mRadius * light->mRadius;
    float* a = slots[3 * used];
    float* b = slots[3 * used + 1];
    float* c = slots[3 * used + 2];
    // A radius of 10 gives 0.01, so multiplying by a squared distance gives 1 at the light's edge.
    // The radius must not be zero.
    a[0] = position.x, a[1] = position.y, a[2] = position.z, a[3] = 1.0f / radius2;
    b[0] = direction.x, b[1] = direction.y, b[2] = direction.z;
    // A whole cone of a quarter turn (pi / 2) gives 2; zero stands for a light that is not a spot.
    b[3] = light->mKind == kPointLightSpot ? 3.14159265f / light->mConeAngle : 0.0f;
    c[0] = light->mColour.x, c[1] = light->mColour.y, c[2] = light->mColour.z, c[3] = light->mColourW;
    ++used;
  }
  // Uses the packed count, so null entries are not counted in the shader key.
  VertexShaderManager::SetLightCountSelector(uint32_t(used));
  // Two lights write six registers, slots 122 to 127; later light slots keep their old contents.
  if (used > 0) result = Write(ShaderSlots::kPointLights, slots[0], uint32_t(used) * 3);
  result = Write4(ShaderSlots::kLightsEnd, 0.0f, 0.0f, 0.0f, 0.0f);
  return result;
}

void SetSunColour(float r, float g, float b, float a) { gLights.sun = cARGB(r, g, b, a); }
const cARGB& GetSunColour() { return gLights.sun; }
void SetAmbientColour(const cARGB& colour) { gLights.ambient = colour; }
const cARGB& GetAmbientColour() { return gLights.ambient; }
void SetTintColour(const cARGB& colour) { gLights.tint = colour; }
const cARGB& GetTintColour() { return gLights.tint; }
void SetSunDirection(const cVector3& direction) { gLights.sunDirection = direction; }
const cVector3& GetSunDirection() { return gLights.sunDirection; }

void SetAmbientConstant(const cARGB& colour) { Write4(ShaderSlots::kAmbient, colour.r, colour.g, colour.b, colour.a); }

void SetLightDirection(const cVector3& d) {
  // Stored before UpdateHalfVector runs, because that function reads the stored vector and not an
  // argument.
  gLights.light = -d;
  Write4(ShaderSlots::kLightDirection, gLights.light.x, gLights.light.y, gLights.light.z, 0.0f);
  UpdateHalfVector();
}

void SetViewDirection(const cVector3& d) {
  gLights.view = -d;
  Write4(ShaderSlots::kViewDirection, gLights.view.x, gLights.view.y, gLights.view.z, 0.0f);
  UpdateHalfVector();
}

void UpdateHalfVector() {
  cVector3 h = gLights.light + gLights.view;
  // Only the direction matters, so the sum needs no halving: L = (0, 1, 0) and V = (0, 0, 1) give
  // about (0, 0.707, 0.707).
  h.Normalise();
  Write4(ShaderSlots::kHalfVector, h.x, h.y, h.z, 0.0f);
}

// Changes the stored vectors only; the device's slots follow with the next SetLightDirection or
// SetViewDirection.
void ResetLightVectors() {
  gLights.light = cVector3(0.0f, 0.0f, -1.0f);
  gLights.view = cVector3(0.0f, 0.0f, 0.0f);
}

void ResetSceneLights() {
  gLights.ambient = gLights.sun = gLights.tint = cARGB(1.0f, 1.0f, 1.0f, 1.0f);
  gLights.sunDirection = cVector3(0.0f, -1.0f, 0.0f);
}

// Takes the view-projection as it is at the time of the call, so a camera change needs another
// call.
void SetWorldViewProjConstants(const cMatrix33& rotation, const cVector3& position) {
  cMatrix44 world;
  world.SetRotationTranslation(rotation, position);
  WriteTransposed(ShaderSlots::kWorldViewProj, world * gView.viewProjection);
}

// Unlike the matrices, the rows go out untransposed.
void SetRotationConstants(const cMatrix33& rotation) {
  const float rows[3][4] = {{rotation.row[0].x, rotation.row[0].y, rotation.row[0].z, 0.0f},
                            {rotation.row[1].x, rotation.row[1].y, rotation.row[1].z, 0.0f},
                            {rotation.row[2].x, rotation.row[2].y, rotation.row[2].z, 0.0f}};
  Write(ShaderSlots::kRotation, rows[0], 3);
}

void SetProjectorConstants(const cVector3& point, const cMatrix33& matrix) {
  cMatrix33 m;
  BuildFacingBasis(point, matrix, gView.eye, gView.rotation.row[1], &m);
  // Halving and adding 0.5 moves the range -1 to 1 into 0 to 1, as texture coordinates need: -1
  // becomes 0, and 1 becomes 1. Each register takes one column of the basis.
  const float rows[2][4] = {{0.5f * m.row[0].x, 0.5f * m.row[1].x, 0.5f * m.row[2].x, 0.5f},
                            {0.5f * m.row[0].y, 0.5f * m.row[1].y, 0.5f * m.row[2].y, 0.5f}};
  Write(ShaderSlots::kProjector, rows[0], 2);
}

void SetSpecularMaterial(const float values[8]) { Write(ShaderSlots::kSpecularMaterial, values, 2); }

void SetFilterOffsets(float k) {
  const float taps[4][4] = {{k, 0, 0, 0}, {-k, 0, 0, 0}, {0, k, 0, 0}, {0, -k, 0, 0}};
  Write(ShaderSlots::kFilterOffsets, taps[0], 4);
}

}  // namespace Renderer

// Shares its slots with SetWorldViewProjConstants, so the later of the two calls wins.
void SetWorldMatrixConstants(const cMatrix44& matrix) { WriteTransposed(ShaderSlots::kWorldViewProj, matrix); }
