// The render library's model wing, its public face: models: the model files,
// loaded models and their meshes, their drawing, placed instances, and the
// model manager.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely.
#pragma once

#include "render/model/ModelInstance.h"
#include "render/model/ModelManager.h"
#include "render/model/RomFile.h"
#include "render/model/cModel.h"
#include "render/model/cModelMesh.h"
