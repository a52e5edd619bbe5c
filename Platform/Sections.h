// Loadable sections stand-in: the parts of the program file that the console
// loads into memory on request by name. Here a section is the content file
// "D:\Sections\<name>.bin", read whole through the files stand-in.
//
// Rules:
// - Names are 1 to kMaxSectionNameBytes letters, digits and underscores, so
//   a name can never reach outside the sections folder.
// - Loading a section that is loaded hands out the same memory and counts
//   one more user; FreeSection drops one and frees the memory with the last.
// - At most kMaxSections sections are loaded at once, each of at most
//   kMaxSectionBytes; more is refused.
// - Any thread may call; the table is locked.
#pragma once

#include <cstdint>

namespace Platform {

constexpr uint32_t kMaxSections = 16;
constexpr uint32_t kMaxSectionNameBytes = 31;
constexpr uint32_t kMaxSectionBytes = 16u << 20;

// The section's bytes, or null when it cannot be read (with a line on the
// debug output). size (may be null) receives the byte count.
const void* LoadSection(const char* name, uint32_t* size);
// False when the section is not loaded.
bool FreeSection(const char* name);

}  // namespace Platform
