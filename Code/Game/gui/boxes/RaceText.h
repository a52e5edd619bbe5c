// The texts of a race's outcome shared by the result window and the
// results table: a time as minutes, seconds and hundredths, and a finishing
// position as its word.
//
// Rules:
// - Times are cut, not rounded. A negative or non-finite time shows as 0;
//   a time too long for its minutes keeps all their digits.
// - The text is cut to the buffer; a null buffer or a size of 0 writes
//   nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// Short form "%02d:%02d:%02d", long form "%03d:%02d:%02d".
void FormatRaceTime(float seconds, char* buffer, size_t size, bool shortForm);
// The text of RACEPOS1, RACEPOS2 or RACEPOS3, RACEPOS4 for any other
// position.
void FormatRacePosition(int32_t position, char* buffer, size_t size);
