// The maths value types in one include, for files that use many of them.
// Files that need one or two types include their own headers instead.
#pragma once

#include "Kiln/MathsScalar.h"
#include "Kiln/cARGB.h"
#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cMatrix43.h"
#include "Kiln/cMatrix44.h"
#include "Kiln/cOBBox.h"
#include "Kiln/cPlane.h"
#include "Kiln/cQuat.h"
#include "Kiln/cRect.h"
#include "Kiln/cSphere.h"
#include "Kiln/cVector.h"
