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
// - Precompiled chunks load from those names only. Lua's loader of them is
//   no safe parser of damaged or hostile bytes, so a source name that holds
//   one, and loadstring, load or a start-up message given one, are refused
//   with a Lua error (kPrecompiledRefusedText).
// - Chunks are handed to Lua in pieces of at most kChunkPieceBytes.
#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;
class HeapInterface;

constexpr int32_t kChunkPieceBytes = 512;

// The message of a refused precompiled chunk, with where it came from.
constexpr const char* kPrecompiledRefusedText = "%s: precompiled chunks load only from files whose names end in c or C";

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
