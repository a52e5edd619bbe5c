// cCountrySelectPage: the level choice of free ride, the toybox and the
// bonus games: the six countries on a carousel below the world map, the
// chosen country's city icon bobbing on the map and burning when it is open.
// A country is open once any profile's story has reached it; accept on an
// open one writes the free-ride mission script and the game setup and asks
// the state to go on; a bonus games contest keeps its own script.
//
// Rules:
// - The locks are fixed at build, from the most advanced profile.
// - A country past the progression's level table is locked; nothing reads
//   past the table.
// - Input only from the active controller ports, and only after the first
//   update.
#pragma once

#include <cstdint>

#include "frontend/multiplayer/MapPageParts.h"
#include "gui/pages/Pages.h"

class cArrowSelector;
class cButtonLegend;
class cDOWidget;

class cCountrySelectPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_COUNTRYSELECT_PAGE";
  static constexpr int32_t kCountryCount = 6;
  static constexpr const char* kScriptSuffix = "_Mission_Freeride.lua";
  // The bonus games' play choice and the mission types of their contests
  // (stunt contest, long jump, Voviv bounce, gym).
  static constexpr int32_t kContestTypes[] = {11, 13, 14, 15};

  cCountrySelectPage(const char* pageID, const cRect& rect);
  ~cCountrySelectPage() override = default;

  const char* GetClassName() const override { return "cCountrySelectPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  // The mission counts of the countries before this one (a country past the
  // level table counts none).
  int32_t MissionsBefore(int32_t country) const;
  bool IsLocked(int32_t country) const;
  // The bonus games' contest is set up: accept leaves its script alone.
  static bool IsBonusContest(int32_t gameMode, int32_t missionType);

  uint32_t mNames[kCountryCount] = {};
  int32_t mSelected = 0;
  mapparts::GlowPulse mGlow;
  mapparts::Bob mBob;
  mapparts::FireAnimation mFire;
  int32_t mUnlockedMissions = 0;
  cRect mIconRects[kCountryCount];
  cDOWidget* mpGlow = nullptr;
  cDOWidget* mpChain = nullptr;
  cArrowSelector* mpCarousel = nullptr;
  cButtonLegend* mpLegend = nullptr;
  cDisplayObject* mpSlots[kCountryCount] = {};
  cDOWidget* mpIcons[kCountryCount] = {};
  cDOWidget* mpFires[kCountryCount] = {};
};
