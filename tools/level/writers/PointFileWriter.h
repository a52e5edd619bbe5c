// PointFileWriter: builds ".pts" point files (magic "POINT 1.00"): a 16-byte
// magic field, a u32 count, then 80-byte records of a 32-byte name, a
// position and an orientation by rows.
//
// Rules:
// - A name fills its 32-byte field: a shorter one is zero-padded, a name of
//   32 bytes or more keeps its first 32 bytes and no terminator, as the
//   format allows.
// - Like every writer here it checks nothing: tests build bad files from it.
#pragma once

#include <string>
#include <vector>

#include "LevelBytes.h"

struct PointFilePoint {
  std::string mName;
  float mPosition[3] = {0.0f, 0.0f, 0.0f};
  // Rows right, up, forward.
  float mOrientation[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
};

// The file's bytes; `magic` is written into the 16-byte field (cut at 15).
LevelBytes WritePointFile(const std::vector<PointFilePoint>& points, const char* magic = "POINT 1.00");
// Builds the file and saves it at `path` through the file layer.
bool SavePointFile(const char* path, const std::vector<PointFilePoint>& points);
