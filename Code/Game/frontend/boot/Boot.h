// The boot wing's public face: the boot states' behaviour (the legal,
// safety and sound-logo timers, the splash movies, press start) and the
// three pages built for them. InstallBootStates puts their page makers and
// updates into the spine's tables.
//
// Rules: code outside this folder (and its tests) includes this header
// only. Main thread only.
#pragma once

#include "frontend/boot/BootStates.h"
#include "frontend/boot/cLanguageSelectPage.h"
#include "frontend/boot/cPressStartPage.h"
#include "frontend/boot/cTestingHzPage.h"
