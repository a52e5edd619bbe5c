// The libraries a script state offers: Lua's base (with coroutines), string
// and math, and this program's own io and os tables.
//
// Scripts reach nothing of the host beyond the game's content:
// - print writes to LuaPrint; loadfile, dofile and require read through the
//   file-system manager (LuaLoadFile), never standard input. require runs a
//   module once and keeps its result; its search path is the global
//   LUA_PATH, never the host's environment. Precompiled chunks load only
//   from file names ending in c or C: a source name holding one, and
//   loadstring or load given one, are refused, and so is one from anywhere
//   but the game's content (LuaLoader.h). string.dump is nil.
// - io opens files through the file-system manager only, so every name is a
//   content path (or a "SYSTEM|path" name of a registered file system) and
//   nothing outside the roots can be named. Writes go only to the user's
//   drives (IsScriptWritableName); a write open of anything else gives nil,
//   "name: Permission denied" and 13. Failures give nil, the text and the
//   error number, as Lua's io does; close of a file whose write failed too. io.write goes to
//   LuaPrint; there is no console input, no io.popen, io.tmpfile, io.input
//   or io.output.
// - os offers only difftime, execute, exit, getenv and tmpname; execute and
//   getenv do nothing, tmpname names a file below "Temp" in the content
//   without creating it.
#pragma once

struct lua_State;

// Opens base, io, string, math and os, in that order, into the state.
void LuaOpenLibraries(lua_State* state);
