// The level bindings as scripts call them: StartLoadingScreen and LoadLevel
// over a small level, the loading switches, Fog, Sun and HeatHaze values
// with their rules, halos up to the level's capacity and back from scripts,
// the sky, wrong arguments, the names not built yet, and the unload.
#include <lua.hpp>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/lua/Lua.h"
#include "game/session/Session.h"
#include "level/LevelScene.h"
#include "level/LevelWorld.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "script/ScriptBindings.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "world/ObjectList.h"
#include "world/SmasherDefs.h"
#include "world/WorldFakes.h"
#include "world/pedestrians/Pedestrians.h"
#include "worldfx/effects/DistortionEffect.h"
#include "worldfx/effects/cEffectsManager.h"
#include "worldfx/geometry/WorldGeometry.h"
#include "worldfx/texanim/TexAnims.h"
#include "worldfx/view/SkyDomeModels.h"

namespace {

// Plays whole level scripts through the real bindings and checks what they leave in the
// LevelWorld, the effects manager, the pedestrian manager and the texture animations.
// StartLoadingScreen makes the level object, LoadLevel then runs the "Demo" script that SetUp
// wrote, and UnloadLevel takes everything down; most bindings need the first step to have
// happened. Halos are recorded by fakes here. Argument warnings arrive one by one in gWarnings,
// other messages in the debug capture.
std::vector<std::string> gWarnings;
void KeepWarning(const char* text) { gWarnings.push_back(text); }

// The heat haze the level made through the session's effects manager.
const DistortionEffect* Distortion() {
  // Null means either that there is no effects manager or that it has no distortion yet; the first
  // test relies on this before HeatHaze.ApplySettings.
  const cEffectsManager* effects = GetEffectsManager();
  return effects != nullptr ? effects->mpDistortion : nullptr;
}

class LuaLevelBindingsTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    ASSERT_TRUE(ObjectList::InitDefaults());
    gWarnings.clear();
    ClearLuaGuardFlags();
    SetLuaRegistrar(&RegisterScriptBindings);
    ASSERT_TRUE(InitLuaState(0));
    SetLuaWarningHook(&KeepWarning);
    // LoadLevel runs this script. Several values are chosen to meet a rule: the brightness 1.5
    // lies above its limit, and the two colours show that fog is halved and heat haze is not. Its
    // one halo counts towards the capacity in the halo test.
    Put("Levels/Demo/Scripts/Demo.luc",
        "Fog.Enable(true)\n"
        "Fog.SetDistance(20, 180)\n"
        "Fog.SetColour(1, 1, 0.5, 0)\n"
        "Fog.SetRange(0.25, 1)\n"
        "Fog.SetDensity(0.3)\n"
        "Sun.SetLevelBrightnessScalar(1.5)\n"
        "HeatHaze.SetEnable()\n"
        "HeatHaze.SetStartDistance(0.5)\n"
        "HeatHaze.SetColour(0.5, 1, 0.75, 0.25)\n"
        "LevelHalo = Halo.Create()\n");
  }
  void TearDown() override {
    // Unloading comes first because the level still needs the hooks, the Lua state and the object
    // list that are taken down below.
    GetGameSession().UnloadLevel();
    // These two switches are static and outlive the level, so a test that stopped halfway would
    // pass them on to the next one.
    LevelWorld::SetInstanceLoadingDisabled(false);
    LevelWorld::SetLoadAllSmashers(false);
    SetLuaWarningHook(nullptr);
    SetLuaRegistrar(nullptr);
    CloseLuaState(0);
    ObjectList::Shutdown();
    ContentFolderTest::TearDown();
  }

  // Gives Lua's error text, or an empty string when the script ran to its end. A refused binding
  // call still counts as success, so refusals have to be looked for in the warnings or the log.
  static std::string Run(const std::string& source) {
    lua_State* L = GetLuaState(0);
    if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      std::string error = lua_tostring(L, -1);
      lua_pop(L, 1);
      return error;
    }
    return "";
  }
  static bool IsNil(const char* global) {
    lua_State* L = GetLuaState(0);
    lua_getglobal(L, global);
    const bool nil = lua_isnil(L, -1);
    lua_pop(L, 1);
    return nil;
  }

  world_fakes::HookScope mHooks;
  DebugCapture mDebug;
};

