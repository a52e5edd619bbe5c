// Video settings from the environment, or a test's override.
#include "Platform/Video.h"

#include <strings.h>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Platform {

namespace {

struct Settings {
  uint32_t standard;
  uint32_t flags;
};

std::atomic<bool> gOverride{false};
std::atomic<uint32_t> gOverrideStandard{kVideoStandardNtscM};
std::atomic<uint32_t> gOverrideFlags{0};

}  // namespace

// Plain "PAL" is taken as PAL-I too. Null, empty and unknown texts all end at NTSC-M, so a typing
// error is not reported.
uint32_t ParseVideoStandard(const char* text) {
  if (!text) return kVideoStandardNtscM;
  if (strcasecmp(text, "NTSC-J") == 0) return kVideoStandardNtscJ;
  if (strcasecmp(text, "PAL-I") == 0 || strcasecmp(text, "PAL") == 0) return kVideoStandardPalI;
  return kVideoStandardNtscM;
}

uint32_t ParseVideoFlags(const char* text) {
  static const struct {
    const char* name;
    uint32_t bit;
  } kWords[] = {{"widescreen", kVideoFlagWidescreen}, {"720p", kVideoFlagHdtv720p},
                {"1080i", kVideoFlagHdtv1080i},       {"480p", kVideoFlagHdtv480p},
                {"letterbox", kVideoFlagLetterbox},   {"pal60", kVideoFlagPal60}};
  uint32_t flags = 0;
  if (!text) return flags;
  while (*text) {
    const char* end = std::strchr(text, ',');
    const size_t length = end ? size_t(end - text) : std::strlen(text);
    // Equal lengths are required, so "480" does not pass for "480p". Blanks are not trimmed:
    // "widescreen, 720p" yields only 0x01, while "720p,pal60" yields 0x42.
    for (const auto& word : kWords)
      if (std::strlen(word.name) == length && strncasecmp(text, word.name, length) == 0) flags |= word.bit;
    text += length;
    // Steps over a comma but not over the terminating zero, which has to end the loop. Empty
    // entries, as in "720p,,480p", match no word.
    if (*text == ',') ++text;
  }
  return flags;
}

namespace {

const Settings& FromEnvironment() {
  // Initialised once, even when several threads call at the same time; changes to the environment
  // after that are not seen.
  static const Settings settings{ParseVideoStandard(std::getenv(kVideoStandardVariable)),
                                 ParseVideoFlags(std::getenv(kVideoFlagsVariable))};
  return settings;
}

}  // namespace

uint32_t GetVideoStandard() { return gOverride.load() ? gOverrideStandard.load() : FromEnvironment().standard; }

uint32_t GetVideoFlags() { return gOverride.load() ? gOverrideFlags.load() : FromEnvironment().flags; }

void SetVideoOverride(uint32_t standard, uint32_t flags) {
  gOverrideStandard.store(standard);
  gOverrideFlags.store(flags);
  // Set last, so a reader that finds the override on also finds its values stored.
  gOverride.store(true);
}

void ClearVideoOverride() { gOverride.store(false); }

}  // namespace Platform
