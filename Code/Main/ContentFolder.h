// The host's choice of the content folder, the console's "D:" drive.
//
// Rules:
// - The folder comes from --content=FOLDER, else from ZORVEX_CONTENT, else
//   from the default search (the first folder called Content beside or above
//   the program, else in the working folder).
// - A folder named on the command line or in the variable is used or
//   refused, never replaced by another one that happens to exist.
// - A folder that does not exist, is no folder, cannot be opened or holds
//   nothing is a start-up failure: one line naming it and what to do.
// - Main thread, before the game's main runs.
#pragma once

// Makes the chosen folder "D:". False, with the failure reported, when no
// usable folder is there. namedFolder is the --content= value or null.
bool ChooseContentFolder(const char* namedFolder);
