// Launch data made from the program's arguments.
#include "Platform/Launch.h"

#include <cstring>

namespace Platform {

namespace {

// Keeps one fixed, zero-filled buffer of joined arguments and a flag that tells whether it holds
// launch data; SetLaunchArguments must run before GetLaunchInfo can succeed.
char sLaunchText[kLaunchDataBytes] = {};
bool sHasLaunchData = false;

}  // namespace

void SetLaunchArguments(int count, const char* const* arguments) {
  std::memset(sLaunchText, 0, sizeof(sLaunchText));
  sHasLaunchData = count > 0 && arguments != nullptr;
  if (!sHasLaunchData) return;
  size_t used = 0;
  // The last byte is never written, so the cleared buffer stays terminated even when the text is
  // cut.
  const size_t limit = kLaunchDataBytes - 1;
  for (int i = 0; i < count && used < limit; ++i) {
    if (i > 0) sLaunchText[used++] = ' ';
    const char* word = arguments[i] != nullptr ? arguments[i] : "";
    for (; *word != '\0' && used < limit; ++word) sLaunchText[used++] = *word;
  }
}

uint32_t GetLaunchInfo(uint32_t* kind, char* data) {
  if (!sHasLaunchData) return kErrorNotFound;
  if (kind != nullptr) *kind = kLaunchDataCommandLine;
  // Copies the whole block, so `data` needs room for kLaunchDataBytes.
  if (data != nullptr) std::memcpy(data, sLaunchText, kLaunchDataBytes);
  return 0;
}

}  // namespace Platform
