// The one frame routine every modal box runs while it waits for its answer,
// with the steps around it: the opening frame, the frame itself and the
// closing frame. A box supplies its own steps (what it does before the pads
// are read, its pad handling, its update and its drawing) and keeps its own
// order inside them; the routine keeps the order they share:
//
//   present, the host's frame, the stopwatch tick (dt); the box's step
//   before the pads; poll the pads, the box's pads; the controller-port
//   watch; reset the cached states, clear, render the whole display tree,
//   the box's step after it, clear the depth; the box's update and drawing;
//   the frame hook, the sound system and the sound manager.
//
// Rules:
// - Main thread only. Loops nest: the port watch may run a popup's whole
//   loop inside a frame of another box.
// - When the host asks to quit, the box's OnHostQuit runs in that frame,
//   before its pads are read: every box then ends as its back button (or a
//   popup as done) would, so that no run waits in a box.
// - Without a display manager, renderer, stopwatch or sound system the
//   step that needs it is skipped.
#pragma once

#include <cstdint>

class cDisplayObject;

class cModalClient {
 public:
  // Before the pads are polled; returns the frame time the rest of the frame
  // uses (a popup's callback may zero it).
  virtual float BeforePads(float dt) { return dt; }
  virtual void HandlePads(float dt) = 0;
  // After the display tree was rendered, before the depth is cleared.
  virtual void AfterTreeRender() {}
  virtual void UpdateBox(float dt) = 0;
  virtual void DrawBox() = 0;
  virtual void OnHostQuit() = 0;

 protected:
  ~cModalClient() = default;
};

// Sound update by 0.1 s, one render of the tree, the frame hook, sound update
// by 0.4 s (each with the sound manager's update).
void ModalOpen();
void ModalFrame(cModalClient& client);
// Present, tick, poll, reset the cached states, clear, remove the box from
// the display manager (turned off, then deleted once nothing draws it), tick
// again and zero the stopwatch's frame time.
void ModalClose(cDisplayObject* box);
// The box drawn over the tree with the full-screen root context.
void ModalDrawBox(cDisplayObject* box);

// The interface cues the boxes play through the game sound system (when it
// exists), counted so that a test or an overlay can tell what was asked.
enum class ModalCue : uint32_t { kAccept = 0, kCancel = 1, kNavigate = 2, kCount = 3 };
void PlayModalCue(ModalCue cue);
uint32_t GetModalCueCount(ModalCue cue);
void ResetModalCueCounts();

// The sound system's update by dt seconds and the sound manager's.
void ModalSoundUpdate(float dt);
// Stream muting around a box.
void ModalMuteStreams();
void ModalRestoreStreams();

// The text of a string name in the current table; the name itself when there
// is no table or no such name (so a missing string still shows).
const char* BoxString(const char* name);
