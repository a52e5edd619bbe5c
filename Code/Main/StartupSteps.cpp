// The start-up and shutdown steps that GameMain calls by name, in its order.
#include "Code/Main/StartupSteps.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Code/Main/GameMain.h"
#include "Kiln/DebugOutput.h"
#include "Kiln/Stopwatch.h"
#include "Platform/Pads.h"
#include "Platform/SoundMedia.h"
#include "anim/AnimClipLibrary.h"
#include "anim/AnimController.h"
#include "anim/AnimHooks.h"
#include "anim/AnimSets.h"
#include "anim/AnimTweak.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonPose.h"
#include "audio/GameSoundHooks.h"
#include "audio/GameSoundSystem.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundCueDatabase.h"
#include "audio/SoundManager.h"
#include "frontend/boot/Boot.h"
#include "frontend/extras/Extras.h"
#include "frontend/map/Map.h"
#include "frontend/menus/Menus.h"
#include "frontend/multiplayer/Multiplayer.h"
#include "frontend/select/Select.h"
#include "frontend/spine/Spine.h"
#include "game/controls/Controls.h"
#include "game/objectives/Objectives.h"
#include "game/profiles/Profiles.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/base/Base.h"
#include "gui/display/Display.h"
#include "gui/text/Text.h"
#include "hud/frame/Frame.h"
#include "hud/layout/Layout.h"
#include "hud/screens/Screens.h"
#include "level/LevelHooks.h"
#include "level/LevelScene.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/image/Image.h"
#include "render/model/Model.h"
#include "render/movie/Movie.h"
#include "render/texstore/Texstore.h"
#include "vehicles/TrickTable.h"
#include "world/InstanceCollision.h"
#include "world/SmasherDefs.h"
#include "worldfx/effects/PEffect.h"
#include "worldfx/effects/ParticleEditor.h"
#include "worldfx/effects/WeatherHooks.h"
#include "worldfx/effects/cEffectsManager.h"
#include "worldfx/geometry/WorldGeometry.h"
#include "worldfx/halos/Halos.h"
#include "worldfx/impostors/Impostors.h"
#include "worldfx/points/Points.h"
#include "worldfx/texanim/TexAnims.h"
#include "worldfx/vehiclefx/VehicleFx.h"
#include "worldfx/view/CasterList.h"
#include "worldfx/view/LightList.h"
#include "worldfx/view/MirrorList.h"
#include "worldfx/view/RenderLists.h"
#include "worldfx/view/SortedDrawList.h"

// The profile manager, its level table and the sound record the game sound
// system keeps in its settings block. The save is loaded by the press-start
// page's load dialog.
void CreateProfileManager() {
  GameDataManager* profiles = GameDataManager::Create();
  if (profiles == nullptr) {
    DebugPrintf("Start-up: no memory for the profile manager; nothing is remembered between sessions\n");
    return;
  }
  // This pointer leads into the profile manager's own settings block, so it is valid only while
  // that manager lives. DestroyProfileManager takes it back before it frees the manager.
  SetSoundSettingsLevels(&profiles->mSettings.mSound);
  SetProfilesDialogBox(&GetProfilesPopupBox());
  const UnlockManager& unlocks = UnlockManager::Get();
  int32_t open = 0;
  // Counts the open items for the trace only; nothing below depends on the number.
  for (int32_t item = 0; item < UnlockManager::kItemCount; ++item) open += unlocks.IsUnlocked(item, true) ? 1 : 0;
  DebugTrace("Start-up: unlock manager made (%s; %d of %d items open to the current profile)\n",
             unlocks.IsLoaded() ? "items file read" : "items file incomplete", int(open),
             int(UnlockManager::kItemCount));
  // Fills the level table that the loop below walks, so it has to come first.
  profiles->LoadGameProgression();
  char levels[160] = "";
  for (int32_t level = 0; level < profiles->GetLevelCount(); ++level) {
    // Appends one entry per level, with a comma before each but the first. The size passed is what
    // remains of the 160 bytes: with 150 characters used it is 10, so at most 9 more and the
    // terminator are written. A list that is too long is cut short, and once 159 characters are
    // used each further call writes only the terminator.
    const LevelInfo* info = GameDataManager::GetLevelInfo(level);
    const size_t used = std::strlen(levels);
    std::snprintf(levels + used, sizeof(levels) - used, "%s\"%s\" (%d missions)", level > 0 ? ", " : "", info->mName,
                  int(info->mMissionCount));
  }
  // With no levels the second "%s" is empty, so the line ends after "0 levels" without a dangling
  // colon.
  DebugPrintf("Start-up: profile manager made; %s: %d levels%s%s\n", GameDataManager::kProgressionFile,
              int(profiles->GetLevelCount()), profiles->GetLevelCount() > 0 ? ": " : "", levels);
}

