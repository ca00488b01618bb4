// lorvasil-headless js [--timers MS] PAGE [SCRIPT]...
//
// Loads PAGE (an address, or a file as its file: address) as `tree ADDRESS`
// does, then runs each SCRIPT in the top document's window, running the load
// queue after each, and prints what happened:
//   error "vjscript:LINE MESSAGE"   a compile error or uncaught exception
//   stopped                          the watchdog or a stop ended the run
//   result TYPE "TEXT"               typeof and String() of the value
//   result undefined | result null | result TYPE (String() threw)
//   result none                      it did not compile, threw or was stopped
// and then the document's tree in the `tree` form.  After the load and after
// each SCRIPT, MS milliseconds of page time pass (default 10,000) as the
// host's 50 ms tick passes them: due timers, then the load queue.  The clock
// is moved on rather than slept through, and runs in real time while a
// script runs, so the watchdog still stops a loop inside a timer.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <js/Conversions.h>

#include "document/html_document.h"
#include "document/tree_dump.h"
#include "net/engine_services.h"
#include "platform/wide_string.h"
#include "script/document_script_context.h"
#include "script/script.h"
#include "script/script_layer.h"
#include "tools/charset_text.h"
#include "tools/headless.h"
#include "tools/headless_browser.h"
#include "tools/js_chrome.h"
#include "tools/script_run.h"
#include "platform/timer_manager.h"
#include "port/clock.h"

namespace {

constexpr const char* kCommand = "js";

std::string AddressOf(const std::string& page) {
  for (const char* scheme : {"local:", "file:", "http:"}) {
    if (page.compare(0, std::string(scheme).size(), scheme) == 0) return page;
  }
  char* absolute = realpath(page.c_str(), nullptr);
  if (!absolute) return std::string();
  std::string address = std::string("file://") + absolute;
  std::free(absolute);
  return address;
}

constexpr int32_t kTickMs = 50;

// Page time passes as the host's timer tick passes it.
void LetTimePass(headless::HeadlessBrowser* browser, int32_t ms) {
  TimerManager* timers = browser->browser()->GetTimerManager();
  for (int32_t passed = 0; passed < ms; passed += kTickMs) {
    port_clock_skip(kTickMs);
    if (timers) timers->Dispatch();
    browser->browser()->RunLoadQueue();
  }
}

int RunJs(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--chrome") return headless::RunJsChrome(argc, argv);
  int32_t page_time = 10000;
  int first = 1;
  if (argc >= 3 && std::string(argv[1]) == "--timers") {
    char* end = nullptr;
    long value = std::strtol(argv[2], &end, 10);
    if (!end || *end || value < 0 || value > 24L * 3600 * 1000) {
      return headless::Fail(kCommand, "--timers takes a number of milliseconds");
    }
    page_time = static_cast<int32_t>(value);
    first = 3;
  }
  if (argc < first + 1) return headless::Fail(kCommand, "usage: js [--timers MS] PAGE [SCRIPT]...");
  argv += first - 1;
  argc -= first - 1;
  std::string address = AddressOf(argv[1]);
  if (address.empty()) return headless::Fail(kCommand, std::string("cannot read ") + argv[1]);
  InstallEngineServices();
  InstallScriptLayer();
  SetScriptErrorReporter(headless::PrintScriptError);
  std::u16string wide;
  for (unsigned char c : address) wide += static_cast<char16_t>(c);
  int status = 0;
  {
    headless::HeadlessBrowser browser;
    if (browser.LoadAndWait(wide.c_str()) != 0) {
      return headless::Fail(kCommand, "bad address " + headless_quote(address));
    }
    LetTimePass(&browser, page_time);
    HTMLDocument* document = browser.document();
    for (int i = 2; i < argc; ++i) {
      headless::RunScriptStep(document, argv[i]);
      browser.browser()->RunLoadQueue();
      LetTimePass(&browser, page_time);
      document = browser.document();
    }
    std::string out = DumpDocumentTree(browser.document(), true);
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  StopScriptRuntime();
  return status;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("js",
                          "js [--timers MS] PAGE [SCRIPT]... | js --chrome PAGE [STEP]...   run scripts in a loaded "
                          "page's window, or in the browser as the application starts it",
                          RunJs)
