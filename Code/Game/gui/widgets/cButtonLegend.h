// cButtonLegend: the strip of controller-button prompts at the foot of a
// menu page, a message box or the HUD: a torn-paper strip and, on it, an
// icon for each button the page reacts to with a short text beside it. The
// legend builds its 19 icons and labels once, as hidden children of the
// owner given to it, and afterwards only shows, hides, retexts and places
// them. Entries 2 to 7 (the triggers and the face buttons) form an
// automatic row that ends at x = 0.93 unless the owner pins them.
//
// Rules:
// - The widgets belong to the owner's child list and go with the owner; the
//   legend frees only its own copies of the names. It draws nothing itself.
// - Indexes outside 0..18 are refused with a message.
// - Texts come from the string table by id and are shown as they stand: a
//   "%" in a text is never taken as a conversion.
// - Entry texts are measured with the labels' font (register 1).
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDOLabel;
class cDOWidget;

struct ButtonLegendEntry {
  cDOWidget* mpIcon = nullptr;
  char* mpIconID = nullptr;
  // x, y, width, height in pixels of the 640 x 480 layout screen.
  float mIconRect[4] = {};
  cDOLabel* mpText = nullptr;
  char* mpTextID = nullptr;
  // x, y, width, height in display space.
  float mTextRect[4] = {};
  char* mpTextureName = nullptr;
  // Null: the whole texture.
  char* mpFrameName = nullptr;
};

class cButtonLegend : public cDisplayObject {
 public:
  static constexpr int32_t kEntryCount = 19;
  static constexpr int32_t kFirstRowEntry = 2;
  static constexpr int32_t kLastRowEntry = 7;
  static constexpr float kRowEnd = 0.93f;
  static constexpr float kDefaultTextSize = 0.5f;
  // Texts are measured this much larger than they are drawn.
  static constexpr float kMeasureScale = 1.025f;
  static constexpr int32_t kTextFontRegister = 1;
  // The buffer a text is measured in; longer texts are measured cut.
  static constexpr int32_t kTextBytes = 256;

  // owner receives the widgets (null: none are made, with a message).
  explicit cButtonLegend(cDisplayObject* owner);
  ~cButtonLegend() override;

  // Layout, then the base update.
  UpdateResult Update(float dt) override;

  // A string id of 0 or more is stored (low 16 bits) and gives the entry a
  // text; a negative one keeps the stored id, takes the text away and hides
  // the text at once. False for an index outside 0..18.
  bool SetEntry(int32_t index, int32_t stringId, bool visible);
  // Icon first (1) or text first (0), from the next Layout on.
  bool SetEntryFlag(int32_t index, uint32_t iconFirst);
  // Pins the entry with its icon at (x, y) in display space; the text keeps
  // its place beside it.
  bool SetEntryPosition(int32_t index, float x, float y);
  void ClearEntries();
  // The entry's widgets while it is shown, else null.
  cDOWidget* GetEntryIcon(int32_t index) const;
  cDOLabel* GetEntryText(int32_t index) const;
  // Shows and hides the widgets as the entries say.
  void Refresh();
  // Places the automatic row.
  void Layout();

  ButtonLegendEntry mEntries[kEntryCount];
  uint32_t mShown[kEntryCount] = {};
  uint32_t mStringIds[kEntryCount] = {};
  uint32_t mIconFirst[kEntryCount] = {};
  uint32_t mHasText[kEntryCount] = {};
  uint32_t mPinned[kEntryCount] = {};
  float mTextSize = kDefaultTextSize;

 private:
  bool CheckIndex(int32_t index, const char* operation) const;
  // The width of the entry's text with the renderer's current scales (0
  // without a string id or a renderer).
  float MeasureEntryText(int32_t index) const;
  void Build(cDisplayObject* owner);
};
