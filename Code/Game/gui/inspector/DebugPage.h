// DebugPage: a page of the debug inspector, through which a developer
// browses and tunes the settings of live objects with the second pad. The
// display manager's root page lists a row for every object registered with
// DisplayManager::ShowDebugPage; selecting a row opens a nested page with a
// row for every field the object's serialisation names (filled by a
// DebugPageSerialiser). Pages move and resize with the pad in Move and
// Size modes.
//
// Rules:
// - Only the second controller (pad 1) reaches a page. Pad editing writes
//   live fields, so it is built only with ZORVEX_INSPECTOR (development and
//   test builds); without it every page still exists and draws but takes
//   no input (TakesInput).
// - A page copies its caption. A nested page remembers the object whose
//   fields its rows point at; DisplayManager::CloseDebugPage detaches them
//   when that object goes away.
// - Children other than the caption, the mode label and rows (nested pages)
//   draw as usual, over the rows.
#pragma once

#include <cstdint>

#include "Kiln/cGenString.h"
#include "gui/display/Display.h"

class cDOString;
class cDOStringEnum;
class cDSAlphaFade;
class cDSBackgroundTexture;

class DebugPage : public cDisplayObject {
 public:
  static constexpr const char* kID = "ID_DEBUG_PAGE";
  // mMode.
  static constexpr int32_t kModeDebug = 0;
  static constexpr int32_t kModeMove = 1;
  static constexpr int32_t kModeSize = 2;
  static constexpr uint32_t kInputPlayer = 1;
  static constexpr float kFadeTime = 0.3f;
  // Rows stand this far apart and are placed down from kRowsTop.
  static constexpr float kRowGap = 0.025f;
  static constexpr float kRowsTop = 0.8f;

  // owner: the object that owns a root page (null for a nested page).
  DebugPage(const char* captionText, const void* owner);
  ~DebugPage() override;

  // Slot 15: caption and mode label, the rows scrolled so that the focused
  // one shows, then other children.
  void Render(const cDisplayContext& context) override;
  // Slot 16.
  bool HandleInput(const InputEvent& event) override;

  // Whether pad input reaches the pages in this build.
  static bool TakesInput();

  const void* GetRecord() const { return mpRecord; }
  void SetRecord(const void* record) { mpRecord = record; }
  // Every row of the page stops pointing into the record.
  void ForgetRecord();
  // Deletes every child but the caption and the mode label (rows and
  // nested pages), which the page keeps drawing.
  void ClearRows();
  // Whether the child is one of the page's rows.
  static bool IsRow(const cDisplayObject* child);

  cDSAlphaFade* mpFade = nullptr;
  cDSBackgroundTexture* mpBackground = nullptr;
  cDOString* mpCaption = nullptr;
  cDOStringEnum* mpModeLabel = nullptr;
  const char* mCaptionText = "";
  const void* mpOwner;
  int32_t mMode = kModeDebug;

 private:
  void Close();
  void DrawChild(cDisplayObject* child, const cDisplayContext& parent);

  cGenString mCaption;
  const void* mpRecord = nullptr;
};
