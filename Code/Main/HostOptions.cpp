// The host's options and the --help text (see HostOptions.h).
#include "Code/Main/HostOptions.h"

#include <cstdlib>
#include <cstring>

#include "Code/Main/HostExit.h"
#include "Platform/Sdl/SdlHost.h"

namespace {

constexpr const char* kContentOption = "--content=";
constexpr const char* kArchiveOption = "--archive=";
constexpr const char* kSoundCaptureOption = "--sound-capture=";
constexpr const char* kScaleOption = "--scale=";
constexpr const char* kWindowCaptureOption = "--window-capture=";

// The value after prefix when word starts with it, else null.
const char* ValueOf(const char* word, const char* prefix) {
  const size_t length = std::strlen(prefix);
  return std::strncmp(word, prefix, length) == 0 ? word + length : nullptr;
}

constexpr const char kUsage[] =
    "usage: zorvex [host options] [game options]\n"
    "\n"
    "Host options (taken out before the game sees its command line):\n"
    "  --help             print this text and exit\n"
    "  --content=FOLDER   read the content from FOLDER; without it from the folder\n"
    "                     that ZORVEX_CONTENT names, else from the first folder\n"
    "                     called Content beside or above the program\n"
    "  --archive=HEADER   mount the archive header HEADER of the content folder in\n"
    "                     place of archive.xml; a name containing .bin is read in\n"
    "                     the binary form (no effect with -noarchive)\n"
    "  --sound-capture=FILE\n"
    "                     write the sound mix to FILE as a six-channel WAV\n"
    "  --window           show the game in a window (needs a display) and play its\n"
    "                     sound on the default audio device; without it the game\n"
    "                     runs headless. The window can be resized and keeps the\n"
    "                     picture's shape; F11 switches full screen; closing it\n"
    "                     ends the game. Without a display or an audio device the\n"
    "                     game says so and runs without them\n"
    "  --scale=N          the window starts at N times the 640x480 picture (1 to\n"
    "                     8; implies --window)\n"
    "  --window-capture=FILE\n"
    "                     when the game ends, write the window's picture to FILE\n"
    "                     (an uncompressed Targa) and say whether it equals the\n"
    "                     front buffer through the gamma ramp (implies --window)\n"
    "\n"
    "Game options (the launch command line: the first 255 bytes and 22 words are\n"
    "read, options are compared without regard to case, unknown words ignored):\n"
    "  -script NAME       the start-up script (default scripts\\startup.luc)\n"
    "  -noarchive         read loose files from the content folder, no archive\n"
    "  -archive           read the files the archive holds from it (the default);\n"
    "                     loose copies of them are then not read\n"
    "  -host devkit       run as a development kit\n"
    "  -host teststation HOSTNAME\n"
    "                     run as a test station (else as a retail console)\n"
    "\n"
    "Environment: ZORVEX_CONTENT (the content folder), ZORVEX_USER_DATA (the\n"
    "folder of the save drive), ZORVEX_VIDEO_STANDARD (NTSC-M, NTSC-J or PAL-I),\n"
    "ZORVEX_VIDEO_FLAGS (widescreen,720p,1080i,480p,letterbox,pal60).\n"
    "\n"
    "Exit codes: 0 done; 1 no memory for the heap; 2 a host option without its\n"
    "value or with one out of range; 3 the content folder is missing, not a\n"
    "folder or empty; 4 the archive cannot be used; 5 the start-up script cannot\n"
    "be read, does not compile or fails.\n";

}  // namespace

bool ReadHostOptions(int argc, const char* const* argv, HostOptions* out) {
  *out = HostOptions();
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i] != nullptr ? argv[i] : "";
    if (std::strcmp(word, "--help") == 0) {
      out->mbHelp = true;
    } else if (const char* folder = ValueOf(word, kContentOption)) {
      if (folder[0] == '\0') {
        ReportHostFailure(kExitBadHostOption, "--content= needs a folder: --content=FOLDER");
        return false;
      }
      out->mpContentFolder = folder;
    } else if (const char* header = ValueOf(word, kArchiveOption)) {
      if (header[0] == '\0' || std::strlen(header) > static_cast<size_t>(kMaxArchiveHeaderBytes)) {
        ReportHostFailure(kExitBadHostOption, "--archive= needs a header name of 1 to %d bytes: --archive=HEADER",
                          kMaxArchiveHeaderBytes);
        return false;
      }
      out->mpArchiveHeader = header;
    } else if (const char* capture = ValueOf(word, kSoundCaptureOption)) {
      if (capture[0] == '\0') {
        ReportHostFailure(kExitBadHostOption, "--sound-capture= needs a file: --sound-capture=FILE");
        return false;
      }
      out->mpSoundCapture = capture;
    } else if (std::strcmp(word, "--window") == 0) {
      out->mbWindow = true;
    } else if (const char* scale = ValueOf(word, kScaleOption)) {
      // One or two decimal digits, no sign or space.
      const size_t digits = std::strspn(scale, "0123456789");
      const long value = digits >= 1 && digits <= 2 && scale[digits] == '\0' ? std::strtol(scale, nullptr, 10) : 0;
      if (value < 1 || value > long(Platform::kMaxWindowScale)) {
        ReportHostFailure(kExitBadHostOption, "--scale= needs a whole number from 1 to %u: --scale=N",
                          Platform::kMaxWindowScale);
        return false;
      }
      out->mbWindow = true;
      out->mWindowScale = uint32_t(value);
    } else if (const char* windowCapture = ValueOf(word, kWindowCaptureOption)) {
      if (windowCapture[0] == '\0') {
        ReportHostFailure(kExitBadHostOption, "--window-capture= needs a file: --window-capture=FILE");
        return false;
      }
      out->mbWindow = true;
      out->mpWindowCapture = windowCapture;
    } else if (out->mGameWordCount < kMaxGameWords) {
      out->mpGameWords[out->mGameWordCount++] = word;
    }
  }
  return true;
}

const char* GetUsageText() { return kUsage; }
