// The collision diagnostic of the scene render: while the script function
// RenderCollisionInfo has switched it on, ObjectList::RenderPhysicalList
// draws, for the Live Physical-list member that is the first viewport's
// player vehicle, the collision triangles that overlap its collision
// volume's bounds, each lifted 0.02 along its normal and coloured with alpha
// 1 and the sines of its centre's x, y and z.
//
// The renderer, the viewports and the level world live beside or above this
// code and install the hooks; a missing hook draws nothing. Triangles come
// from the level's collision skin; the Colliding-list members, the placed
// world objects and the level's scripted objects add theirs once those
// classes exist.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"

class Entity;
class CollisionTriMesh;
struct cVector3;

struct CollisionDebugHooks {
  // The first viewport's player vehicle, or null.
  Entity* (*mpGetFocusEntity)();
  // The level's collision skin, or null.
  const CollisionTriMesh* (*mpGetLevelSkin)();
  // Sets up and restores the colour-only render states around the draws.
  void (*mpBeginDraw)();
  void (*mpDrawTriangle)(const cVector3 corners[3], PackedColour colour);
  void (*mpEndDraw)();
};

// The hooks are copied; null removes them.
void SetCollisionDebugHooks(const CollisionDebugHooks* hooks);
// The RenderCollisionInfo switch (off at start).
void SetRenderCollisionInfo(bool on);
bool GetRenderCollisionInfo();
// The triangles the last pass drew.
int32_t GetCollisionTrianglesDrawn();
