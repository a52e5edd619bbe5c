// The host's options and the --help text (see HostOptions.h).
#include "Code/Main/HostOptions.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Code/Main/HostDebugDraw.h"
#include "Code/Main/HostExit.h"
#include "Platform/Sdl/SdlHost.h"

namespace {

// The constants that end in '=' take a value and are matched as prefixes by ValueOf, while
// --skip-menus and --dev-menu are compared as whole words. CheckOutputFile also prints the prefix
// straight before FILE, so the '=' has to stay part of the constant. A new option needs its place
// here or in ReadHostOptions, in kKnownOptions and in kUsage, as none of the three is built from
// another.
constexpr const char* kContentOption = "--content=";
constexpr const char* kArchiveOption = "--archive=";
constexpr const char* kSoundCaptureOption = "--sound-capture=";
constexpr const char* kScaleOption = "--scale=";
constexpr const char* kWindowCaptureOption = "--window-capture=";
constexpr const char* kLogOption = "--log=";
constexpr const char* kFramesOption = "--frames=";
constexpr const char* kPadScriptOption = "--pad-script=";
constexpr const char* kFrontEndStateOption = "--frontend-state=";
constexpr const char* kScreenshotOption = "--screenshot-at=";
constexpr const char* kSkipMenusOption = "--skip-menus";
constexpr const char* kDevMenuOption = "--dev-menu";
constexpr const char* kHeapTraceOption = "--heap-trace=";
constexpr const char* kPlayersOption = "--players=";
constexpr const char* kMissionOption = "--mission=";
constexpr const char* kMissionTypeOption = "--mission-type=";
constexpr const char* kLapsOption = "--laps=";
constexpr const char* kMinutesOption = "--minutes=";
constexpr const char* kDebugDrawOption = "--debug-draw=";

// The host's options as --help names them, for the nearest one to a word
// that is none of them.
constexpr const char* kKnownOptions[] = {"--help",
                                         "--content=FOLDER",
                                         "--archive=HEADER",
                                         "--sound-capture=FILE",
                                         "--window",
                                         "--scale=N",
                                         "--window-capture=FILE",
                                         "--log=LEVEL",
                                         "--frames=N",
                                         "--pad-script=FILE",
                                         "--frontend-state=NAME",
                                         "--state-hash",
                                         "--frame-timing",
                                         "--screenshot-at=N,FILE",
                                         "--skip-menus",
                                         "--dev-menu",
                                         "--heap-trace=FILE",
                                         "--players=N",
                                         "--mission=NAME",
                                         "--mission-type=N",
                                         "--laps=N",
                                         "--minutes=N",
                                         "--progress",
                                         "--credits",
                                         "--inspector",
                                         "--debug-draw=LIST"};

// Edits between a and the name part of option (up to '='), without regard
// to case; both are cut at 64 bytes, which no option comes near.
int Distance(const char* a, const char* option) {
  // The cut also sizes the table: m is at most 64, so row's 65 entries hold j from 0 to m.
  // Stopping at '=' keeps a value out of the count: "--frames=60" is measured as the 8 bytes of
  // "--frames".
  constexpr size_t kMost = 64;
  const size_t n = std::min(std::strcspn(a, "="), kMost);
  const size_t m = std::min(std::strcspn(option, "="), kMost);
  // One row of the usual edit-distance table is enough. After round i, row[j] is the number of
  // edits between the first i bytes of a and the first j of option; before the first round it is
  // j, the cost of inserting j bytes.
  size_t row[kMost + 1];
  for (size_t j = 0; j <= m; ++j) row[j] = j;
  for (size_t i = 1; i <= n; ++i) {
    // diagonal is the previous round's value at j - 1, which row no longer holds once that entry
    // is overwritten. row[0] becomes i, the cost of deleting i bytes.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= m; ++j) {
      // Saved before the entry is overwritten, because it is the diagonal of the next column.
      const size_t above = row[j];
      // The casts matter: tolower takes only EOF or values an unsigned char can hold, and a plain
      // char above 127 may be negative.
      const bool same =
          std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(option[j - 1]));
      // The three choices are to delete a byte of a (row[j] is still the previous round's), to
      // insert a byte of option, or to keep or replace one. "--lap=3" against "--laps=N" compares
      // 5 bytes with 6 and ends at 1, the inserted 's'.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  // With an empty a the loop does not run and the result is m, the length of the option's name
  // part. The value is at most 64, so the cast loses nothing.
  return static_cast<int>(row[m]);
}

// Gives an entry of kKnownOptions in its --help form and is never null, since the first entry is
// the starting guess. "--frame=60" gives "--frames=N" at one edit.
const char* NearestOption(const char* word) {
  const char* nearest = kKnownOptions[0];
  int best = Distance(word, nearest);
  for (const char* option : kKnownOptions) {
    const int distance = Distance(word, option);
    // The strict comparison keeps the earlier entry of the table on a tie, so the table's order
    // decides between equally near options.
    if (distance < best) {
      best = distance;
      nearest = option;
    }
  }
  return nearest;
}

// A file the program writes at its end: named, and short enough for the
// file layer's host paths.
bool CheckOutputFile(const char* value, const char* option) {
  // Tested apart from the length so that the message can show the form expected. Nothing is opened
  // here; the check is on the text alone.
  if (value[0] == '\0') {
    ReportHostFailure(kExitBadHostOption, "%s needs a file: %sFILE", option, option);
    return false;
  }
  // The limit counts bytes without the terminator: a name of 4095 passes and one of 4096 is
  // refused.
  if (std::strlen(value) > static_cast<size_t>(kMaxHostPathBytes)) {
    ReportHostFailure(kExitBadHostOption, "%s names a file of %zu bytes; at most %d fit", option, std::strlen(value),
                      kMaxHostPathBytes);
    return false;
  }
  return true;
}

// A whole number of 1 to 9 decimal digits (no sign or space) into value.
bool ReadCount(const char* text, long* value) {
  // strspn gives the length of the leading run of digits, and the byte after the run must be the
  // terminator: "12a" has a run of 2 and stops at 'a', so it is refused. Nine digits reach at most
  // 999999999, which fits a 32-bit long, so strtol cannot overflow. value is left alone on
  // failure, and leading zeros are taken, "007" being 7.
  const size_t digits = std::strspn(text, "0123456789");
  if (digits < 1 || digits > 9 || text[digits] != '\0') return false;
  *value = std::strtol(text, nullptr, 10);
  return true;
}

// A mission name: a bare name of letters, digits, '_' and '-', or a content
// path of those with '/' between parts; nothing that climbs out of the
// content folder.
bool IsMissionName(const char* name) {
  // The length is checked against the same constant that the refusal message prints; 255 bytes
  // pass, 256 do not.
  if (name[0] == '\0' || std::strlen(name) > static_cast<size_t>(kMaxHostMissionBytes)) return false;
  // Two dots in a row are refused wherever they stand, so "a..b" fails as well as "../a". A single
  // dot is allowed for names such as "Demo/race.luc".
  if (std::strstr(name, "..") != nullptr || name[0] == '/') return false;
  // The set leaves out backslash, colon and space, so a drive prefix or a backslash path is
  // refused here. The cast is needed because isalnum must not be given a negative value.
  for (const char* c = name; *c != '\0'; ++c) {
    const unsigned char u = static_cast<unsigned char>(*c);
    if (!(std::isalnum(u) || u == '_' || u == '-' || u == '/' || u == '.')) return false;
  }
  return true;
}

// The value after prefix when word starts with it, else null.
const char* ValueOf(const char* word, const char* prefix) {
  // The result points into word and is not a copy. "--scale=" gives an empty string, not null, so
  // the caller has to deal with an empty value itself. As the '=' is compared too,
  // "--mission-type=3" does not match "--mission=". The match minds case, unlike the
  // nearest-option search.
  const size_t length = std::strlen(prefix);
  return std::strncmp(word, prefix, length) == 0 ? word + length : nullptr;
}

// The limits in this text are typed in, not taken from the constants in HostOptions.h: 100000000
// frames, 8 screenshots, 4 players, mission type 18, 20 laps and 60 minutes. Change such a limit
// in both places, or --help will disagree with what ReadHostOptions accepts.
constexpr const char kUsage[] =
    "usage: zorvex [host options] [game options]\n"
    "\n"
    "Host options (taken out before the game sees its command line):\n"
    "  --help             print this text and exit\n"
    "  --content=FOLDER   read the content from FOLDER; without it from the folder\n"
    "                     that ZORVEX_CONTENT names, else from the first folder\n"
    "                     called Content beside or above the program\n"
    "  --archive=HEADER   mount the archive header HEADER of the content folder in\n"
    "                     place of archive.xml; a name containing .bin is read in\n"
    "                     the binary form (no effect with -noarchive)\n"
    "  --sound-capture=FILE\n"
    "                     write the sound mix to FILE as a six-channel WAV\n"
    "  --window           show the game in a window (needs a display) and play its\n"
    "                     sound on the default audio device; without it the game\n"
    "                     runs headless. The window can be resized and keeps the\n"
    "                     picture's shape; F11 switches full screen; closing it\n"
    "                     ends the game. Without a display or an audio device the\n"
    "                     game says so and runs without them\n"
    "  --scale=N          the window starts at N times the 640x480 picture (1 to\n"
    "                     8; implies --window)\n"
    "  --window-capture=FILE\n"
    "                     when the game ends, write the window's picture to FILE\n"
    "                     (an uncompressed Targa) and say whether it equals the\n"
    "                     front buffer through the gamma ramp (implies --window)\n"
    "  --log=LEVEL        normal (the default): one line per start-up stage and\n"
    "                     every warning and error; debug: the trace of every\n"
    "                     subsystem's start-up as well\n"
    "  --frames=N         run N frames (1 to 100000000) on a virtual clock that\n"
    "                     moves one display refresh period a frame, then leave\n"
    "                     the game the usual way; without it the game runs in\n"
    "                     real time until its window is closed, or, headless,\n"
    "                     for 600 frames\n"
    "  --pad-script=FILE  play the pad script FILE (a host file; its steps are\n"
    "                     described in Platform/Pads.h) into the controller\n"
    "                     ports, stepped by each frame's time\n"
    "  --frontend-state=NAME\n"
    "                     start in the menus at the front-end state NAME (such as\n"
    "                     ID_MAINMENU_STATE, or ID_QUICKLOAD_STATE; the names are\n"
    "                     listed at the end) in place of the start-up script's\n"
    "                     first state\n"
    "  --state-hash       after each frame print \"state-hash FRAME CRC\": a CRC of\n"
    "                     every simulated body's position, orientation and\n"
    "                     velocities, the players' scores and the riders' state\n"
    "  --frame-timing     when the run ends, print the mean, median, 99th\n"
    "                     percentile and worst wall-clock time of the in-game\n"
    "                     frames, whole and by stage\n"
    "  --screenshot-at=N,FILE\n"
    "                     write the front buffer after frame N (1 to the frames\n"
    "                     the run has) to FILE as an uncompressed Targa; up to 8\n"
    "                     times in one run\n"
    "  --skip-menus       enter the game at once with the mission the start-up\n"
    "                     script named, past the boot screens and the menus (the\n"
    "                     demo ride and the start-up checks use it)\n"
    "  --progress         with --skip-menus or --mission=: the run plays the demo\n"
    "                     level's mission as the story does, on the current\n"
    "                     profile: records, objective progress and unlocks are\n"
    "                     kept on it; with --frontend-state the pages start on\n"
    "                     that level and mission (the briefing, the toybox)\n"
    "  --dev-menu         switch the developer menu on: the main menu offers it as\n"
    "                     its seventh item (off by default)\n"
    "  --heap-trace=FILE  record every allocation and free of the game's heap,\n"
    "                     with the frames and the level loads, and write them\n"
    "                     to FILE when the game ends (bench_heap_trace replays\n"
    "                     it)\n"
    "  --players=N        N local players (1 to 4) on pads 0 to N-1, each with a\n"
    "                     viewport of its own, entering the demo mission at once\n"
    "                     (Content/Host/Party.pad drives all four pads)\n"
    "  --mission=NAME     enter the game at once (as --skip-menus) with the mission\n"
    "                     script NAME: a bare name is the demo level's\n"
    "                     Levels/Demo/Scripts/NAME.luc, a name with a '/' a content\n"
    "                     path\n"
    "  --mission-type=N   the game setup's mission type, 1 to 18 (12 a race, 16 a\n"
    "                     stunt contest, 17 a crash grab)\n"
    "  --laps=N           the game setup's laps of a race; brought into 1 to 20\n"
    "  --minutes=N        the game setup's minutes of a timed or tag game, 1 to 60\n"
    "                     with a message\n"
    "  --credits          roll the credits at once, as the front end's credits\n"
    "                     state starts them, then go on to the main menu\n"
    "  --inspector        a development aid: once a level is in play, list the\n"
    "                     shown view's camera on the debug inspector page and show\n"
    "                     the page; the second pad (port 1) browses and edits it\n"
    "                     (editing only in builds with the inspector option)\n"
    "  --debug-draw=LIST  a development aid: the debug views named in LIST\n"
    "                     (comma-separated): collision (the collision view under\n"
    "                     the player's vehicle), boxes (the level's camera boxes),\n"
    "                     textures (the texture manager's view, stepping through\n"
    "                     its list), stats (frame statistics, missed vertical\n"
    "                     blanks)\n"
    "\n"
    "Game options (the launch command line: the first 255 bytes and 22 words are\n"
    "read, options are compared without regard to case, unknown words ignored):\n"
    "  -script NAME       the start-up script (default scripts\\startup.luc)\n"
    "  -noarchive         read loose files from the content folder, no archive\n"
    "  -archive           read the files the archive holds from it (the default);\n"
    "                     loose copies of them are then not read\n"
    "  -host devkit       run as a development kit\n"
    "  -host teststation HOSTNAME\n"
    "                     run as a test station (else as a retail console)\n"
    "\n"
    "Environment (the values in use are logged at start): ZORVEX_CONTENT (the\n"
    "content folder), ZORVEX_USER_DATA (the folder of the save drive),\n"
    "ZORVEX_VIDEO_STANDARD (NTSC-M, NTSC-J or PAL-I), ZORVEX_VIDEO_FLAGS (a comma\n"
    "list of widescreen, 720p, 1080i, 480p, letterbox, pal60), ZORVEX_LANGUAGE\n"
    "(the console's language: english, japanese, german, french, spanish or\n"
    "italian; the front end picks the text language from it), ZORVEX_LOG (the\n"
    "log level, as --log=; the option wins). ZORVEX_RASTER_THREADS sets the\n"
    "threads the graphics device draws on, 1 to 32 (one per processor when unset;\n"
    "the pictures are the same for any count).\n"
    "\n"
    "Exit codes: 0 done; 1 no memory for the heap; 2 an unknown host option, one\n"
    "without its value or with one out of range, a capture file that cannot be\n"
    "written, a screenshot frame past the run's end, one that could not be written\n"
    "or whose frame never came, or a pad script that cannot be read or is refused;\n"
    "3 the content folder is missing, not a folder, unreadable or empty; 4 the\n"
    "archive cannot be used; 5 the start-up script cannot be read, does not compile\n"
    "or fails; 6 a capture could not be saved at the end; 7 (headless) the mission\n"
    "script cannot be read, does not compile or fails; 130 and 143 the run was\n"
    "ended by Ctrl-C or SIGTERM (through the usual shutdown; a second one ends it\n"
    "at once).\n";

}  // namespace

