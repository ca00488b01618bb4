// Reading the page aloud from the chrome, and the shell's part of start-up.
#pragma once

#include <cstdint>

class HostBrowser;

// The chrome's speak button: waits while speech is busy, at most
// kSpeakWaitTries times kSpeakWaitStepMs; when speech is still busy it does
// nothing more and answers false.  Otherwise a read-aloud request, then the
// browser's view invalidated and drawn (its draw collects the page text and
// hands it to speech); true.
constexpr int32_t kSpeakWaitTries = 30;
constexpr uint32_t kSpeakWaitStepMs = 100;
bool ToggleSpeech(HostBrowser* browser);

// The start-up routine the application and the headless tool share: the
// view's speak hook speaks through the speech output, and StopReady frees
// the collected page text, so the next request collects anew.
void InstallShellServices();
