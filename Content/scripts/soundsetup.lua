-- scripts/soundsetup.lua: run by the start-up in script state 0, right after
-- the cue database is read. It puts cues of Settings/Sound.xml into the game
-- sound system's cue slots by name; a slot left alone stays silent.

-- The interface.
Sound.SetupSoundUIAcceptCue("UI_Accept")
Sound.SetupSoundUICancelCue("UI_Cancel")
Sound.SetupSoundUINavigateCue("UI_Navigate")
Sound.SetupSoundUINavigateBikeOffCue("UI_Navigate")
Sound.SetupSoundUINavigateBikeOnCue("UI_BikeSelect")
Sound.SetupSoundUINavigateBikeLandCue("UI_BikeSelect")
for number = 0, 3 do
  Sound.SetupSoundUICountDownCue("Countdown_Tick", number)
end
Sound.SetupSoundUICountDownCue("Countdown_Go", 4)

-- The interface loops play silently until the HUD switches them on.
Sound.SetupSoundUISlowmoHeartCue("Heartbeat_Loop")
Sound.SetupSoundUIBloodNumbersCue("BloodNumbers_Loop")

-- The world.
Sound.SetupSoundWeatherCue("Rain_Loop", "Snow_Loop")
Sound.SetupSoundVehicleCollCue("Vehicle_Collision", "Smash_Crate")
Sound.SetupSoundRiderCollCue("Vehicle_Collision", "Smash_Crate")
Sound.SetupSoundMalePedsCue("Crowd_Sentence", "Crowd_Sentence", "Crowd_Sentence", "UI_Cancel")
Sound.SetupSoundFemalePedsCue("Crowd_Sentence", "Crowd_Sentence", "Crowd_Sentence", "UI_Accept")
Sound.SetupFloorMaterialCue("Smash_Crate", "Vehicle_Collision", 1)
-- Material 31 sounds as if the wheels were in the air (material 0 is the
-- demo level's ground, where the engine must hear its wheels).
Sound.SetupFloorMaterialTreatAsAir(31, true)
Sound.SetupGroundCrossfade(8.0)

-- The dirt bike's engine (vehicle type 0): four layers, the pops, tuning.
Sound.SetupSoundDirtBikeEngineCue("DirtBike_Idle", 1)
Sound.SetupSoundDirtBikeEngineCue("DirtBike_Low", 2)
Sound.SetupSoundDirtBikeEngineCue("DirtBike_Mid", 3)
Sound.SetupSoundDirtBikeEngineCue("DirtBike_High", 4)
Sound.SetupSoundExhuastPopCue("DirtBike_Pop", 0, 0.01, 0.12, 0.0)
Sound.VehicleSetRevRate(0, 1.2)
Sound.VehicleSetAccelRate(0, 0.8)
Sound.VehicleSetMaxRevsDropAmount(0, 4.0)
-- Quieter off the throttle and low in the revs, but still heard at idle.
Sound.VehicleSetAccVolMod(0, 0.25)
Sound.VehicleSetPitchVolMod(0, 0.2)
Sound.SetupSoundNitroCues("DirtBike_Nitro", "DirtBike_Nitro")
Sound.SetupSoundBigAirCue("DirtBike_BigAir")
Sound.SetupSoundWheelCollCue("Wheel_Bump", "Wheel_Bump_Hard")
-- The ground (0) and floor materials 2 to 32 roll and skid alike.
Sound.SetupFloorMaterialCue("Floor_Roll", "Floor_Skid", 0)
for material = 2, 32 do
  Sound.SetupFloorMaterialCue("Floor_Roll", "Floor_Skid", material)
end
-- The rider's bones, scrapes, splashes and the notices.
Sound.SetupSoundRiderBoneCue("Rider_Bone")
Sound.SetupSoundVehicleScrapesCue("Vehicle_Scrape")
Sound.SetupSoundSplashCue("Splash_Small", "Splash_Big")
Sound.SetupSoundUIRecordBrokenCue("UI_RecordBroken")
Sound.SetupSoundUnlockedCue("UI_Unlocked")
-- The traffic cars: the demo car's engine (type 0) hums where it drives;
-- a car that stops for a rider skids, and one kept waiting bumps now and then.
Sound.SetupTrafficVehcileEngineTypeLookup("DemoCar", 0)
Sound.SetupTrafficVehicleEngineCue("Hum_Zone", 0)
Sound.SetupSoundTrafficVehicleStoppedCue("Floor_Skid")
Sound.SetupSoundTrafficVehicleStillStoppedCue("Wheel_Bump")
-- The world ambience over the lookup's names: the samples dirtb_pop1 to
-- dirtb_pop3 (two of them exist), and two random one-shots. The game sound
-- system records them; nothing plays them yet.
Sound.SetupSoundWorld("dirtb_pop", true, 3, 0.5, 0.8)
Sound.AddSoundWorldOneShot(12.0, "chime")
Sound.AddSoundWorldOneShot(20.0, "splash")
Sound.WantSentanceDebugInfo(false)
Sound.WantOneShotDebugInfo(false)
print("soundsetup: cue slots filled")
