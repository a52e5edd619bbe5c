// Fuzzes subtitle strings: cue parsing and line layout of any text, and the
// subtitle name of any movie path. Lines never number more than three, the
// first two never hold more than 45 characters, and together they hold the
// cue's text exactly.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Kiln/Utf8.h"
#include "Platform/System.h"
#include "render/movie/Movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (Platform::SetDebugEcho(false), true);
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  SubtitlePlayer::SetMovieName(text.c_str());
  if (std::strlen(SubtitlePlayer::GetSubtitleName()) >= size_t(SubtitlePlayer::kNameBytes)) __builtin_trap();
  SubtitlePlayer player;
  player.Parse(text.c_str());
  const SubtitlePlayer::Cue* cue = player.GetCurrentCue();
  if (cue != player.GetFirstCue()) __builtin_trap();
  if (player.GetLineCount() > SubtitlePlayer::kMaxLines) __builtin_trap();
  std::string joined;
  for (int32_t i = 0; i < player.GetLineCount(); ++i) {
    const char* line = player.GetLine(i);
    if (!line) __builtin_trap();
    if (i < player.GetLineCount() - 1 && strlength(line) > SubtitlePlayer::kLineCharacters) __builtin_trap();
    joined += line;
  }
  if (cue && joined != cue->mpText) __builtin_trap();
  player.Clear();
  if (player.GetFirstCue() || player.GetLineCount()) __builtin_trap();
  return 0;
}
