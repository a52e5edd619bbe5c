// Video settings stand-in: the console's video standard and video flags, as
// the owner set them in the console's settings. Here they come from the
// environment (ZORVEX_VIDEO_STANDARD: "NTSC-M", "NTSC-J" or "PAL-I";
// ZORVEX_VIDEO_FLAGS: a comma-separated list of "widescreen", "720p",
// "1080i", "480p", "letterbox", "pal60"), or from a test's override.
//
// Rules:
// - The console's numbers are kept: standards 1 to 3, flag bits as below.
// - Unknown words are ignored; without settings the console is an NTSC-M
//   one with no flags.
// - Read once on first use; an override replaces them until cleared.
#pragma once

#include <cstdint>

namespace Platform {

constexpr uint32_t kVideoStandardNtscM = 1;
constexpr uint32_t kVideoStandardNtscJ = 2;
constexpr uint32_t kVideoStandardPalI = 3;

constexpr uint32_t kVideoFlagWidescreen = 0x01;
constexpr uint32_t kVideoFlagHdtv720p = 0x02;
constexpr uint32_t kVideoFlagHdtv1080i = 0x04;
constexpr uint32_t kVideoFlagHdtv480p = 0x08;
constexpr uint32_t kVideoFlagLetterbox = 0x10;
constexpr uint32_t kVideoFlagPal60 = 0x40;

constexpr const char* kVideoStandardVariable = "ZORVEX_VIDEO_STANDARD";
constexpr const char* kVideoFlagsVariable = "ZORVEX_VIDEO_FLAGS";

uint32_t GetVideoStandard();
uint32_t GetVideoFlags();

// The readers of the two variables' texts (null: unset): a standard's name
// in any case, else NTSC-M; flag words separated by commas, unknown words
// left out.
uint32_t ParseVideoStandard(const char* text);
uint32_t ParseVideoFlags(const char* text);

// Tests: report these values from now on; ClearVideoOverride returns to the
// settings.
void SetVideoOverride(uint32_t standard, uint32_t flags);
void ClearVideoOverride();

}  // namespace Platform
