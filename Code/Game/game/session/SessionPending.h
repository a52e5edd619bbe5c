// What the session's files share among themselves: the calls into parts
// not built yet, each of which says once, by its name, that it did
// nothing, and the closing of the loader page.
#pragma once

// The name must be a string literal (its address marks it as said).
void SessionPending(const char* call);

// Posts "shizzle", removes "IDLOADER" from the display manager and stops
// the loading screen thread.
void CloseLoaderPage();