// A name's own part: without "ID_" before it and "_STATE" after it.
void NamePart(const char* name, const char** start, size_t* length) {
  // The part is returned as a pointer into name with a length, because the "_STATE" after it is
  // still in the string; callers must not treat start as a terminated text. ID_MAINMENU_STATE has
  // 17 bytes, loses 3 and then 6, and leaves the 8 of MAINMENU.
  size_t n = std::strlen(name);
  if (n >= 3 && strncasecmp(name, "ID_", 3) == 0) {
    name += 3;
    n -= 3;
  }
  // n has already been reduced by the prefix, so name + n is still the end of the string. The test
  // for 6 keeps the comparison from starting before the name.
  if (n >= 6 && strcasecmp(name + n - 6, "_STATE") == 0) n -= 6;
  *start = name;
  *length = n;
}

// Works in two passes: first a match on the beginning of the own parts, then, if none is found,
// the fewest edits over the full names. The result is one of the caller's pointers, not a copy.
const char* NearestName(const char* word, const char* const* names, int count) {
  // A name whose own part begins with the word's (ID_OPTIONS_STATE and
  // ID_OPTIONSELECT_STATE) is nearer than any count of edits says.
  const char* part = nullptr;
  size_t partLength = 0;
  NamePart(word, &part, &partLength);
  const char* prefixed = nullptr;
  // A word whose own part is shorter than 3 bytes skips this pass altogether, since so short a
  // beginning would match unrelated names.
  for (int i = 0; i < count && partLength >= 3; ++i) {
    const char* other = nullptr;
    size_t otherLength = 0;
    NamePart(names[i], &other, &otherLength);
    // Comparing over the shorter of the two parts lets either one be the beginning of the other.
    // OPTIONS against OPTIONSELECT compares 7 bytes and matches, and so it would the other way
    // round. Among several matches the shortest full name wins, and the earlier one when the
    // lengths are equal.
    const size_t common = std::min(partLength, otherLength);
    if (common >= 3 && strncasecmp(part, other, common) == 0 &&
        (prefixed == nullptr || std::strlen(names[i]) < std::strlen(prefixed)))
      prefixed = names[i];
  }
  if (prefixed != nullptr) return prefixed;
  const char* nearest = nullptr;
  int best = 0;
  for (int i = 0; i < count; ++i) {
    const int distance = Distance(word, names[i]);
    // The null test takes the first name whatever its distance, so the 0 in best is never
    // compared. With a count of 0 the loop does not run and null is returned.
    if (nearest == nullptr || distance < best) {
      best = distance;
      nearest = names[i];
    }
  }
  return nearest;
}

