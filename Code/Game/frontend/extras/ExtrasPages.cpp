// The page makers of the extras wing's states.
#include <new>

#include "frontend/extras/Extras.h"
#include "frontend/spine/Spine.h"

namespace {

const cRect kFullScreen{-1.0f, -1.0f, 2.0f, 2.0f};

cDisplayObject* MakeExtras(const char* pageID, const int32_t*, int32_t) {
  return new (std::nothrow) cExtrasPage(pageID, kFullScreen);
}

// One page for two states: the jukebox and the playlist select.
cDisplayObject* MakeJukebox(const char* pageID, const int32_t*, int32_t) {
  return new (std::nothrow) cJukeboxPage(kFullScreen, pageID, 1);
}

// The state's integers: the bike and the second integer of the message.
cDisplayObject* MakeTrickEditor(const char* pageID, const int32_t* ints, int32_t count) {
  const int32_t bike = ints != nullptr && count > 0 ? ints[0] : 0;
  const int32_t second = ints != nullptr && count > 1 ? ints[1] : 0;
  return new (std::nothrow) cTrickEditorPage(kFullScreen, pageID, 1, bike, second);
}

}  // namespace

void InstallExtrasPages() {
  SetFrontEndPageMaker(kFrontEndStatePlaylistSelect, &MakeJukebox);
  SetFrontEndPageMaker(kFrontEndStateJukebox, &MakeJukebox);
  SetFrontEndPageMaker(kFrontEndStateExtras, &MakeExtras);
  SetFrontEndPageMaker(kFrontEndStateTrickEditor, &MakeTrickEditor);
}
