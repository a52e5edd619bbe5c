// The extras wing's public face: the extras page with its photo, movie and
// rider bio screens (cExtrasPage, cPhotoStrip, the gallery tables), the
// jukebox and music select page (cJukeboxPage) and the trick editor
// (cTrickEditorPage), and the installation of their page makers.
//
// Rules: code outside this folder (and its tests) includes this header
// only. Main thread only.
#pragma once

#include "frontend/extras/ExtrasGallery.h"
#include "frontend/extras/cExtrasBiosScreen.h"
#include "frontend/extras/cExtrasPage.h"
#include "frontend/extras/cExtrasScreens.h"
#include "frontend/extras/cJukeboxPage.h"
#include "frontend/extras/cPhotoStrip.h"
#include "frontend/extras/cTrickEditorPage.h"

// The page makers of states 9 (playlist select), 14 (jukebox), 21 (extras)
// and 26 (trick editor).
void InstallExtrasPages();
