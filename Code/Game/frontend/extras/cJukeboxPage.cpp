// The jukebox and music select page (see cJukeboxPage.h).
#include "frontend/extras/cJukeboxPage.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Platform/SoundMedia.h"
#include "audio/GameSoundSystem.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundJukebox.h"
#include "frontend/extras/ExtrasParts.h"
#include "frontend/menus/Menus.h"
#include "game/profiles/Profiles.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

// Merges the built-in songs and the user soundtracks into one circular list, shows a window of it
// and keeps a tick per song. The constructor reads the songs and their stored ticks, fits a text
// to each and fills the rows; mFirstShown and mCursor then decide, through TrackAtRow, which song
// input acts on. Update scrolls the cursor row's text when it is too long, rewriting that track's
// mRowText, and Move restores it. On accept or cancel, Leave runs before the request is sent: it
// writes the ticks back unless cancelled, and restarts the music.
constexpr float kTextScale = 0.5f;
constexpr float kMarqueeWidth = 1.02f;
constexpr int32_t kMarqueeChars = 21;
// The time a character takes to pass is this times its width: one 0.02 units wide takes 5 * 0.02 =
// 0.1 s.
constexpr float kMarqueeRate = 5.0f;  // seconds per display unit: 0.2 units a second
constexpr float kSongX = -0.585f;
constexpr float kRowStep = 0.114f;
constexpr int32_t kNameChars = 12;
constexpr int32_t kTitleChars = 17;
constexpr const char* kEllipsis = "...";
constexpr float kThreePiOverTwo = 4.712389f;
constexpr float kHalfPi = 1.5707964f;

// ---- UTF-8 by characters; a byte that starts no valid sequence counts as
// one character, so any bytes are walked safely.

