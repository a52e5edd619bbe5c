// cDSAspectModifier: adapts its owner's rectangle to a 16:9 screen. It keeps
// the owner's rectangle for 4:3 and, on a 16:9 screen, narrows or flattens it
// about its centre by "mModifier" (0 unchanged, 1 the width times k, 2 half
// that narrowing, 3 the height over k, 4 half that flattening, 5 the
// rectangle "mModifierRect"), k being 0.75 on a 16:9 screen.
//
// Rules: the aspect mode is the display manager's (0 without one); the
// owner's rectangle is set through its SetPosition and SetSize.
#pragma once

#include <cstdint>

#include "Kiln/cRect.h"
#include "gui/display/Display.h"

class cDSAspectModifier : public cDisplayStrategy {
 public:
  static constexpr uint32_t kModifierRect = 5;

  cDSAspectModifier();

  const char* GetClassName() const override { return "cDSAspectModifier"; }
  // Then the rectangle is applied; "mModifier" set to 5 starts the 16:9
  // rectangle from the 4:3 one.
  void SetProperty(cPropertyList::Entry* entry, const cVariant& value) override;
  void SetAspectMode(uint32_t mode) override;
  // Records the owner's rectangle as both rectangles and applies the mode.
  void SetOwner(cDisplayObject* object) override;

  void SetModifier(uint32_t modifier);
  void SetModifierRect(const cRect& rect);
  // The rectangle for the current mode.
  cRect GetModeRect() const;

  uint32_t mAppliedMode = 0;
  cRect mRect43{-1.0f, -1.0f, 2.0f, 2.0f};
  uint32_t mModifier = 0;
  cRect mModifierRect{-1.0f, -1.0f, 2.0f, 2.0f};

 private:
  void Apply();
};
