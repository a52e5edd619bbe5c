// AnimsWriter: builds a level's anims.txt, the texture-animation list: an
// "anims" count, then per animation "FrameAnim" with "frames", "framefps"
// and its "frame" cells, or "RollAnim" with its "period".
//
// Rules:
// - The text is the game's own grammar, one keyword a line, numbers in the
//   shortest form that reads back to the same float.
// - Like every writer here it checks nothing: texture names must be tokens
//   (letters, digits, '.', '-', '+') for the game to read them.
#pragma once

#include <string>
#include <vector>

struct AnimsEntry {
  // A roll animation scrolls by its periods; a frame animation steps
  // through its cells at mFramesPerSecond.
  bool mbRoll = false;
  std::string mTexture;
  float mPeriod[2] = {0.0f, 0.0f};  // seconds per cycle, u and v
  float mFramesPerSecond = 1.0f;
  std::vector<std::pair<float, float>> mFrames;  // (u, v) of each cell
};

std::string WriteAnimsText(const std::vector<AnimsEntry>& entries);
// Builds the text and saves it at `path` through the file layer.
bool SaveAnimsFile(const char* path, const std::vector<AnimsEntry>& entries);
