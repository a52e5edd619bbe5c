// The page makers of the country select and the multiplayer pages.
#include <new>

#include "frontend/multiplayer/Multiplayer.h"
#include "frontend/spine/Spine.h"

namespace {

const cRect kFullScreen{-1.0f, -1.0f, 2.0f, 2.0f};

template <typename Page>
cDisplayObject* Make(const char* pageID, const int32_t*, int32_t) {
  return new (std::nothrow) Page(pageID, kFullScreen);
}

}  // namespace

void InstallMultiplayerPages() {
  SetFrontEndPageMaker(17, &Make<cCountrySelectPage>);
  SetFrontEndPageMaker(20, &Make<cMultiplayerJoinPage>);
  SetFrontEndPageMaker(24, &Make<cMultiplayerGameSelectPage>);
  SetFrontEndPageMaker(25, &Make<cMultiplayerPrefPage>);
  SetFrontEndPageMaker(34, &Make<cMultiplayerCountrySelectPage>);
}