// Builds the comma-separated list, asks NearestName for a suggestion and reports through
// ReportHostFailure. It only reports: whether the name is in the table is for the caller to have
// decided.
void ReportFrontEndStateFailure(const char* name, const char* const* names, int count) {
  // The list as one text in the host's own memory: the line may be long.
  size_t bytes = 1;
  // Two bytes a name for the ", " and one for the terminator. The first name has no separator, so
  // the sum is 2 more than needed: "A" and "BC" give 8 bytes for the 6 of "A, BC" with its
  // terminator.
  for (int i = 0; i < count; ++i) bytes += std::strlen(names[i]) + 2;
  char* list = static_cast<char*>(std::malloc(bytes));
  // Without memory the failure is still reported, with a general phrase in place of the list.
  if (list != nullptr) {
    // strcat looks for the end of the text already there, so the fresh block must start as an
    // empty string.
    list[0] = '\0';
    for (int i = 0; i < count; ++i) {
      if (i > 0) std::strcat(list, ", ");
      std::strcat(list, names[i]);
    }
  }
  const char* nearest = NearestName(name, names, count);
  // An empty name has nothing to be near to, and an empty table has no nearest name; both get the
  // message without a suggestion.
  if (name[0] == '\0' || nearest == nullptr) {
    ReportHostFailure(kExitBadHostOption, "--frontend-state= needs the name of a front-end state, one of %s",
                      list != nullptr ? list : "the front end's states");
  } else {
    ReportHostFailure(kExitBadHostOption, "--frontend-state=%s is no front-end state; the nearest is %s (one of %s)",
                      name, nearest, list != nullptr ? list : "the front end's states");
  }
  // Freed only after the report, whose arguments include the list. It may be null here, which free
  // accepts.
  std::free(list);
}

