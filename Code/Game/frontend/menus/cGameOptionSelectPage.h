// cGameOptionSelectPage: the sound options. Three volumes (effects, music,
// speech) as bars of nine lights; left and right change the highlighted
// one and the sound system plays at the new level at once. Accept keeps
// the levels and runs the automatic save; back restores the levels found
// when the page was built.
//
// Rules:
// - A level L (0..9) stands for the volume L x 0.1111111. Reading a volume
//   back truncates v x 9 after a small allowance, so a level written and
//   read back is the same level (a plain truncation of L x 0.1111111 x 9
//   gives one lower for some L, and each visit lowered the volumes); a
//   genuine 0.5 still reads as 4.
// - Left lowers, right raises; a level at its bound stays, the cue plays.
#pragma once

#include <cstdint>

#include "frontend/menus/MenuFrame.h"
#include "gui/pages/Pages.h"

class cDOWidget;

class cGameOptionSelectPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_GAMEOPTIONSELECT_PAGE";
  static constexpr int32_t kRowCount = 3;
  static constexpr int32_t kSpeechRow = 2;
  static constexpr int32_t kMaxLevel = 9;
  static constexpr float kLevelStep = 0.1111111f;

  cGameOptionSelectPage(const char* pageID, const cRect& rect);
  ~cGameOptionSelectPage() override = default;

  const char* GetClassName() const override { return "cGameOptionSelectPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  // The volume of a level and the level of a volume (0..9; NaN reads 0).
  static float VolumeOfLevel(int32_t level);
  static int32_t LevelOfVolume(float volume);
  // Lights on for the row's level, the rest off.
  void ShowLights(int32_t row);
  int32_t CountLitLights() const;

  MenuFrame mFrame;
  cDOWidget* mpPlus = nullptr;
  cDOWidget* mpMinus = nullptr;
  cDOWidget* mpBar = nullptr;
  cDOWidget* mpOn[kMaxLevel] = {};
  cDOWidget* mpOff[kMaxLevel] = {};
  int32_t mSelected = 0;
  int32_t mLevels[kRowCount] = {};
  int32_t mRestoreLevels[kRowCount] = {};

 private:
  void ApplyLevel(int32_t row);
  void PlaySpeechSample();
};
