// The windowed host: a window that shows the graphics device's presented
// frames, the default audio device playing the sound stand-in's mix, the
// keyboard and game controllers feeding the controller stand-in's ports, and
// the events that reach them, on SDL. Chosen by the host program at start-up and
// never required: without it the program runs headless, and whatever of it
// cannot come up (no display, no audio device) is reported with one line and
// left out.
//
// Rules:
// - This module alone initialises and shuts down SDL. Its own thread (the
//   host thread) owns the window, the renderer and the event queue: it pumps
//   events, draws and presents (with vertical sync where the driver has it),
//   so nothing the game thread does waits for the display, and a window that
//   is resized, dragged or hidden never stalls the game.
// - Open and close on the program's main thread, before the game makes its
//   graphics and sound devices and after it has ended; while open, the window
//   is the default display backend of new graphics devices and the audio
//   output the default sink of new sound devices, and the host thread sets
//   the pad ports it fills (see SdlPads.h; closing empties them) and plays
//   the motor speeds the game sets there as rumble.
// - No SDL type appears here: the game and the host program include this
//   header without SDL's.
#pragma once

#include <cstdint>

namespace Platform {

struct PadKeyTable;

constexpr uint32_t kMaxWindowScale = 8;

struct SdlHostSettings {
  bool window = true;      // open a window (else events and sound only)
  const char* title = "";  // the window's title
  uint32_t width = 640;    // the picture's size before scaling, in pixels
  uint32_t height = 480;
  uint32_t scale = 1;  // the window starts scale pictures tall (1 to kMaxWindowScale)
  // The shape of the display the picture is made for: the picture's own
  // shape (4:3 for 640x480), or 16:9 for a widescreen console, whose
  // pictures are squeezed to be shown wide. The window starts in this shape
  // and keeps it.
  uint32_t shapeWidth = 4;
  uint32_t shapeHeight = 3;
  bool sound = true;  // play the mix on the default audio device
  // The keyboard's bindings for the pad in port 0 (copied while opening);
  // null leaves the keyboard out of the pads.
  const PadKeyTable* padKeys = nullptr;
  // SDL's driver names; null leaves the choice to SDL (and its environment).
  const char* videoDriver = nullptr;
  const char* audioDriver = nullptr;
};

// Brings up what the settings ask for. False, changing nothing, when the host
// is open already or the settings are out of range; otherwise true, even when
// neither the window nor the sound could come up.
bool OpenSdlHost(const SdlHostSettings& settings);
// Closes the window and the audio device and shuts SDL down; devices made
// meanwhile show and play nothing from then on. Does nothing when not open.
void CloseSdlHost();

bool SdlWindowIsOpen();
bool SdlSoundIsOpen();
// True once the player has closed the window (or the system asked the
// program to quit); stays true until the host is closed.
bool SdlQuitRequested();

// Blocks until the host thread has handled every event queued before the
// call; false on timeout or when the host is not open.
bool WaitForSdlEvents(uint32_t timeoutMs);

// SDL's read-back of the window's picture (its bars left out) once the last
// frame shown to the window has been drawn: 0xFFRRGGBB pixels, rows top to
// bottom, at the size the picture has in the window. False when there is no
// window or frame, the picture does not fit `capacity` pixels (width and
// height then give the size it needs), or the window did not draw it within
// timeoutMs (a minimised window draws nothing).
bool ReadWindowPicture(uint32_t* pixels, uint32_t capacity, uint32_t* width, uint32_t* height, uint32_t timeoutMs);

// Since the host opened.
struct SdlHostStatistics {
  uint64_t framesShown = 0;    // frames drawn in the window
  uint64_t framesSkipped = 0;  // frames the game presented faster than the window drew them
  uint64_t audioFramesPlayed = 0;
  uint64_t audioUnderruns = 0;      // callbacks that ran out of mixed frames
  uint64_t audioFramesDropped = 0;  // mixed frames that found the queue full or too long
};
SdlHostStatistics GetSdlHostStatistics();

// Called on the audio thread with every block the audio callback hands the
// device (interleaved, six 32-bit samples a frame); null removes it (tests).
using SdlAudioTap = void (*)(const int32_t* samples, uint32_t frames, void* user);
void SetSdlAudioTap(SdlAudioTap tap, void* user);

}  // namespace Platform
