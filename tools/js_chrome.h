// lorvasil-headless js --chrome PAGE [STEP]...
// lorvasil-headless keys --chrome PAGE WORD...
//
// The browser as the application starts it: the engine with the shell's
// options, the chrome browser on a headless 240 by 268 window, PAGE (an
// address, or a file as its file: address) as the address the chrome's
// content frame shows first, on the test clock.  Before the first step and
// after each, the window's timer work (timers, draw, load queue, draw) runs
// in 50 ms ticks until no load has run for 1000 ms (at most 60 s).
//
// A STEP is
//   SCRIPT               run in the content frame's document
//   --in chrome SCRIPT   run in the chrome's own document
//   --key WORD           a `keys` word, sent as the window sends that key
//                        (through its key table, echo included)
//   --wait MS            MS milliseconds of timer ticks
// (`keys --chrome` takes key words only, each a --key step.)
//
// Printed as they happen: `key WORD`; `focus ELEMENT` (the element line of
// `tree`, plus ` frame "NAME"` inside a frame's document) or `focus none`
// when the focused element changes; `navigate "ADDRESS"` (plus
// ` frame "NAME"`) for each page load asked for; `speak "TEXT"` for each
// text handed to speech; `set ID value|style|src "TEXT"` for each write the
// chrome glue makes to a chrome element; `message "CAPTION" "TEXT"`; the
// scripts' `error`, `stopped` and `result` lines as `js` prints them.  At the
// end: `content "ADDRESS"` (the content frame's page), `chrome ID value
// "TEXT"` for urlBar, documentTitle, statusBar and alertMessage, `chrome ID
// src "TEXT"` for saveToArchiveIcon and onlineStatusIcon, `chrome ID
// visibility visible|hidden` for throbber, authDialog and alertBar, `chrome
// statusBar weight bold|normal` and `chrome zoom N`.
#pragma once

namespace headless {

int RunJsChrome(int argc, char** argv);    // argv[1] is "--chrome"
int RunKeysChrome(int argc, char** argv);  // argv[1] is "--chrome"

}  // namespace headless
