// The file name of a full-screen movie: the name given by the front end or a
// script, with the suffix of the display's video standard. Movies come in a
// 60 Hz ("-ntsc.xmv") and a 50 Hz ("-pal.xmv") cut; any refresh rate other
// than 60 counts as 50 Hz.
#pragma once

#include <cstdint>

constexpr int32_t kMoviePathBytes = 64;

// Writes name + suffix into out (kMoviePathBytes bytes). False, with a
// message and out empty, when they do not fit together: a cut name would
// name another movie.
bool BuildMoviePath(const char* name, uint32_t refreshRateHz, char out[kMoviePathBytes]);
