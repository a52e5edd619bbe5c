// The host's part of the main loop: the frame limit of --frames (on a
// virtual clock, so that a run of N frames is the same run every time) and
// the pad script of --pad-script, stepped once a turn.
//
// Rules:
// - Main thread only. The pad script is read and checked before the game
//   starts (LoadHostPadScript); the loop only steps it.
// - With a frame limit, or in a window, the performance counter is virtual
//   from the first turn of the loop on: each turn moves it one display
//   refresh period, and nothing in the start-up before it waits on a clock
//   that stands still. In a window each turn then waits for real time to
//   reach it, so the game runs at its pace with the frames of a headless run.
#pragma once

#include <cstdint>

struct HostOptions;

// Reads and checks the pad script the options name, if any. False, with the
// failure reported (exit code 2), when it cannot be read or is refused.
bool LoadHostPadScript(const HostOptions& options);

// Without a window nothing but the game itself could end a headless run:
// unless --frames names a count, it runs this many frames.
constexpr uint32_t kDefaultHeadlessFrames = 600;

// 0: no limit.
void SetHostFrameLimit(uint32_t frames);
uint32_t GetHostFrameLimit();

// At the loop's first turn: switches to the virtual clock when there is a
// limit or a window.
void BeginHostLoop();
// True once the loop runs on the virtual clock.
bool HostLoopIsVirtual();
// Before each turn's tick: steps the pad script by the last frame's time.
// True when the frame limit has been reached, or the run was asked to end
// (RequestHostLoopEnd, a stop signal): the loop then asks for no state, so
// the current one exits.
bool HostLoopTurn(uint32_t framesRun);
// Whether another frame may run: false once the frame limit is reached or
// the run was asked to end. Any thread.
bool HostFrameDue(uint32_t framesRun);
// Steps the pad script by frames display refresh periods (the frames the
// loading thread presented while the main thread loaded).
void StepHostPadScript(uint32_t frames);
// Ends the run through the usual shutdown, as a closed window does (a
// screenshot that cannot be written). Any thread.
void RequestHostLoopEnd();
// Ctrl-C and SIGTERM end the run the same way, from the next frame on; the
// exit code is then 128 plus the signal's number.
void CatchHostStopSignals();
// 0, or the exit code of the stop signal that ended the run.
int HostStopSignalExitCode();
// After each turn's tick: moves the virtual clock one refresh period (and in
// a window waits until real time has reached it).
void EndHostLoopTurn();
// Around a full-screen movie, which times its frames on the counter: the
// virtual clock stands still within a turn, so while a movie plays the
// counter runs in real time, and afterwards the virtual clock goes on from
// where it stood (the frame stopwatch restarted), so the run's frames stay
// the same.
void BeginHostMovie();
void EndHostMovie();
