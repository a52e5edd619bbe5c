// The caster list.
#include "worldfx/view/CasterList.h"

// Keeps two separate pooled lists of pointers, projectors and models, each sized once by the
// constructor; adds go to the head, and a null pointer is turned away before either pool is
// touched.
CasterList::CasterList(int32_t projectors, int32_t models) {
  mProjectors.InitPool(projectors);
  mModels.InitPool(models);
}

bool CasterList::Add(ModelInstance* instance) { return instance != nullptr && mModels.PushFront(instance); }
bool CasterList::Remove(ModelInstance* instance) { return instance != nullptr && mModels.Remove(instance); }

bool CasterList::AddProjector(ShadowProjector* projector) {
  return projector != nullptr && mProjectors.PushFront(projector);
}
bool CasterList::RemoveProjector(ShadowProjector* projector) {
  return projector != nullptr && mProjectors.Remove(projector);
}

void CasterList::Clear() {
  mProjectors.RemoveAll();
  mModels.RemoveAll();
}
