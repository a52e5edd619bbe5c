// The front end's spine, the public face of frontend's spine wing: the
// state machine, the front-end mode with its shared words, the state base
// with its table and transitions, and the page-maker table the page wings
// fill.
//
// Rules: code outside this folder (and its tests) includes this header
// only. The spine includes no page but the page base of gui's pages wing.
#pragma once

#include "frontend/spine/FrontEndModalHooks.h"
#include "frontend/spine/FrontEndTransitions.h"
#include "frontend/spine/FrontEndWords.h"
#include "frontend/spine/cFrontEnd.h"
#include "frontend/spine/cFrontEndState.h"
#include "frontend/spine/cStateMachine.h"
