// AnimsWriter: see AnimsWriter.h.
#include "AnimsWriter.h"

#include <cstdio>

#include "LevelBytes.h"

namespace {

std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

}  // namespace

std::string WriteAnimsText(const std::vector<AnimsEntry>& entries) {
  std::string text = "// Texture animations\nanims " + std::to_string(entries.size()) + "\n";
  for (const AnimsEntry& entry : entries) {
    // A roll entry is complete after its period line, so its mFrames and mFramesPerSecond are not
    // written; a frame entry likewise leaves out mPeriod.
    if (entry.mbRoll) {
      text += "RollAnim " + entry.mTexture + "\n";
      text += "period " + Number(entry.mPeriod[0]) + " " + Number(entry.mPeriod[1]) + "\n";
      continue;
    }
    text += "FrameAnim " + entry.mTexture + "\n";
    // The count comes from the list itself, so it matches the frame lines below; an empty list
    // gives "frames 0" and none.
    text += "frames " + std::to_string(entry.mFrames.size()) + "\n";
    text += "framefps " + Number(entry.mFramesPerSecond) + "\n";
    for (const auto& [u, v] : entry.mFrames) text += "frame " + Number(u) + " " + Number(v) + "\n";
  }
  return text;
}

bool SaveAnimsFile(const char* path, const std::vector<AnimsEntry>& entries) {
  LevelBytes bytes;
  const std::string text = WriteAnimsText(entries);
  bytes.Bytes(text.data(), text.size());
  return SaveLevelFile(path, bytes);
}
