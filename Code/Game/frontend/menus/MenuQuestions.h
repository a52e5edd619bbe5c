// The modal questions and notices the option and profile pages ask: a
// Yes/No popup, the delete question of the profile select page and the
// keyboard's notice. Each runs modally until answered. Tests (and a host
// without a display) install answers of their own.
//
// Rules: main thread only; the texts are string names; installing null
// restores the modal boxes.
#pragma once

#include <cstdint>

struct MenuQuestions {
  // A cPopupBox (0.2 s, "cScalingMessageBox") with Yes and No: true for Yes.
  bool (*askPopupYesNo)(const char* title, const char* message) = nullptr;
  // A cScalingMessageBox in its Yes/No mode, opened on No when startOnNo (a
  // destructive choice is never the default): true for Yes.
  bool (*askBoxYesNo)(const char* title, const char* yes, const char* no, bool startOnNo) = nullptr;
  // A cPopupBox notice that closes on accept or back.
  void (*showNotice)(const char* title, const char* message) = nullptr;
};

void SetMenuQuestions(const MenuQuestions* questions);
bool AskPopupYesNo(const char* title, const char* message);
bool AskBoxYesNo(const char* title, const char* yes, const char* no, bool startOnNo);
void ShowMenuNotice(const char* title, const char* message);
