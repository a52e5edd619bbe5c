// Lighting and the vertex-shader constants: the scene's ambient, sun and tint
// colours and the sun direction, and the writers of the constant slots the
// vertex programs read (transforms, light direction, view direction and half
// vector, projector rows, rotation rows, point lights, filter offsets). Also
// two selectors of the vertex-shader key: sun and light count.
//
// Slots (a shader's register cN is slot N + 96): 96-99 world x
// view-projection (transposed), 100 light direction L, 101 ambient, 102 sun,
// 103 view direction V, 104 half vector, 106-107 projector rows, 108-110
// rotation rows, 118-121 filter offsets, 122-133 four point lights of three
// slots, 136 zero, 186 fog.
//
// Rules:
// - At most kMaxPointLights lights reach the slots; more are cut to the first
//   four with a message, so nothing is written past slot 133.
// - Without a device the writers only keep the values they own.
// - Main thread, or the loading-screen thread under its render lock.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cMatrix44.h"
#include "Kiln/cVector.h"

// A light of the world's light list, the fields the slots take. The light
// list owns it.
struct PointLight {
  int32_t mKind;  // kPointLightSpot for a spot light
  cVector3 mPosition;
  cVector3 mDirection;
  float mRadius;
  float mConeAngle;  // radians, the whole cone
  float mColourW;    // the colour's fourth component
  cVector3 mColour;
};
constexpr int32_t kPointLightSpot = 1;
constexpr int32_t kMaxPointLights = 4;

namespace ShaderSlots {
constexpr uint32_t kWorldViewProj = 96;
constexpr uint32_t kLightDirection = 100;
constexpr uint32_t kAmbient = 101;
constexpr uint32_t kSun = 102;
constexpr uint32_t kViewDirection = 103;
constexpr uint32_t kHalfVector = 104;
constexpr uint32_t kProjector = 106;
constexpr uint32_t kRotation = 108;
constexpr uint32_t kSpecularMaterial = 111;
constexpr uint32_t kFilterOffsets = 118;
constexpr uint32_t kPointLights = 122;
constexpr uint32_t kLightsEnd = 136;
constexpr uint32_t kFog = 186;
constexpr uint32_t kFixed = 189;
}  // namespace ShaderSlots

namespace Renderer {

// Every immediate drawing function calls it with everything zero: no lights.
// lit: slot 101 = tint x ambient (else the tint alone); useSun: the sun
// selector and slot 102 = sun x tint (else the selector 0 and slot 102 kept);
// count lights from slot 122, their positions taken relative to origin and
// both vectors turned by rotation when given. The device result of the last
// write.
int32_t SetLightConstants(int32_t lit, int32_t useSun, int32_t count, const PointLight* const* lights,
                          const cMatrix33* rotation, const cVector3* origin);

// The scene light values (four floats r, g, b, a each).
void SetSunColour(float r, float g, float b, float a);
const cARGB& GetSunColour();
void SetAmbientColour(const cARGB& colour);
const cARGB& GetAmbientColour();
void SetTintColour(const cARGB& colour);
const cARGB& GetTintColour();
void SetSunDirection(const cVector3& direction);
const cVector3& GetSunDirection();

// Slot 101 = the colour.
void SetAmbientConstant(const cARGB& colour);
// L = -d into slot 100, then the half vector.
void SetLightDirection(const cVector3& d);
// V = -d into slot 103, then the half vector.
void SetViewDirection(const cVector3& d);
// Slot 104 = normalise(L + V).
void UpdateHalfVector();
// L = (0, 0, -1), V = 0 (the vertex-shader start-up).
void ResetLightVectors();
// Start-up: ambient, sun and tint white, the sun straight down.
void ResetSceneLights();

// Slots 96-99 = transpose(world x current view-projection) with world the
// rotation rows and the position.
void SetWorldViewProjConstants(const cMatrix33& rotation, const cVector3& position);
// Slots 108-110 = the rows with w = 0.
void SetRotationConstants(const cMatrix33& rotation);
// Slots 106-107 from the facing basis of point and matrix seen from the
// current eye with the current camera's up.
void SetProjectorConstants(const cVector3& point, const cMatrix33& matrix);
// Slots 111-112 = the eight values as two four-float registers (the
// projector rows of a model draw).
void SetSpecularMaterial(const float values[8]);
// Slots 118-121 = (k, 0), (-k, 0), (0, k), (0, -k); 0.0121 by default.
void SetFilterOffsets(float k);
constexpr float kDefaultFilterOffset = 0.0121f;

}  // namespace Renderer

// Slots 96-99 = the transposed matrix (callers pass world x view-projection).
void SetWorldMatrixConstants(const cMatrix44& matrix);