void InitSkeletonPoseCache() {
  InitSharedPoses();
  DebugTrace("Start-up: shared skeleton poses ready (%d list nodes)\n", kSharedPoseNodes);
}
// The pad manager (its reader serves the GUI, its hooks the movie player)
// and the players' services for the session, the world and the boxes.
void CreatePadManager() {
  // Only success is traced here. The player services below are installed either way.
  if (StartPadManager(PadManager::kStartupDeadZone)) {
    DebugTrace("Start-up: pad manager made (stick dead zone %.1f, pads 0x%X)\n",
               static_cast<double>(PadManager::kStartupDeadZone), Platform::GetConnectedPads());
  }
  InstallPlayerServices();
}

void CreateWorldEffectManagers() {
  // A halo manager that could not be made leaves no line in the log from this step, unlike the
  // texture animation manager and the caster list.
  if (CreateHaloManager()) {
    DebugTrace("Start-up: halo manager made with its sun; halo hooks installed\n");
  }
  if (TexAnimManager::Create() != nullptr) {
    DebugTrace("Start-up: texture animation manager made (%d animations)\n", TexAnimManager::TEX_ANIM_MAX);
  } else {
    DebugPrintf("Start-up: no memory for the texture animation manager\n");
  }
  // The hooks from here to the weather go in whether or not the two managers above were made.
  InstallPointFileHooks();
  DebugTrace("Start-up: point-file hooks installed; the world objects read \".pts\" files\n");
  InstallVehicleRenderHooks();
  InstallParticleEditorMaker();
  DebugTrace("Start-up: vehicle render hooks installed (impostors, shadow casters)\n");
  InstallWorldEffectHooks();
  InstallWeatherHooks();
  DebugTrace("Start-up: weather and water hooks installed\n");
  if (CreateCasterList()) {
    DebugTrace("Start-up: caster list made (%d projectors, %d models)\n", CasterList::kProjectorCapacity,
               CasterList::kModelCapacity);
  } else {
    DebugPrintf("Start-up: no memory for the caster list\n");
  }
}
// The text renderer and the game's three fonts in registers 0 to 2, the
// button atlas, register 0 current, and the renderer's text hooks.
void InitFonts() {
  // The position in this array is the font register: Zorvex is 0, FontSquare 1 and Font32_ROC 2.
  // Reordering the names changes which font each register holds.
  static const char* const kFontNames[] = {"Fonts\\Zorvex", "Fonts\\FontSquare", "Fonts\\Font32_ROC"};
  cTextRenderer* text = new (std::nothrow) cTextRenderer();
  // Set before the null test, so after a failed allocation the global renderer is null and does
  // not keep an older pointer.
  SetTextRenderer(text);
  if (text == nullptr) {
    DebugPrintf("Start-up: InitFonts: out of memory; no text is drawn\n");
    return;
  }
  for (int32_t id = 0; id < 3; ++id) {
    cFont* font = new (std::nothrow) cFont();
    // The allocation is tested first, so Load is not called on a null font; both failures end in
    // the same "did not load" line.
    const bool loaded = font != nullptr && font->Load(kFontNames[id]);
    // A font can load and still be unusable: with no texture, or one with zero boxes, there is
    // nothing to cut glyphs from. This case is told apart from a failed load so that the log
    // points to the texture.
    if (loaded && (font->GetTexture() == nullptr || font->GetTexture()->GetBoxCount() == 0)) {
      // The texture came without the boxes that cut it into glyphs.
      DebugPrintf("Start-up: font register %d: %s has no glyph boxes (see the report above); its text is not drawn\n",
                  int(id), kFontNames[id]);
    } else if (loaded) {
      DebugTrace("Start-up: font register %d: %s (%s)\n", int(id), kFontNames[id],
                 font->GetKerning() != nullptr ? "with kerning" : "no kerning");
    } else {
      DebugPrintf("Start-up: font register %d: %s did not load; its text is not drawn\n", int(id), kFontNames[id]);
    }
    // Registered whatever the outcome, even when the font is null or did not load, so each
    // register holds the result for its own name and the later fonts keep their numbers.
    text->SetFontRegister(font, id);
    // Upper-casing goes off after the first two registrations, as in the game.
    if (id == 1) text->mUpperCase = 0;
  }
  // Glyph registers 0 to 8 show the buttons of the first profile's player-0
  // bindings, in the game's order of actions.
  static constexpr int32_t kGlyphActions[cTextRenderer::kControlActions] = {0, 1, 2, 3, 4, 5, 8, 7, 6};
  // Depends on CreateProfileManager having run and succeeded. Without a profile manager no action
  // glyph is set here, and the rest of the step goes on.
  if (GameDataManager* profiles = GetGameDataManager()) {
    const ControlBindingBlock& bindings = profiles->mProfiles[0].mBindings[0];
    for (int32_t glyph = 0; glyph < cTextRenderer::kControlActions; ++glyph) {
      // The table turns a glyph number into an action number. Glyphs 0 to 5 and 7 map to
      // themselves, while 6 and 8 are swapped: glyph 6 shows the button of action 8, and glyph 8
      // that of action 6.
      const ControlBinding& binding = bindings.Get(kGlyphActions[glyph], 0, 0);
      cTextRenderer::SetActionGlyph(glyph, ControlBindingWords{binding.mPort, binding.mCode});
    }
  }
  if (cTextRenderer::SetButtonAtlas("gui/xbox_buttons")) {
    DebugTrace("Start-up: button atlas gui/xbox_buttons loaded\n");
  } else {
    DebugPrintf("Start-up: button atlas gui/xbox_buttons did not load; markup buttons are not drawn\n");
  }
  // Has to follow the loop that fills the registers. Register 0 becomes the current font even if
  // its file did not load.
  text->mpFont = text->GetFontRegister(0);
  InstallTextHooks();
}

