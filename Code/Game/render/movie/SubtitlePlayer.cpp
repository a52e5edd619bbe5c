// Subtitles: names, cue parsing, line layout, timing and drawing.
#include "render/movie/SubtitlePlayer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "Kiln/Stopwatch.h"
#include "Kiln/Utf8.h"
#include "core/shell/Shell.h"
#include "render/device/Device.h"

namespace {

constexpr const char* kPrefix = "SUBTITLE_";
constexpr const char* kSeparators = "[]|";
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kTextDepth = -1.0f;
constexpr uint16_t kTextTable = 0;

// One name shared by all players: SetMovieName must run before Load, which looks this string up.
char gSubtitleName[SubtitlePlayer::kNameBytes] = {};
SubtitlePlayer::MeasureTextHook gMeasure = nullptr;
SubtitlePlayer::DrawTextHook gDraw = nullptr;

// Takes a length because the source piece need not end in a terminator. The caller frees the copy
// with delete[]; null means out of memory.
char* CopyBytes(const char* text, size_t bytes) {
  char* copy = new (std::nothrow) char[bytes + 1];
  if (!copy) return nullptr;
  std::memcpy(copy, text, bytes);
  copy[bytes] = 0;
  return copy;
}

// strchr also matches the terminator, so without the test of c the skipping loops in Parse would
// run past the end of the text.
bool IsSeparator(char c) { return c && std::strchr(kSeparators, c) != nullptr; }

}  // namespace

void SubtitlePlayer::SetTextHooks(MeasureTextHook measure, DrawTextHook draw) {
  gMeasure = measure;
  gDraw = draw;
}

// Turns "movies/intro-a.x" into "SUBTITLE_INTRO". A file part of 64 bytes or more is left out,
// which leaves the bare prefix.
void SubtitlePlayer::SetMovieName(const char* moviePath) {
  if (!moviePath) moviePath = "";
  const char* part = moviePath;
  for (const char* p = moviePath; *p; ++p)
    if (*p == '\\' || *p == '/') part = p + 1;
  char name[kNameBytes];
  const size_t prefix = std::strlen(kPrefix);
  std::memcpy(name, kPrefix, prefix + 1);
  if (std::strlen(part) < size_t(kMaxFileNameBytes)) std::memcpy(name + prefix, part, std::strlen(part) + 1);
  // Upper case up to the first '-' or '.', where the name ends.
  const char* in = name;
  char* out = gSubtitleName;
  // The last 8 bytes are kept back so that a multi-byte character begun just before the limit
  // still fits with the terminator.
  char* const end = gSubtitleName + kNameBytes - 8;
  while (*in && out < end) {
    const int32_t c = strget(&in);
    if (c == '-' || c == '.') break;
    out += strput(out, CharToUpper(c));
  }
  *out = 0;
}

const char* SubtitlePlayer::GetSubtitleName() { return gSubtitleName; }

void SubtitlePlayer::ClearLines() {
  for (cOwnedArray<char>& line : mpLines) line.Reset();
  mLineCount = 0;
}

void SubtitlePlayer::Load() {
  ClearLines();
  if (const StringTable* table = StringTable::FindById(kTextTable)) {
    const int32_t index = table->FindIndexByName(gSubtitleName);
    if (index >= 0) Parse(table->GetString(index));
  }
  mClock = 0.0f;
}

