// The script states' name lists (see ScriptNames.h).
#include "script/ScriptNames.h"

// Holds the names that Lua scripts see, as plain tables of strings: two flat lists of globals, and
// a directory that pairs a table's name with the list of its fields. Nothing here binds or runs a
// function. A reader walks a list until it meets the null pointer; no length is stored with the
// list, so the null must stay last. The field lists are private to this file and are reached
// through kLuaTableNames. Adding or removing a name in a flat list has to go together with a
// change of its count constant in the header.
const char* const kLuaGlobalNames[] = {
    // Game flow
    "SetMissionEvent", "SetFrontendEvent", "SetMissionScript", "SetMissionLevel", "StartAtVehicleSelectScreen",
    // Camera switches
    "SetCamBuffering", "SetFirstPersonCamera",
    // Build and console
    "IsFinal", "IsDebug", "IsRelease", "IsTestStation", "IsOnCD", "IsDevKit", "GetTarget",
    // Memory
    "GetFreeMemory", "GetUsedMemory", "GetLowestFreeMemory", "PushMemoryHeap", "PopMemoryHeap", "SetMemoryHeapZone",
    "DebugLowestMemoryCheck", "DumpMemoryHeap", "DumpMemoryHeapToFile", "DumpResources", "DumpImpostors",
    "DumpMemoryLog",
    // Scripts, files, movies, display and sound
    "DoScript", "PrefetchDirectory", "ReleaseDirectory", "PlayMovie", "SetGamma", "RenderUnsafeRegion",
    "SetSoundVolume", "ControllerVibration", "OutputRecords", "Set60FPS", "Set30FPS", "SetNTSC", "SetPAL",
    "EnableAllDebugOutput", "DisableAllDebugOutput",
    // Debug and test switches
    "SetCheatAlwaysSkid", "DebugPlayerPos", "DebugPlayerVel", "DebugFPS", "DebugMemoryUsage", "DebugPolyUsage",
    "DebugTextureUsage", "DebugShadows", "DebugStuntInfo", "DebugScreenGrab", "RenderProfile",
    "RenderSmasherCollisionInfo", "RenderRiderCollision", "DebugAnimTest", "DebugAnimInvert", "DebugAnimCube2",
    "DebugAnimStunt", "RenderCollisionInfo", "RenderCameraMaxHeight", "DisableLevelInstanceLoading", "LoadAllSmashers",
    "ReloadVehicleOnRespot", "ShowParams",
    // Simulation and riding tuning
    "EnableCrash", "EnableDeactivation", "PhysicsFrequency", "PhysicsScale", "SetGravity", "UseFastDyneSpherePolyTest",
    "UseDyneCollisionWithEdge", "JigPhysicsSetIterations", "JigPhysicsSetTimeScale", "JigRagdollRenderDebug",
    "JigTestCreateBlob", "JigTestDestroyAllBlobs", "JigTestCreateRagdoll", "JigTestDestroyAllRagdolls", "SetRevsMax",
    "SetTorqueMax", "SetWheelieDrift", "SetEndoDrift", "SetGroundTrickDrift", "SetAirSteer", "SetAirLean",
    "SetNitroDuration", "SetNitroMultiplier", "SetBrakeForce", "SetRiderGrav", "SetInjuryProb", "SetToughness",
    "SetBailControl", "SetIsEuroVersion", nullptr};

