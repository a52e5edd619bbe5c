// Lua's memory and its chunk loader: every Lua allocation goes to a heap of
// the program, and scripts are read through the program's file systems.
//
// Rules:
// - The allocator's user word is the HeapInterface to use; null uses the C
//   runtime's allocator (tests and tools without the program heap).
// - A failed allocation returns null and leaves the old block untouched (Lua
//   raises its memory error); a shrink that cannot get a new block keeps the
//   old, larger one, because Lua 5.1 requires shrinking to succeed.
// - File names ending in 'c' or 'C' are precompiled chunks (".luc", made by
//   luac5.1): the whole file is the chunk. Other names are source text. Lua
//   itself tells a precompiled chunk from text by its signature, so a ".luc"
//   that holds source text loads as well.
// - Precompiled chunks load from those names only, and only from the game's
//   own content: the archive or the content folder (drive D:), which scripts
//   cannot write. Lua's loader of them is no safe parser of damaged or
//   hostile bytes, so a source name that holds one, loadstring, load or a
//   start-up message given one (kPrecompiledRefusedText), and one on any
//   other drive or file system, the user's drives and memory files included
//   (kPrecompiledOutsideContentText), are refused with a Lua error. A name
//   ending in c outside the content still loads source text.
// - Scripts write only to the user's drives (the save drive U: and any
//   other drive but the content's), never the content: a script that could
//   write there could plant a chunk the next start runs.
// - Chunks are handed to Lua in pieces of at most kChunkPieceBytes.
#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;
class HeapInterface;

constexpr int32_t kChunkPieceBytes = 512;

// The message of a refused precompiled chunk, with where it came from.
constexpr const char* kPrecompiledRefusedText = "%s: precompiled chunks load only from files whose names end in c or C";

// The message of a precompiled chunk refused because it does not come from
// the game's content.
constexpr const char* kPrecompiledOutsideContentText = "%s: precompiled chunks load only from the game's content";

// Whether a file-system name ("SYSTEM|path" or a bare path) reads from the
// game's content: a file system whose platform paths lie on the content
// drive D: (the content folder, the archive over it).
bool IsContentName(const char* name);
// Whether a script may open the name for writing: a file system whose
// platform paths lie on a drive other than the content's. Memory files and
// names no file system accepts are refused.
bool IsScriptWritableName(const char* name);

// Lua's allocation function (lua_Alloc): newSize 0 frees, anything else
// reallocates.
void* LuaAllocate(void* heap, void* block, size_t oldSize, size_t newSize);
// newSize bytes from the heap (or the C runtime), the smaller size copied
// from the old block, which is then freed. Null on failure (old block kept).
void* LuaRealloc(HeapInterface* heap, void* block, size_t oldSize, size_t newSize);
void LuaFree(HeapInterface* heap, void* block);

// A state whose allocations go to heap (null: the C runtime).
lua_State* LuaNewState(HeapInterface* heap);

// The program's luaL_loadfile: pushes the compiled chunk and returns 0, or
// pushes the error text and returns LUA_ERRFILE ("cannot read %s: %s"),
// LUA_ERRSYNTAX (a syntax error, or a precompiled chunk under a source name)
// or LUA_ERRMEM. The chunk is named "@" + fileName.
int LuaLoadFile(lua_State* state, const char* fileName);

// Whether bytes start as a precompiled chunk does (Lua's signature byte).
bool IsPrecompiledChunk(const char* bytes, size_t size);

// Compiles source text held in memory, as luaL_loadbuffer does, but refuses
// a precompiled chunk (LUA_ERRSYNTAX, the message names `where`). The text
// is handed over in pieces like a file's.
int LuaLoadSource(lua_State* state, const char* text, size_t size, const char* chunkName, const char* where);