void CreateRenderLists() {
  // The second list is tried only if the first was made, and one message covers both failures. A
  // light list that was made stays when the model list fails.
  if (CreateLightList() && CreateSortedDrawList()) {
    DebugTrace(
        "Start-up: light list (%d lights, the renderer's light selection) and global model list (%d "
        "instances) made\n",
        LightList::CLIGHT_MAX, SortedDrawList::kGlobalCapacity);
  } else {
    DebugPrintf("Start-up: no memory for the light list or the global model list\n");
  }
  if (CreateImpostorList()) {
    DebugTrace("Start-up: impostor list made (%d impostors); the scene pass draws it\n", ImpostorList::kCapacity);
  } else {
    DebugPrintf("Start-up: no memory for the impostor list\n");
  }
  // Installed even when a list above is missing; each part of this step stands by itself.
  InstallWorldGeometry();
  DebugTrace("Start-up: world geometry installed (the level's .row loader and the scene pass's world steps)\n");
  ModelManager* models = new ModelManager(ModelManager::kStartupPoolSize);
  // The global is set before the null test, so it is null after a failed allocation, and it is
  // already in place when the loader and collision hooks are installed.
  SetModelManager(models);
  if (models != nullptr) {
    models->GetSearchPaths().Clear();
    models->GetSearchPaths().AddPath(".");
    // Both sets of hooks are left out when there is no model manager.
    InstallModelLoaderHooks();
    InstallInstanceCollisionHooks();
    DebugTrace(
        "Start-up: model manager made (%d entries, search path \".\"), loader model hooks and instance "
        "collision hooks installed\n",
        ModelManager::kStartupPoolSize);
  } else {
    DebugPrintf("Start-up: no memory for the model manager\n");
  }
  if (CreateMirrorList()) {
    DebugTrace("Start-up: mirror list made (%d mirrors); the renderer walks it\n", MirrorList::kCapacity);
  } else {
    DebugPrintf("Start-up: no memory for the mirror list\n");
  }
}

