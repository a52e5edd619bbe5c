// cArrowSelector: the left-right option picker of the front-end pages: three
// texts in a row, the current option large and pale in the middle between
// its neighbours, between a left and a right arrow. Stepping slides the texts
// one place sideways while a fourth slides in from the edge, lights the arrow
// on that side for a moment, and queues presses made during a slide, which
// then play back faster. The options wrap around.
//
// Rules:
// - At most kMaxEntries entries: a larger count is taken as kMaxEntries and
//   SetEntry outside 0..kMaxEntries - 1 is refused, with a message.
// - Without entries a step does nothing and every text is empty: nothing
//   divides by the count.
// - Kept as the game has it: the arrow timer counts down a fixed 1/60 s per
//   update, not the frame time.
// - The two arrow textures are the selector's (released in the destructor);
//   labels, containers and arrows are its children.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDOLabel;
class cDOWidget;
class cDSSlide;
class cTexture;

class cArrowSelector : public cDisplayObject {
 public:
  static constexpr int32_t kMaxEntries = 20;
  static constexpr int32_t kSlots = 4;
  static constexpr float kSlideTime = 0.7f;  // seconds
  static constexpr float kArrowStep = 1.0f / 60.0f;
  static constexpr float kRowY = -0.5416667f;

  struct Entry {
    uint16_t mStringId = 0xFFFF;
    uint16_t mTableId = 0;
  };

  cArrowSelector(const char* id, int32_t count);
  ~cArrowSelector() override;

  UpdateResult Update(float dt) override;

  // Low 16 bits the string id, high 16 the table id. False when refused.
  bool SetEntry(uint32_t packed, int32_t index);
  void SetIndex(int32_t index);
  // replay: 0 from the page, 1 when a queued step plays back. The new index.
  int32_t StepForward(int32_t replay);
  int32_t StepBack(int32_t replay);
  void EnableSlides();
  void DisableSlides();
  // The names the pages use for the same steps.
  bool SetEntryText(uint32_t packed, int32_t index) { return SetEntry(packed, index); }
  void DisableHighlights() { DisableSlides(); }
  void RefreshTexts();
  // The text of the entry (wrapped); "" without entries.
  const char* GetEntryText(int32_t index) const;

  Entry mEntries[kMaxEntries];
  int32_t mCount = 0;
  cDOWidget* mpLeftArrow = nullptr;
  cDOWidget* mpRightArrow = nullptr;
  cTexture* mpArrowTexture = nullptr;
  cTexture* mpPressedTexture = nullptr;
  cDOLabel* mpLabels[kSlots] = {};
  cDisplayObject* mpContainers[kSlots] = {};
  cDSSlide* mpSlides[kSlots] = {};
  int32_t mCurrentIndex = 0;
  int32_t mQueued = 0;
  float mArrowTimer = 0.0f;
  int32_t mSliding = 0;
  int32_t mRefreshPending = 1;
  float mSpeed = 1.0f;

 private:
  void Build(int32_t count);
  int32_t Wrap(int32_t index) const;
  void Restart(int32_t slot, float x);
  void ArrowTextures(cTexture* left, cTexture* right);
  void Colour(int32_t slot, bool centre);
};
