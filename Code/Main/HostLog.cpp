// The log's level and the environment line (see HostLog.h).
#include "Code/Main/HostLog.h"

#include <strings.h>

#include <cstring>

#include "Code/Main/HostExit.h"
#include "Code/Main/HostOptions.h"
#include "Kiln/DebugOutput.h"
#include "Kiln/strformat.h"
#include "Platform/Files.h"
#include "Platform/Language.h"
#include "Platform/System.h"
#include "Platform/Video.h"

namespace {

constexpr const char* kLogVariable = "ZORVEX_LOG";

// This table and the next serve only to decide whether a value earns a warning; nothing here sets
// the standard or the flags.
constexpr const char* kStandards[] = {"NTSC-M", "NTSC-J", "PAL-I", "PAL"};
constexpr const char* kFlagWords[] = {"widescreen", "720p", "1080i", "480p", "letterbox", "pal60"};
// The order matters: LanguageName takes entry language - 1, so 1 gives english and 6 gives
// italian.
constexpr const char* kLanguages[] = {"english", "japanese", "german", "french", "spanish", "italian"};

// Matches whole words, ignoring case. The lengths must agree first, so "480" does not pass for
// "480p", and text may run on past length, as a word inside a comma list does.
template <size_t N>
bool Known(const char* text, size_t length, const char* const (&names)[N]) {
  for (const char* name : names)
    if (std::strlen(name) == length && strncasecmp(text, name, length) == 0) return true;
  return false;
}

// The first word of a comma list that is none of the flags, or null.
const char* UnknownFlag(const char* text, size_t* length) {
  while (*text != '\0') {
    *length = std::strcspn(text, ",");
    // Empty words are skipped: in "720p,,wide" the first word is known, the second has length 0,
    // and "wide" is returned with length 4. The result points into the list and is not ended
    // there, so the caller needs the length.
    if (*length > 0 && !Known(text, *length, kFlagWords)) return text;
    text += *length;
    if (*text == ',') ++text;
  }
  return nullptr;
}

const char* LanguageName(uint32_t language) {
  return language >= 1 && language <= 6 ? kLanguages[language - 1] : "english";
}

}  // namespace

// A level given as an option wins, and the variable is then not even read, so a bad value in it
// cannot stop the start. An unset or empty variable means the normal level.
bool ChooseLogLevel(const HostOptions& options) {
  bool debug = false;
  if (options.mbLogChosen) {
    debug = options.mbDebugLog;
  } else if (const char* level = Platform::GetEnvironment(kLogVariable); level != nullptr && level[0] != '\0') {
    if (!ReadLogLevel(level, &debug)) {
      ReportHostFailure(kExitBadHostOption, "%s='%s' is no log level; set it to normal or debug, or unset it",
                        kLogVariable, level);
      // Leaves before ShowDebugTraces, so a refused value changes nothing about the log.
      return false;
    }
  }
  ShowDebugTraces(debug);
  return true;
}

void LogEnvironment() {
  const char* const kNames[] = {Platform::kContentRootVariable,   Platform::kUserDataVariable,
                                Platform::kVideoStandardVariable, Platform::kVideoFlagsVariable,
                                Platform::kLanguageVariable,      kLogVariable};
  char line[kDebugLineBytes];
  int used = strnformat(line, sizeof line, "Start-up: environment");
  int set = 0;
  for (const char* name : kNames) {
    const char* value = Platform::GetEnvironment(name);
    // Only an unset variable is left out; one set to an empty text is listed as ''.
    if (value == nullptr) continue;
    // The comma goes before each entry but the first, giving "environment A='x', B='y'".
    used += strnformat(line + used, int(sizeof line) - used, "%s %s='%s'", set == 0 ? "" : ",", name, value);
    ++set;
  }
  if (set == 0) strnformat(line + used, int(sizeof line) - used, ": none of the ZORVEX_ variables is set");
  DebugPrintf("%s\n", line);

  const char* standard = Platform::GetEnvironment(Platform::kVideoStandardVariable);
  // An empty value matches no name, so it is warned about here, while an empty flag list below
  // holds no word and passes silently.
  if (standard != nullptr && !Known(standard, std::strlen(standard), kStandards)) {
    DebugPrintf("Start-up: warning: %s='%s' is not NTSC-M, NTSC-J or PAL-I; the console is NTSC-M\n",
                Platform::kVideoStandardVariable, standard);
  }
  const char* flags = Platform::GetEnvironment(Platform::kVideoFlagsVariable);
  size_t length = 0;
  // Only the first unknown word is named, even when the list holds several.
  if (const char* word = flags != nullptr ? UnknownFlag(flags, &length) : nullptr) {
    DebugPrintf(
        "Start-up: warning: %s holds '%.*s', which is none of widescreen, 720p, 1080i, 480p, letterbox, pal60; "
        "it is left out\n",
        Platform::kVideoFlagsVariable, static_cast<int>(length), word);
  }
  const char* language = Platform::GetEnvironment(Platform::kLanguageVariable);
  if (language != nullptr && !Known(language, std::strlen(language), kLanguages)) {
    DebugPrintf(
        "Start-up: warning: %s='%s' is none of english, japanese, german, french, spanish, italian; the console "
        "is English\n",
        Platform::kLanguageVariable, language);
  } else if (language != nullptr) {
    // Names the language the platform reports, not the variable's text; a number outside 1 to 6
    // shows as english.
    DebugPrintf(
        "Start-up: console language %s; the start-up's text strings are en_US until the front end's boot loads "
        "the table of the console's language\n",
        LanguageName(Platform::GetConsoleLanguage()));
  }
}
