// The windowed host as the program uses it: opened from the host options
// before the game starts, asked at every turn of the main loop whether the
// player closed the window, and closed (after the capture the options ask
// for) once the game has ended. Without --window nothing here does anything
// and the game runs headless.
//
// Rules:
// - Main thread only.
#pragma once

struct HostOptions;

// Opens the window, the sound output and the pads (game controllers, and the
// keyboard by the content's keyboard table) when the options ask for them;
// what cannot come up is reported and left out, and the game goes on.
void OpenHostWindow(const HostOptions& options);

// True once the window has been closed: the main loop then asks for no
// top-level state, so the shutdown runs in its usual order.
bool HostWindowCloseRequested();

// True while a window shows the game (false headless, and when the window
// could not open).
bool HostWindowShown();

// Writes the window capture when asked, then closes the window and the sound
// output.
void CloseHostWindow();
