// Console language stand-in: the language the owner chose in the console's
// settings. Here it comes from the environment (ZORVEX_LANGUAGE: "english",
// "japanese", "german", "french", "spanish" or "italian", in any letter
// case), or from a test's override.
//
// Rules:
// - The console's numbers are kept (1 English ... 6 Italian).
// - An unknown or missing setting is English.
// - Read once on first use; an override replaces it until cleared.
#pragma once

#include <cstdint>

namespace Platform {

constexpr uint32_t kLanguageEnglish = 1;
constexpr uint32_t kLanguageJapanese = 2;
constexpr uint32_t kLanguageGerman = 3;
constexpr uint32_t kLanguageFrench = 4;
constexpr uint32_t kLanguageSpanish = 5;
constexpr uint32_t kLanguageItalian = 6;

constexpr const char* kLanguageVariable = "ZORVEX_LANGUAGE";

uint32_t GetConsoleLanguage();
// The reader of the variable's text (null: unset): a language's English name
// in any case, else English.
uint32_t ParseLanguage(const char* text);

// Tests: report this language from now on; ClearLanguageOverride returns to
// the setting.
void SetLanguageOverride(uint32_t language);
void ClearLanguageOverride();

}  // namespace Platform