// Appends to the cues already held. "[1.5]Hello[4]Goodbye[6] |" gives three cues: Hello at 1.5,
// Goodbye at 4 and a single space at 6, which blanks the screen. Times should rise through the
// string, as Update only looks at the next cue.
void SubtitlePlayer::Parse(const char* text) {
  if (!text) return;
  Cue** tail = &mpFirstCue;
  while (*tail) tail = &(*tail)->mpNext;
  const char* p = text;
  // Tokens alternate: a time, then its text.
  for (;;) {
    while (IsSeparator(*p)) ++p;
    if (!*p) break;
    const char* timeStart = p;
    while (*p && !IsSeparator(*p)) ++p;
    char* time = CopyBytes(timeStart, size_t(p - timeStart));
    while (IsSeparator(*p)) ++p;
    if (!*p || !time) {
      delete[] time;  // a time without a text is dropped
      break;
    }
    const char* textStart = p;
    while (*p && !IsSeparator(*p)) ++p;
    Cue* cue =
        new (std::nothrow) Cue{float(std::strtod(time, nullptr)), CopyBytes(textStart, size_t(p - textStart)), nullptr};
    delete[] time;
    // A cue has no destructor, and here its text is null, so deleting the cue alone is enough.
    if (!cue || !cue->mpText) {
      if (cue) delete cue;
      break;
    }
    *tail = cue;
    tail = &cue->mpNext;
  }
  mpCurrentCue = mpFirstCue;
  Layout();
}

void SubtitlePlayer::Layout() {
  ClearLines();
  if (!mpCurrentCue || !mpCurrentCue->mpText || !*mpCurrentCue->mpText) return;
  const char* rest = mpCurrentCue->mpText;
  // At most two lines are cut; the third takes whatever is left, even beyond 45 characters.
  // Without spaces, 100 characters become 45, 45 and 10, while 140 become 45, 45 and 50.
  while (mLineCount < kMaxLines - 1 && strlength(rest) > kLineCharacters) {
    // Cut after the last space of the first 45 characters, or after the
    // 45th when there is none.
    const char* p = rest;
    const char* cut = nullptr;
    for (int32_t i = 0; i < kLineCharacters && *p; ++i)
      if (strget(&p) == ' ') cut = p;
    const char* end = cut ? cut : p;
    mpLines[mLineCount++].Reset(CopyBytes(rest, size_t(end - rest)));
    rest = end;
  }
  mpLines[mLineCount++].Reset(CopyBytes(rest, std::strlen(rest)));
}

// The loop can pass several cues after a long frame. The first cue is current from the start, so
// the return value is what holds it back until its time.
bool SubtitlePlayer::Update() {
  if (Stopwatch* stopwatch = Renderer::GetFrameStopwatch()) mClock += stopwatch->Update();
  while (mpCurrentCue && mpCurrentCue->mpNext && mpCurrentCue->mpNext->mTime < mClock) {
    mpCurrentCue = mpCurrentCue->mpNext;
    Layout();
  }
  return mpFirstCue && mClock > mpFirstCue->mTime;
}

// Ticks the clock through Update, but only when there are cues. With three lines the heights are
// -0.5, -0.6 and -0.7, so the last line keeps its place however many there are.
void SubtitlePlayer::Draw() {
  if (!mpFirstCue || !Update()) return;
  for (int32_t i = 0; i < mLineCount; ++i) {
    // A line whose copy could not be allocated is null and is skipped.
    if (!mpLines[i]) continue;
    float width = 0.0f;
    if (gMeasure && !gMeasure(mpLines[i].Get(), kTextScale, kTextScale, &width)) width = 0.0f;
    if (gDraw)
      gDraw(mpLines[i].Get(), -width * 0.5f, float(mLineCount - 1 - i) * kLineStep + kLastLineY, kTextDepth, kTextScale,
            kTextScale, kWhite);
  }
}

void SubtitlePlayer::Start() {
  mpCurrentCue = mpFirstCue;
  mClock = 0.0f;
  Layout();
}

// Leaves the player empty and reusable, so the destructor may run it again. Pointers from
// GetFirstCue and GetCurrentCue are invalid afterwards.
void SubtitlePlayer::Clear() {
  ClearLines();
  for (Cue* cue = mpFirstCue; cue;) {
    Cue* next = cue->mpNext;
    delete[] cue->mpText;
    delete cue;
    cue = next;
  }
  mpFirstCue = mpCurrentCue = nullptr;
  mClock = 0.0f;
}
