// Entities that write every call they receive into a shared log, and a test
// fixture that sizes the object lists before each test and deletes what a
// test left behind after it.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "physics/body/cPhysicsBody.h"
#include "world/Entity.h"
#include "world/ObjectList.h"
#include "world/PhysicalEntity.h"

namespace testing_world {

struct CallLog {
  std::vector<std::string> mLines;
  int mDeleted = 0;

  void Add(const std::string& who, const char* call) { mLines.push_back(who + ":" + call); }
  // The lines naming the call, in order.
  std::vector<std::string> Only(const std::string& call) const {
    std::vector<std::string> out;
    for (const std::string& line : mLines) {
      if (line.size() > call.size() && line.compare(line.size() - call.size(), call.size(), call) == 0 &&
          line[line.size() - call.size() - 1] == ':') {
        out.push_back(line);
      }
    }
    return out;
  }
  void Clear() { mLines.clear(); }
};

class LoggingEntity : public Entity {
 public:
  LoggingEntity(CallLog* log, std::string name, uint32_t kind = kEntityKindModelEntity)
      : Entity(kind), mpLog(log), mName(std::move(name)) {}
  ~LoggingEntity() override {
    if (mpLog != nullptr) {
      mpLog->Add(mName, "Delete");
      ++mpLog->mDeleted;
    }
  }
  void UpdateLifeState(float dt) override {
    Note("UpdateLifeState");
    Entity::UpdateLifeState(dt);
  }
  void PostUpdate() override { Note("PostUpdate"); }
  void Update() override { Note("Update"); }
  int32_t Render() override {
    Note("Render");
    return 2;
  }
  void ProcessInput(float) override { Note("ProcessInput"); }
  void PostProcessInput(float) override { Note("PostProcessInput"); }
  const cVector3& GetPosition() const override { return mPosition; }
  const cMatrix33& GetOrientation() const override { return mOrientation; }

  void Note(const char* call) {
    if (mpLog != nullptr) mpLog->Add(mName, call);
  }

  CallLog* mpLog;
  std::string mName;
  cVector3 mPosition{1.0f, 2.0f, 3.0f};
  cMatrix33 mOrientation{};
};

class LoggingPhysical : public PhysicalEntity {
 public:
  LoggingPhysical(CallLog* log, std::string name, bool dynamic = true)
      : PhysicalEntity(kEntityKindTrashObject), mpLog(log), mName(std::move(name)) {
    // The body is a member, made after the base.
    SetBody(&mOwnBody);
    SetDynamic(dynamic);
  }
  ~LoggingPhysical() override {
    // The body is a member: drop it before it goes.
    ObjectList::RemoveFromPhysicalList(this);
    SetBody(nullptr);
    if (mpLog != nullptr) {
      mpLog->Add(mName, "Delete");
      ++mpLog->mDeleted;
    }
  }
  void UpdateLifeState(float dt) override {
    Note("UpdateLifeState");
    Entity::UpdateLifeState(dt);
  }
  void PostUpdate() override { Note("PostUpdate"); }
  void PostPhysicsUpdate(float) override { Note("PostPhysicsUpdate"); }
  void PostPhysicsAlways(float) override { Note("PostPhysicsAlways"); }
  void ApplyForces(float) override { Note("ApplyForces"); }
  void PrePhysics(float) override { Note("PrePhysics"); }
  void ClearContacts() override {
    Note("ClearContacts");
    PhysicalEntity::ClearContacts();
  }
  void SyncFromBody() override { Note("SyncFromBody"); }
  void UpdateAttachments(float) override { Note("UpdateAttachments"); }
  void PreCollide(float) override { Note("PreCollide"); }
  void PostForces(float) override { Note("PostForces"); }
  void UpdateWorldGrid() override {
    Note("UpdateWorldGrid");
    PhysicalEntity::UpdateWorldGrid();
  }
  void LateUpdate(float) override { Note("LateUpdate"); }

  void Note(const char* call) {
    if (mpLog != nullptr) mpLog->Add(mName, call);
  }

  cPhysicsBody mOwnBody;
  CallLog* mpLog;
  std::string mName;
};

// Lists at their default sizes for each test; whatever a test leaves in the
// Object list is deleted afterwards.
class ObjectListFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ObjectList::InitDefaults()); }
  void TearDown() override {
    for (int32_t list = 0; list < ObjectList::kListCount; ++list) {
      std::vector<Entity*> members;
      ObjectList::Visit(
          list, [](Entity* e, void* out) { static_cast<std::vector<Entity*>*>(out)->push_back(e); }, &members);
      for (Entity* e : members) mLeftovers.push_back(e);
    }
    // Entities created outside the lists (refused ones) are the test's.
    std::vector<Entity*> unique;
    for (Entity* e : mLeftovers) {
      bool seen = false;
      for (Entity* u : unique) seen = seen || u == e;
      if (!seen) unique.push_back(e);
    }
    for (Entity* e : unique) delete e;
    ObjectList::Shutdown();
  }

  std::vector<Entity*> mLeftovers;
  CallLog mLog;
};

}  // namespace testing_world
