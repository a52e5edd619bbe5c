// SubtitlePlayer: the subtitles of a full-screen movie, from the string
// table. A movie's subtitle string is named after its file ("SUBTITLE_" and
// the file-name part in upper case, cut at the first '-' or '.', so both
// video standards share it) and holds cues: a bracketed time in seconds, then
// the text shown from that time ("[1.5]Hello[4]Goodbye[6] |"; '[', ']' and
// '|' all separate, runs of them count as one). A cue's text is broken into
// at most three lines of 45 characters and drawn centred from y = -0.7 up.
//
// Rules:
// - Text goes through the GUI's text renderer (cTextRenderer::MeasureText and
//   cTextRenderer::DrawText with its standard font), which installs the two
//   text hooks; without them nothing is drawn.
// - The clock is the frame stopwatch's: each Update ticks it.
// - Decided here where the string says nothing: a line without a space in
//   its first 45 characters is cut after the 45th; a time without a text
//   after it is dropped.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cOwnedArray.h"

class SubtitlePlayer {
 public:
  static constexpr int32_t kMaxLines = 3;
  static constexpr int32_t kLineCharacters = 45;
  // The file-name part is appended only below this many bytes.
  static constexpr int32_t kMaxFileNameBytes = 64;
  static constexpr int32_t kNameBytes = 160;
  static constexpr float kTextScale = 0.55f;
  static constexpr float kLastLineY = -0.7f;
  static constexpr float kLineStep = 0.1f;

  // The width of a text at a scale (false for an empty text), and one line
  // drawn with the standard font at a position of the GUI's display space
  // (-1 to 1, y up) with a depth, scale and ARGB colour.
  using MeasureTextHook = bool (*)(const char* text, float scaleX, float scaleY, float* width);
  using DrawTextHook = void (*)(const char* text, float x, float y, float depth, float scaleX, float scaleY,
                                uint32_t colour);
  static void SetTextHooks(MeasureTextHook measure, DrawTextHook draw);

  struct Cue {
    float mTime;  // seconds
    char* mpText;
    Cue* mpNext;
  };

  SubtitlePlayer() = default;
  ~SubtitlePlayer() { Clear(); }
  SubtitlePlayer(const SubtitlePlayer&) = delete;
  SubtitlePlayer& operator=(const SubtitlePlayer&) = delete;

  // The subtitle string name of a movie path, kept for Load.
  static void SetMovieName(const char* moviePath);
  static const char* GetSubtitleName();

  // Clears the lines, parses the named string when the text table has it,
  // and sets the clock to 0.
  void Load();
  void Parse(const char* text);
  void Layout();
  // Ticks the clock; true once it has passed the first cue's time.
  bool Update();
  void Draw();
  void Start();
  void Clear();

  const Cue* GetFirstCue() const { return mpFirstCue; }
  const Cue* GetCurrentCue() const { return mpCurrentCue; }
  int32_t GetLineCount() const { return mLineCount; }
  const char* GetLine(int32_t i) const { return i >= 0 && i < mLineCount ? mpLines[i].Get() : nullptr; }
  float GetClock() const { return mClock; }

 private:
  void ClearLines();

  Cue* mpFirstCue = nullptr;
  Cue* mpCurrentCue = nullptr;
  cOwnedArray<char> mpLines[kMaxLines];
  int32_t mLineCount = 0;
  float mClock = 0.0f;
};