// The groups are for the reader; the code sees one flat list. SetFollowCamera, SetFreeCamera and
// SetFreeCameraSpeed stand here as globals and again as fields in kCamera. That breaks no rule: a
// field is reached through its table, and a name has to be unique within its own list.
const char* const kLuaLevelGlobalNames[] = {
    // Level loading and the loading screen
    "LoadLevel", "QuickLoadLevel", "GetLevelFromSetup", "LoadDevLevelFromSetup", "LoadSkyDome", "LoadSkyDomeClouds",
    "StartLoadingScreen", "EndLoadingScreen", "LoadingFinalise",
    // Viewports and HUD
    "CreateViewports", "CreateMPViewports", "AddHud", "SetViewportDriver", "GetViewportDriver", "HideAllHud",
    "ShowAllHud", "EnableRushScoreOnHud",
    // Players and vehicles
    "CreateATV", "CreateBike", "CreateKart", "CreateTrike", "CreateCar", "MPCreateATV", "AssignATV", "AssignBike",
    "AssignKart", "AssignTrike", "AssignCar", "CreateDevFreerideVehicle", "AddRider", "SetDriverControllerPort",
    "GetVehiclePosition", "MoveVehicle", "MoveVehicleToCamera", "LoadParams", "ShowVehicle", "IsDriverCrashing",
    // Mission flow
    "LoadObjectives", "LoadDeportationObjectives", "SaveData", "LoadData", "SetPaused", "IsPaused",
    "SetMissionTimerSpeedMultiplier", "AddZFPoints", "AddBailMultiplier", "TagImmuneTime", "TagRadius", "TagHandicap",
    // AI traffic and catch-up
    "AddAITraffic", "ColorAITraffic", "RemoveAllAITraffic", "SetMinCatchupFactor", "SetMaxCatchupFactor",
    "SetDevilsMinCatchupFactor", "SetDevilsMaxCatchupFactor", "SetMaxDist2FinishDiff", "SetAIDist2FinishAddon",
    "ForceAICrossOffset", "ForceAICrossOffset_AlwaysLeft", "ForceAICrossOffset_AlwaysRight", "AllowAI2ChoseCrossOffset",
    // Cameras
    "SetFollowCamera", "SetFreeCamera", "GetCameraPosition", "SetCameraMaxHeight", "SetFreeCameraSpeed", "SetScales",
    // Map entities
    "LoadMapEntities", "InitialiseMapEntities", "TriggerMapEntity", "ActivateMapEntity", "DeactivateMapEntity",
    "ResetMapEntity", "MapEntityActionLogging",
    // Screen filter
    "FilterEffectsOn", "FilterEffectsOff", "SetXBoxFilterTexture", "SetXBoxFilterBlur", "SetXBoxFilterIntensity",
    nullptr};

