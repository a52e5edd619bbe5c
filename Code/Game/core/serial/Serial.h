// The serialisers, the public face of core's serial wing: the serialiser
// base and the objects it saves, the XML and binary serialisers, variants and
// the dynamic creation of classes by name.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely. The
// wing sits on the file layer and below the archive.
#pragma once

#include "core/serial/DynamicCreateManager.h"
#include "core/serial/cBinSerialiser.h"
#include "core/serial/cSerialiseObject.h"
#include "core/serial/cSerialiser.h"
#include "core/serial/cVariant.h"
#include "core/serial/cXMLSerialiser.h"
