// The page makers of the option, profile and developer pages.
#include <new>

#include "frontend/menus/Menus.h"
#include "game/profiles/Profiles.h"

namespace {

// Registers a maker function for each option, profile and developer state, which builds that
// state's page on request. Most pages share one template, while the keyboard has its own maker
// because its starting text depends on the current profile.
const cRect kFullScreen{-1.0f, -1.0f, 2.0f, 2.0f};

// The unnamed parameters only match the maker signature. The result is null when memory runs out.
template <typename Page>
cDisplayObject* Make(const char* pageID, const int32_t*, int32_t) {
  return new (std::nothrow) Page(pageID, kFullScreen);
}

// The current profile's name, or for an empty profile the prompt.
cDisplayObject* MakeKeyboard(const char* pageID, const int32_t*, int32_t) {
  GameDataManager* profiles = GetGameDataManager();
  const ProfileRecord* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
  // No profile manager, no current profile and an unused record all count as unnamed.
  const bool named = profile != nullptr && profile->IsInUse();
  const char* initial = named ? profile->mName : MenuString("ENTER_NAME");
  const int32_t title = MenuStringId("PROFILE_NAME");
  // A title index of -1 becomes 0 instead of wrapping to a huge unsigned value.
  return new (std::nothrow) cVirtualKeyboardPage(pageID, initial, title >= 0 ? uint32_t(title) : 0u, !named);
}

}  // namespace

void InstallOptionPages() {
  SetFrontEndPageMaker(kFrontEndStateCentreScreen, &Make<cCentreScreenPage>);
  SetFrontEndPageMaker(kFrontEndStateDevMenu, &Make<cDevelopersPage>);
  SetFrontEndPageMaker(kFrontEndStateProfileSelect, &Make<cProfileSelectPage>);
  SetFrontEndPageMaker(kFrontEndStateProfileName, &MakeKeyboard);
  SetFrontEndPageMaker(kFrontEndStateOptionSelect, &Make<cOptionSelectPage>);
  SetFrontEndPageMaker(kFrontEndStateControllerSelect, &Make<cControllerSelectPage>);
  SetFrontEndPageMaker(kFrontEndStateGameOptionSelect, &Make<cGameOptionSelectPage>);
}
