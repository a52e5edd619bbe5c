// The string library's pattern functions as scripts get them: find, match,
// gmatch and gsub with Lua 5.1's patterns and results, matched by our own
// matcher so that a pattern cannot hang the game.
//
// Rules:
// - Every matching step is charged to the running call's instruction budget
//   (LuaChargeSteps); a backtracking pattern that spends it is stopped with
//   the budget's error. Outside a call from the game one pattern call may
//   take at most kScriptInstructionBudget steps.
// - Captures nest at most kMaxPatternDepth levels deep in the matcher's
//   recursion; deeper patterns are refused with "pattern too complex".
// - Malformed patterns raise Lua's own error texts ("malformed pattern (ends
//   with '%')", "unfinished capture", ...).
#pragma once

struct lua_State;

constexpr int kMaxPatternDepth = 200;
constexpr int kMaxPatternCaptures = 32;

// Replaces string.find, string.match, string.gmatch (and string.gfind, its
// Lua 5.0 name) and string.gsub in the state's string table.
void LuaOpenPatterns(lua_State* state);
