// The GUI's widgets, the public face of gui's widgets wing: text objects,
// labels, widgets and the button legend.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely. The wing sits on the display tree
// and its strategies.
#pragma once

#include "gui/widgets/cButtonLegend.h"
#include "gui/widgets/cDOLabel.h"
#include "gui/widgets/cDOString.h"
#include "gui/widgets/cDOWidget.h"
