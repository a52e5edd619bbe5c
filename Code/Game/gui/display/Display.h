// The display tree, the public face of gui's display wing: display objects,
// their child lists, strategies and property lists, drawing contexts,
// messages and listeners, the top-level page, the pad translators, the
// unsafe-region overlay and the display manager that owns them all.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely. The
// wing sits on the base and text wings. The debug inspector stands above
// it: the manager reaches it only through DebugInspector.
#pragma once

#include "gui/display/DebugInspector.h"
#include "gui/display/DisplayManager.h"
#include "gui/display/cDSUnsafeRegion.h"
#include "gui/display/cDisplayContext.h"
#include "gui/display/cDisplayMessage.h"
#include "gui/display/cDisplayObject.h"
#include "gui/display/cDisplayObjectBase.h"
#include "gui/display/cDisplayObjectList.h"
#include "gui/display/cDisplayStrategy.h"
#include "gui/display/cNavigationInput.h"
#include "gui/display/cPropertyList.h"
#include "gui/display/cTopLevelPage.h"