TEST_F(LuaLevelBindingsTest, TheLevelScriptSetsFogSunAndHeatHazeByTheirRules) {
  ASSERT_EQ(Run("StartLoadingScreen('Demo', 0)\nLoadLevel('Demo')\n"), "");
  const LevelWorld* level = GetLevelWorld();
  ASSERT_NE(level, nullptr);
  EXPECT_STREQ(level->GetLevelName(), "Demo");
  EXPECT_TRUE(level->IsFogEnabled());
  EXPECT_EQ(level->GetFogDistance().x, 20.0f);
  EXPECT_EQ(level->GetFogDistance().y, 180.0f);
  // The script gave alpha 1, then 1, 0.5 and 0; the colour parts are halved to 0.5, 0.25 and 0,
  // and cARGB takes alpha last.
  EXPECT_EQ(level->GetFogColour(), cARGB(0.5f, 0.25f, 0.0f, 1.0f)) << "colour halved, alpha as given";
  EXPECT_EQ(level->GetFogRange().x, 0.25f);
  EXPECT_FLOAT_EQ(level->GetFogDensity(), 0.3f);
  // The brightness is held between 0 and 1: 1.5 ends as 1 here, and -0.2 ends as 0 further down.
  EXPECT_EQ(level->GetSunBrightness(), 1.0f);
  EXPECT_TRUE(level->IsHeatHazeEnabled());
  EXPECT_EQ(level->GetHeatHazeStartDistance(), 0.5f);
  EXPECT_EQ(level->GetHeatHazeColour(), cARGB(1.0f, 0.75f, 0.25f, 0.5f));
  EXPECT_EQ(Distortion(), nullptr) << "no distortion before ApplySettings";
  EXPECT_FALSE(IsNil("LevelHalo"));

  // ApplySettings makes the distortion even with the haze disabled; it carries the level's values
  // but stays switched off.
  ASSERT_EQ(Run("Sun.SetLevelBrightnessScalar(-0.2)\nHeatHaze.SetDisable()\nHeatHaze.ApplySettings()\n"), "");
  EXPECT_EQ(level->GetSunBrightness(), 0.0f);
  const DistortionEffect* distortion = Distortion();
  ASSERT_NE(distortion, nullptr);
  EXPECT_EQ(distortion->GetStrength(), 0.5f) << "the start distance is the strength";
  EXPECT_EQ(
      cARGB(distortion->mSettings[0], distortion->mSettings[1], distortion->mSettings[2], distortion->mSettings[3]),
      cARGB(1.0f, 0.75f, 0.25f, 0.5f));
  EXPECT_FALSE(distortion->IsEnabled());
}

TEST_F(LuaLevelBindingsTest, HalosStopAtTheLevelsCapacityAndComeBackChecked) {
  // The level script makes one halo and the loop 198 more, which is 199. The flicker halo is the
  // 200th, at index 199, and fills the level, so the switch halo gets nil instead of a script
  // error.
  ASSERT_EQ(Run("StartLoadingScreen('Demo', 0)\nLoadLevel('Demo')\n"
                "for i = 2, 199 do Halo.Create() end\n"
                "Flicker = Halo.CreateFlicker()\n"
                "Over = Halo.CreateSwitch()\n"),
            "");
  EXPECT_FALSE(IsNil("Flicker"));
  EXPECT_TRUE(IsNil("Over")) << "the 201st halo";
  const LevelWorld* level = GetLevelWorld();
  ASSERT_EQ(level->GetHaloCount(), LevelWorld::kMaxHalos);
  EXPECT_EQ(mHooks.mHalos.Registered(), 200);
  EXPECT_EQ(world_fakes::HaloRecorder::Of(level->GetHalo(199)).mDesc.mClass, HaloClass::kFlicker);
  EXPECT_EQ(world_fakes::HaloRecorder::Of(level->GetHalo(0)).mDesc.mClass, HaloClass::kPlain);

  mDebug.Clear();
  ASSERT_EQ(Run("Halo.FlickerSetRanges(Flicker, 1, 2, 3, 4, 5, 6)\n"), "");
  EXPECT_FALSE(mDebug.Contains("not a halo of this level"));
  // A pointer that is none of the level's halos is refused.
  lua_State* L = GetLuaState(0);
  // The address of a plain int stands for a wrong handle: the binding must look it up among the
  // level's halos and not read through it.
  int stranger = 0;
  lua_pushlightuserdata(L, &stranger);
  lua_setglobal(L, "Stranger");
  ASSERT_EQ(Run("Halo.FlickerSetRanges(Stranger, 1, 2, 3, 4, 5, 6)\n"), "");
  EXPECT_TRUE(mDebug.Contains("Halo.FlickerSetRanges: not a halo of this level"));

  GetGameSession().UnloadLevel();
  EXPECT_EQ(mHooks.mHalos.Registered(), 0) << "the level's halos go with it";
}