// Until the game's pad manager installs its own reader, the GUI reads the
// platform's controller ports.
cPlatformPadReader sPlatformPadReader;

void CreateDisplayManager() {
  // Makes a manager only when none exists, so a second call keeps the first. The new pointer is
  // used only for the null test; other code reaches the manager through DisplayManager::Get().
  if (DisplayManager::Get() == nullptr && new (std::nothrow) DisplayManager(4, 0) == nullptr) {
    DebugPrintf("Start-up: CreateDisplayManager: out of memory; no display manager\n");
    return;
  }
  // A reader that is already set, such as the pad manager's, is kept. The fallback object is a
  // global, so the pointer stays valid for the whole run.
  if (GetPadReader() == nullptr) SetPadReader(&sPlatformPadReader);
  DebugTrace("Start-up: DisplayManager made (4 players, mode word 0); the GUI reads the platform's pads\n");
}

void LoadAnimationLibraries() {
  // Either library may be null afterwards. One message covers both cases, and the step carries on
  // with what it has.
  AnimClipLibrary* clips = AnimClipLibrary::Create();
  SkeletonLibrary* skeletons = SkeletonLibrary::Create();
  if (clips != nullptr && skeletons != nullptr) {
    DebugTrace("Start-up: animation clip library (%d slots) and skeleton library (%d slots) made\n",
               static_cast<int>(AnimClipLibrary::kSlotCount), static_cast<int>(SkeletonLibrary::kSlotCount));
  } else {
    DebugPrintf("Start-up: no memory for the animation clip and skeleton libraries\n");
  }
  LoadAnimTweak(kAnimTweakFileName);
  // Without a skeleton library the condition fails at once and no slot is tried. Otherwise each
  // slot takes the file at its own index, and one missing file does not stop the rest.
  for (int32_t slot = 0; slot < SkeletonLibrary::kSlotCount && skeletons != nullptr; ++slot) {
    const char* file = SkeletonLibrary::kSkeletonFiles[slot];
    if (skeletons->LoadSkeleton(slot, file)) {
      DebugTrace("Start-up: skeleton %d %s (%d bones)\n", static_cast<int>(slot), file,
                 static_cast<int>(skeletons->GetSkeleton(slot)->mBoneCount));
    } else {
      DebugPrintf("Start-up: skeleton %d %s is missing\n", static_cast<int>(slot), file);
    }
  }
  // The sets are found by the tricks' fixed names, which need no trick file.
  SetTrickNameHook(&TrickTable::GetTrickName);
  // Runs after the trick name hook is set, because the sets are looked up by those names; the
  // counts traced below are the result of this load.
  AnimSets::LoadRiderAnimSets(kTrickFileName);
  DebugTrace("Start-up: animation sets: %d trick, %d floor, %d pose\n", static_cast<int>(AnimSets::TrickSets().mCount),
             static_cast<int>(AnimSets::FloorSets().mCount), static_cast<int>(AnimSets::PoseSets().mCount));
}
void LoadWhiteTexture() {
  cTexture* white = GetTextureManager() != nullptr
                        ? GetTextureManager()->LoadTexture("Init\\White", kImageFormatAuto, 1, 0, -1)
                        : nullptr;
  // Also passes on a null texture, so the renderer's pointer follows the outcome of this step.
  Renderer::SetWhiteTexture(white);
  // A texture object with image format 0 holds no usable picture, so it is reported as missing
  // although it has been handed to the renderer.
  if (white != nullptr && white->GetImageFormat() != 0) {
    DebugTrace("Start-up: white texture Init\\White loaded (%ux%u)\n", white->GetWidth(), white->GetHeight());
  } else {
    DebugPrintf("Start-up: white texture Init\\White is missing\n");
  }
}
void InitAnimControllers() {
  // Failure is silent: only the missing "list made" trace shows it.
  if (AnimController::InitControllerList(AnimController::kControllerListNodes)) {
    DebugTrace("Start-up: animation controller list made (%d nodes)\n",
               static_cast<int>(AnimController::GetListCapacity()));
  }
}
void CreateMoviePlayer() {
  cMPEGManager* player = new cMPEGManager(cMPEGManager::kStartupSlots);
  // Set before the null test, so PlayMovieFullScreen finds null after a failed allocation and logs
  // the path it cannot play.
  SetMPEGManager(player);
  if (player == nullptr) {
    DebugPrintf("Start-up: no memory for the movie player\n");
    return;
  }
  player->SetPadQuery(0, cMPEGManager::kSkipButtons);
  DebugTrace("Start-up: movie player made (%d slots, skip query pad 0, buttons 0x%08X)\n", cMPEGManager::kStartupSlots,
             cMPEGManager::kSkipButtons);
}

