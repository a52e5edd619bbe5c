// The session's calls into parts not built yet: each says once, by its
// name, that it did nothing.
#pragma once

// The name must be a string literal (its address marks it as said).
void SessionPending(const char* call);
