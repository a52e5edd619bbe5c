// The file layer, the public face of core's files wing: streams, the file
// systems and their manager, search paths, path utilities, error codes and
// open modes, memory blocks, the heap-placement brackets and the background
// loader.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely.
#pragma once

#include "core/files/BackgroundLoader.h"
#include "core/files/FileModes.h"
#include "core/files/HeapPlacement.h"
#include "core/files/PathUtils.h"
#include "core/files/cDynamicMemoryStream.h"
#include "core/files/cFileSystem.h"
#include "core/files/cFileSystemManager.h"
#include "core/files/cFixedMemoryStream.h"
#include "core/files/cHostFileSystem.h"
#include "core/files/cMemFileSystem.h"
#include "core/files/cMemoryBlock.h"
#include "core/files/cNullStream.h"
#include "core/files/cSearchPathTable.h"
#include "core/files/cStream.h"
#include "core/files/cStreamProxy.h"
#include "core/files/cSyncStream.h"
