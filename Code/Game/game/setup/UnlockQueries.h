// UnlockQueries: what the profiles ask of the unlock manager (the objectives
// wing, above them): its start-up read and a profile's default unlock bytes.
//
// Rules: main thread only; the unlock manager is made at the first call and
// kept for the run.
#pragma once

#include <cstdint>

// Makes the unlock manager, which reads its items file once.
void LoadUnlockItems();
// Every item's byte as a new profile holds it: 2 for an item available from
// the start, else 0.
void FillDefaultUnlockBytes(uint8_t* unlocks);
