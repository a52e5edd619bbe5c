// The page makers of the country select and the multiplayer pages.
#include <new>

#include "frontend/multiplayer/Multiplayer.h"
#include "frontend/spine/Spine.h"

namespace {

// Ties five front-end states to their page classes: a template yields a maker per class, and the
// install function registers the makers' addresses, so a page is built only when its maker is
// called.
const cRect kFullScreen{-1.0f, -1.0f, 2.0f, 2.0f};

template <typename Page>
cDisplayObject* Make(const char* pageID, const int32_t*, int32_t) {
  // A failed allocation gives null rather than an exception.
  return new (std::nothrow) Page(pageID, kFullScreen);
}

}  // namespace

void InstallMultiplayerPages() {
  SetFrontEndPageMaker(kFrontEndStateCountrySelect, &Make<cCountrySelectPage>);
  SetFrontEndPageMaker(kFrontEndStateMultiplayerJoin, &Make<cMultiplayerJoinPage>);
  SetFrontEndPageMaker(kFrontEndStateMultiplayerGameSelect, &Make<cMultiplayerGameSelectPage>);
  SetFrontEndPageMaker(kFrontEndStateMultiplayerPrefs, &Make<cMultiplayerPrefPage>);
  SetFrontEndPageMaker(kFrontEndStateMultiplayerCountrySelect, &Make<cMultiplayerCountrySelectPage>);
}
