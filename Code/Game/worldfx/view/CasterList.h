// CasterList: the model instances that vehicles register for projected
// shadows, and a list of shadow projectors that nothing fills yet.
//
// Rules:
// - It holds pointers it does not own; the registrant removes its entry
//   before deleting the object.
// - Full pools refuse adds with false and no message; removing what is not
//   listed does nothing.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/PooledList.h"
#include "render/camera/Camera.h"

class ModelInstance;
class cTexture;

// A camera that projects a shadow texture: its view, target and bounds.
struct ShadowProjector {
  RenderCamera mCamera;
  cTexture* mpTarget = nullptr;
  float mRadius = 0.0f;
  cVector3 mCentre{0.0f, 0.0f, 0.0f};
};

class CasterList {
 public:
  static constexpr int32_t kProjectorCapacity = 32;
  static constexpr int32_t kModelCapacity = 64;

  CasterList(int32_t projectors, int32_t models);
  CasterList(const CasterList&) = delete;
  CasterList& operator=(const CasterList&) = delete;

  bool Add(ModelInstance* instance);
  bool Remove(ModelInstance* instance);
  bool AddProjector(ShadowProjector* projector);
  bool RemoveProjector(ShadowProjector* projector);
  // Empties both lists.
  void Clear();

  const PooledList& GetModels() const { return mModels; }
  const PooledList& GetProjectors() const { return mProjectors; }

 private:
  PooledList mProjectors;
  PooledList mModels;
};
