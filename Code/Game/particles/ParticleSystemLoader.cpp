// ParticleSystemLoader (see ParticleSystemLoader.h).
#include "particles/ParticleSystemLoader.h"

#include <climits>
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "particles/ParticleComponents.h"
#include "particles/ParticleManager.h"
#include "particles/cParticleSystem.h"

namespace {

ParticleSystemLoader* gpLoader = nullptr;

// Put into the name buffers before each read. Load also takes it as the name that ends the list.
constexpr char kInvalid[] = "INVALID";

// A new part of the class named by the current element's "Name", of the
// wanted group; null (with a message for a class of another kind) otherwise.
cParticleComponent* CreatePart(cSerialiser* serialiser, cParticleComponent::Group group, const char* element) {
  char className[ParticleSystemLoader::kClassNameBytes];
  std::strcpy(className, kInvalid);
  serialiser->SerialiseText("Name", className, sizeof className);
  cSerialiseObject* object = DynamicCreateManager::GetInstance()->Create(className, true);
  if (object == nullptr) return nullptr;
  auto* part = dynamic_cast<cParticleComponent*>(object);
  if (part == nullptr || part->GetGroup() != group) {
    DebugPrintf("Particle description: a %s element names '%s', which is not a %s class\n", element, className,
                group == cParticleComponent::kGroupRenderer ? "particle renderer" : "particle behaviour");
    // Deleted through object because part is null when the class is no particle component at all.
    delete object;
    return nullptr;
  }
  return part;
}

// Reads the part; a part that failed has not been handed to the system and
// is deleted here.
bool ReadPart(cParticleComponent* part, cParticleSystem* system, cSerialiser* serialiser) {
  if (part->Read(system, serialiser)) return true;
  // A part linked into a list or installed as the renderer is still referenced by the system, so
  // deleting it here would leave a dangling pointer. A face-me renderer that SetRenderer refused
  // meets neither test and is deleted.
  const bool handedOver = part->mpNext != nullptr || system->GetRenderer() == part;
  if (!handedOver) delete part;
  return false;
}

// Behaviour and Initialiser elements: every sibling must create and read.
bool ReadList(cParticleSystem* system, cSerialiser* serialiser, const char* element, bool required) {
  // An absent element fails the Behaviour list, which is required, and passes the Initialiser
  // list, which is not.
  if (!serialiser->BeginObject(element, cSerialiser::kObjectPlain)) return !required;
  bool ok = true;
  // Stops at the first part that fails, but still reaches EndObject so that the BeginObject above
  // is matched.
  for (bool more = serialiser->FirstSibling(element); more && ok; more = serialiser->NextSibling(element)) {
    cParticleComponent* part = CreatePart(serialiser, cParticleComponent::kGroupBehaviour, element);
    ok = part != nullptr && ReadPart(part, system, serialiser);
  }
  serialiser->EndObject(element);
  return ok;
}

}  // namespace

ParticleSystemLoader::ParticleSystemLoader() {
  // Load creates its parts by class name, so the classes must be registered before a loader is
  // used.
  RegisterParticleClasses();
  gpLoader = this;
}

ParticleSystemLoader::~ParticleSystemLoader() {
  if (gpLoader == this) gpLoader = nullptr;
}

ParticleSystemLoader* ParticleSystemLoader::GetInstance() { return gpLoader; }

bool ParticleSystemLoader::Register(const char* name, cParticleSystem* system) {
  ParticleManager* manager = ParticleManager::GetInstance();
  if (manager == nullptr) {
    DebugPrintf("ParticleSystemLoader: no particle manager for '%s'; deleted\n", name ? name : "");
    // Register takes over the system on this path as well, so a caller must not use or delete it
    // after the call, whatever the result.
    delete system;
    return false;
  }
  return manager->AddSystem(name, system);
}

bool ParticleSystemLoader::ReadBehaviours(cParticleSystem* system, cSerialiser* serialiser) {
  return ReadList(system, serialiser, "Behaviour", true);
}

bool ParticleSystemLoader::ReadInitialisers(cParticleSystem* system, cSerialiser* serialiser) {
  return ReadList(system, serialiser, "Initialiser", false);
}

bool ParticleSystemLoader::ReadRenderer(cParticleSystem* system, cSerialiser* serialiser) {
  if (!serialiser->BeginObject("Renderer", cSerialiser::kObjectPlain)) return false;
  cParticleComponent* part = CreatePart(serialiser, cParticleComponent::kGroupRenderer, "Renderer");
  bool ok = part != nullptr && ReadPart(part, system, serialiser);
  // The first renderer is already installed when a second element is found. The false result makes
  // Load delete the whole system.
  if (ok && serialiser->NextSibling("Renderer")) ok = false;
  serialiser->EndObject("Renderer");
  return ok;
}

bool ParticleSystemLoader::Load(cSerialiser* serialiser) {
  if (serialiser == nullptr || !serialiser->Open()) return false;
  // A file without any particle system is not an error in itself; the result is that of Close.
  if (!serialiser->BeginObject("ParticleSystem", cSerialiser::kObjectPlain)) return serialiser->Close();
  for (bool more = serialiser->FirstSibling("ParticleSystem"); more; more = serialiser->NextSibling("ParticleSystem")) {
    char name[kSystemNameBytes];
    // Name and count are set afresh for every element, so values from the previous system cannot
    // carry over.
    std::strcpy(name, kInvalid);
    int32_t maxParticles = 0;
    serialiser->SerialiseText("Name", name, sizeof name);
    // The full integer range is allowed so that zero and negative counts arrive unchanged at the
    // end-of-list test.
    serialiser->Serialise("MaxParticles", &maxParticles, INT32_MIN, INT32_MAX);
    // The end of the list.
    if (maxParticles <= 0 || std::strcmp(name, kInvalid) == 0) break;

    auto* system = new (std::nothrow) cParticleSystem();
    if (system == nullptr) {
      DebugPrintf("ParticleSystemLoader: no memory for particle system '%s'\n", name);
      // Skips only this system; the loop goes on to the next sibling.
      continue;
    }
    // The three lists are read in this order, and the first failure skips the rest.
    bool ok =
        ReadBehaviours(system, serialiser) && ReadRenderer(system, serialiser) && ReadInitialisers(system, serialiser);
    // Catches a renderer part whose Read succeeded without installing it in the system.
    if (ok && system->GetRenderer() == nullptr) {
      DebugPrintf("ParticleSystemLoader: particle system '%s' has no renderer; dropped\n", name);
      ok = false;
    }
    // The pool is made last, after the parts have been read and have bound their channels.
    if (ok && !system->Init(maxParticles)) {
      DebugPrintf("ParticleSystemLoader: particle system '%s' gets no pool; dropped\n", name);
      ok = false;
    }
    if (ok)
      Register(name, system);
    else
      delete system;
  }
  serialiser->EndObject("ParticleSystem");
  return serialiser->Close();
}

bool ParticleSystemLoader::LoadFile(const char* fileName) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr && fileName != nullptr ? files->Open(fileName, kOpenRead, 0) : nullptr;
  if (stream == nullptr) {
    DebugPrintf("ParticleSystemLoader: cannot open '%s'\n", fileName != nullptr ? fileName : "");
    // Returns before a serialiser is made, since there is no stream to give it.
    return false;
  }
  cXMLSerialiser serialiser(stream, cSerialiser::TextLog, 1.0f);
  serialiser.SetReportMask(cSerialiser::kSeverityMissing);
  return Load(&serialiser);
}
