// cBonusGamesPage: the fourteen bonus games with a picture, a money tab and
// a scrolling description of the highlighted one. Accept fills the shared
// game setup for the game (players, vehicles, riders, mission type and for
// the contests the contest script) and tells the state, which moves on to
// the level choice. Three contests ask for the number of players first.
//
// Rules:
// - The player-count question is modal; a cancelled box leaves the setup
//   as it was.
// - Six games set nothing and send nothing: accept on them only plays the
//   cue and stops the ticker (kept as the game has it).
// - The cost figure is fixed ("001234").
// - Input only after the first update, only presses. Main thread only.
#pragma once

#include <cstdint>

#include "gui/pages/Pages.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;
class cDSSlide;
class cDSSlideAndZoom;
class cMenuList;

class cBonusGamesPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_BONUSGAMES_PAGE";
  static constexpr int32_t kGameCount = 14;
  static constexpr int32_t kFirstGame = 10;
  static constexpr int32_t kCostBytes = 16;

  // The player-count question: the answer index (0 one player, 1 two) or
  // -1 when the box was closed without one. Null: the modal list box.
  using PlayerCountQuestion = int32_t (*)();
  static void SetPlayerCountQuestion(PlayerCountQuestion question);

  cBonusGamesPage(const char* pageID, const cRect& rect);
  ~cBonusGamesPage() override = default;

  const char* GetClassName() const override { return "cBonusGamesPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  static const char* GetLabel(int32_t game);
  static const char* GetDescription(int32_t game);
  static const char* GetPicture(int32_t game);

  cMenuList* mpList = nullptr;
  cDOWidget* mpTextBar = nullptr;
  cDOWidget* mpWire = nullptr;
  cDOWidget* mpPicture = nullptr;
  cDOWidget* mpMoneyTab = nullptr;
  cDOLabel* mpCostCaption = nullptr;
  cDOLabel* mpCostFigure = nullptr;
  char mCost[kCostBytes] = "";
  cButtonLegend* mpLegend = nullptr;
  cDOLabel* mpTicker = nullptr;
  cDSSlide* mpTickerSlide = nullptr;
  cDSSlide* mpListSlide = nullptr;
  cDSSlideAndZoom* mpTitleZoom = nullptr;
  int32_t mSelected = kFirstGame;

 private:
  void LayoutTicker(int32_t game, float scale);
  void StopStrategies();
};
