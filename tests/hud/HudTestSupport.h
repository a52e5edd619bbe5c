// Fixtures of the HUD tests: a display manager, a session of N viewports
// (count only, or real viewports given by the test) through a fake render
// host, the HUD message slot and the HUD hooks, and the game set-up and HUD
// switches at their start values.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "Platform/Pads.h"
#include "game/setup/Setup.h"
#include "gui/base/Base.h"
#include "gui/display/Display.h"
#include "hud/frame/Frame.h"
#include "hud/layout/Layout.h"
#include "worldfx/view/WorldRenderHost.h"

namespace hudtest {

inline constexpr float kFrame = 1.0f / 64.0f;

class SessionHost : public WorldRenderHost {
 public:
  int32_t GetViewportCount() override { return count; }
  Viewport* GetViewport(int32_t index) override {
    return index >= 0 && index < int32_t(viewports.size()) ? viewports[size_t(index)] : nullptr;
  }
  // The session's HUDs come from the HUD hooks, as the game's host makes them.
  cDisplayObject* CreateHud(int32_t index) override { return GetHudHooks().CreateHud(index); }
  int32_t count = 1;
  std::vector<Viewport*> viewports;
};

class HudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::ResetPads();
    SetPadReader(nullptr);
    mManager = new DisplayManager(4, 0);
    SetWorldRenderHost(&host);
    GameSetup& setup = GetGameSetup();
    mSavedType = setup.mMissionType;
    mSavedPlayers = setup.mPlayerCount;
    mSavedSplit = setup.mHorizontalSplit;
    setup.mMissionType = 1;
    setup.mPlayerCount = 1;
    setup.mHorizontalSplit = 1;
    GetHudSwitches() = HudSwitches();
    HudMessageSlot::Create();
    InstallHudHooks();
  }
  void TearDown() override {
    RemoveHudHooks();
    for (Hud* hud : mHuds) delete hud;
    mHuds.clear();
    HudMessageSlot::Destroy();
    SetWorldRenderHost(nullptr);
    delete mManager;
    GameSetup& setup = GetGameSetup();
    setup.mMissionType = mSavedType;
    setup.mPlayerCount = mSavedPlayers;
    setup.mHorizontalSplit = mSavedSplit;
    GetHudSwitches() = HudSwitches();
    SetPadReader(nullptr);
    Platform::ResetPads();
  }
  // A Hud owned by the test, made visible and stepped once so that its
  // elements are on.
  Hud* MakeHud(int32_t viewport = 0) {
    Hud* hud = Hud::Create(viewport);
    if (hud != nullptr) {
      hud->SetVisible(true);
      mHuds.push_back(hud);
    }
    return hud;
  }
  static void Step(cDisplayObject* object, float seconds, float dt = kFrame) {
    for (float t = 0.0f; t < seconds - 1e-6f; t += dt) object->Update(dt);
  }

  DisplayManager* mManager = nullptr;
  SessionHost host;
  std::vector<Hud*> mHuds;
  int32_t mSavedType = 0;
  int32_t mSavedPlayers = 1;
  uint32_t mSavedSplit = 1;
};

}  // namespace hudtest
