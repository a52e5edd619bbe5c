// Fuzzes the readers of the environment variables: the video standard and
// flags, the language and the user data folder. The input is up to three
// texts separated by zero bytes, each handed to every reader. Every result
// must be one the reader can give: a known standard or language, only known
// flag bits, and a user data folder that is one of the texts as given or with
// its fixed ending.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Files.h"
#include "Platform/Language.h"
#include "Platform/Video.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr uint32_t kKnownFlags = Platform::kVideoFlagWidescreen | Platform::kVideoFlagHdtv720p |
                                 Platform::kVideoFlagHdtv1080i | Platform::kVideoFlagHdtv480p |
                                 Platform::kVideoFlagLetterbox | Platform::kVideoFlagPal60;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> texts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      if (texts.size() < 3) texts.emplace_back();
    } else {
      texts.back() += static_cast<char>(data[i]);
    }
  }
  while (texts.size() < 3) texts.emplace_back();

  for (const std::string& text : texts) {
    const uint32_t standard = Platform::ParseVideoStandard(text.c_str());
    Check(standard >= Platform::kVideoStandardNtscM && standard <= Platform::kVideoStandardPalI);
    Check((Platform::ParseVideoFlags(text.c_str()) & ~kKnownFlags) == 0);
    const uint32_t language = Platform::ParseLanguage(text.c_str());
    Check(language >= Platform::kLanguageEnglish && language <= Platform::kLanguageItalian);
  }

  // The three as the variable, XDG_DATA_HOME and HOME; each may be unset.
  const char* given[3];
  for (int i = 0; i < 3; ++i) given[i] = texts[i].empty() && (size & (1u << i)) ? nullptr : texts[i].c_str();
  char folder[256];
  if (Platform::UserDataFolderFrom(given[0], given[1], given[2], folder, sizeof folder)) {
    const std::string found = folder;
    Check(found == texts[0] || found == texts[1] + "/zorvex" || found == texts[2] + "/.local/share/zorvex");
    Check(!found.empty() && found.size() < sizeof folder);
  }
  return 0;
}
