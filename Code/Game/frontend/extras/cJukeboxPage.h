// cJukeboxPage: the choice of the songs the music player plays in game:
// the built-in songs and the songs of every user soundtrack, each with a
// tick box. One page serves two states: the jukebox from the options
// (accept and back return to them) and the playlist select before play
// (accept starts the game). Five rows show at a time; the highlighted row
// scrolls a long name as a marquee; Y previews the song, X ticks it (at
// most 32); accept stores the ticked songs as the jukebox selection and
// runs the save dialog. Leaving restarts the music player.
//
// Rules:
// - Titles and soundtrack names are cut to the record's 255 bytes at a
//   character boundary, never inside a character.
// - A built-in song is matched to the stored selection by its title alone,
//   a user song by title and soundtrack name.
// - Main thread only.
#pragma once

#include <cstdint>

#include "gui/pages/Pages.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;

struct JukeboxTrack {
  static constexpr int32_t kTextBytes = 256;

  int32_t mSoundtrack = -1;  // -1: a built-in song
  int32_t mSong = 0;
  char mTitle[kTextBytes] = {};
  char mSoundtrackName[kTextBytes] = {};  // empty for built-in songs
  char mRowText[kTextBytes] = {};
  int32_t mTicked = 0;
};

// Width of a text in display units (the page measures at scale 0.5 with
// font register 0).
using JukeboxMeasure = float (*)(const char* text);

// Fills the record's ids and names, each cut at a character boundary to fit.
void BuildJukeboxTrack(JukeboxTrack* track, int32_t soundtrack, int32_t song, const char* title,
                       const char* soundtrackName);
// The row text: "> " + title (built-in) or "> " + title + "(" + soundtrack +
// ")", shortened until it measures at most kJukeboxFitWidth.
void MakeJukeboxRowText(JukeboxTrack* track, JukeboxMeasure measure);
// The untruncated text the marquee scrolls.
void MakeJukeboxFullText(const JukeboxTrack& track, char* out, int32_t bytes);
// Whether the stored selection holds the track (title alone for built-in
// songs).
bool IsJukeboxTrackStored(const JukeboxTrack& track);

constexpr float kJukeboxFitWidth = 1.05f;

class cJukeboxPage : public cFrontEndPage {
 public:
  static constexpr int32_t kRows = 5;
  static constexpr int32_t kMaxTicks = 32;
  static constexpr int32_t kRepeatEvents = 15;
  static constexpr int32_t kFirstShown = 9;
  static constexpr float kMarqueeDelay = -1.0f;  // seconds

  cJukeboxPage(const cRect& rect, const char* id, uint32_t flags);
  ~cJukeboxPage() override;

  const char* GetClassName() const override { return "cJukeboxPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  int32_t GetTrackCount() const { return mTrackCount; }
  const JukeboxTrack* GetTrack(int32_t index) const;
  // The track shown at row r.
  int32_t TrackAtRow(int32_t row) const;
  int32_t GetFirstShown() const { return mFirstShown; }
  int32_t GetCursor() const { return mCursor; }
  int32_t GetTickedCount() const { return mTickedCount; }
  int32_t GetHoldCounter() const { return mHoldCounter; }

 private:
  struct Row {
    cDOWidget* mpBoxes[3] = {};  // yellow, orange, cream
    cDOWidget* mpTicks[3] = {};
    cDOLabel* mpSong = nullptr;
    cDOWidget* mpBar = nullptr;
  };

  void BuildTracks();
  void RebuildRowTexts();
  void RefreshRows();
  void UpdateMarquee(float dt);
  void Leave();
  void Move(bool down);
  void SendRequest(uint32_t code);

  cButtonLegend* mpLegend = nullptr;
  Row mRows[kRows];
  int32_t mSoundtrackCount = 0;
  JukeboxTrack* mpTracks = nullptr;
  int32_t mTrackCount = 0;
  int32_t mFirstShown = 0;
  int32_t mCursor = 0;
  int32_t mStore = 1;
  int32_t mHoldCounter = 0;
  int32_t mTickedCount = 0;
  int32_t mMarqueeOffset = 0;  // bytes into the looped text, at a character start
  float mMarqueeTime = 0.0f;
  float mMarqueeCharWidth = 0.0f;
  float mMarqueeDelay = 0.0f;
  const char* mpSongTexts[kRows] = {};
};
