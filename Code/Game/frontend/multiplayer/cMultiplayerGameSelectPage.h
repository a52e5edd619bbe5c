// cMultiplayerGameSelectPage: the joined players pick one of five game
// kinds from a list over the dimmed world map; a picture and a scrolling
// description show the highlighted kind. Accept stores the kind's mission
// type in the game setup and asks the state to go on.
//
// Rules: input only from the active controller ports, and only after the
// first update; left and right are taken and do nothing.
#pragma once

#include <cstdint>

#include "frontend/multiplayer/MapPageParts.h"
#include "gui/pages/Pages.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;
class cDSSlide;
class cMenuList;

class cMultiplayerGameSelectPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_MULTIPLAYERGAMESELECT_PAGE";
  static constexpr int32_t kKindCount = 5;
  static constexpr float kDescriptionScale = 0.55f;
  static constexpr float kDescriptionX = -5.0f;
  static constexpr float kDescriptionY = -0.51f;
  static constexpr float kDescriptionHeight = 0.111111f;

  cMultiplayerGameSelectPage(const char* pageID, const cRect& rect);
  ~cMultiplayerGameSelectPage() override = default;

  const char* GetClassName() const override { return "cMultiplayerGameSelectPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  // The mission type of a kind (0..4); 0 outside.
  static int32_t GetMissionType(int32_t kind);
  static const char* GetPicture(int32_t kind);
  void LayoutDescription();

  cMenuList* mpList = nullptr;
  cDOWidget* mpPicture = nullptr;
  cDOWidget* mpChain = nullptr;
  cDOWidget* mpGlow = nullptr;
  cDOWidget* mpBurntPaper = nullptr;
  cButtonLegend* mpLegend = nullptr;
  cDOLabel* mpDescription = nullptr;
  cDSSlide* mpMarquee = nullptr;
  cDSSlide* mpListSlide = nullptr;
  int32_t mSelected = 0;
  mapparts::GlowPulse mGlow;

 private:
  void ShowKind();
  const char* mpDescriptionText = nullptr;
  const char* mpLabels[kKindCount] = {};
};
