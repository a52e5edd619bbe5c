// cMultiplayerJoinPage: up to four pads join a split-screen game. Each port
// has a fixed bar; A joins (and, once joined, shortens the wait a second),
// B leaves, or from a pad that has not joined takes the page back. Once two
// have joined an eleven-second countdown runs on the speedometer digits;
// at zero the joined ports go into the game setup in port order and the page
// asks its state to go on, once.
//
// Rules:
// - A pad whose controller is pulled, or whose port is locked, is dropped
//   on the next frame, and the countdown starts again when fewer than two
//   remain.
// - Ports outside 0..3 never index the bars or the joined words.
// - Input only after the first update.
#pragma once

#include <cstdint>

#include "gui/pages/Pages.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;
class cDSJitter;

class cMultiplayerJoinPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_MULTIPLAYERJOIN_PAGE";
  static constexpr int32_t kPorts = 4;
  static constexpr float kCountdownStart = 11.0f;  // seconds
  static constexpr int32_t kTimerTextBytes = 12;

  cMultiplayerJoinPage(const char* pageID, const cRect& rect);
  ~cMultiplayerJoinPage() override = default;

  const char* GetClassName() const override { return "cMultiplayerJoinPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  // The countdown lowered by step, the digits and the tick.
  void Countdown(float step);
  bool IsJoined(int32_t port) const { return port >= 0 && port < kPorts && mJoined[port] != 0; }
  // The frame the units digit shows and whether the tens digit is shown.
  const char* GetUnitsFrame() const { return mpUnitsFrame; }
  bool IsTensShown() const;

  cDOWidget* mpBars[kPorts] = {};
  cDOLabel* mpNames[kPorts] = {};
  cDOLabel* mpStatus[kPorts] = {};
  cDOLabel* mpHyphens[kPorts] = {};
  char mTimerText[kTimerTextBytes] = "11";
  float mCountdown = kCountdownStart;
  uint32_t mJoined[kPorts] = {};
  int32_t mJoinedCount = 0;
  cRect mSingleDigit;
  cRect mTensDigit;
  cRect mUnitsDigit;
  float mLastTick = kCountdownStart;
  uint32_t mbStartAllowed = 0;
  cDOWidget* mpTimerLogo = nullptr;
  cDOWidget* mpTens = nullptr;
  cDOWidget* mpUnits = nullptr;
  cButtonLegend* mpLegend = nullptr;
  cDSJitter* mpJitters[kPorts] = {};

 private:
  void ShowDigit(cDOWidget* digit, const char* frame, const cRect& pixels);
  void RefreshRows();
  void WriteSetup();
  const char* mpUnitsFrame = "0";
};
