// cHudPauseMenu: the in-game pause menu. One per level, made when loading
// finishes and added to the display manager; START on a player's pad opens
// it and only that pad drives it. While it is open the game is paused, the
// streams are muted and the screen behind is tinted. A main page of entries
// that depend on the game mode, an options page of three volumes shown as
// nine lights, and the trick list page.
//
// Rules:
// - One at a time (the singleton); the destructor clears it.
// - Every way out (resume, quit, restart) gives back what opening took: the
//   pause, the muted streams and the bottom cinema bar's hide counts.
// - A volume level stays within 0..9; Right at 9 changes nothing, Left at 0
//   still sets the volume and plays the cue.
// - The START press that opened the menu cannot close it in the same frame.
// - The questions have no back answer.
#pragma once

#include <cstdint>

#include "Kiln/cRandom.h"
#include "gui/display/Display.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;
class cDSAlphaFade;
class cDSSprite;
class cHudPauseMenu;
class cMenuList;

// The trick list page the menu holds; made by its factory when one is
// installed (the page lives beside the menu in the screens wing), else the
// menu's trick list page is an empty page.
using PauseTrickListFactory = cDisplayObject* (*)();
void SetPauseTrickListFactory(PauseTrickListFactory factory);
// Story mode's level statistics page; the front end's page, made through the
// factory its side installs (hud stands below the front end). Without one
// the statistics entry opens nothing, said once. The page hides itself on B.
using PauseLevelStatsFactory = cDisplayObject* (*)();
void SetPauseLevelStatsFactory(PauseLevelStatsFactory factory);

struct PauseVolumeSnapshot {
  int32_t mEffectsLevel = 0;
  int32_t mMusicLevel = 0;
  int32_t mSpeechLevel = 0;
  cHudPauseMenu* mpMenu = nullptr;
  void Restore() const;
};

class cHudPauseMenu : public cDisplayObject {
 public:
  enum Page : int32_t { kPageMain = 0, kPageOptions = 1, kPageTrickList = 4 };
  enum Entry : int32_t {
    kResume = 0,
    kRestart = 1,
    kQuitMission = 2,
    kRetire = 3,
    kMusicVolume = 4,
    kEffectsVolume = 5,
    kSpeechVolume = 6,
    kObjectives = 12,
    kSave = 13,
    kBackToBike = 14,
    kOptions = 16,
    kTrickList = 17,
    kStatistics = 18,
  };
  static constexpr int32_t kMaxEntries = 19;
  static constexpr int32_t kLevels = 9;
  static constexpr int32_t kLights = 9;
  // Legend entries: pad up and down, all four directions, A, B.
  static constexpr int32_t kLegendUpDown = 12;
  static constexpr int32_t kLegendAllWays = 14;
  static constexpr int32_t kLegendA = 7;
  static constexpr int32_t kLegendB = 6;
  static constexpr float kFadeSeconds = 0.5f;
  static constexpr float kLegendFadeSeconds = 0.25f;
  static constexpr float kTintAlpha = 0.75f;
  static constexpr int32_t kSpeechKinds = 6;

  // Makes the menu when none exists and adds it to the display manager.
  static cHudPauseMenu* Create();
  static cHudPauseMenu* Get();
  // The in-game state's open: port drives the menu; pauses and shows it.
  void Open(int32_t port);

  cHudPauseMenu();
  ~cHudPauseMenu() override;

  const char* GetClassName() const override { return "cHudPauseMenu"; }
  void SetVisible(bool visible) override;
  UpdateResult Update(float dt) override;
  void OnBecomeInvisible() override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  // The text of an entry kind (null for a kind the menu does not offer).
  static const char* GetPauseEntryText(int32_t kind);
  int32_t GetSelectedEntry() const;
  // The level of a volume entry (4, 5, 6), else -1.
  int32_t GetVolumeLevel(int32_t kind) const;

  void SetupMainPage(bool create);
  void SetupOptionsPage();
  void Resume();
  void AskRestart();
  void AskQuit();

  PauseVolumeSnapshot* mpSnapshot = nullptr;
  int32_t mPage = kPageMain;
  int32_t mEntries[kMaxEntries] = {};
  int32_t mEntryCount = 0;
  int32_t mBottomBarUnhides = 0;
  uint32_t mLegendFlags[4] = {1, 1, 1, 1};
  cButtonLegend* mpLegend = nullptr;
  cDSSprite* mpTint = nullptr;
  cDSAlphaFade* mpFade = nullptr;
  cMenuList* mpList = nullptr;
  cDOWidget* mpTextBar = nullptr;
  cDOLabel* mpTitle = nullptr;
  cDOWidget* mpTyreMarks = nullptr;
  cDOWidget* mpVolumePlus = nullptr;
  cDOWidget* mpVolumeMinus = nullptr;
  cDOWidget* mpVolumeBar = nullptr;
  cDOWidget* mpLightsOn[kLights] = {};
  cDOWidget* mpLightsOff[kLights] = {};
  cDisplayObject* mpTrickListPage = nullptr;
  cDisplayObject* mpStatsPage = nullptr;
  int32_t mPadPort = 0;
  uint32_t mJustOpened = 0;
  int32_t mEffectsLevel = 0;
  int32_t mMusicLevel = 0;
  int32_t mSpeechLevel = 0;
  float mMenuTextScale = 1.0f;
  float mPreviousFadeAlpha = 0.0f;
  float mOpenTimer = -1.0f;
  cRandom mRandom;

 private:
  void Init();
  void BuildMenu(bool create);
  void Refresh();
  bool HandleMenuInput(const InputEvent& event);
  bool HandleVolumeInput(const InputEvent& event);
  void GiveBackBottomBar();
  void ApplyLevel(int32_t kind);
  int32_t* LevelOf(int32_t kind);
  void AddEntry(int32_t kind);

  const char* mpTitleText = nullptr;
};