namespace {

// Load and Save stand beside four names that end in Time and carry no verb. All six are listed
// alike, so this list does not tell a reader which are functions and which are values.
const char* const kGlobalSettings[] = {
    "Load",     "Save", "MinCrashRespotTime", "MaxCrashRespotTime", "RagdollStationaryCrashRespotDelayTime",
    "BailTime", nullptr};
// ApplySettings follows the setters here and in kHeatHaze. The list gives names in order; it does
// not enforce an order of calls.
const char* const kFog[] = {"Enable", "SetDensity", "SetRange", "SetDistance", "SetColour", "ApplySettings", nullptr};
// All of these but SetLevelBrightnessScalar occur in kHalo too. The two lists stay separate
// because each one describes its own Lua table, and a field added to one is not thereby added to
// the other.
const char* const kSun[] = {"Enable",
                            "SetColour",
                            "SetFlareType",
                            "SetSharpness",
                            "SetReflectionBrightness",
                            "SetReflectionSize",
                            "SetReflectionLength",
                            "SetPosition",
                            "SetLevelBrightnessScalar",
                            nullptr};
// Going by the names, CreateSwitch belongs with the two fields that begin with Switch, and
// CreateFlicker with FlickerSetRanges; the remaining setters carry no such prefix.
const char* const kHalo[] = {"Create",
                             "CreateSwitch",
                             "CreateFlicker",
                             "Enable",
                             "SetOn",
                             "SetColour",
                             "SetFlareType",
                             "SetFlags",
                             "SetSharpness",
                             "SetGlow",
                             "SetZShrinkMultiplier",
                             "SetZMaxShrink",
                             "SetReflectionBrightness",
                             "SetReflectionSize",
                             "SetReflectionLength",
                             "SetPosition",
                             "SetNormal",
                             "SwitchSetSwitchTime",
                             "SwitchSetOnOffColours",
                             "FlickerSetRanges",
                             nullptr};
// Twelve LoadDefault names carry a vehicle kind but just five LoadTrick names do: there is no
// LoadTrickKartAnims, for example. A script that builds the name from a kind must allow for the
// gaps, since Lua yields nil for a field that is not there and calling nil is an error.
const char* const kAnim[] = {"LoadDefaultATVAnims",
                             "LoadDefaultMotoBikeAnims",
                             "LoadDefaultDirtBikeAnims",
                             "LoadDefaultKartAnims",
                             "LoadDefaultTruckAnims",
                             "LoadDefaultMowerAnims",
                             "LoadDefaultMiniMotoAnims",
                             "LoadDefaultTrikeAnims",
                             "LoadDefaultBeachBuggyAnims",
                             "LoadDefaultIceCreamVanAnims",
                             "LoadDefaultMiniCarAnims",
                             "LoadDefaultGolfKartAnims",
                             "LoadTrickATVAnims",
                             "LoadTrickMotoBikeAnims",
                             "LoadTrickDirtBikeAnims",
                             "LoadTrickMiniCarAnims",
                             "LoadTrickIceCreamVanAnims",
                             "LoadTrickAnims",
                             "LoadAnimation",
                             "RemoveAnimation",
                             nullptr};
const char* const kState[] = {"GetMissionState",     "StartMission", "PauseForCutscene",
                              "ResumeAfterCutscene", "EndMission",   nullptr};
// A comma left out between two of these strings still compiles: C++ joins neighbouring literals,
// so GetType and SetType would become the single name GetTypeSetType and the list would lose an
// entry without a warning.
const char* const kCamera[] = {"GetType",
                               "SetType",
                               "SetFollowCamera",
                               "SetFreeCamera",
                               "SetScriptedCamera",
                               "GetPosition",
                               "SetMaxHeight",
                               "SetFreeCameraSpeed",
                               "SetScriptedCameraPosition",
                               "SetScriptedCameraLookat",
                               "GetFollowCameraExtraOffset",
                               "SetFollowCameraExtraOffset",
                               nullptr};
// On and off are two names here, SetEnable and SetDisable, where kFog has one Enable and kBloom
// one SetEnabled. Scripts cannot treat the effects alike.
const char* const kHeatHaze[] = {"SetEnable", "SetDisable", "SetStartDistance", "SetColour", "ApplySettings", nullptr};
const char* const kBloom[] = {"SetEnabled",         "SetUseAlpha",    "SetColourAdjust",
                              "SetColourThreshold", "SetColourScale", "SetBaseAmount",
                              "SetBloomAmount",     "SetBlurLevel",   nullptr};
// PEEnable and EnableParticleEditorMode are two separate names, and both have to be bound.
const char* const kParticleEditor[] = {"PEEnable", "PEDisable", "EnableParticleEditorMode",
                                       "PELoad",   "PESave",    nullptr};
const char* const kReplay[] = {"Initialise", "Uninitialise", "Reset", "Record", "Play", "Restart", nullptr};
// Lua compares names byte by byte, so the spelling AllowPedestrialRagdoll is part of the
// interface. Changing it here alone would make the list disagree with the bound name and with
// scripts that use it.
const char* const kPedestrian[] = {"LoadCharacter", "CreatePedestrians", "CreatePedestrianRagdolls",
                                   "AllowPedestrialRagdoll", nullptr};

}  // namespace

// A new table needs its field list above and its row here, at the place where it is installed. The
// last row is null in both members: a loop has to test mName and stop before it follows mFields.
// The rows point at constants that live as long as the program, so nothing here is owned or freed.
const LuaTableNames kLuaTableNames[] = {
    {"GlobalSettings", kGlobalSettings},
    {"Fog", kFog},
    {"Sun", kSun},
    {"Halo", kHalo},
    {"Anim", kAnim},
    {"State", kState},
    {"Camera", kCamera},
    {"HeatHaze", kHeatHaze},
    {"Bloom", kBloom},
    {"ParticleEditor", kParticleEditor},
    {"Replay", kReplay},
    {"Pedestrian", kPedestrian},
    {nullptr, nullptr},
};
