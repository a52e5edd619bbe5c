// Text handling that the XML and binary serialisers share: cutting a text at
// a character boundary to fit a buffer, the bool words, and the copy a
// new-text field receives.
//
// Rules: only for the serialiser forms; texts are UTF-8 and are never cut
// inside a character. Nothing here reports; the callers do.
#pragma once

#include <cstdint>

namespace SerialiserText {

// Bytes of a text of length bytes that fit room bytes without splitting a
// character.
uint32_t FittingBytes(const char* text, uint32_t length, uint32_t room);
// Copies a text of length bytes (not necessarily terminated) into buffer
// (capacity bytes, at least 1) and terminates it; true when it fitted whole.
bool CopyBounded(const char* text, uint32_t length, char* buffer, uint32_t capacity);
// "true" or "false" in any case; false (value unchanged) for anything else.
bool ParseBool(const char* text, bool* value);
// Frees *text (delete[]) and stores a new terminated copy of the length
// bytes (null for the empty text); false when memory runs out.
bool ReplaceWithCopy(char** text, const char* stored, uint32_t length);

}  // namespace SerialiserText
