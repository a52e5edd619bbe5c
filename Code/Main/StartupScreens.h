// The start-up steps that bring up the display, and the two pictures the
// shell draws by itself: the loading image and the disk-error screen.
//
// Rules:
// - Main thread only. ShowDiskErrorScreen is the host file system's disk
//   error handler and never returns.
#pragma once

// Start-up steps 6 to 10: the graphics device, two cleared frames, the
// renderer's resources, the game's gamma, the texture manager, the loading
// image.
void StartDisplay();

// The texture manager, its search paths emptied and given ".".
void CreateTextureManager();

// Draws the loading image once. False when there is nothing to draw it on or
// with (no device, no "Loading" section, or one that holds no image).
bool ShowLoadingScreen();

// Shows the disk-error picture until the console is switched off.
[[noreturn]] void ShowDiskErrorScreen();
