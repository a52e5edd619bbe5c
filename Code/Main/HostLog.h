// How much the program's log shows, and the environment it names at start.
//
// Rules:
// - The normal level shows one line per start-up stage and every warning
//   and error; the debug level (--log=debug, or ZORVEX_LOG=debug when the
//   option is not given) also shows the trace of each subsystem's start-up.
// - The environment variables the program reads are named once, in one line,
//   with the values in use; a value the program does not know is a warning
//   that says what it does instead. Main thread, at start-up.
#pragma once

struct HostOptions;

// Sets the level from the options and the environment; false, with the
// failure reported, when ZORVEX_LOG holds no level and no --log= overrides it.
bool ChooseLogLevel(const HostOptions& options);

void LogEnvironment();
