// The archive, the public face of core's archive wing: the archive store
// and its header formats, the archive file system, prefetched directories and
// the compressed entry stream.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely. The
// wing reads its headers through the serialisers, so it sits above them.
#pragma once

#include "core/archive/ArchiveStore.h"
#include "core/archive/cArchiveFileSystem.h"
