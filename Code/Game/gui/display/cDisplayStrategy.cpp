// cDisplayStrategy: the base behaviour, properties and serialised form.
#include "gui/display/cDisplayStrategy.h"

#include "gui/display/cDisplayObject.h"

cDisplayStrategy::cDisplayStrategy() {
  mLink.mpStrategy = this;
  mProperties.Register("mEnabled", &mEnabled, cVariant::kU32);
}

cDisplayStrategy::~cDisplayStrategy() {
  if (mpParent != nullptr && mLink.mpNext != nullptr) mpParent->UnlinkStrategy(this);
}

bool cDisplayStrategy::Serialise(cSerialiser* s) {
  if (s == nullptr) return false;
  bool ok = mProperties.SerialiseAll(s);
  if (s->IsSaving()) {
    if ((s->GetOptions() & cSerialiser::DynCreate) != 0) {
      cSerialiseObject* owner = mpParent;
      ok = s->Serialise("mpParent", &owner) && ok;
    }
  } else {
    // The identifier only: resolving it would hand this strategy an object of
    // the file as its owner. Files saved without object mapping lack it.
    uint32_t identifier = 0;
    const uint32_t mask = s->GetReportMask();
    s->SetReportMask(mask | cSerialiser::kSeverityMissing);
    s->Serialise("mpParent", &identifier, 0u, 0xFFFFFFFFu);
    s->SetReportMask(mask);
  }
  return ok;
}

void cDisplayStrategy::SetProperty(cPropertyList::Entry* entry, const cVariant& value) {
  if (entry != nullptr) entry->mValue.CopyValue(value);
}

cDisplayStrategy* cDisplayStrategy::GetNext() const {
  if (mpParent == nullptr || mLink.mpNext == nullptr || mLink.mpNext == mpParent->GetStrategies().End()) {
    return nullptr;
  }
  return static_cast<cStrategyLink*>(mLink.mpNext)->mpStrategy;
}
