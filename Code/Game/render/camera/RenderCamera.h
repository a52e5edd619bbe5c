// RenderCamera: the plain record in which every camera describes one view
// (eye and rotation, view window, near and far distances, fog, the part of the
// target it fills), and Frustum, built from the current camera for the sphere
// visibility tests of world, model, mirror and impostor drawing.
//
// Rules:
// - RenderCamera has no virtual operations and no destructor: owners copy it
//   with Assign and close its inspector page with UnregisterSettings.
// - Rotation rows are the view's right, up and forward axes in world space;
//   rectangles are (x, y, width, height) in fractions: the outer one of the
//   target, the inner one of the outer.
// - Fog start and end are fractions of the far distance.
// - The inspector page belongs to the GUI, which installs the page hooks;
//   without them RegisterSettings opens nothing.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cPlane.h"
#include "Kiln/cRect.h"
#include "Kiln/cVector.h"

class cSerialiser;

struct RenderCamera {
  float mFocalLength = 0.7f;  // eye to view window, in the window's units
  float mNear = 0.5f;         // world units
  float mFar = 100.0f;        // world units
  float mWindowWidth = 1.0f;
  float mWindowHeight = 0.75f;
  float mSizeFactor = 1.0f;  // constant-size factor of face-me sprites
  int32_t mInset = 0;        // pixels the viewport is shrunk inside the cleared rectangle
  float mFogStart = 0.0f;
  float mFogEnd = 0.0f;
  float mFogMin = 0.0f;
  float mFogMax = 1.0f;
  float mFogDensity = 0.0f;
  uint32_t mFogMode = 3;  // the device fog table mode while fog is on (linear)
  int32_t mFog = 0;       // fog switch, 0 off
  // Also the view's clear colour. Opaque black here, so that a new camera
  // clears to a defined colour.
  cARGB mFogColour{0.0f, 0.0f, 0.0f, 1.0f};
  cRect mOuterRect{0.0f, 0.0f, 1.0f, 1.0f};
  cRect mInnerRect{0.0f, 0.0f, 1.0f, 1.0f};
  cVector3 mEye{0.0f, 0.0f, 0.0f};
  cMatrix33 mRotation{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  int32_t mMode = 2;       // copied with the record, read by nothing here
  int32_t mInspector = 0;  // 1 while an inspector page is open

  // Every field, both rectangles, eye, rotation, mode and inspector flag.
  void Assign(const RenderCamera& other) { *this = other; }
  // Opens the "RenderCamera" inspector page once; 1 when a page is open.
  int32_t RegisterSettings();
  void UnregisterSettings();
  // The fog fields through a serialiser ("FogStart" ... "Fog", "FogColour").
  bool SerialiseFog(cSerialiser* serialiser);
  // Null when the camera can be made current, else why not: far not beyond
  // near, a zero focal length or window size, or a field that is not finite.
  const char* CheckUsable() const;
};

// The GUI's debug layer: opens an inspector page reading an object's fields
// through the reader, and closes it again.
using DebugFieldReader = bool (*)(void* object, cSerialiser* serialiser);
using DebugPageShowHook = int32_t (*)(void* object, DebugFieldReader reader, const char* name);
using DebugPageCloseHook = void (*)(void* object);
void SetDebugPageHooks(DebugPageShowHook show, DebugPageCloseHook close);

// Results of the sphere tests.
constexpr int32_t kFrustumInside = 0;
constexpr int32_t kFrustumOutside = 1;
constexpr int32_t kFrustumCrossing = 2;      // a side or the far plane
constexpr int32_t kFrustumCrossingNear = 3;  // the near plane

struct Frustum {
  // Its value at a point is the point's depth along the view axis.
  cPlane mViewPlane{{0.0f, 0.0f, 1.0f}, 0.0f};
  // Top, right, bottom, left; points inside give negative values.
  cPlane mSides[4] = {};
  // Never built here; only TestSphereExtended reads them.
  cPlane mFurther[4] = {};
  float mNear = 0.0f;
  float mFar = 0.0f;
  uint32_t mBuilt = 0;
  uint32_t mExtended = 0;

  // flags bit 0: a mirrored view (its rotation is reflected).
  void Build(const RenderCamera& camera, uint32_t flags);
  // kFrustum*; depth (when given) receives the centre's view depth.
  int32_t TestSphere(const cVector3& centre, float radius, float* depth) const;
  int32_t TestSphereExtended(const cVector3& centre, float radius, float* depth) const;
};

namespace Renderer {
// One bit of eight for the octant of the point seen from origin in the
// basis of the nine floats (rows): bit index (right > 0) + 2 (forward < 0) +
// 4 (up < 0).
uint32_t ClassifyPointInViewQuadrant(const cVector3& point, const cVector3& origin, const float* matrix);
}  // namespace Renderer