namespace {

float TickFrameStopwatch() {
  // Before the renderer has a frame stopwatch this gives 0, so the sound system may call the hook
  // at any time.
  Stopwatch* frame = Renderer::GetFrameStopwatch();
  return frame != nullptr ? frame->Update() : 0.0f;
}

}  // namespace

void StartSoundSystem() {
  // The hooks go in before the first GetGameSoundSystem call, so they are already there while the
  // sound system is being made.
  SetSoundFrameHooks(&Renderer::Present, &TickFrameStopwatch);
  // The result is dropped on purpose: the call is there to make the sound system, and the sound
  // engine starts with it.
  GetGameSoundSystem();
  DebugPrintf("Start-up: game sound system made (the sound engine started with it)\n");
  GetGameSoundSystem();
  // The user soundtracks stand in for what a player copied onto the console.
  Platform::LoadSoundtrackFile("Host\\Soundtracks.txt");
  MusicPlayer::Instance();
  GetGameSoundSystem();
  // Comes after the soundtrack file has been read and the player made. The trace below takes its
  // soundtrack count from that player.
  MusicPlayer::InitPlaylist(true, *GetGameSoundSystem());
  DebugPrintf("Start-up: music player made, %d user soundtracks, the jukebox selection the %d songs of the game\n",
              static_cast<int>(MusicPlayer::GetSoundtrackCount()), static_cast<int>(MusicPlayer::kBuiltInSongs));
}

void CreateSoundCueDatabase() {
  SoundCueDatabase* database = SoundCueDatabase::Create();
  // Leaves without a line in the log, and without setting the smashers' cue lookup.
  if (database == nullptr) return;
  // The database is loaded with the sound system's lookup table, so this step belongs after
  // StartSoundSystem.
  database->Load(GetGameSoundSystem()->GetLookupTable());
  // Set only after the load, so a smasher that asks for a cue finds a filled database.
  SetSmasherCueLookup(&FindSoundCue);
  DebugPrintf("Start-up: cue database made, %d cues from %s\n", static_cast<int>(database->GetCount()),
              kSoundCueFileName);
}

namespace {
// Null unless the host sets it. It is read once, when CreateTopLevelStates makes the in-game
// state, so the host has to set it before that step.
InGameServices* sInGameServices = nullptr;
}  // namespace

void SetInGameServicesForHost(InGameServices* services) { sInGameServices = services; }

