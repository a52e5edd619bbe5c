// The host's teardown: what the game's start-up made and its own shutdown
// keeps (the game leaves those to the console's end of the program) is freed
// by the host once the game's main has returned and the window, the sound
// capture and the heap trace are done with.
//
// Rules:
// - Reverse of the start-up order: the loader thread and the sound streams
//   stop before the managers they read go; textures go after every owner of
//   one (fonts, models, the white texture); the file systems and the handle
//   table go last.
// - Each step frees only what exists, so a start-up that stopped early (an
//   archive that cannot be mounted) tears down as far as it got.
// - Every line it writes is a debug trace: the default log ends with the
//   game's "Shutdown: done".
#pragma once

void TearDownGameForExit();
