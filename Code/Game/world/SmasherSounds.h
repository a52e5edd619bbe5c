// The smashers' sounds: the world's sound hooks over the game sound system
// (the break and knock one-shots, the smasher sample banks) and the cue
// database (a cue's sample entries and their banks).
//
// Rules: installed once while the game's sound starts, before a level makes
// smashers, and never removed while smashers hold bank references. Main
// thread only.
#pragma once

// Gives the world's smashers the game's sound.
void InstallSmasherSoundHooks();
