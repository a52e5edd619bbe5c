// The page makers of the option, profile and developer pages.
#include "frontend/menus/Menus.h"

#include <new>

namespace {

const cRect kFullScreen{-1.0f, -1.0f, 2.0f, 2.0f};

template <typename Page>
cDisplayObject* Make(const char* pageID, const int32_t*, int32_t) {
  return new (std::nothrow) Page(pageID, kFullScreen);
}

}  // namespace

void InstallOptionPages() {
  SetFrontEndPageMaker(29, &Make<cOptionSelectPage>);
  SetFrontEndPageMaker(30, &Make<cControllerSelectPage>);
  SetFrontEndPageMaker(31, &Make<cGameOptionSelectPage>);
}
