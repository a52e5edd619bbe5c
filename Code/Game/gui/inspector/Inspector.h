// The debug inspector, the public face of gui's inspector wing: its pages,
// the rows that show and edit live fields, and the serialiser that fills a
// page from an object's fields.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely. The wing is the
// highest of the GUI: nothing else in gui includes it.
#pragma once

#include "gui/inspector/DebugPage.h"
#include "gui/inspector/DebugPageSerialiser.h"
#include "gui/inspector/DebugRows.h"
