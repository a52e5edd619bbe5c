// The console language from the environment, or a test's override.
#include "Platform/Language.h"

#include <strings.h>
#include <atomic>
#include <cstdlib>

namespace Platform {

namespace {

// Answers the language query from two sources: an override while its flag is set, else the
// environment's value, parsed on the first query and kept in a function-local static. Later
// changes to the variable therefore have no effect.
std::atomic<bool> gOverride{false};
std::atomic<uint32_t> gOverrideLanguage{kLanguageEnglish};

}  // namespace

uint32_t ParseLanguage(const char* text) {
  static const struct {
    const char* name;
    uint32_t language;
  } kNames[] = {{"english", kLanguageEnglish}, {"japanese", kLanguageJapanese}, {"german", kLanguageGerman},
                {"french", kLanguageFrench},   {"spanish", kLanguageSpanish},   {"italian", kLanguageItalian}};
  if (!text) return kLanguageEnglish;
  for (const auto& entry : kNames)
    if (strcasecmp(text, entry.name) == 0) return entry.language;
  return kLanguageEnglish;
}

uint32_t GetConsoleLanguage() {
  static const uint32_t fromEnvironment = ParseLanguage(std::getenv(kLanguageVariable));
  return gOverride.load() ? gOverrideLanguage.load() : fromEnvironment;
}

void SetLanguageOverride(uint32_t language) {
  // The language is stored before the flag, so a thread that sees the flag set also sees this
  // language.
  gOverrideLanguage.store(language);
  gOverride.store(true);
}

void ClearLanguageOverride() { gOverride.store(false); }

}  // namespace Platform
