// cMultiplayerCountrySelectPage: after the game kind the players pick the
// level on the world map: a carousel of level names, the chosen marker
// bobbing with its fire, embers over the map. Racing lists its five race
// levels, the other kinds the six city levels. Accept stores the level and
// mission index, hands the kind's mission script to the buffer and asks the
// state to go on.
//
// Rules:
// - Locks from the most advanced profile's progress level and flag; a race
//   of level L also needs the flag while the progress is L (the last race
//   opens with progress 6 alone). A level past the progression's table is
//   locked.
// - A mission type without a script leaves the script buffer as it was.
// - Input only from the active controller ports, after the first update.
#pragma once

#include <cstdint>

#include "frontend/multiplayer/MapPageParts.h"
#include "gui/pages/Pages.h"

class cArrowSelector;
class cButtonLegend;
class cDOParticleEffect;
class cDOWidget;

class cMultiplayerCountrySelectPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_MULTIPLAYERCOUNTRYSELECT_PAGE";
  static constexpr int32_t kMaxItems = 6;
  static constexpr int32_t kRaceItems = 5;
  static constexpr int32_t kMapEmbers = 6;
  static constexpr int32_t kPaperEmbers = 2;
  static constexpr int32_t kEmberRate = 200;  // particles a second

  struct Item {
    const char* mName;
    int32_t mLevel;
    float mX;
    float mY;
  };

  cMultiplayerCountrySelectPage(const char* pageID, const cRect& rect);
  ~cMultiplayerCountrySelectPage() override = default;

  const char* GetClassName() const override { return "cMultiplayerCountrySelectPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  // The script suffix of a mission type; null for a type without one.
  static const char* GetScriptSuffix(int32_t missionType);
  // The item table of a mission type and its count.
  static const Item* GetItems(int32_t missionType, int32_t* count);
  bool IsLocked(int32_t item) const { return item < 0 || item >= mItemCount || mLocked[item] != 0; }
  const Item& GetItem(int32_t item) const { return mpItems[item]; }

  int32_t mMissionType = 0;
  int32_t mItemCount = 0;
  const Item* mpItems = nullptr;
  uint32_t mNames[kMaxItems] = {};
  cArrowSelector* mpCarousel = nullptr;
  cDOWidget* mpChain = nullptr;
  cDOWidget* mpGlow = nullptr;
  cButtonLegend* mpLegend = nullptr;
  cDisplayObject* mpMarkers[kMaxItems] = {};
  cDOWidget* mpIcons[kMaxItems] = {};
  cDOWidget* mpFires[kMaxItems] = {};
  cRect mMarkerRects[kMaxItems];
  int32_t mSelected = 0;
  mapparts::GlowPulse mGlow;
  mapparts::Progress mProgress;
  uint32_t mLocked[kMaxItems] = {};
  mapparts::FireAnimation mFire;
  mapparts::Bob mBob;
  cDOParticleEffect* mpEmbers[kMapEmbers + kPaperEmbers] = {};

 private:
  void AddEmber(int32_t slot, const char* system);
};
