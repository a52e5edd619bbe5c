-- scripts/soundlook.lua: run by the start-up in script state 0, before the
-- cue database is read. It names every sample of the demo banks with its
-- bank id and index, so that the cues can name their samples: bank 0 is
-- Sound/GENERIC/GENERIC, bank 22 Sound/SMASHERS/GENSMASH (both loaded by the
-- game sound system). Create the table, add every sample, then prepare it.
local samples = {
  {"sine_440", 0, 0},
  {"sine_880_8bit", 0, 1},
  {"sine_330_stereo", 0, 2},
  {"adpcm_sine_440", 0, 3},
  {"loop_sine_225", 0, 4},
  {"bone_crack", 0, 5},
  {"scrape", 0, 6},
  {"splash", 0, 7},
  {"chime", 0, 8},
  {"smash_low", 22, 0},
  {"smash_mid", 22, 1},
  {"smash_high", 22, 2},
  {"smash_box", 22, 3},
  -- The cardboard smashers' bank (bank 25, Sound/SMASHERS/CRDSMASH), loaded
  -- while a smasher whose cue names it stands.
  {"crd_smash", 25, 0},
  -- The plastic smashers' bank (bank 24, Sound/SMASHERS/PLASMASH).
  {"pla_smash", 24, 0},
  -- The oil drums' bank (bank 23, Sound/SMASHERS/OILSMASH).
  {"oil_smash", 23, 0},
  -- The dirt bike's bank (bank 1, Sound/VEHICLES/BIKES/DIRTB), loaded while
  -- a dirt bike is in the level.
  {"dirtb_idle", 1, 0},
  {"dirtb_low", 1, 1},
  {"dirtb_mid", 1, 2},
  {"dirtb_high", 1, 3},
  {"dirtb_pop1", 1, 4},
  {"dirtb_pop2", 1, 5},
  {"dirtb_nitro", 1, 6},
  {"dirtb_bigair", 1, 7},
  {"dirtb_bump", 1, 8},
  {"dirtb_bump_hard", 1, 9},
  {"dirtb_collision", 1, 10},
}

Sound.CreateSoundLookupTable(#samples)
for _, sample in ipairs(samples) do
  Sound.AddSoundLookupElement(sample[1], sample[2], sample[3])
end
Sound.InitSoundLookupData()
print("soundlook: " .. #samples .. " samples named")
