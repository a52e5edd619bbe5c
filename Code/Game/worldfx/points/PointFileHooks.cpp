// The level world's point-file hooks: a loaded PointFile behind the world's
// PointSet interface.
//
// Rules: a file that is missing, empty or refused gives no set; the set the
// hooks hand out is theirs to free (PointFileHooks::Free).
#include <new>

#include "world/WorldHooks.h"
#include "worldfx/points/Points.h"

namespace {

class PointFileSet : public PointSet {
 public:
  const cVector3* FindPoint(const char* name) const override {
    const PointRecord* point = mFile.FindPoint(name);
    return point != nullptr ? &point->mPosition : nullptr;
  }
  bool FindPointOrientation(const char* name, cMatrix33& orientation) const override {
    const PointRecord* point = mFile.FindPoint(name);
    if (point == nullptr) return false;
    orientation = point->mOrientation;
    return true;
  }
  PointFile mFile;
};

class PointFileLoader : public PointFileHooks {
 public:
  PointSet* Load(const char* path) override {
    auto* set = new (std::nothrow) PointFileSet();
    if (set != nullptr && set->mFile.Load(path) > 0) return set;
    delete set;
    return nullptr;
  }
  void Free(PointSet* points) override { delete points; }
};

PointFileLoader gPointFileLoader;

}  // namespace

void InstallPointFileHooks() { SetPointFileHooks(&gPointFileLoader); }

void RemovePointFileHooks() {
  if (&GetPointFileHooks() == &gPointFileLoader) SetPointFileHooks(nullptr);
}
