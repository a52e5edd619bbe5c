// Table sine and cosine for the handling models' inner loops: 4097 samples of
// one period, linearly interpolated.
//
// Rules:
// - InitSinTable runs once at start-up, before any lookup (until then every
//   lookup reads 0); afterwards the table is read-only, so any thread may read.
// - Angles in radians; any period maps onto the table. A non-finite angle
//   gives NaN instead of an undefined table index.
#pragma once

// 4096 / (2π) as a float (bits 0x4422F983).
inline constexpr float kSinTableScale = 651.8986f;
inline constexpr int kSinTableSize = 4096;

void InitSinTable();
// 0 for exactly 0; otherwise the table sine of |x|, negated for negative x.
float SinLookup(float radians);
// 1 for exactly 0; otherwise the table sine of |x| + π/2.
float CosLookup(float radians);