void CreateTopLevelStates(TopLevelState** inGame, TopLevelState** frontEnd) {
  cInGame* game = new (std::nothrow) cInGame(sInGameServices);
  // Running out of memory does not end the step: the caller is given null for this state, and the
  // front end is still made.
  if (game == nullptr) DebugPrintf("Start-up: no memory for the in-game state\n");
  *inGame = game;
  DebugTrace("Start-up: in-game state made (with the world simulation)\n");
  cFrontEnd* menus = new (std::nothrow) cFrontEnd();
  if (menus == nullptr) DebugPrintf("Start-up: no memory for the front end; leaving the game ends the main loop\n");
  *frontEnd = menus;
  // Both states have to exist before they can be linked, which is why this waits until here. The
  // front end passed in may be null.
  if (game != nullptr) game->SetFrontEnd(menus);
  SetFrontEndMoviePlayer(&PlayMovie);
  // The boot states, pages and modal hooks are installed even when the front end could not be
  // made.
  InstallBootStates();
  InstallMenuPages();
  InstallCharacterSelectPage();
  InstallMultiplayerPages();
  InstallVehicleSelectPage();
  InstallMapPages();
  InstallExtrasPages();
  InstallFrontEndModalHooks();
  DebugTrace("Start-up: front end made (boot states and main menu page installed)\n");
}

// The pause menu's level statistics page: the front end's page in its pause
// form (level and mission from the game setup).
static cDisplayObject* MakePauseLevelStatsPage() {
  // Read each time the page is made and not when the factory is installed, so the page shows the
  // level and mission that are set up at the moment of the pause.
  const GameSetup& setup = GetGameSetup();
  return new (std::nothrow) cLevelStatsPage(cLevelStatsPage::kPageID, setup.mLevel, setup.mMissionSlot, 1, false);
}

// The shared stacking of the HUD's mission bars, and the HUD's hooks, so that
// the session's viewports get their HUDs.
void CreateHudMessageSlot() {
  if (HudMessageSlot::Create() != nullptr) DebugTrace("Start-up: HUD message slot made\n");
  // The hooks and the pause page factory go in even if the message slot could not be made.
  InstallHudHooks();
  InstallHudScreens();
  InstallPauseMenuHooks();
  SetPauseLevelStatsFactory(&MakePauseLevelStatsPage);
}

void PlayMovieFullScreen(const char* path) {
  // With no movie player the path is logged and the caller goes on as if the movie were over.
  if (GetMPEGManager() != nullptr) {
    GetMPEGManager()->PlayFullScreen(path, 0);
  } else {
    DebugPrintf("PlayMovie: '%s': there is no movie player, not played\n", path);
  }
}

void RenderUnsafeRegion() {
  DisplayManager* manager = DisplayManager::Get();
  if (manager == nullptr) {
    DebugPrintf("RenderUnsafeRegion: there is no display manager; nothing drawn\n");
    return;
  }
  // Nothing is drawn by this function itself: it sets the region's size and switches it on in the
  // display manager. The size comes first, so the region is not enabled with an older one.
  // Repeated calls just set the same values again.
  manager->SetUnsafeRegionSize(0.07f, 0.15f);
  manager->SetUnsafeRegionEnabled(true);
}

// Takes out the HUD's screens and hooks before the slot is freed, so none of them can reach a slot
// that is gone. A hook added to CreateHudMessageSlot needs its removal here, ahead of Destroy.
void DestroyHudMessageSlot() {
  RemoveHudScreens();
  RemovePauseMenuHooks();
  RemoveHudHooks();
  HudMessageSlot::Destroy();
  DebugTrace("Shutdown: HUD message slot freed\n");
}
void DestroyProfileManager() {
  // The popup box and the sound settings are detached while the manager still exists. The sound
  // settings point into its settings block, so destroying it first would leave the sound system
  // with a dangling pointer.
  SetProfilesDialogBox(nullptr);
  SetSoundSettingsLevels(nullptr);
  GameDataManager::Destroy();
  DebugTrace("Shutdown: profile manager freed\n");
}
void DestroySoundCueDatabase() {
  SoundCueDatabase::Destroy();
  DebugPrintf("Shutdown: cue database freed\n");
}