TEST_F(LuaLevelBindingsTest, SwitchesSkyAndTheUnload) {
  // Both switches work with no level in place, unlike LoadLevel and Fog.Enable, which are refused
  // below until StartLoadingScreen has run.
  ASSERT_EQ(Run("DisableLevelInstanceLoading(true)\nLoadAllSmashers(true)\n"), "");
  EXPECT_TRUE(LevelWorld::IsInstanceLoadingDisabled());
  EXPECT_TRUE(LevelWorld::GetLoadAllSmashers());
  ASSERT_EQ(Run("DisableLevelInstanceLoading(false)\nLoadAllSmashers(false)\n"), "");
  EXPECT_FALSE(LevelWorld::IsInstanceLoadingDisabled());

  ASSERT_EQ(Run("LoadLevel('Demo')\nFog.Enable(true)\n"), "");
  EXPECT_TRUE(mDebug.Contains("LoadLevel: no level is being loaded"));
  EXPECT_TRUE(mDebug.Contains("Fog.Enable: no level is being loaded"));

  ASSERT_EQ(Run("StartLoadingScreen('Demo', 0)\n"), "");
  LevelWorld* level = GetLevelWorld();
  ASSERT_NE(level, nullptr);
  // Starting the level also puts the smasher definitions into the session hooks; the unload at the
  // end must take them out again.
  EXPECT_NE(GetSessionHooks().GetSmasherDefs(), nullptr);
  // The sky's textures need a manager. This one is a local, so it is unset below before it goes
  // out of scope.
  cTextureManager textures;
  SetTextureManager(&textures);
  // The cloud arguments are a turning speed and a brightness: 2 ends up in the layer's tint, and
  // 0.5 gives an angle of 0.5 * 0.25 = 0.125 after a quarter of a second. Only layer 0 is filled.
  ASSERT_EQ(Run("LoadSkyDome('sky_day')\nLoadSkyDomeClouds('clouds', 0.5, 2)\n"), "");
  const SkyDomeModels* sky = level->GetSky();
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(textures.GetSearchPaths().GetPath(0), nullptr) << "taken out again";
  ASSERT_NE(sky->GetLayer(0), nullptr);
  EXPECT_EQ(sky->GetLayer(1), nullptr);
  EXPECT_FLOAT_EQ(sky->GetLayer(0)->mTint1.r, 2.0f) << "the brightness";
  level->UpdateSky(0.25f);
  EXPECT_FLOAT_EQ(sky->GetLayerAngle(0), 0.125f) << "half a radian a second";
  SetTextureManager(nullptr);

  // A second start lets the first level go.
  ASSERT_EQ(Run("StartLoadingScreen('Demo', 0)\n"), "");
  EXPECT_NE(GetLevelWorld(), nullptr);
  GetGameSession().UnloadLevel();
  EXPECT_EQ(GetLevelWorld(), nullptr);
  EXPECT_FALSE(GetGameSession().IsLevelStarted());
  EXPECT_EQ(GetSessionHooks().GetSmasherDefs(), nullptr) << "the session hooks are taken out";
  EXPECT_TRUE(mDebug.Contains("UnloadLevel:"));
}

// The level's texture animations come with the level and go with it: the
// load reads "World\anims.txt" before the world file, a new
// level start empties the list and the unload deletes the animations.
TEST_F(LuaLevelBindingsTest, TextureAnimationsComeAndGoWithTheLevel) {
  // The animation manager and the world geometry are set up before the level loads and taken down
  // in reverse order after it is gone, as the load fills the one and the unload empties it.
  TexAnimManager* animations = TexAnimManager::Create();
  ASSERT_NE(animations, nullptr);
  InstallWorldGeometry();
  Put("Levels/Demo/World/anims.txt", "anims 1\nRollAnim water\nperiod 0 4\n");

  ASSERT_EQ(Run("StartLoadingScreen('Demo', 0)\nLoadLevel('Demo')\n"), "");
  EXPECT_EQ(animations->GetCount(), 1);
  EXPECT_NE(animations->FindForTexture("water"), nullptr);
  // Only the start is run here, with no LoadLevel, which shows that the start itself empties the
  // list.
  ASSERT_EQ(Run("StartLoadingScreen('Demo', 0)\n"), "");
  EXPECT_EQ(animations->GetCount(), 0) << "the next level starts without them";

  ASSERT_EQ(Run("LoadLevel('Demo')\n"), "");
  EXPECT_EQ(animations->GetCount(), 1);
  GetGameSession().UnloadLevel();
  EXPECT_EQ(animations->GetCount(), 0);
  // The unload has to give back the slots too, not just the animations in them.
  EXPECT_EQ(animations->GetSlotCount(), 0);

  UninstallWorldGeometry();
  TexAnimManager::Destroy();
}

