// DebugInspector: the display manager's way to the debug inspector. The
// inspector's pages and rows stand in the GUI's highest wing, above the
// display tree, so the manager knows them only as display objects and asks
// the inspector for the rest: its root page, the row of a registered record,
// letting go of a record, and clearing the root page's rows.
//
// Rules: the inspector wing defines GetDebugInspector; no header of that wing
// is included here or anywhere else in the display wing. The inspector holds
// no state: the root page belongs to the debug layer once the manager adds
// it, and every call names the page it works on. Main thread only.
#pragma once

#include "render/camera/Camera.h"

class DebugPage;
class cDisplayObject;

class DebugInspector {
 public:
  // A root page with the caption (copied) and its owner; null when memory
  // runs out.
  virtual cDisplayObject* MakeRootPage(const char* caption, const void* owner) const = 0;
  // The root page as the inspector's page (null for null).
  virtual DebugPage* AsDebugPage(cDisplayObject* rootPage) const = 0;
  // A new row for the record, listed under name as the number-th record;
  // null when memory runs out.
  virtual cDisplayObject* MakeRecordRow(DebugFieldReader reader, void* record, const char* name,
                                        uint32_t number) const = 0;
  // Every page opened on the record's fields and then the record's own row
  // let go of the record and are removed (mode 0) from the root page.
  virtual void CloseRecord(cDisplayObject* rootPage, const void* record) const = 0;
  // Deletes the root page's rows and nested pages.
  virtual void ClearRows(cDisplayObject* rootPage) const = 0;

 protected:
  ~DebugInspector() = default;
};

// The one inspector.
const DebugInspector& GetDebugInspector();
