// The modal boxes' services the game's upper floors give them: the unlock
// manager's waiting notices (a notice box shows them one after another), the
// replay recorder's reset as a box closes, and the front end's language (the
// German text size).
//
// Rules: installed once at start-up, over the hooks the other start-up steps
// filled; the rest are kept. Main thread only.
#pragma once

void InstallFrontEndModalHooks();
