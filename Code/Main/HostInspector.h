// --inspector: the debug inspector in play, the way a developer reaches it.
// Once a level is in play the shown view's RenderCamera is listed on the
// display manager's debug page and the page is shown; the second pad then
// browses and edits it while the first pad rides on.
//
// Rules: the page is shown in each play and hidden as the play ends (out of
// play it would keep the pads from the menus); closed with the pad, it stays
// closed for the run. Main thread, once per main-loop turn.
#pragma once

void SetHostInspector(bool on);
// After the game state's tick: lists viewport 0's current camera (and the
// one it changes to) and shows the page; tells when the page closes.
void StepHostInspector();