int32_t CharBytes(const char* at, int32_t left) {
  const uint8_t lead = uint8_t(*at);
  // The high bits of the first byte give the length: 0xC3 shifted right by 5 is 6, so two bytes;
  // 0xE2 shifted by 4 is 14, so three.
  int32_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
  // A sequence cut off by the end of the text counts as one byte. With left at least 1 the result
  // lies between 1 and left, so the loops that add it up advance and do not step past the
  // terminator.
  if (n > left) n = 1;
  for (int32_t i = 1; i < n; ++i) {
    if ((uint8_t(at[i]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

int32_t CountChars(const char* text) {
  int32_t count = 0;
  int32_t left = int32_t(std::strlen(text));
  while (left > 0) {
    const int32_t n = CharBytes(text, left);
    text += n, left -= n, ++count;
  }
  return count;
}

// Walks from the front to find where the last character starts, so a multi-byte character is
// removed whole. An empty text stays empty.
void DropLastChar(char* text) {
  const int32_t length = int32_t(std::strlen(text));
  int32_t at = 0, last = 0;
  while (at < length) {
    last = at;
    at += CharBytes(text + at, length - at);
  }
  text[last] = '\0';
}

// Copies as much of source as fits in bytes (with the terminator), never
// cutting a character.
void CopyWhole(char* out, int32_t bytes, const char* source) {
  if (bytes <= 0) return;
  out[0] = '\0';
  if (source == nullptr) return;
  const int32_t length = int32_t(std::strlen(source));
  int32_t at = 0;
  while (at < length) {
    const int32_t n = CharBytes(source + at, length - at);
    // One byte is kept for the terminator. With 4 bytes and a source of two letters and a two-byte
    // character, the letters fit, but 2 + 2 is more than 3, so the copy ends after them.
    if (at + n > bytes - 1) break;
    at += n;
  }
  std::memcpy(out, source, size_t(at));
  out[at] = '\0';
}

// The buffer must already hold a terminated text shorter than bytes. When it is full, one byte
// remains and only the terminator is written again.
void Append(char* out, int32_t bytes, const char* text) {
  const int32_t used = int32_t(std::strlen(out));
  CopyWhole(out + used, bytes - used, text);
}

float MeasureRow(const char* text) { return extras::Measure(text, 0, kTextScale); }

// The name the selection hashes for a track: a built-in song's soundtrack
// is the music player's own name for them.
void HashedSoundtrackName(const JukeboxTrack& track, char* out, int32_t bytes) {
  // A built-in song's record holds an empty soundtrack name, so the name is fetched here. Leave
  // and IsJukeboxTrackStored both use this function, which keeps the name stored and the name
  // asked for the same.
  if (track.mSoundtrack == -1) {
    char name[MusicPlayer::kTextBytes];
    MusicPlayer::GetSoundtrackName(-1, name, sizeof name);
    CopyWhole(out, bytes, name);
  } else {
    CopyWhole(out, bytes, track.mSoundtrackName);
  }
}

cDOWidget* DisplaySprite(const cRect& rect, const char* id, const char* texture, const char* frame) {
  cDOWidget* widget = new (std::nothrow) cDOWidget(rect, id, texture, frame, 1.0f);
  if (widget != nullptr) widget->SetVisible(true);
  return widget;
}

}  // namespace

// Both texts are copied, so BuildTracks can reuse its buffers for the next song. The row text
// stays empty until RebuildRowTexts has run.
void BuildJukeboxTrack(JukeboxTrack* track, int32_t soundtrack, int32_t song, const char* title,
                       const char* soundtrackName) {
  track->mSoundtrack = soundtrack;
  track->mSong = song;
  CopyWhole(track->mTitle, JukeboxTrack::kTextBytes, title);
  CopyWhole(track->mSoundtrackName, JukeboxTrack::kTextBytes, soundtrack == -1 ? "" : soundtrackName);
  track->mRowText[0] = '\0';
  track->mTicked = 0;
}

// A song Intro from the soundtrack Mix gives "> Intro(Mix)"; as a built-in song it gives ">
// Intro". A text too long for the buffer is cut at a whole character.
void MakeJukeboxFullText(const JukeboxTrack& track, char* out, int32_t bytes) {
  CopyWhole(out, bytes, "> ");
  Append(out, bytes, track.mTitle);
  if (track.mSoundtrack != -1) {
    Append(out, bytes, "(");
    Append(out, bytes, track.mSoundtrackName);
    Append(out, bytes, ")");
  }
}

void MakeJukeboxRowText(JukeboxTrack* track, JukeboxMeasure measure) {
  constexpr int32_t kBytes = JukeboxTrack::kTextBytes;
  // The shortening works on copies, because the record's full title and soundtrack name are still
  // needed for the marquee and for the stored selection.
  char title[kBytes], name[kBytes], text[kBytes];
  CopyWhole(title, kBytes, track->mTitle);
  CopyWhole(name, kBytes, track->mSoundtrackName);
  if (track->mSoundtrack == -1) {
    // A built-in title loses characters from its end, without an ellipsis, until the row fits. An
    // empty title ends the loop even if the row is still too wide.
    for (;;) {
      CopyWhole(text, kBytes, "> ");
      Append(text, kBytes, title);
      if (title[0] == '\0' || measure(text) <= kJukeboxFitWidth) break;
      DropLastChar(title);
    }
    CopyWhole(track->mRowText, kBytes, text);
    return;
  }
  bool titleCut = false, nameCut = false, titleTurn = true;
  for (;;) {
    CopyWhole(text, kBytes, "> ");
    Append(text, kBytes, title);
    if (titleCut) Append(text, kBytes, kEllipsis);
    Append(text, kBytes, "(");
    Append(text, kBytes, name);
    if (nameCut) Append(text, kBytes, kEllipsis);
    Append(text, kBytes, ")");
    // The whole row is measured on each pass, with its ellipses and brackets. The loop ends at the
    // latest when both parts are empty, since each pass removes one character.
    if (measure(text) <= kJukeboxFitWidth || (title[0] == '\0' && name[0] == '\0')) break;
    const int32_t nameChars = CountChars(name), titleChars = CountChars(title);
    bool cutTitle;
    // The name is cut down to 12 characters first, then the title to 17, then both in turn,
    // starting with the title. A title of 20 and a name of 15 characters lose three from the name,
    // three from the title, then one each alternately until the row fits.
    if (nameChars > kNameChars) {
      cutTitle = false;
    } else if (titleChars > kTitleChars) {
      cutTitle = true;
    } else {
      // If the part whose turn it is has run out, the other is cut instead. Both being empty was
      // ruled out by the test above.
      cutTitle = titleTurn ? titleChars > 0 : nameChars == 0;
      titleTurn = !titleTurn;
    }
    if (cutTitle) {
      DropLastChar(title);
      titleCut = true;
    } else {
      DropLastChar(name);
      nameCut = true;
    }
  }
  CopyWhole(track->mRowText, kBytes, text);
}

bool IsJukeboxTrackStored(const JukeboxTrack& track) {
  char name[JukeboxTrack::kTextBytes];
  HashedSoundtrackName(track, name, sizeof name);
  // The selection's test skips the song's hash for soundtrack -1; a built-in
  // song is asked with both hashes, whose soundtrack part every built-in
  // song shares, so that it matches on its title.
  const int32_t soundtrack = track.mSoundtrack == -1 ? -2 : track.mSoundtrack;
  // Asked of the game sound system, which keeps the selection; the store's
  // own test answers while it is not made yet.
  if (const GameSoundSystem* sound = GameSoundSystem::Existing())
    return sound->IsJukeboxSelected(track.mTitle, name, soundtrack);
  return SoundJukebox::IsSelected(track.mTitle, name, soundtrack);
}

// ---- Page ----------------------------------------------------------------------------------

cJukeboxPage::cJukeboxPage(const cRect& rect, const char* id, uint32_t flags) : cFrontEndPage(rect, id, flags != 0) {
  MusicPlayer::StopMusic();
  // The ticks are written back on leaving unless a cancel sets this to 0.
  mStore = 1;
  SetBackground("GUI/bground_texture2");
  const int32_t title = extras::TextId("JUKE_TITLE");
  // The id is kept signed up to here so that a negative one is caught before the cast; the title
  // is then left unset.
  if (title >= 0) SetTitle(uint32_t(title), 17);

  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(7, extras::TextId("SELECT"), true);
    mpLegend->SetEntry(6, extras::TextId("BACK"), true);
    mpLegend->SetEntry(0, -1, true);
    mpLegend->SetEntry(12, -1, true);
  }
  // The page owns the legend as a child, as the menus do.
  extras::Add(this, mpLegend);

  cDOWidget* panel = DisplaySprite(cRect{-0.8531f, -0.6575f, 1.7125f, 1.1958f}, "JUKE_PANEL", "GUI/jukebox", nullptr);
  extras::Add(this, panel);
  struct LabelSpec {
    const char* mID;
    const char* mText;
    cRect mRect;
    float mScale;
    uint32_t mLayout;
    const cARGB* mColour;
  };
  const LabelSpec labels[4] = {
      {"ID_JUKE_TRACK_TEXT", "JUKE_TRACK", {-0.63f, 0.21f, 0.5f, 0.2f}, 0.5f, 16, &extras::kOrange},
      {"ID_JUKE_SELECT_TEXT", "JUKE_SELECT", {0.13f, 0.21f, 0.5f, 0.2f}, 0.5f, 18, &extras::kOrange},
      {"ID_JUKE_SELECT_TEXT", "JUKE_PLAY", {0.1619f, -0.6117f, 0.5f, 0.2f}, 0.4f, 16, &extras::kCream},
      {"ID_JUKE_SELECT_TEXT", "JUKE_TOGGLE", {-0.2725f, -0.6117f, 0.5f, 0.2f}, 0.4f, 16, &extras::kCream},
  };
  for (const LabelSpec& spec : labels) {
    cDOLabel* label = extras::LabelAt(spec.mRect, spec.mID, spec.mScale, spec.mLayout, *spec.mColour);
    if (label != nullptr) label->SetText(extras::Text(spec.mText));
    extras::Add(this, label);
  }
  cDOWidget* toggle =
      DisplaySprite(cRect{-0.3625f, -0.5617f, 0.08f, 0.08f}, "JUKE_TOGGLE_BUTTON", "GUI/xbox_buttons", "button rleft");
  cDOWidget* play =
      DisplaySprite(cRect{0.0719f, -0.5617f, 0.08f, 0.08f}, "JUKE_PLAY_BUTTON", "GUI/xbox_buttons", "button rup");
  extras::Add(this, toggle);
  extras::Add(this, play);
  cDOWidget* up = extras::Sprite(312, 145, 16, 16, "JUKE_UP_ARROW", "GUI/fe_arrow", nullptr, true);
  cDOWidget* down = extras::Sprite(312, 335, 16, 16, "JUKE_DOWN_ARROW", "GUI/fe_arrow", nullptr, true);
  if (up != nullptr && up->mpSprite != nullptr) up->mpSprite->mRotation = kThreePiOverTwo;
  if (down != nullptr && down->mpSprite != nullptr) down->mpSprite->mRotation = kHalfPi;
  extras::Add(this, up);
  extras::Add(this, down);

  static const char* const kBoxIDs[3] = {"JUKE_TICK_BOX", "JUKE_TICK_CUSTOM_BOX", "JUKE_TICK_HIGHLIGHT_BOX"};
  static const char* const kBoxes[3] = {"GUI/box_yellow", "GUI/box_orange", "GUI/box_cream"};
  static const char* const kTickIDs[3] = {"JUKE_TICK", "JUKE_TICK_CUSTOM", "JUKE_TICK_HIGHLIGHT"};
  static const char* const kTicks[3] = {"GUI/tick_yellow", "GUI/tick_orange", "GUI/tick_cream"};
  for (int32_t r = 0; r < kRows; ++r) {
    Row& row = mRows[r];
    const float y = 0.125f - kRowStep * float(r);
    row.mpBar = DisplaySprite(cRect{-0.59f, y, 1.19f, 0.105f}, "JUKE_HIGHLIGHT_BAR", "GUI/jukebox_menu", nullptr);
    extras::Add(this, row.mpBar);
    // The three boxes and three ticks of a row lie on the same spot. Index 0 is for built-in
    // songs, 1 for user soundtracks and 2 for the cursor row; RefreshRows shows one of the six for
    // a row that has a track.
    for (int32_t i = 0; i < 3; ++i) {
      row.mpBoxes[i] = DisplaySprite(cRect{0.5f, y, 0.1f, 0.1f}, kBoxIDs[i], kBoxes[i], nullptr);
      extras::Add(this, row.mpBoxes[i]);
    }
    for (int32_t i = 0; i < 3; ++i) {
      row.mpTicks[i] = DisplaySprite(cRect{0.5f, y, 0.1f, 0.1f}, kTickIDs[i], kTicks[i], nullptr);
      extras::Add(this, row.mpTicks[i]);
    }
    row.mpSong = extras::LabelAt(cRect{kSongX, 0.085f - kRowStep * float(r), 1.08f, 0.2f}, "ID_JUKE_SONG_NAME",
                                 kTextScale, 16, extras::kCream);
    if (row.mpSong != nullptr) row.mpSong->SetText(extras::Text("TEST1"));
    extras::Add(this, row.mpSong);
  }

  // The order counts: the row texts are made from the tracks, and RefreshRows needs both the texts
  // and the first shown track.
  BuildTracks();
  RebuildRowTexts();
  // The remainder keeps the start inside a list shorter than kFirstShown, and the test avoids a
  // division by zero for an empty one.
  mFirstShown = mTrackCount > 0 ? kFirstShown % mTrackCount : 0;
  mCursor = 0;
  RefreshRows();
  mHoldCounter = 0;
  mZedOffset = kZedOffset;
}

cJukeboxPage::~cJukeboxPage() {
  delete[] mpTracks;
  mpTracks = nullptr;
}

void cJukeboxPage::BuildTracks() {
  // The user soundtracks in the console's order, by their ids (the music
  // player names a soundtrack by its id); those without songs are left out,
  // as the music player does.
  int32_t ids[Platform::kMaxSoundtracks] = {};
  mSoundtrackCount = 0;
  Platform::SoundtrackData data;
  if (Platform::SoundtrackFind find = Platform::FindFirstSoundtrack(&data)) {
    do {
      if (data.songCount > 0 && mSoundtrackCount < int32_t(Platform::kMaxSoundtracks) &&
          MusicPlayer::GetSongCount(int32_t(data.soundtrackId)) > 0) {
        ids[mSoundtrackCount++] = int32_t(data.soundtrackId);
      }
    } while (Platform::FindNextSoundtrack(find, &data));
    Platform::FindCloseSoundtrack(find);
  }
  // The songs are counted before the single allocation. The fill loop checks this count again, so
  // it cannot write past the array if the player then reports more songs.
  int32_t count = MusicPlayer::GetSongCount(-1);
  for (int32_t s = 0; s < mSoundtrackCount; ++s) count += MusicPlayer::GetSongCount(ids[s]);
  if (count <= 0) return;
  mpTracks = new (std::nothrow) JukeboxTrack[size_t(count)];
  if (mpTracks == nullptr) {
    DebugPrintf("cJukeboxPage: no memory for %d songs; the list is empty\n", int(count));
    return;
  }
  // Read through a buffer larger than the record, so that the record's own
  // cut decides where a long name ends.
  char title[MusicPlayer::kTextBytes * 4], name[MusicPlayer::kTextBytes * 4];
  // The pass with -1 stands for the built-in songs, which therefore come first in the list.
  for (int32_t s = -1; s < mSoundtrackCount; ++s) {
    const int32_t soundtrack = s < 0 ? -1 : ids[s];
    const int32_t songs = MusicPlayer::GetSongCount(soundtrack);
    name[0] = '\0';
    if (soundtrack != -1) MusicPlayer::GetSoundtrackName(soundtrack, name, sizeof name);
    for (int32_t song = 0; song < songs && mTrackCount < count; ++song) {
      MusicPlayer::GetSongTitle(soundtrack, song, title, sizeof title);
      BuildJukeboxTrack(&mpTracks[mTrackCount++], soundtrack, song, title, name);
    }
  }
  for (int32_t i = 0; i < mTrackCount; ++i) {
    // Ticks are restored in list order and stop at kMaxTicks, the same limit that the X button
    // keeps to.
    if (mTickedCount < kMaxTicks && IsJukeboxTrackStored(mpTracks[i])) {
      mpTracks[i].mTicked = 1;
      ++mTickedCount;
    }
  }
}

const JukeboxTrack* cJukeboxPage::GetTrack(int32_t index) const {
  return index >= 0 && index < mTrackCount ? &mpTracks[index] : nullptr;
}

// The list is circular: with 3 tracks and mFirstShown 2, row 1 gives (2 + 1) % 3 = 0. A list
// shorter than the rows repeats its tracks. An empty list gives -1, which callers must test before
// indexing.
int32_t cJukeboxPage::TrackAtRow(int32_t row) const { return mTrackCount > 0 ? (mFirstShown + row) % mTrackCount : -1; }

void cJukeboxPage::RebuildRowTexts() {
  for (int32_t i = 0; i < mTrackCount; ++i) MakeJukeboxRowText(&mpTracks[i], &MeasureRow);
}

void cJukeboxPage::RefreshRows() {
  // Everything is hidden first, so the loop below only has to show what the current ticks and
  // cursor call for.
  for (Row& row : mRows) {
    for (int32_t i = 0; i < 3; ++i) {
      if (row.mpBoxes[i] != nullptr) row.mpBoxes[i]->SetVisible(false);
      if (row.mpTicks[i] != nullptr) row.mpTicks[i]->SetVisible(false);
    }
    if (row.mpBar != nullptr) row.mpBar->SetVisible(false);
  }
  for (int32_t r = 0; r < kRows; ++r) {
    Row& row = mRows[r];
    const int32_t index = TrackAtRow(r);
    if (row.mpSong != nullptr) {
      // Puts back the place that UpdateMarquee shifted while the cursor was on this row.
      row.mpSong->SetPosition(kSongX, 0.085f - kRowStep * float(r));
      row.mpSong->SetSize(1.08f, 0.2f);
    }
    if (index < 0) {
      if (row.mpSong != nullptr) row.mpSong->SetText("");
      continue;
    }
    const JukeboxTrack& track = mpTracks[index];
    const bool builtIn = track.mSoundtrack == -1;
    mpSongTexts[r] = track.mRowText;
    if (row.mpSong != nullptr) row.mpSong->SetText(mpSongTexts[r]);
    const int32_t kind = r == mCursor ? 2 : (builtIn ? 0 : 1);
    extras::SetLabelColour(row.mpSong, kind == 2 ? extras::kCream : builtIn ? extras::kGold : extras::kOrange);
    cDOWidget* shown = track.mTicked != 0 ? row.mpTicks[kind] : row.mpBoxes[kind];
    if (shown != nullptr) shown->SetVisible(true);
    if (kind == 2 && row.mpBar != nullptr) row.mpBar->SetVisible(true);
  }
}

void cJukeboxPage::UpdateMarquee(float dt) {
  // A negative delay is counted up to zero first; only then does the scroll time run.
  if (mMarqueeDelay < 0.0f) {
    mMarqueeDelay += dt;
  } else {
    mMarqueeTime += dt;
  }
  const int32_t index = TrackAtRow(mCursor);
  if (index < 0) return;
  JukeboxTrack& track = mpTracks[index];
  constexpr int32_t kBytes = JukeboxTrack::kTextBytes;
  char full[kBytes];
  MakeJukeboxFullText(track, full, kBytes);
  if (MeasureRow(full) <= kJukeboxFitWidth) {
    CopyWhole(track.mRowText, kBytes, full);
    return;
  }
  // The text takes at most kBytes - 1 bytes; the two blanks and the terminator bring it to kBytes
  // + 2. The blanks separate the end of the text from its start when it comes round.
  char looped[kBytes + 2];
  CopyWhole(looped, sizeof looped, full);
  Append(looped, sizeof looped, "  ");
  const int32_t length = int32_t(std::strlen(looped));
  if (mMarqueeOffset >= length) mMarqueeOffset = 0;
  // When the last character taken off has slid out, the next one leaves the front of the window.
  // Its width is measured because it sets both the shift and the duration of the next slide.
  if (mMarqueeTime > kMarqueeRate * mMarqueeCharWidth) {
    char one[8] = {};
    const int32_t n = CharBytes(looped + mMarqueeOffset, length - mMarqueeOffset);
    std::memcpy(one, looped + mMarqueeOffset, size_t(n));
    mMarqueeCharWidth = MeasureRow(one);
    mMarqueeTime = 0.0f;
    mMarqueeOffset += n;
    if (mMarqueeOffset >= length) mMarqueeOffset = 0;
  }
  const float width = mMarqueeCharWidth;
  // Right after a character is dropped, the label stands its width to the right, so the remaining
  // text does not jump; it then slides back to kSongX. For a width of 0.02 it goes from -0.565 to
  // -0.585 in 0.1 s. A width of 0 would divide by zero, so it gets no shift.
  const float x = width > 0.0f ? kSongX + (1.0f - mMarqueeTime / (kMarqueeRate * width)) * width : kSongX;
  if (cDOLabel* label = mRows[mCursor].mpSong) {
    label->SetPosition(x, 0.085f - kRowStep * float(mCursor));
    label->SetSize(1.08f, 0.2f);
  }
  // The shortest window from the offset of at least 21 characters that runs
  // past the row; it wraps to the start of the looped text.
  char window[kBytes];
  window[0] = '\0';
  int32_t at = mMarqueeOffset, chars = 0, used = 0;
  // The buffer test and the limit of two laps both end the walk when the window does not grow wide
  // enough.
  for (int32_t guard = 0; guard < 2 * length; ++guard) {
    const int32_t n = CharBytes(looped + at, length - at);
    if (used + n >= kBytes) break;
    std::memcpy(window + used, looped + at, size_t(n));
    used += n;
    window[used] = '\0';
    ++chars;
    at += n;
    if (at >= length) at = 0;
    if (chars >= kMarqueeChars && MeasureRow(window) > kMarqueeWidth) break;
  }
  // Writes into the same buffer that RefreshRows gave the row's label; SetText is not called again
  // here.
  CopyWhole(track.mRowText, kBytes, window);
}

UpdateResult cJukeboxPage::Update(float dt) {
  mbInputReady = 1;
  UpdateMarquee(dt);
  return cFrontEndPage::Update(dt);
}

void cJukeboxPage::Render(const cDisplayContext& context) {
  if (mpLegend != nullptr) mpLegend->Layout();
  cFrontEndPage::Render(context);
}

// The cursor moves within the window, and at its first or last row the list moves under it
// instead. With 10 tracks, up from first track 0 gives (0 - 1 + 10) % 10 = 9.
void cJukeboxPage::Move(bool down) {
  extras::CueNavigate();
  if (mTrackCount > 0) {
    if (!down) {
      if (mCursor == 0) {
        mFirstShown = (mFirstShown - 1 + mTrackCount) % mTrackCount;
      } else {
        --mCursor;
      }
    } else if (mCursor == kRows - 1) {
      mFirstShown = (mFirstShown + 1) % mTrackCount;
    } else {
      ++mCursor;
    }
  }
  mMarqueeOffset = 0;
  // The row being left may still hold a piece of scrolled text, so the fitted texts are rebuilt
  // before the rows are shown again.
  RebuildRowTexts();
  RefreshRows();
  mMarqueeDelay = kMarqueeDelay;
}

bool cJukeboxPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  const uint32_t action = event.mAction;
  if (event.mPressed == 0) {
    if (action != kActionUp && action != kActionDown) return cDisplayObject::HandleInput(event);
    // A held direction repeats from its 15th held event on.
    if (++mHoldCounter < kRepeatEvents) return true;
  }
  // Cleared by a press and by a repeat alike, so the next repeat needs the full number of held
  // events again: with 15, the 15th acts and then the 30th.
  mHoldCounter = 0;
  switch (action) {
    case kActionSelect:
      extras::CueAccept();
      // Leave must come before OnAccept, which saves the profile: the selection has to be written
      // by then.
      mStore = 1;
      Leave();
      return OnAccept(event);
    case kActionCancel:
      extras::CueCancel();
      mStore = 0;
      Leave();
      return OnBack(event);
    case kActionCircleRed:  // Y
      if (const int32_t index = TrackAtRow(mCursor); index >= 0) {
        MusicPlayer::PlaySong(mpTracks[index].mSong, mpTracks[index].mSoundtrack);
      }
      return true;
    case kActionSquareBlue: {  // X
      extras::CueAccept();
      const int32_t index = TrackAtRow(mCursor);
      if (index >= 0) {
        JukeboxTrack& track = mpTracks[index];
        // Removing a tick works at any time; adding one at the limit is ignored, although the cue
        // has already sounded.
        if (track.mTicked != 0) {
          track.mTicked = 0;
          --mTickedCount;
        } else if (mTickedCount < kMaxTicks) {
          track.mTicked = 1;
          ++mTickedCount;
        }
      }
      RefreshRows();
      return true;
    }
    case kActionUp:
    case kActionDown: Move(action == kActionDown); return true;
    default: return cDisplayObject::HandleInput(event);
  }
}

void cJukeboxPage::Leave() {
  GameSoundSystem* sound = GetGameSoundSystem();
  if (mStore != 0 && sound != nullptr) {
    int32_t ticked = 0;
    for (int32_t i = 0; i < mTrackCount; ++i) ticked += mpTracks[i].mTicked != 0 ? 1 : 0;
    // The ticks are counted in a pass of their own because the clear takes the number of entries
    // that will follow. After a cancel the stored selection is not touched.
    sound->ClearJukeboxSelection(ticked);
    for (int32_t i = 0; i < mTrackCount; ++i) {
      if (mpTracks[i].mTicked == 0) continue;
      char name[JukeboxTrack::kTextBytes];
      HashedSoundtrackName(mpTracks[i], name, sizeof name);
      sound->AddJukeboxSelection(mpTracks[i].mSong, mpTracks[i].mSoundtrack, name, mpTracks[i].mTitle, 1);
    }
  }
  // Runs after a cancel too, since a song started with Y may still be playing. The restart comes
  // last, when the new selection is already in place.
  MusicPlayer::StopPreview();
  MusicPlayer::StopMusic();
  if (sound != nullptr) sound->Update(0.1f);
  GameSoundSystem::SoundManagerUpdate();
  MusicPlayer::Instance();
  MusicPlayer::StartMusic();
}

void cJukeboxPage::SendRequest(uint32_t code) { SendMenuRequest(this, code, GetID()); }

bool cJukeboxPage::OnAccept(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  // Only an accept saves; OnBack sends its request without it.
  if (GameDataManager* profiles = GetGameDataManager()) profiles->AutoSave();
  SendRequest(kCodeAccept);
  return cDisplayObject::OnAccept(event);
}

bool cJukeboxPage::OnBack(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  SendRequest(kCodeBack);
  // The display object's back is its accept: the base accept directly.
  return cDisplayObject::OnAccept(event);
}
