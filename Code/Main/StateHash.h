// The state hash of --state-hash: a CRC of the simulated world after a
// frame, so that two runs of one pad script can be compared line by line.
//
// Rules:
// - Only values go in, never addresses: every body of the Physical list in
//   the list's order (its kind, position, orientation and velocities), then
//   each player slot in turn (its scores, stunt state, and its rider's
//   state with the ragdoll's parts while one is active).
// - Main thread, between frames.
#pragma once

#include <cstdint>

uint32_t ComputeStateHash();

// --state-hash: after each frame, one line "state-hash FRAME CRC" (the
// frame counted from 1, the CRC in eight hex digits).
void SetStateHashLines(bool on);
// Main thread: computes the hash, prints the line and holds the hash.
void PrintStateHashLine(uint32_t frame);
// Main thread: holds the hash of the world as it stands (before any frame).
void HoldStateHash();
// Any thread: the line of a frame during which the world stood still (the
// loading thread's), with the hash last held.
void PrintHeldStateHashLine(uint32_t frame);
