// The host program's exit codes and its failure line. A start-up failure the
// program cannot get past is reported once, as one line that says what
// failed, which file or folder, and what to do; the first code reported is
// the program's exit code.
//
// Rules:
// - Main thread only. The in-game reports of the game's own parts (warnings,
//   the disk-error screen) are not failures of the host and stay as they are.
#pragma once

enum HostExitCode : int {
  kExitDone = 0,           // the main loop ended and the shutdown ran
  kExitNoHeap = 1,         // the own heap could not be reserved
  kExitBadHostOption = 2,  // a host option is malformed (--content= without a folder, --scale=0)
  kExitContentFolder = 3,  // the content folder is missing, not a folder, unreadable or empty
  kExitArchive = 4,        // the archive header or its data file cannot be used
  kExitStartupScript = 5,  // the start-up script cannot be read, does not compile or fails
  kExitCapture = 6,        // a capture the options asked for could not be saved at the end
  kExitMission = 7,        // headless: the mission script cannot be read, does not compile or fails
};

// Prints "zorvex: " and the formatted text as one line, however long (a long
// path never cuts off the advice after it); keeps code as the exit code
// unless an earlier failure set one.
void ReportHostFailure(HostExitCode code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// kExitDone, or the code of the first failure reported.
HostExitCode GetHostExitCode();
