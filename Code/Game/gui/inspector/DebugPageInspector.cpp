// The inspector behind the display manager's DebugInspector: root pages are
// DebugPages, a record's row a DebugObjectRow.
#include <new>

#include "Kiln/DebugOutput.h"
#include "gui/display/Display.h"
#include "gui/inspector/DebugPage.h"
#include "gui/inspector/DebugRows.h"

namespace {

// Makes the inspector's pages and rows for the display manager and takes them down again when a
// record goes away. It holds no state: each call works on the root page it is given, which must be
// a DebugPage, as MakeRootPage creates. CloseRecord first deals with the nested pages on the
// record and then with the record's own row, detaching each before its removal.
class DebugPageInspector final : public DebugInspector {
 public:
  cDisplayObject* MakeRootPage(const char* caption, const void* owner) const override {
    return new (std::nothrow) DebugPage(caption, owner);
  }

  DebugPage* AsDebugPage(cDisplayObject* rootPage) const override { return static_cast<DebugPage*>(rootPage); }

  cDisplayObject* MakeRecordRow(DebugFieldReader reader, void* record, const char* name,
                                uint32_t number) const override {
    return new (std::nothrow) DebugObjectRow(reader, record, name, number);
  }

  void CloseRecord(cDisplayObject* rootPage, const void* record) const override {
    // Pages on the record's fields may still draw while they fade out: their
    // rows let go of the record first.
    cDisplayObjectList& pages = rootPage->mChildList;
    for (cDisplayObject* c = pages.GetFirst(); c != nullptr;) {
      // Fetched before the removal, which may take the current page out of the list.
      cDisplayObject* next = pages.GetNext(c);
      DebugPage* page = dynamic_cast<DebugPage*>(c);
      if (page != nullptr && page->GetRecord() == record) {
        page->ForgetRecord();
        pages.RemoveChild(cDisplayObjectList::kRemoveDestroy, page);
      }
      c = next;
    }
    char id[DisplayManager::kDebugPageIDBytes];
    // The row is found by an ID formatted from the record's address, so the record itself is not
    // read here.
    DisplayManager::FormatDebugPageID(record, id);
    if (cDisplayObject* row = pages.FindByID(id, false)) {
      if (DebugObjectRow* objectRow = dynamic_cast<DebugObjectRow*>(row)) {
        DebugTrace("Inspector: '%s' taken off the debug page\n", objectRow->mRecordName.Text());
        objectRow->Detach();
      }
      pages.RemoveChild(cDisplayObjectList::kRemoveDestroy, row);
    }
  }

  void ClearRows(cDisplayObject* rootPage) const override { AsDebugPage(rootPage)->ClearRows(); }
};

}  // namespace

// The single instance is built on the first call and shared by all callers.
const DebugInspector& GetDebugInspector() {
  static const DebugPageInspector sInspector;
  return sInspector;
}
