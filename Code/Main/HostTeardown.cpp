// The host's teardown after the game's main (see HostTeardown.h).
#include "Code/Main/HostTeardown.h"

#include "Kiln/DebugOutput.h"
#include "Kiln/cHandleTable.h"
#include "anim/AnimClipLibrary.h"
#include "anim/Skeleton.h"
#include "audio/GameSoundHooks.h"
#include "audio/GameSoundSystem.h"
#include "audio/ReverbZoneManager.h"
#include "audio/SoundManager.h"
#include "audio/cSoundResourceManager.h"
#include "core/files/Files.h"
#include "core/lua/Lua.h"
#include "game/controls/Controls.h"
#include "gui/display/Display.h"
#include "gui/text/Text.h"
#include "level/LevelScene.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/model/Model.h"
#include "render/movie/Movie.h"
#include "render/texstore/Texstore.h"
#include "world/ObjectList.h"
#include "world/SmasherDefs.h"
#include "worldfx/effects/PEffect.h"
#include "worldfx/effects/WeatherHooks.h"
#include "worldfx/geometry/WorldGeometry.h"
#include "worldfx/halos/Halos.h"
#include "worldfx/impostors/Impostors.h"
#include "worldfx/points/Points.h"
#include "worldfx/texanim/TexAnims.h"
#include "worldfx/vehiclefx/VehicleFx.h"
#include "worldfx/view/RenderLists.h"

namespace {

// The stream thread stops first: it feeds the streams the sound system and
// the music player own. The engine's managers go in the reverse of the
// order the sound system made them.
void StopSound() {
  cSoundResourceManager::StopStreamThreadAtExit();
  SetSmasherCueLookup(nullptr);
  // Existing is asked first so that Destroy is called only when there is a sound system, as after
  // a start that ended early.
  if (GameSoundSystem::Existing() != nullptr) GameSoundSystem::Destroy();
  ReverbZoneManager::Shutdown();
  cSoundResourceManager::Shutdown();
  SoundManager::Shutdown();
  SetSoundFrameHooks(nullptr, nullptr);
  DebugTrace("Teardown: sound system, music player and sound engine freed\n");
}

// The global pointer is cleared before the delete, so GetBackgroundLoader does not hand out a
// loader that is being destroyed.
void StopBackgroundLoader() {
  BackgroundLoader* loader = GetBackgroundLoader();
  if (loader == nullptr) return;
  SetBackgroundLoader(nullptr);
  delete loader;
  DebugTrace("Teardown: background loader stopped and freed\n");
}

void FreeMoviePlayer() {
  cMPEGManager* player = GetMPEGManager();
  if (player == nullptr) return;
  delete player;
  SetMPEGManager(nullptr);
}

// The renderer's pointer is dropped before the texture is freed, so it is not left pointing at a
// freed texture. The free goes through the texture manager, which is why this runs before
// FreeTextureManager.
void FreeWhiteTexture() {
  cTexture* white = Renderer::GetWhiteTexture();
  Renderer::SetWhiteTexture(nullptr);
  if (white != nullptr && GetTextureManager() != nullptr) GetTextureManager()->FreeTexture(white);
}

void FreeDisplayManager() {
  if (DisplayManager* manager = DisplayManager::Get()) delete manager;
}

// The hooks and scene steps go with the lists that serve them.
void FreeRenderLists() {
  if (ModelManager* models = GetModelManager()) {
    delete models;
    SetModelManager(nullptr);
  }
  UninstallWorldGeometry();
  FreePatchBlendVectors();
  DestroyImpostorList();
  DestroyRenderLists();
}

void CloseLuaStates() {
  SetLuaMessageHook(nullptr);
  // The decrement in the condition makes the body run from kLuaStateCount - 1 down to 0, closing
  // the states from the highest index to the lowest.
  for (int32_t index = kLuaStateCount; index-- > 0;) CloseLuaState(index);
}

// Fonts give their textures back to the texture manager, which still exists.
void FreeFonts() {
  // The hooks and the button atlas are dealt with before the null test, so they are released even
  // when there is no text renderer.
  RemoveTextHooks();
  cTextRenderer::ReleaseButtonAtlas();
  cTextRenderer* text = GetTextRenderer();
  if (text == nullptr) return;
  SetTextRenderer(nullptr);
  // Clearing each register that holds the font before deleting it prevents a second delete. With
  // one font in registers 0 and 3, round 0 empties both and deletes it once, and round 3 finds
  // null and moves on.
  for (int32_t id = 0; id < cTextRenderer::kFontRegisters; ++id) {
    cFont* font = text->GetFontRegister(id);
    if (font == nullptr) continue;
    // One font may sit in several registers.
    for (int32_t other = id; other < cTextRenderer::kFontRegisters; ++other)
      if (text->GetFontRegister(other) == font) text->SetFontRegister(nullptr, other);
    delete font;
  }
  delete text;
}

void FreeWorldEffectManagers() {
  RemoveWeatherHooks();
  RemoveWorldEffectHooks();
  RemoveVehicleRenderHooks();
  RemovePointFileHooks();
  TexAnimManager::Destroy();
  DestroyHaloManager();
}

void FreeTextureManager() {
  if (cTextureManager* textures = GetTextureManager()) {
    delete textures;
    SetTextureManager(nullptr);
  }
}

// The archive reads through the host file system: it goes first.
void UnmountFileSystems() {
  cFileSystemManager* manager = cFileSystemManager::Instance();
  if (manager == nullptr) return;
  // The order of the names is the order of destruction, with HOST last because the archive reads
  // through it. Each file system is unregistered before its delete, so the manager does not keep a
  // pointer to a freed one, and a name that is not mounted is skipped.
  for (const char* name : {"ARCHIVE", "MEM", "HOST"}) {
    cFileSystem* fileSystem = manager->FindFileSystem(name);
    if (fileSystem == nullptr) continue;
    manager->UnregisterFileSystem(fileSystem);
    delete fileSystem;
  }
  delete manager;
}

}  // namespace

// Runs the steps in order of dependence: users go before what they use. Sound and the background
// loader stop first, then the game systems, among them the white texture and the fonts, which need
// the texture manager. That manager goes before the graphics device, and the file systems and the
// handle table come last. Many steps test for null, so those parts may never have been created.
// Keep the order when adding a step.
void TearDownGameForExit() {
  StopSound();
  StopBackgroundLoader();
  FreeMoviePlayer();
  ObjectList::Shutdown();
  FreeWhiteTexture();
  SkeletonLibrary::Destroy();
  AnimClipLibrary::Destroy();
  FreeDisplayManager();
  FreeRenderLists();
  CloseLuaStates();
  FreeFonts();
  FreeWorldEffectManagers();
  StopPadManager();
  DebugTrace("Teardown: game systems freed (movies, object lists, animation, GUI, render lists, Lua, fonts, pads)\n");
  FreeTextureManager();
  GraphicsShutdown();
  UnmountFileSystems();
  // Deleting a null pointer does nothing, so no test is needed.
  delete cHandleTable::Instance();
  DebugTrace("Teardown: textures, graphics device, file systems and handle table freed\n");
}
