// The HUD's texts by string name.
#include "hud/elements/HudText.h"

#include "core/shell/Shell.h"

namespace {

// Finds the string's index by name on each call and then fetches its text; a null name is treated
// like an unknown one, with index -1.
constexpr const char* kNotInTable = "! Not In String Table !";

}  // namespace

const char* HudText(const char* name) {
  const StringTable* table = GetStringTable();
  if (table == nullptr || !table->IsLoaded()) return StringTable::kNotLoadedText;
  const int32_t id = name != nullptr ? table->FindIndexByName(name) : -1;
  return id >= 0 ? table->GetString(id) : kNotInTable;
}
