// cLanguageSelectPage: the five flags of the European build's language
// choice. Left and right step the list and light the arrow of that side
// for a moment; A loads the chosen string table, stores the language and
// tells the state.
#pragma once

#include <cstdint>

#include "gui/pages/Pages.h"

class cButtonLegend;
class cDOWidget;
class cMenuList;

class cLanguageSelectPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_LANGUAGESELECT_PAGE";
  static constexpr float kArrowSeconds = 0.35f;
  static constexpr int32_t kFlagCount = 5;
  static constexpr const char* kArrow = "gui/fe_arrow";
  static constexpr const char* kArrowLit = "gui/arrow_hilight";

  explicit cLanguageSelectPage(const char* pageID);

  const char* GetClassName() const override { return "cLanguageSelectPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;

  // GameLanguage of a flag (english 0, spanish 4, german 3, french 2,
  // italian 5); -1 outside the list.
  static int32_t LanguageOfFlag(int32_t flag);
  // The flag the list has selected.
  int32_t GetChosenFlag() const;

  cButtonLegend* mpLegend = nullptr;
  cMenuList* mpFlags = nullptr;
  cDOWidget* mpLeftArrow = nullptr;
  cDOWidget* mpRightArrow = nullptr;
  float mArrowTimer = kArrowSeconds;  // seconds

 private:
  void LightArrow(bool left);
};
