// The ride report of a headless run that plays a pad script: a progress
// line once a second of the frame clock (frame, speed, score, and the trick
// or bail in progress) and a summary when the main loop ends (jumps taken on
// the move and their air time, tricks that scored, bails, every respot, the
// top speed the vehicle really made and the score).
//
// Rules:
// - Reads the player viewport 0 follows (player 0 while no viewport follows
//   anyone); a frame without that player (the front end, a level loading)
//   prints nothing and counts nothing.
// - Main thread, between frames.
#pragma once

#include <cstdint>

void SetRideReport(bool on);
// After each frame, counted from 1.
void ReportRideFrame(uint32_t frame);
// Once, after the last frame.
void ReportRideSummary(uint32_t frames);
