// The host's choice of the content folder (see ContentFolder.h).
#include "Code/Main/ContentFolder.h"

#include <cstring>

#include "Code/Main/HostExit.h"
#include "Kiln/DebugOutput.h"
#include "Kiln/strformat.h"
#include "Platform/Files.h"
#include "Platform/System.h"

namespace {

// Counts the terminating zero, so the longest name accepted is 4095 bytes.
constexpr int kHostPathBytes = 4096;

// Where the folder came from and what to do when it is unusable.
struct FolderSource {
  // Both texts are fitted into the one line Refuse builds: the origin in brackets after the
  // folder's name, the remedy after the semicolon. They are therefore phrases without a closing
  // full stop.
  const char* mpOrigin;
  const char* mpRemedy;
};

constexpr FolderSource kNamedByOption{
    "given by --content=",
    "name a content folder with --content=FOLDER (tools/make_content.py makes the demo content in Content/)"};
constexpr FolderSource kNamedByVariable{"named by ZORVEX_CONTENT",
                                        "point ZORVEX_CONTENT at a content folder, or unset it to use Content/"};
constexpr FolderSource kFoundBySearch{"found beside or above the program",
                                      "make the demo content there with tools/make_content.py, or name another "
                                      "folder with --content=FOLDER"};

// The result is false in every case, so a caller can report and fail in one return statement. The
// problem text must read on from the folder's name, as in "the content folder 'X' (given by
// --content=) does not exist; ...".
bool Refuse(const char* folder, const FolderSource& source, const char* problem) {
  ReportHostFailure(kExitContentFolder, "the content folder '%s' (%s) %s; %s", folder, source.mpOrigin, problem,
                    source.mpRemedy);
  return false;
}

}  // namespace

bool ChooseContentFolder(const char* namedFolder) {
  const char* variable = Platform::GetEnvironment(Platform::kContentRootVariable);
  // Declared at function level because folder may point into it until the last message is printed.
  char found[kHostPathBytes];
  const char* folder = namedFolder;
  const FolderSource* source = &kNamedByOption;
  // A variable that is set but empty counts as unset and falls through to the search.
  if (folder == nullptr && variable != nullptr && variable[0] != '\0') {
    folder = variable;
    source = &kNamedByVariable;
  } else if (folder == nullptr) {
    if (!Platform::FindDefaultContentFolder(found, sizeof found)) {
      // Reported directly, since Refuse needs a folder to name and the search gave none.
      ReportHostFailure(kExitContentFolder,
                        "no content folder: none called Content beside or above the program or in the working "
                        "folder; make the demo content with tools/make_content.py, or name a folder with "
                        "--content=FOLDER or ZORVEX_CONTENT");
      return false;
    }
    folder = found;
    source = &kFoundBySearch;
  }

  // A name past the system's path limit would read as a folder that cannot
  // be opened.
  if (std::strlen(folder) >= static_cast<size_t>(kHostPathBytes)) {
    char problem[96];
    strnformat(problem, sizeof problem, "is too long a name (%zu bytes; at most %d)", std::strlen(folder),
               kHostPathBytes - 1);
    return Refuse(folder, *source, problem);
  }
  switch (Platform::CheckHostFolder(folder)) {
    case Platform::kErrorSuccess: break;
    case Platform::kErrorPathNotFound: return Refuse(folder, *source, "does not exist");
    case Platform::kErrorNotADirectory: return Refuse(folder, *source, "is a file, not a folder");
    case Platform::kErrorAccessDenied: return Refuse(folder, *source, "cannot be read (permission denied)");
    default: return Refuse(folder, *source, "cannot be opened");
  }
  // Has to come before the listing below, which reaches the folder through "D:".
  if (!Platform::SetContentRoot(folder)) return Refuse(folder, *source, "cannot be opened");

  Platform::FindData entry;
  // One entry of any kind is enough; what the folder holds is not examined here.
  const Platform::FindHandle find = Platform::FindFirst("D:\\*", &entry);
  if (!find) {
    // Read straight after the failed search, before another file call can replace it. It separates
    // an empty folder from one that cannot be listed.
    const uint32_t error = Platform::LastFileError();
    return Refuse(folder, *source,
                  error == Platform::kErrorFileNotFound || error == Platform::kErrorNoMoreFiles
                      ? "is empty"
                      : "cannot be read (its entries cannot be listed)");
  }
  Platform::FindClose(find);

  char root[kHostPathBytes];
  // Prints the root as the platform reports it, or the chosen name if that cannot be had.
  DebugPrintf("Start-up: content folder %s (%s)\n", Platform::GetContentRoot(root, sizeof root) ? root : folder,
              source->mpOrigin);
  return true;
}
