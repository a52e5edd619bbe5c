-- The bindings test's object (made by the Bindings mission): on its first
-- update it calls every script function the game registers, with arguments
-- the game can use, reads back what a getter can show, and counts the names
-- the mission's wrappers saw called. The mission (Levels/Demo/Scripts/
-- Bindings.luc) wraps every registered function before it calls any.
--
-- Each entry: the name, then its arguments; "@me" is this object, "@child"
-- a child object, "@halo" a halo, "@model" a loaded model, "@rotation" a
-- shared rotation, "@body" the object with a physical body.

-- Functions the game binds on purpose to do nothing (their consoles' or
-- tools' services have no stand-in here); each is still called.
BindingsDoNothing = {
  "Bloom.SetEnabled", "Bloom.SetUseAlpha", "Bloom.SetColourAdjust", "Bloom.SetColourThreshold",
  "Bloom.SetColourScale", "Bloom.SetBaseAmount", "Bloom.SetBloomAmount", "Bloom.SetBlurLevel",
  "Sound.PlaySoundUI3D", "Sound.PlaySoundEnv2D", "Sound.PlaySoundUI2D", "Sound.PlayPedsSound",
  "Sound.AddTestEngineBand", "Sound.InitTestEngine", "Sound.VehAddTestEngineBand",
}

local calls = {
  -- Build, console and memory.
  {"IsFinal"}, {"IsDebug"}, {"IsRelease"}, {"IsTestStation"}, {"IsOnCD"}, {"IsDevKit"}, {"GetTarget"},
  {"GetFreeMemory"}, {"GetUsedMemory"}, {"GetLowestFreeMemory"}, {"PushMemoryHeap"}, {"PopMemoryHeap"},
  {"SetMemoryHeapZone", "Level"}, {"DebugLowestMemoryCheck", false}, {"DumpMemoryHeap"},
  {"DumpMemoryHeapToFile", "Temp/heap.txt"}, {"DumpResources"}, {"DumpImpostors"}, {"DumpMemoryLog"},
  {"PrefetchDirectory", "Levels/Demo"}, {"ReleaseDirectory", "Levels/Demo"},
  {"DoScript", "scripts/levels/Demo/BindingsDo.luc"},
  {"SetGamma", 1, 0}, {"RenderUnsafeRegion", 0.05, 0.05}, {"SetSoundVolume", 1, 0.8, 1}, {"ControllerVibration", true},
  {"OutputRecords", 0, 0}, {"Set60FPS"}, {"Set30FPS"}, {"SetNTSC"}, {"SetPAL"},
  {"EnableAllDebugOutput"}, {"DisableAllDebugOutput"},
  -- Debug and test switches: each switched on, then off again.
  {"SetCheatAlwaysSkid", false}, {"DebugPlayerPos", false}, {"DebugPlayerVel", false}, {"DebugFPS", false},
  {"DebugMemoryUsage", false}, {"DebugPolyUsage", false}, {"DebugTextureUsage", false}, {"DebugShadows", false},
  {"DebugStuntInfo", false}, {"DebugScreenGrab", false}, {"RenderProfile", false}, {"RenderSmasherCollisionInfo", false},
  {"RenderRiderCollision", false}, {"DebugAnimTest", false}, {"DebugAnimInvert", false}, {"DebugAnimCube2", false},
  {"DebugAnimStunt", 0}, {"RenderCollisionInfo", false}, {"RenderCameraMaxHeight", false},
  {"DisableLevelInstanceLoading", false}, {"ReloadVehicleOnRespot", false}, {"ShowParams", false},
  -- Simulation and riding tuning: the values the game starts with.
  {"EnableCrash", true}, {"EnableDeactivation", true}, {"PhysicsFrequency", 60}, {"PhysicsScale", 1},
  {"SetGravity", -9.81}, {"UseFastDyneSpherePolyTest", true}, {"UseDyneCollisionWithEdge", true},
  {"JigPhysicsSetIterations", 4, 4}, {"JigPhysicsSetTimeScale", 1}, {"JigRagdollRenderDebug", false},
  {"JigTestCreateBlob"}, {"JigTestDestroyAllBlobs"}, {"JigTestCreateRagdoll", 0}, {"JigTestDestroyAllRagdolls"},
  {"SetRevsMax", 1}, {"SetTorqueMax", 1}, {"SetWheelieDrift", 1}, {"SetEndoDrift", 1}, {"SetGroundTrickDrift", 1},
  {"SetAirSteer", 1}, {"SetAirLean", 1}, {"SetNitroDuration", 3}, {"SetNitroMultiplier", 1.5}, {"SetBrakeForce", 1},
  {"SetRiderGrav", 1}, {"SetInjuryProb", 0.5}, {"SetToughness", 1}, {"SetBailControl", 1}, {"SetIsEuroVersion", true},
  {"GlobalSettings.Load"}, {"GlobalSettings.MinCrashRespotTime", 1}, {"GlobalSettings.MaxCrashRespotTime", 4},
  {"GlobalSettings.RagdollStationaryCrashRespotDelayTime", 1}, {"GlobalSettings.BailTime", 2},
  -- The level's look.
  {"LoadSkyDome", "sky_dome.rom"}, {"LoadSkyDomeClouds", "sky_clouds.rom", 0.02, 1},
  {"Fog.Enable", true}, {"Fog.SetDensity", 0.25}, {"Fog.SetRange", 0, 1}, {"Fog.SetDistance", 30, 260},
  {"Fog.SetColour", 1, 0.8, 0.85, 0.9}, {"Fog.ApplySettings"},
  {"Sun.Enable"}, {"Sun.SetColour", 1, 1, 0.9, 0.8}, {"Sun.SetFlareType", 1}, {"Sun.SetSharpness", 0.5},
  {"Sun.SetReflectionBrightness", 0.6}, {"Sun.SetReflectionSize", 1.5}, {"Sun.SetReflectionLength", 6},
  {"Sun.SetPosition", 0.35, 0.22, 1}, {"Sun.SetLevelBrightnessScalar", 0.9},
  {"HeatHaze.SetEnable"}, {"HeatHaze.SetStartDistance", 0.9}, {"HeatHaze.SetColour", 1, 1, 0.95, 0.9},
  {"HeatHaze.ApplySettings"}, {"HeatHaze.SetDisable"},
  {"Bloom.SetEnabled", true}, {"Bloom.SetUseAlpha", false}, {"Bloom.SetColourAdjust", 1, 1, 1},
  {"Bloom.SetColourThreshold", 0.5}, {"Bloom.SetColourScale", 1}, {"Bloom.SetBaseAmount", 1},
  {"Bloom.SetBloomAmount", 0.5}, {"Bloom.SetBlurLevel", 2},
  {"FilterEffectsOn"}, {"SetXBoxFilterTexture", "gui/loading_demo"}, {"SetXBoxFilterBlur", 0.5},
  {"SetXBoxFilterIntensity", 0.8}, {"FilterEffectsOff"},
  -- Halos: one of each kind, every setter on the first.
  {"Halo.Enable", "@halo", true}, {"Halo.SetOn", "@halo", true}, {"Halo.SetColour", "@halo", 1, 1, 0.85, 0.5},
  {"Halo.SetFlareType", "@halo", 2}, {"Halo.SetFlags", "@halo", 0}, {"Halo.SetSharpness", "@halo", 0.5},
  {"Halo.SetGlow", "@halo", 0.6}, {"Halo.SetZShrinkMultiplier", "@halo", 1}, {"Halo.SetZMaxShrink", "@halo", 0.5},
  {"Halo.SetReflectionBrightness", "@halo", 0.5}, {"Halo.SetReflectionSize", "@halo", 1},
  {"Halo.SetReflectionLength", "@halo", 2}, {"Halo.SetPosition", "@halo", 0, 6, 40},
  {"Halo.SetNormal", "@halo", 0, 0, -1}, {"Halo.SwitchSetSwitchTime", "@switch", 0.5},
  {"Halo.SwitchSetOnOffColours", "@switch", 1, 0.2, 1, 0.3, 0, 0.2, 1, 0.3},
  {"Halo.FlickerSetRanges", "@flicker", 2, 6, 1, 2, 0.05, 0.3},
  -- Cameras.
  {"SetCamBuffering", false}, {"SetFirstPersonCamera", false}, {"SetScales", 1, 1},
  {"Camera.GetType", 0}, {"Camera.SetType", 0, 0}, {"Camera.SetFollowCamera", 0}, {"Camera.SetFreeCamera", 0},
  {"Camera.SetScriptedCamera", 0}, {"Camera.GetPosition", 0}, {"Camera.SetMaxHeight", 0, 50},
  {"Camera.SetFreeCameraSpeed", 0, 5, 1}, {"Camera.SetScriptedCameraPosition", 0, 12, 4, -6},
  {"Camera.SetScriptedCameraLookat", 0, 0, 0, 6}, {"Camera.GetFollowCameraExtraOffset", 0},
  {"Camera.SetFollowCameraExtraOffset", 0, 0, 0.5, 0}, {"SetFollowCamera", 0}, {"SetFreeCamera", 0},
  {"GetCameraPosition", 0}, {"SetCameraMaxHeight", 0, 50}, {"SetFreeCameraSpeed", 0, 5, 1},
  {"Camera.SetFollowCamera", 0},
  -- The particle editor's switches (its mode stays off for this ride).
  {"ParticleEditor.EnableParticleEditorMode"}, {"ParticleEditor.PEEnable", 0}, {"ParticleEditor.PEDisable", 0}, {"ParticleEditor.PESave", 0},
  {"ParticleEditor.PELoad", 0},
  -- Players, vehicles, HUD.
  {"GetLevelFromSetup"}, {"LoadingFinalise"}, {"GetViewportDriver", 0}, {"SetViewportDriver", 0, 0}, {"SetDriverControllerPort", 0, 0},
  {"GetVehiclePosition", 0}, {"MoveVehicle", 0, 0, 0, 6}, {"MoveVehicleToCamera", 0}, {"LoadParams"},
  {"ShowVehicle", 0, 0}, {"ShowVehicle", 0, 1}, {"IsDriverCrashing", 0}, {"HideAllHud"}, {"ShowAllHud"},
  {"EnableRushScoreOnHud", false}, {"AddHud", 0},
  -- Mission flow that leaves the mission running.
  {"SaveData"}, {"LoadData"}, {"SetPaused", true}, {"IsPaused"}, {"SetPaused", false},
  {"SetMissionTimerSpeedMultiplier", 1}, {"AddZFPoints", 0, 100}, {"AddBailMultiplier", 1},
  {"TagImmuneTime", 3}, {"TagRadius", 2}, {"TagHandicap", 1},
  {"State.GetMissionState"}, {"State.PauseForCutscene"}, {"State.ResumeAfterCutscene"},
  {"StartAtVehicleSelectScreen"}, {"SetMissionScript", "Bindings"}, {"SetMissionLevel", 0},
  -- AI traffic and catch-up.
  {"ColorAITraffic", 2, 1, 0.95, 0.55, 0.1}, {"AddAITraffic", "DemoCar", 1}, {"RemoveAllAITraffic"},
  {"SetMinCatchupFactor", 0.9}, {"SetMaxCatchupFactor", 1.1}, {"SetDevilsMinCatchupFactor", 0.9},
  {"SetDevilsMaxCatchupFactor", 1.1}, {"SetMaxDist2FinishDiff", 100}, {"SetAIDist2FinishAddon", 10},
  {"ForceAICrossOffset", 1}, {"ForceAICrossOffset_AlwaysLeft"}, {"ForceAICrossOffset_AlwaysRight"},
  {"AllowAI2ChoseCrossOffset"},
  -- Map entities.
  {"MapEntityActionLogging", true}, {"TriggerMapEntity", "bindings_nothing"}, {"ActivateMapEntity", "bindings_nothing"},
  {"DeactivateMapEntity", "bindings_nothing"}, {"ResetMapEntity", "bindings_nothing"}, {"MapEntityActionLogging", false},
  -- Replay.
  {"Replay.Reset"}, {"Replay.Play"}, {"Replay.Restart"}, {"Replay.Record"}, {"Replay.Uninitialise"},
  {"Replay.Initialise"}, {"Replay.Record"},
  -- Pedestrians.
  {"Pedestrian.LoadCharacter", "Pedestrians/Man", 0}, {"Pedestrian.CreatePedestrians", 2},
  {"Pedestrian.AllowPedestrialRagdoll", true}, {"Pedestrian.CreatePedestrianRagdolls", 1},
  -- Rider animation sets, one a vehicle kind, and the trick sets.
  {"Anim.LoadDefaultATVAnims"}, {"Anim.LoadDefaultMotoBikeAnims"}, {"Anim.LoadDefaultKartAnims"},
  {"Anim.LoadDefaultTruckAnims"}, {"Anim.LoadDefaultMowerAnims"}, {"Anim.LoadDefaultMiniMotoAnims"},
  {"Anim.LoadDefaultTrikeAnims"}, {"Anim.LoadDefaultBeachBuggyAnims"}, {"Anim.LoadDefaultIceCreamVanAnims"},
  {"Anim.LoadDefaultMiniCarAnims"}, {"Anim.LoadDefaultGolfKartAnims"}, {"Anim.LoadTrickATVAnims"},
  {"Anim.LoadTrickMotoBikeAnims"}, {"Anim.LoadTrickDirtBikeAnims"}, {"Anim.LoadTrickMiniCarAnims"},
  {"Anim.LoadTrickIceCreamVanAnims"}, {"Anim.LoadTrickAnims", 0, "DirtBike_BarHop"},
  {"Anim.LoadAnimation", "Animations/Script/wave.bac"}, {"Anim.RemoveAnimation", "@anim"},
  -- Sound: cue slots by name, engines, the lookup table, one-shots.
  {"Sound.SetupSoundUIAcceptCue", "UI_Accept"}, {"Sound.SetupSoundUICancelCue", "UI_Cancel"},
  {"Sound.SetupSoundUINavigateCue", "UI_Navigate"}, {"Sound.SetupSoundUINavigateBikeOffCue", "UI_Navigate"},
  {"Sound.SetupSoundUINavigateBikeOnCue", "UI_BikeSelect"}, {"Sound.SetupSoundUINavigateBikeLandCue", "UI_BikeSelect"},
  {"Sound.SetupSoundUICountDownCue", "Countdown_Go", 4}, {"Sound.SetupSoundUISlowmoHeartCue", "Heartbeat_Loop"},
  {"Sound.SetupSoundUIBloodNumbersCue", "BloodNumbers_Loop"}, {"Sound.SetupSoundUISlowmoCue", "UI_Accept", "UI_Cancel"},
  {"Sound.SetupSoundUIBloodBagGurgleCue", "UI_Accept", "UI_Cancel"},
  {"Sound.SetupSoundUIBloodBagSwingCue", "UI_Accept", "UI_Cancel"},
  {"Sound.SetupSoundUIBoneBrakeFlashCue", "UI_Accept"}, {"Sound.SetupSoundUIDeadToneCue", "UI_Cancel"},
  {"Sound.SetupSoundUIDeportObjPassedCue", "UI_Accept"}, {"Sound.SetupSoundUILandTrickCue", "UI_Accept"},
  {"Sound.SetupSoundUIRecordBrokenCue", "UI_RecordBroken"}, {"Sound.SetupSoundUITargetMetCue", "UI_Accept"},
  {"Sound.SetupSoundUIZorvexPointsCue", "UI_Accept"}, {"Sound.SetupSoundUnlockedCue", "UI_Unlocked"},
  {"Sound.SetupSoundWeatherCue", "Rain_Loop", "Snow_Loop"},
  {"Sound.SetupSoundVehicleCollCue", "Vehicle_Collision", "Smash_Crate"},
  {"Sound.SetupSoundRiderCollCue", "Vehicle_Collision", "Smash_Crate"},
  {"Sound.SetupSoundMalePedsCue", "Crowd_Sentence", "Crowd_Sentence", "Crowd_Sentence", "UI_Cancel"},
  {"Sound.SetupSoundFemalePedsCue", "Crowd_Sentence", "Crowd_Sentence", "Crowd_Sentence", "UI_Accept"},
  {"Sound.SetupFloorMaterialCue", "Floor_Roll", "Floor_Skid", 2}, {"Sound.SetupFloorMaterialTreatAsAir", 31, true},
  {"Sound.SetupGroundCrossfade", 8}, {"Sound.SetupReverbDepth", 0},
  {"Sound.SetupSoundDirtBikeEngineCue", "DirtBike_Idle", 1}, {"Sound.SetupSoundSuperMotoEngineCue", "DirtBike_Idle", 1},
  {"Sound.SetupSoundAISuperMotoEngineCue", "DirtBike_Idle", 1}, {"Sound.SetupSoundATVEngineCue", "DirtBike_Low", 1},
  {"Sound.SetupSoundTrikeEngineCue", "DirtBike_Low", 1}, {"Sound.SetupSoundGoKartEngineCue", "DirtBike_Mid", 1},
  {"Sound.SetupSoundMiniCarEngineCue", "DirtBike_Mid", 1}, {"Sound.SetupSoundMiniMotoEngineCue", "DirtBike_High", 1},
  {"Sound.SetupSoundBeachBuggyEngineCue", "DirtBike_Mid", 1}, {"Sound.SetupSoundGolfKartEngineCue", "DirtBike_Low", 1},
  {"Sound.SetupSoundIceCreamVanEngineCue", "DirtBike_Low", 1}, {"Sound.SetupSoundLawnMowerEngineCue", "DirtBike_Idle", 1},
  {"Sound.SetupSoundVovivTruckEngineCue", "DirtBike_Low", 1},
  {"Sound.SetupSoundExhuastPopCue", "DirtBike_Pop", 0, 0.01, 0.12, 0},
  {"Sound.SetupSoundNitroCues", "DirtBike_Nitro", "DirtBike_Nitro"}, {"Sound.SetupSoundBigAirCue", "DirtBike_BigAir"},
  {"Sound.SetupSoundWheelCollCue", "Wheel_Bump", "Wheel_Bump_Hard"}, {"Sound.SetupSoundRiderBoneCue", "Rider_Bone"},
  {"Sound.SetupSoundVehicleScrapesCue", "Vehicle_Scrape"}, {"Sound.SetupSoundSplashCue", "Splash_Small", "Splash_Big"},
  {"Sound.SetupSoundChangeVehicle", "UI_Accept"}, {"Sound.SetupSoundCheerCue", "Crowd_Sentence"},
  {"Sound.SetupSoundFireCue", "Smash_Crate"}, {"Sound.SetupSoundFireLoopCue", "Hum_Zone"}, {"Sound.SetupSoundGrindCue", "Vehicle_Scrape"},
  {"Sound.SetupSoundTrafficVehicleStoppedCue", "Vehicle_Scrape"},
  {"Sound.SetupSoundTrafficVehicleStillStoppedCue", "Wheel_Bump"},
  {"Sound.SetupTrafficVehicleEngineCue", "DirtBike_Idle", 0}, {"Sound.SetupTrafficVehcileEngineTypeLookup", "DemoCar", 0},
  {"Sound.SetupSoundWorld", "Hum_Zone", true, 1, 0, 10},
  {"Sound.VehicleSetRevRate", 0, 1.2}, {"Sound.VehicleSetAccelRate", 0, 0.8}, {"Sound.VehicleSetNoAccelRate", 0, 0.8},
  {"Sound.VehicleSetMaxRevsDropAmount", 0, 4}, {"Sound.VehicleSetRandDropAmount", 0, 0.1},
  {"Sound.VehicleSetRandDropRate", 0, 0.1}, {"Sound.VehicleSetAccVolMod", 0, 0.25}, {"Sound.VehicleSetAccVolModRate", 0, 1},
  {"Sound.VehicleSetPitchVolMod", 0, 0.2}, {"Sound.VehicleSetSlowingMod", 0, 1}, {"Sound.VehicleSetAirPitchBandFalloff", 0, 1},
  {"Sound.VehicleSetAirRevFalloff", 0, 1}, {"Sound.VehicleSetCollisionModifier", 0, 1},
  {"Sound.VehicleSetWheelCollMod", 0, 1}, {"Sound.VehicleSetWheelRotVelMod", 0, 1}, {"Sound.VehicleSetGearLevelsMax", 0, 1},
  {"Sound.VehicleSetNoOfGears", 0, 4}, {"Sound.VehicleSetGearInfoRevs", 0, 1, 0.5}, {"Sound.VehicleSetGearLevels", 0, 1, 0.5},
  {"Sound.VehicleSetUseSin", 0, false}, {"Sound.VehicleReloadVehicleEngineSetups"},
  {"Sound.InitSoundVehicleEngine", 0}, {"Sound.ClearSoundVehicleEngine", 1},
  {"Sound.VehInitTestEngine"}, {"Sound.VehAddTestEngineBand"}, {"Sound.VehClearTestEngine"},
  {"Sound.InitTestEngine"}, {"Sound.AddTestEngineBand"}, {"Sound.ClearTestEngine"},
  {"Sound.CreateSoundLookupTable", 4}, {"Sound.AddSoundLookupElement", "UI_Accept", 0, 1}, {"Sound.InitSoundLookupData"},
  {"Sound.ClearSoundLookupTable"},
  {"Sound.PlayLua2DSoundOneShot", "UI_Accept"}, {"Sound.PlayLua3DSoundOneShot", "Hum_Zone", -8, -2, 60},
  {"Sound.PlaySoundEnv3D", "Hum_Zone", -8, -2, 60}, {"Sound.AddSoundWorldOneShot", 5, "Hum_Zone"},
  {"Sound.PlaySoundUI3D", "UI_Accept"}, {"Sound.PlaySoundEnv2D", "UI_Accept"}, {"Sound.PlaySoundUI2D", "UI_Accept"},
  {"Sound.PlayPedsSound", "UI_Accept"},
  {"Sound.SetSlowMoSampleInfo", 0.5, 1}, {"Sound.SetSlowMoStreamInfo", 0.5, 1}, {"Sound.SetUseMinWeatherVol", false},
  {"Sound.ResetDebugSoundPeakValues"}, {"Sound.WantOneShotDebugInfo", false}, {"Sound.WantSentanceDebugInfo", false},
  {"Sound.ReloadSoundDataBase"},
  -- Scripted objects: models, bodies, movement, triggers, effects, ropes.
  {"Object.LoadModel", "Objects/Demo/spinner.rom"}, {"Object.LoadKestro", "Objects/Demo/plant.rom"},
  {"Object.LoadModelWithCollision", "Objects/Demo/crate.rom"}, {"Object.SetModelSwitchOffDistance", "@model", 200},
  {"Object.SetKestroSwitchOffDistance", "@model", 200}, {"Object.SetModel", "@me", "@model"}, {"Object.SetKestro", "@me", "@model"},
  {"Object.SetModelTintARGB", "@me", 1, 1, 1, 1}, {"Object.ClearModel", "@me"}, {"Object.SetModel", "@me", "@model"},
  {"Object.CreateRotation", 0, 1.5}, {"Object.SetRotation", "@me", "@rotation"}, {"Object.SetBob", "@me", 0.5, 3.14},
  {"Object.ClearBob", "@me"}, {"Object.LoadCharacter", "Pedestrians/Man"}, {"Object.SetCharacterSwitchOffDistance", 0, 100},
  {"Object.SetCharacter", "@child", 0}, {"Object.CreateAnimationManager", "@child", 0},
  {"Object.PlayAnimationLooped", "@child", "@anim"}, {"Object.PlayAnimation", "@child", "@anim", false, 1},
  {"Object.StopAnimation", "@child"}, {"Object.UpdateOnAnimFinished", "@child", true}, {"Object.ClearCharacter", "@child"},
  {"Object.CreateRagdollAnimationManager", "@child", 0},
  {"Object.GetPosition", "@me"}, {"Object.GetUpVector", "@me"}, {"Object.GetLookUpVector", "@me"},
  {"Object.TransformToWorldPosition", "@me", 1, 0, 0}, {"Object.RotateToFace", "@me", 0, 0, 0},
  {"Object.GetNearestDriver", "@me"}, {"Object.GetRandomPosition", "@me"}, {"Object.GetRandomFloorPosition", "@me"},
  {"Object.CalculateJumpNormal", "@me", 0}, {"Object.SetUpdateRate", "@me", 0},
  {"Object.CreateSphereTouchfield", "@me", 0, 0, 0, 5}, {"Object.UpdateOnSphereTouchfield", "@me", true},
  {"Object.UpdateOnSphereVehicleTouchfield", "@me", true}, {"Object.GetLastTouchfieldDriver", "@me"},
  {"Object.SetTouchfieldType", "@me", 0}, {"Object.SetTaggedEntityTouchfieldName", "@me", "bindings_tag"},
  {"Object.UpdateOnHitTaggedEntityTouchfield", "@me", true}, {"Object.UpdateOnStuntWatch", "@me", true},
  {"Object.SetStuntWatchRadius", "@me", 20}, {"Object.SetStuntWatchScore", "@me", 100},
  {"Object.GetLastStuntWatchDriver", "@me"}, {"Object.UpdateOnReceiveMessage", "@me", true},
  {"Object.UpdateOnPlayerCrash", "@me", 0, true}, {"Object.UpdateOnPlayerRespot", "@me", 0, true},
  {"Object.UpdateOnTotalMovement", "@me", true, 10}, {"Object.UpdateOnCollision", "@me", true},
  {"Object.SendEventToObject", "@child", 1}, {"Object.SetCollected", "@child", 0}, {"Object.SetDestroyed", "@child", 0},
  {"Object.AddToCamBox", "@me"}, {"Object.AddShadow", "@me", "Traffic/Shared/ShadowGen"},
  {"Object.SetShadowParams", "@me", 1, true}, {"Object.RemoveShadow", "@me"},
  {"Object.SetShaking", "@child"}, {"Object.SetShakingPlant", "@child", 0},
  {"Object.CreateParticleEffect", "@me", 0, "SmokePlume"}, {"Object.SetParticleEffectActive", "@me", 0, true},
  {"Object.SetParticleEffectAutoPositionUpdate", "@me", 0, false},
  {"Object.SetParticleEffectPosition", "@me", 0, 0, 1, 0}, {"Object.SetParticleEffectOrientation", "@me", 0, 0, 1, 0},
  {"Object.SetParticleEffectOrientationLookUp", "@me", 0, 0, 0, 1, 0, 1, 0},
  {"Object.CreatePhysicalBody", "@body", "Objects/Demo/crate.hsc"}, {"Object.SetMass", "@body", 20},
  {"Object.SetInfiniteMass", "@body"}, {"Object.SetMass", "@body", 20}, {"Object.SetFriction", "@body", 0.5},
  {"Object.SetHardness", "@body", 0.5}, {"Object.SetNoMovementDeactivationTime", "@body", 2},
  {"Object.SetGravityMultiplier", "@body", 1}, {"Object.SetResistance", "@body", 0.1, 0.1},
  {"Object.SetAngResistance", "@body", 0.1, 0.1, 0.1}, {"Object.SetDeactivationSpeed", "@body", 0.1, 0.1},
  {"Object.SetFakeInertiaDimensions", "@body", 1, 1, 1}, {"Object.SetBodyIsVolatile", "@body", false},
  {"Object.SetCriticalHitSpeed", "@body", 10}, {"Object.SetCollisionSound", "@body", "Smash_Box"},
  {"Object.UpdateOnPhysicalBodyHitFloor", "@body", true}, {"Object.SetPhysicalBodyHitFloorVelocityThreshold", "@body", 1},
  {"Object.SetBoundingBox", "@body", -1, -1, -1, 1, 1, 1}, {"Object.ConstrainToBoundingBox", "@body", false},
  {"Object.SetContainerBox", "@body", -50, -10, -50, 50, 50, 50}, {"Object.ApplyForce", "@body", 0, 10, 0, 0, 0, 0},
  {"Object.ActivatePhysics", "@body"}, {"Object.DeactivatePhysics", "@body"}, {"Object.ResetPhysicalBodyPosition", "@body"},
  {"Object.SetDoNotMove", "@body", false}, {"Object.MoveToTarget", "@body", 0, 1, 20, 1},
  {"Object.StopMovingToTarget", "@body"}, {"Object.LoadCollisionModel", "@body", "Objects/Demo/crate.rom"},
  {"Object.LoadPhysicsConstraints", "@body", "Objects/Demo/pendulum.pts"}, {"Object.DestroyPhysicalBody", "@body"},
  {"Object.LoadSmasher", "@body", "box01"},
  {"Object.CreateRagdoll", "@me"}, {"Object.AttachRagdoll", "@me", 0}, {"Object.GiveRagdollNudgeInRightDirection", "@me"},
  {"Object.DetachRagdoll", "@me"}, {"Object.AttachRagdollPassenger", "@me", 0},
  {"Object.FreeRagdollPassengerFromConstraints", "@me"}, {"Object.DetachRagdollPassenger", "@me"},
  {"Object.CreateRopeForRagdoll", "@me"}, {"Object.AttachRagdollWithRope", "@me", 0},
  {"Object.CreateScriptTrashBike", "@me"}, {"Object.AttachScriptTrashBike", "@me"}, {"Object.RespotScriptTrashBike", "@me"},
  {"Object.DetachScriptTrashBike", "@me"}, {"Object.CreateRopeForBike", "@me"}, {"Object.CreateRopeForPinata", "@me"},
  {"Object.CreateScriptDanglingTarget", "@me", 2, 0},
  {"Object.LoadScriptedObject", "levels/Demo/Plant"}, {"Object.CreateScriptedObjectInParentsSpace", "@me", "levels/Demo/Plant"},
  {"Object.AddChildObject", "@me", "@child"}, {"Object.FreeModel", "@spare"}, {"Object.Deactivate", "@child"},
}

-- After every other call: the game's vehicles, levels, movie, and the calls
-- that end the mission (the last, State.EndMission, ends the run's mission).
local lastCalls = {
  {"CreateATV", "QX_ATV_1", 1}, {"CreateTrike", "QX_Trike_1", 1}, {"CreateCar", "Mini_Car", 1},
  {"CreateKart", "QX_Kart_1", 1}, {"CreateBike", "TestDirtBike", 1}, {"MPCreateATV", "QX_ATV_1", 1, 0},
  {"AssignATV", "QX_ATV_1", 1}, {"AssignBike", "TestDirtBike", 1}, {"AssignKart", "QX_Kart_1", 1},
  {"AssignTrike", "QX_Trike_1", 1}, {"AssignCar", "Mini_Car", 1}, {"AddRider", 1, "Riders/DemoRider"},
  {"CreateMPViewports"}, {"LoadDevLevelFromSetup"}, {"QuickLoadLevel", 0, 0, "Demo"},
  {"LoadObjectives"}, {"LoadDeportationObjectives", "Levels/Demo/Objectives.xml", "Demo"},
  {"PlayMovie", "Movies/att"}, {"GlobalSettings.Save"},
  {"SetFrontendEvent", 0}, {"QuitToMainMenu"}, {"SetMissionEvent", 0}, {"State.EndMission"},
}

local failures = 0
function Fail(what)
  failures = failures + 1
  print("Bindings: check failed: " .. what)
end
local function Check(ok, what)
  if not ok then Fail(what) end
end

local function Resolve(me, handles, value)
  if type(value) == "string" and string.sub(value, 1, 1) == "@" then
    local name = string.sub(value, 2)
    if name == "me" then return me end
    return handles[name]
  end
  return value
end

local function Call(me, handles, entry)
  local name = entry[1]
  local dot = string.find(name, ".", 1, true)
  local f
  if dot then
    f = _G[string.sub(name, 1, dot - 1)][string.sub(name, dot + 1)]
  else
    f = _G[name]
  end
  local args = {}
  for i = 2, #entry do args[i - 1] = Resolve(me, handles, entry[i]) end
  print("Bindings: call " .. name)
  if type(f) ~= "function" then
    Fail(name .. " is not a function here")
    return
  end
  local ok, message = pcall(f, unpack(args, 1, #entry - 1))
  if not ok then Fail(name .. " raised " .. tostring(message)) end
end


function InitBindings()
end

function CreateBindings(object)
  return coroutine.create(function(me)
    local handles = {}
    handles.halo = Halo.Create()
    handles.switch = Halo.CreateSwitch()
    handles.flicker = Halo.CreateFlicker()
    handles.model = Object.LoadModel("Objects/Demo/spinner.rom")
    handles.spare = Object.LoadModel("Objects/Demo/barrel.rom")
    handles.rotation = Object.CreateRotation(0, 1.5)
    handles.anim = Anim.LoadAnimation("Animations/Script/wave.bac")
    handles.child = Object.CreateChildScriptedObject(me, "levels/Demo/Plant", 3, 0, 20)
    handles.body = Object.CreateScriptedObject("levels/Demo/BindingsBody", -4, 1, 24)
    Check(handles.halo ~= nil and handles.switch ~= nil and handles.flicker ~= nil, "a halo was not made")
    Check(handles.model >= 0 and handles.spare >= 0, "a model did not load")
    Check(handles.child ~= nil and handles.body ~= nil, "a child object was not made")

    for _, entry in ipairs(calls) do Call(me, handles, entry) end

    -- What the game shows back.
    SetPaused(true)
    Check(IsPaused() == true, "IsPaused after SetPaused(true)")
    SetPaused(false)
    Check(IsPaused() == false, "IsPaused after SetPaused(false)")
    Camera.SetType(0, 2)
    Check(Camera.GetType(0) == 2, "Camera.GetType after Camera.SetType(0, 2): " .. tostring(Camera.GetType(0)))
    Camera.SetFollowCamera(0)
    Camera.SetFollowCameraExtraOffset(0, 0.25, 0.5, 0.75)
    local ox, oy, oz = Camera.GetFollowCameraExtraOffset(0)
    Check(ox == 0.25 and oy == 0.5 and oz == 0.75, "the follow camera's extra offset read back")
    Camera.SetFollowCameraExtraOffset(0, 0, 0, 0)
    MoveVehicle(0, 2, 0, 8)
    local vx, vy, vz = GetVehiclePosition(0)
    Check(vx ~= nil and math.abs(vx - 2) < 0.5 and math.abs(vz - 8) < 0.5,
          "GetVehiclePosition after MoveVehicle(0, 2, 0, 8): " .. tostring(vx) .. ", " .. tostring(vz))
    SetViewportDriver(0, 0)
    Check(GetViewportDriver(0) == 0, "GetViewportDriver after SetViewportDriver(0, 0)")
    Check(IsFinal() ~= nil and GetTarget() ~= nil, "the build queries answered")
    Check(type(GetFreeMemory()) == "number" and type(GetUsedMemory()) == "number", "the memory queries answered")
    Check(State.GetMissionState() ~= nil, "State.GetMissionState answered")
    Check(IsDriverCrashing(0) == false, "the rider is not crashing on the flat")
    local px, py, pz = Object.GetPosition(me)
    Check(px == 0 and pz == 20, "Object.GetPosition of the bindings object: " .. tostring(px) .. ", " .. tostring(pz))
    local wx, wy, wz = Object.TransformToWorldPosition(me, 1, 0, 0)
    Check(wx ~= nil, "Object.TransformToWorldPosition answered")

    -- Lua's io and os as the game gives them to scripts: a content file read
    -- whole, writes to the content refused, no console input and none of the
    -- host's services (environment, commands, exit).
    local name = "Settings/Settings.xml"
    local file = io.open(name, "r")
    Check(file ~= nil, "io.open of " .. name)
    if file then
      local size = file:seek("end")
      file:seek("set")
      local text = file:read("*a")
      Check(type(text) == "string" and #text == size and string.find(text, "<", 1, true) ~= nil,
            name .. " read whole: " .. tostring(text and #text) .. " of " .. tostring(size) .. " bytes")
      Check(file:read("*a") == "", "a whole read at the end gives the empty text")
      Check(file:flush() == true, "file:flush")
      local wrote, why, code = file:write("x")
      Check(wrote == nil and type(why) == "string" and type(code) == "number",
            "a write to a file opened for reading fails: " .. tostring(wrote) .. ", " .. tostring(why))
      Check(string.find(tostring(file), "^file %(") ~= nil and tostring(file) ~= "file (closed)",
            "tostring of an open file")
      file:close()
      Check(tostring(file) == "file (closed)", "tostring of a closed file: " .. tostring(file))
      print("Bindings: " .. name .. " read whole (" .. size .. " bytes); writing to it fails: " .. tostring(why))
    end
    local refused, why, code = io.open(name, "w")
    Check(refused == nil and type(why) == "string" and type(code) == "number",
          "opening " .. name .. " for writing is refused: " .. tostring(why))
    print("Bindings: opening the content for writing refused: " .. tostring(why))
    Check(io.read() == nil, "io.read: no console input")
    Check(select("#", os.getenv("HOME")) == 0, "os.getenv reads nothing")
    Check(select("#", os.execute()) == 0, "os.execute runs nothing")
    os.exit(0)
    print("Bindings: the mission goes on after os.exit")
    local temp = os.tmpname()
    Check(string.match(temp, "^Temp/lua_%d+%.tmp$") ~= nil, "os.tmpname: " .. tostring(temp))

    -- Every registered name called at least once (counted by the mission's wrappers).
    for _, entry in ipairs(lastCalls) do
      if entry[1] == "SetFrontendEvent" then
        local called, total, missing = BindingsCount()
        print("Bindings: " .. called .. " of " .. total .. " registered functions called before the mission's end")
      end
      Call(me, handles, entry)
    end
    local called, total, missing = BindingsCount()
    for _, name in ipairs(missing) do print("Bindings: never called: " .. name) end
    for _, name in ipairs(BindingsDoNothing) do print("Bindings: does nothing by design: " .. name) end
    print("Bindings: " .. called .. " of " .. total .. " registered functions called; " .. failures .. " checks failed")
    while true do coroutine.yield() end
  end)
end
