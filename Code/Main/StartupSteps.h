// The start-up and shutdown steps that GameMain calls by name, each making
// (or freeing) one subsystem and saying in the log what it made, and the
// host calls that reach what they made. The order is GameMain's.
#pragma once

class InGameServices;
class TopLevelState;

// Step 11: GameDataManager::Create and LoadGameProgression.
void CreateProfileManager();

// Game systems (InitGameSystems).
void InitSkeletonPoseCache();
void CreatePadManager();           // dead zone 0.2
void CreateWorldEffectManagers();  // HaloManager, TexAnimManager, CasterList(32, 64)
void InitFonts();
void CreateRenderLists();       // LightList, SortedDrawList(750), ImpostorList(100), ModelManager(1024), MirrorList
void CreateDisplayManager();    // DisplayManager(4, 0)
void LoadAnimationLibraries();  // clip and skeleton libraries, anim tweaks, five skeletons, rider anim sets
void LoadWhiteTexture();        // "Init\White" -> Renderer::SetWhiteTexture
void InitAnimControllers();     // AnimController::InitControllerList(40)
void CreateMoviePlayer();       // cMPEGManager(5), skip query pad 0, mask 0x80000012

// Sound (step 13).
// The GameSoundSystem (which starts the sound engine), with the renderer's
// frame hooks; MusicPlayer::Instance and InitPlaylist(1), each after getting
// the sound system again.
void StartSoundSystem();
// SoundCueDatabase::Create, Load "Settings/Sound.xml"; the smasher
// definitions find their cues in it from then on.
void CreateSoundCueDatabase();
// The services the in-game state is made with (null: its own, the
// program's); a benchmark installs timed ones before the game starts.
void SetInGameServicesForHost(InGameServices* services);
// Step 17: cInGame, then cFrontEnd, which the in-game state returns to.
void CreateTopLevelStates(TopLevelState** inGame, TopLevelState** frontEnd);
// Step 18.
void CreateHudMessageSlot();

// Movie playback (the sound around it is the audio library's).
void PlayMovieFullScreen(const char* path);

// The script function of that name: the display manager's unsafe-region
// bands 0.07 and 0.15, overlay on.
void RenderUnsafeRegion();

// Shutdown, in its order.
void DestroyHudMessageSlot();
void DestroyProfileManager();
void DestroySoundCueDatabase();
