// Loads arbitrary bytes as the XML form of a display object whose children
// and strategies are made by class name (classes registered here: a display
// object, the slide, jitter and zoom strategies and one class of no GUI kind),
// then runs the loaded tree through a few frames of the display manager and
// deletes it. Nothing may crash, read out of bounds or keep memory, whatever
// identifiers and classes the file names (objects nested in themselves, one
// object in two places, the wrong kind in a list).
//
// The first byte picks the mode: bit 0 creation on demand, bit 1 a file
// version below 2.0 (the older rectangle field).
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/System.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "gui/display/Display.h"
#include "gui/strategies/Strategies.h"

namespace {

class fzObject : public cDisplayObject {
  DECLARE_DYNCREATE(fzObject)
 public:
  fzObject() : cDisplayObject("ID_NONE") {}
};

class fzSlide : public cDSSlide {
  DECLARE_DYNCREATE(fzSlide)
 public:
  fzSlide() : cDSSlide(0.5f, -0.5f, 1, 0.1f, cDSSlide::kSlideInAndOut, 0.05f) {}
};

class fzJitter : public cDSJitter {
  DECLARE_DYNCREATE(fzJitter)
 public:
  fzJitter() {
    mAmplitudeX = 0.01f;
    mAmplitudeY = 0.1f;
  }
};

class fzZoom : public cDSZoomTransition {
  DECLARE_DYNCREATE(fzZoom)
 public:
  fzZoom() : cDSZoomTransition(0.1f, 0.5f, 1.5f, 3) {}
};

class fzOther : public cSerialiseObject {
  DECLARE_DYNCREATE(fzOther)
 public:
  bool Serialise(cSerialiser* s) override { return s->Serialise("V", &mValue, 0, 9); }
  int32_t mValue = 0;
};

}  // namespace

IMPLEMENT_DYNCREATE(fzObject, cDisplayObject)
IMPLEMENT_DYNCREATE(fzSlide, cDSSlide)
IMPLEMENT_DYNCREATE(fzJitter, cDSJitter)
IMPLEMENT_DYNCREATE(fzZoom, cDSZoomTransition)
IMPLEMENT_DYNCREATE(fzOther, cSerialiseObject)

namespace {
DisplayManager* gManager = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Platform::SetDebugEcho(false);
  gManager = new DisplayManager(4, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const uint8_t mode = data[0];
  std::vector<char> text(data + 1, data + size);
  uint32_t options = cSerialiser::DynCreate;
  if ((mode & 1) != 0) options |= cSerialiser::DynCreateOnDemand;
  const float version = (mode & 2) != 0 ? 1.0f : 2.0f;

  fzObject* root = new fzObject();
  {
    cFixedMemoryStream stream(text.data(), static_cast<uint32_t>(text.size()), static_cast<int32_t>(text.size()),
                              kOpenRead);
    cXMLSerialiser serialiser(&stream, options, version);
    if (serialiser.Open()) {
      root->Serialise(&serialiser);
      serialiser.Close();
    }
  }
  gManager->AddObject(root, cDisplayObjectList::kAddWithFocus);
  for (int frame = 0; frame < 3; ++frame) {
    gManager->Update(1.0f / 60.0f);
    gManager->Render();
  }
  gManager->RemoveObject(root, cDisplayObjectList::kRemoveDestroy);
  gManager->Update(1.0f / 60.0f);
  gManager->IsBusy();
  gManager->DeleteAllObjects();
  return 0;
}
