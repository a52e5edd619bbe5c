// The Lua host, the public face of core's lua wing: the two script states,
// their libraries and the chunk loader.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely.
#pragma once

#include "core/lua/LuaHost.h"
#include "core/lua/LuaLoader.h"