// Resets out to its defaults, then walks the words once from left to right: each is tried against
// the host options, then refused if it starts with "--", else kept for the game. For an option
// holding one value, the last one given counts. The text members point into argv, so the argument
// strings must outlive out. The first bad option ends the reading with false, and out then holds
// what was read before it.
bool ReadHostOptions(int argc, const char* const* argv, HostOptions* out) {
  *out = HostOptions();
  // argv[0] is the program's name, so the words start at 1.
  for (int i = 1; i < argc; ++i) {
    // A null entry is read as an empty word. It matches no option and does not start with "--", so
    // it ends up among the game's words as an empty string.
    const char* word = argv[i] != nullptr ? argv[i] : "";
    if (std::strcmp(word, "--help") == 0) {
      // Reading goes on after --help, so a bad option later on the line still makes the result
      // false.
      out->mbHelp = true;
    } else if (const char* folder = ValueOf(word, kContentOption)) {
      if (folder[0] == '\0') {
        ReportHostFailure(kExitBadHostOption, "--content= needs a folder: --content=FOLDER");
        return false;
      }
      out->mpContentFolder = folder;
    } else if (const char* header = ValueOf(word, kArchiveOption)) {
      if (header[0] == '\0' || std::strlen(header) > static_cast<size_t>(kMaxArchiveHeaderBytes)) {
        ReportHostFailure(kExitBadHostOption, "--archive= needs a header name of 1 to %d bytes: --archive=HEADER",
                          kMaxArchiveHeaderBytes);
        return false;
      }
      out->mpArchiveHeader = header;
    } else if (const char* capture = ValueOf(word, kSoundCaptureOption)) {
      if (!CheckOutputFile(capture, kSoundCaptureOption)) return false;
      out->mpSoundCapture = capture;
    } else if (const char* trace = ValueOf(word, kHeapTraceOption)) {
      if (!CheckOutputFile(trace, kHeapTraceOption)) return false;
      out->mpHeapTrace = trace;
    } else if (const char* players = ValueOf(word, kPlayersOption)) {
      // The first byte is tested before the second is read, so an empty value is refused without
      // looking past its end. Exactly one digit is taken: "04" and "12" are refused.
      if (players[0] < '1' || players[0] > '4' || players[1] != '\0') {
        ReportHostFailure(kExitBadHostOption, "--players= needs a whole number from 1 to 4: --players=N");
        return false;
      }
      out->mPlayers = players[0] - '0';
    } else if (const char* mission = ValueOf(word, kMissionOption)) {
      if (!IsMissionName(mission)) {
        ReportHostFailure(kExitBadHostOption,
                          "--mission= needs a mission script name of 1 to %d bytes (letters, digits, '_', '-', "
                          "'.', '/'; no '..'): --mission=NAME",
                          kMaxHostMissionBytes);
        return false;
      }
      out->mpMission = mission;
      // A named mission is entered at once, so the menus are skipped without --skip-menus being
      // given.
      out->mbSkipMenus = true;
    } else if (const char* type = ValueOf(word, kMissionTypeOption)) {
      long value = 0;
      // ReadCount runs first and leaves value at 0 when it fails; an out-of-range number such as
      // 19 shares the same refusal.
      if (!ReadCount(type, &value) || value < 1 || value > kMaxHostMissionType) {
        ReportHostFailure(kExitBadHostOption, "--mission-type= needs a whole number from 1 to %d: --mission-type=N",
                          static_cast<int>(kMaxHostMissionType));
        return false;
      }
      out->mMissionType = static_cast<int32_t>(value);
    } else if (const char* minutes = ValueOf(word, kMinutesOption)) {
      long value = 0;
      if (!ReadCount(minutes, &value) || value < kMinHostMinutes || value > kMaxHostMinutes) {
        ReportHostFailure(kExitBadHostOption, "--minutes= needs a whole number from %d to %d: --minutes=N",
                          static_cast<int>(kMinHostMinutes), static_cast<int>(kMaxHostMinutes));
        return false;
      }
      out->mMinutes = static_cast<int32_t>(value);
    } else if (const char* laps = ValueOf(word, kLapsOption)) {
      long value = 0;
      // Only a text that is no number is refused. ReadCount takes no sign, so "-5" fails here and
      // is not brought up to the minimum.
      if (!ReadCount(laps, &value)) {
        ReportHostFailure(kExitBadHostOption, "--laps= needs a whole number: --laps=N");
        return false;
      }
      if (value < kMinHostLaps || value > kMaxHostLaps) {
        // Laps outside the range are corrected with a message and the run goes on, where the other
        // numeric options refuse: 50 becomes 20 and 0 becomes 1.
        const long kept = value < kMinHostLaps ? kMinHostLaps : kMaxHostLaps;
        std::fprintf(stderr, "zorvex: --laps=%ld is outside %d to %d; the race has %ld laps\n", value,
                     static_cast<int>(kMinHostLaps), static_cast<int>(kMaxHostLaps), kept);
        value = kept;
      }
      out->mLaps = static_cast<int32_t>(value);
    } else if (std::strcmp(word, kSkipMenusOption) == 0) {
      out->mbSkipMenus = true;
    } else if (std::strcmp(word, "--progress") == 0) {
      out->mbProgress = true;
    } else if (std::strcmp(word, "--credits") == 0) {
      out->mbCredits = true;
      // The credits are rolled at once, so this too implies --skip-menus.
      out->mbSkipMenus = true;
    } else if (std::strcmp(word, "--inspector") == 0) {
      out->mbInspector = true;
    } else if (const char* views = ValueOf(word, kDebugDrawOption)) {
      if (!ParseDebugDrawList(views, &out->mDebugDraw)) {
        ReportHostFailure(kExitBadHostOption,
                          "--debug-draw= needs a comma-separated list of collision, boxes, textures, stats: "
                          "--debug-draw=LIST");
        return false;
      }
    } else if (std::strcmp(word, kDevMenuOption) == 0) {
      out->mbDevMenu = true;
    } else if (std::strcmp(word, "--window") == 0) {
      out->mbWindow = true;
    } else if (const char* scale = ValueOf(word, kScaleOption)) {
      // One or two decimal digits, no sign or space.
      const size_t digits = std::strspn(scale, "0123456789");
      // A text of the wrong form becomes 0, which the range test below refuses, so malformed and
      // out-of-range values share one message. At most two digits reach strtol.
      const long value = digits >= 1 && digits <= 2 && scale[digits] == '\0' ? std::strtol(scale, nullptr, 10) : 0;
      if (value < 1 || value > long(Platform::kMaxWindowScale)) {
        ReportHostFailure(kExitBadHostOption, "--scale= needs a whole number from 1 to %u: --scale=N",
                          Platform::kMaxWindowScale);
        return false;
      }
      // Set only once the value has been accepted. The window is implied, so --scale=2 alone opens
      // one.
      out->mbWindow = true;
      out->mWindowScale = uint32_t(value);
    } else if (const char* windowCapture = ValueOf(word, kWindowCaptureOption)) {
      if (!CheckOutputFile(windowCapture, kWindowCaptureOption)) return false;
      out->mbWindow = true;
      out->mpWindowCapture = windowCapture;
    } else if (const char* level = ValueOf(word, kLogOption)) {
      if (!ReadLogLevel(level, &out->mbDebugLog)) {
        ReportHostFailure(kExitBadHostOption, "--log= needs a level, normal or debug: --log=LEVEL");
        return false;
      }
      // mbDebugLog is false both by default and after --log=normal. This flag tells the two apart,
      // so that an explicit level can win over ZORVEX_LOG.
      out->mbLogChosen = true;
    } else if (const char* frames = ValueOf(word, kFramesOption)) {
      // Decimal digits only, no sign or space.
      const size_t digits = std::strspn(frames, "0123456789");
      // As with --scale=, a malformed text becomes 0 and is refused by the range test. Nine digits
      // are just enough for the limit of 100000000; a longer text is refused even if its value is
      // small, such as "0000000060".
      const unsigned long long value =
          digits >= 1 && digits <= 9 && frames[digits] == '\0' ? std::strtoull(frames, nullptr, 10) : 0;
      if (value < 1 || value > kMaxHostFrames) {
        ReportHostFailure(kExitBadHostOption, "--frames= needs a whole number from 1 to %u: --frames=N",
                          static_cast<unsigned>(kMaxHostFrames));
        return false;
      }
      out->mFrames = static_cast<uint32_t>(value);
    } else if (const char* padScript = ValueOf(word, kPadScriptOption)) {
      // This file is read, not written, so it has a message of its own in place of
      // CheckOutputFile, with the same limit on its length.
      if (padScript[0] == '\0' || std::strlen(padScript) > static_cast<size_t>(kMaxHostPathBytes)) {
        ReportHostFailure(kExitBadHostOption, "--pad-script= needs a file name of 1 to %d bytes: --pad-script=FILE",
                          kMaxHostPathBytes);
        return false;
      }
      out->mpPadScript = padScript;
    } else if (const char* state = ValueOf(word, kFrontEndStateOption)) {
      // The name, an empty one too, is checked against the front end's table
      // at start, which this reader does not link.
      out->mpFrontEndState = state;
    } else if (std::strcmp(word, "--state-hash") == 0) {
      out->mbStateHash = true;
    } else if (std::strcmp(word, "--frame-timing") == 0) {
      out->mbFrameTiming = true;
    } else if (const char* shot = ValueOf(word, kScreenshotOption)) {
      // N: decimal digits only, then a comma and the file.
      const size_t digits = std::strspn(shot, "0123456789");
      // The byte after the digits must be the comma. For "120,a.tga" the run is 3 digits long,
      // frame is 120 and the file starts at shot + 4.
      const unsigned long long frame =
          digits >= 1 && digits <= 9 && shot[digits] == ',' ? std::strtoull(shot, nullptr, 10) : 0;
      // The order of the tests matters: a frame of at least 1 proves that shot[digits] is the
      // comma, so reading shot[digits + 1] stays inside the string. For "120" alone frame is 0 and
      // that byte is not read.
      if (frame < 1 || frame > kMaxHostFrames || shot[digits + 1] == '\0') {
        ReportHostFailure(kExitBadHostOption,
                          "--screenshot-at= needs a frame from 1 to %u, a comma and a file: --screenshot-at=N,FILE",
                          static_cast<unsigned>(kMaxHostFrames));
        return false;
      }
      // An empty file name was refused just above, so only the length can fail here.
      if (!CheckOutputFile(shot + digits + 1, kScreenshotOption)) return false;
      // Tested before the store, as both arrays have kMaxScreenshots entries. The ninth use is
      // refused, not dropped.
      if (out->mScreenshotCount == kMaxScreenshots) {
        ReportHostFailure(kExitBadHostOption, "--screenshot-at= is given more than %d times", kMaxScreenshots);
        return false;
      }
      // The frame and its file share one index, so the count goes up only in the second store.
      // Swapping the two lines would put the frame one entry too far.
      out->mScreenshotFrames[out->mScreenshotCount] = static_cast<uint32_t>(frame);
      out->mpScreenshots[out->mScreenshotCount++] = shot + digits + 1;
    } else if (std::strncmp(word, "--", 2) == 0) {
      // The game's own options start with one dash; a word with two is a
      // mistyped host option, or one given its value after a space.
      ReportHostFailure(kExitBadHostOption, "unknown option '%s'; the nearest host option is %s (see --help)", word,
                        NearestOption(word));
      return false;
    } else if (out->mGameWordCount < kMaxGameWords) {
      // The game's words keep their order and are stored as pointers into argv. Once kMaxGameWords
      // are held, further ones are not stored and the reading still succeeds.
      out->mpGameWords[out->mGameWordCount++] = word;
    }
  }
  return true;
}

bool ReadLogLevel(const char* text, bool* debug) {
  // On false, debug keeps the value it had, so a caller can set its default beforehand. The whole
  // text must match: "DEBUG" is taken, "debug2" is not.
  if (text == nullptr) return false;
  if (strcasecmp(text, "debug") == 0) {
    *debug = true;
    return true;
  }
  if (strcasecmp(text, "normal") == 0) {
    *debug = false;
    return true;
  }
  return false;
}

const char* GetUsageText() { return kUsage; }
