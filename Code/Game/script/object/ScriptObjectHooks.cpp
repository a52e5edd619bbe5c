// What the level and the session ask of the scripted objects: the level's
// SCRIPT and PHYSICAL records make real objects, and a mission's begin and
// end select the script state and release what the mission loaded.
#include "Kiln/DebugOutput.h"
#include "game/session/Session.h"
#include "level/LevelHooks.h"
#include "script/object/ScriptObject.h"

namespace {

class LevelScriptObjects final : public ScriptObjectHooks {
 public:
  Entity* Create(const char* name, const cVector3& position, const cMatrix33& orientation) override {
    return ScriptObject::Create(name, position, orientation);
  }
  Entity* CreatePhysical(const char* name, const cVector3& position, const cMatrix33& orientation,
                         bool respotWhenUnseen) override {
    return ScriptObject::CreatePhysical(name, position, orientation, respotWhenUnseen);
  }
};

void MissionScope(bool begin) {
  if (begin) {
    BeginScriptMission();
  } else {
    EndScriptMission();
  }
}

// Only a live scripted object answers; any other entity carries no tag.
ScriptObject* AsScriptObject(PhysicalEntity* entity) {
  if (entity == nullptr || entity->GetKind() != kEntityKindScriptObject) return nullptr;
  return ScriptObject::Find(static_cast<ScriptObject*>(entity));
}
bool HasTag(PhysicalEntity* entity, uint32_t tag) {
  const ScriptObject* object = AsScriptObject(entity);
  return object != nullptr && object->HasTaggedEntityId(tag);
}
void MarkTag(PhysicalEntity* entity, uint32_t tag) {
  if (ScriptObject* object = AsScriptObject(entity)) object->MarkTaggedEntityHit(tag);
}

LevelScriptObjects gLevelObjects;

}  // namespace

void InstallScriptObjectHooks() {
  SetScriptObjectHooks(&gLevelObjects);
  SetMissionScriptHook(&MissionScope);
  SetVehicleGoingHook(&ReleaseVehicleHolds);
  GetScriptObjectTagHooks().mHas = &HasTag;
  GetScriptObjectTagHooks().mMark = &MarkTag;
}