TEST_F(LuaLevelBindingsTest, WrongArgumentsAreReportedAndNamesNotBuiltSaySo) {
  // 'far' is no number and reads as 0, while the 2 is still taken, so the level script's 20 and
  // 180 become 0 and 2. Fog.Enable wants a boolean, and the number 1 gives the second warning.
  ASSERT_EQ(Run("StartLoadingScreen('Demo', 0)\nLoadLevel('Demo')\nFog.SetDistance('far', 2)\nFog.Enable(1)\n"), "");
  EXPECT_EQ(gWarnings.size(), 2u);
  for (const std::string& warning : gWarnings) EXPECT_EQ(warning, kIncorrectArgumentsText);
  EXPECT_EQ(GetLevelWorld()->GetFogDistance().x, 0.0f) << "the call goes on with what it can read";
  EXPECT_EQ(GetLevelWorld()->GetFogDistance().y, 2.0f);
  // Calls with no arguments at all must not fail the script either.
  ASSERT_EQ(Run("LoadLevel()\nHalo.FlickerSetRanges()\n"), "");
  EXPECT_TRUE(mDebug.Contains("LoadLevel: no level path given"));

  // Four backslashes here are two in the Lua source and one in the string Lua builds, so the
  // character asked for is Peds\Ped01.
  ASSERT_EQ(Run("Pedestrian.LoadCharacter('Peds\\\\Ped01', 1)\nAnim.LoadTrickMiniCarAnims()\nReplay.Reset()\n"
                "LoadDevLevelFromSetup()\n"),
            "");
  EXPECT_TRUE(mDebug.Contains("PedestrianManager: the character \"Peds\\Ped01\" could not be loaded"));
  // A bare name: the model named after it, from "Characters\" and the name.
  ASSERT_EQ(Run("Pedestrian.LoadCharacter('Ped02', 0)\n"), "");
  EXPECT_TRUE(mDebug.Contains("(Characters\\Ped02\\Ped02.rom)")) << mDebug.Text();
  EXPECT_FALSE(mDebug.Contains("Anim.LoadTrickMiniCarAnims: not built yet"));
  EXPECT_FALSE(mDebug.Contains("Replay.Reset: not built yet"));
  EXPECT_TRUE(mDebug.Contains("LoadDevLevelFromSetup: the game setup names no level; nothing loaded"));
}

TEST_F(LuaLevelBindingsTest, ThePedestrianTableFillsTheLevelsManager) {
  // StartLoadingScreen alone is enough for a pedestrian manager. The refused character leaves it
  // without a model, so CreatePedestrians makes nobody and warns, while the five ragdolls need no
  // model and are made.
  ASSERT_EQ(Run("StartLoadingScreen('Demo', 0)\nPedestrian.LoadCharacter('../Riders/DemoRider', 1)\n"
                "Pedestrian.CreatePedestrians(2)\nPedestrian.CreatePedestrianRagdolls(5)\n"
                "Pedestrian.AllowPedestrialRagdoll(false)\n"),
            "");
  PedestrianManager* manager = GetPedestrianManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->GetModelCount(), 0) << "a path out of the content is refused";
  // Reading the last warning also shows that the two calls after CreatePedestrians raised none.
  EXPECT_EQ(gWarnings.back(), "Pedestrian.CreatePedestrians: argument 1: no character is loaded; no pedestrians made");
  EXPECT_EQ(manager->GetBodyCount(), 0);
  EXPECT_EQ(manager->GetFreeRagdollCount(), 5);
  EXPECT_FALSE(manager->AreRagdollsAllowed());

  // Two characters give five pedestrians in turn; a sixth character is
  // refused before it loads.
  ASSERT_TRUE(manager->AddModel(nullptr, 0, false));
  ASSERT_TRUE(manager->AddModel(nullptr, 1, false));
  ASSERT_EQ(Run("Pedestrian.CreatePedestrians(5)\n"), "");
  std::vector<int32_t> genders;
  for (int32_t i = 0; i < manager->GetBodyCount(); ++i) genders.push_back(manager->GetBody(i)->mGender);
  EXPECT_EQ(genders, (std::vector<int32_t>{0, 1, 0, 1, 0}));
  // Three more on top of the two reach the limit of five.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(manager->AddModel(nullptr, 0, false));
  gWarnings.clear();
  ASSERT_EQ(Run("Pedestrian.LoadCharacter('Pedestrians/Man', 0)\n"), "");
  ASSERT_EQ(gWarnings.size(), 1u);
  EXPECT_EQ(gWarnings[0], "Pedestrian.LoadCharacter: argument 1: five characters are loaded already; not loaded");
  // A load that had been tried would have logged this text, so its absence shows that the limit is
  // checked first.
  EXPECT_FALSE(mDebug.Contains("Pedestrians/Man\" could not be loaded"));
  EXPECT_EQ(manager->GetModelCount(), PedestrianManager::kMaxModels);
}

}  // namespace
