/*
 * Turns command words into a list of steps, plays them one after another against a live chrome
 * browser and prints what happens as text lines on stdout. Both entry points check every word
 * before the engine starts, then hand the page and the steps to the same runner. The runner
 * installs printing callbacks first, so output comes both from the engine calling back during
 * ticks and from direct reports of focus and final state. Time moves only when the run ticks,
 * which is why each step is followed by settling before focus is reported again. The browser must
 * be gone before the callbacks are removed and the engine is shut down.
 */
#include "tools/js_chrome.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "browser/host_browser.h"
#include "document/browser.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/text_node.h"
#include "document/tree_dump.h"
#include "layout/body_box.h"
#include "layout/image_zoom.h"
#include "net/page_load_job.h"
#include "platform/graphics_port.h"
#include "platform/speech_words.h"
#include "platform/sys.h"
#include "platform/wide_string.h"
#include "port/clock.h"
#include "port/window.h"
#include "script/script_layer.h"
#include "shell/application.h"
#include "shell/chrome_glue.h"
#include "shell/engine_interface.h"
#include "shell/window_input.h"
#include "tools/headless.h"
#include "tools/key_words.h"
#include "tools/page_address.h"
#include "tools/page_speech.h"
#include "tools/script_run.h"
#include "tools/transcoder_setting.h"
#include "url/url.h"

namespace headless {
namespace {

// At 50 ms a tick, settling needs 20 quiet ticks in a row and gives up after 1200.
constexpr int32_t kTickMs = 50;
constexpr int32_t kQuietMs = 1000;
constexpr int32_t kSettleLimitMs = 60000;
constexpr int32_t kWaitLimitMs = 600000;

// `text` holds the script or the key word; `ms` matters for kWait alone.
struct Step {
  enum Kind { kContentScript, kChromeScript, kKey, kWait } kind;
  std::string text;
  int32_t ms = 0;
};

// Flushed line by line, so what was printed before a crash or a hang is not lost in the buffer.
void Emit(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string Utf8(const char16_t* text) { return text ? WideToUtf8(text, sys_wcslen(text)) : std::string(); }

// Empty for a null document or one that sits in no frame. A frame without a name still gets the
// suffix, with an empty text.
std::string FrameSuffix(HTMLDocument* document) {
  HTMLElement* frame = document ? document->GetFrameElement() : nullptr;
  if (!frame) return "";
  return " frame " + headless_quote(Utf8(frame->GetName()));
}

void PrintSpeech(const char* text) {
  if (text == nullptr) return;
  Emit("speak " + headless_quote(headless_latin1_to_utf8(text, std::strlen(text))));
}

void PrintMessage(const char* caption, const char* text) {
  Emit("message " + headless_quote(caption ? caption : "") + " " + headless_quote(text ? text : ""));
}

void PrintWrite(const char* id, const char* what, const std::string& text) {
  Emit(std::string("set ") + id + " " + what + " " + headless_quote(text));
}

// The observer sees other host events too, so the code is checked before the payload is read as a
// navigation request. The cast keeps only jobs that load a page; requests with another kind of
// job, or without an address, print nothing.
void PrintNavigation(Browser*, HostEvent* event) {
  if (event->code != kHostEventNavigationRequest) return;
  NavigationRequestPayload payload;
  std::memcpy(&payload, event->payload, sizeof payload);
  if (dynamic_cast<PageLoadJob*>(payload.job) == nullptr || payload.url == nullptr) return;
  Emit("navigate " + headless_quote(Utf8(payload.url)) + FrameSuffix(event->source));
}

// Has static storage because the engine is given its address, which must stay valid until the
// runner sets the host back to null.
constexpr ChromeHost kPrintingChromeHost = {PrintSpeech, PrintMessage, nullptr, nullptr};

// The focused element, followed into the documents of focused frames.
HTMLElement* DeepFocus(HTMLDocument* document) {
  HTMLElement* focus = nullptr;
  // Each round goes one frame deeper. When the inner document has no focus of its own, the frame
  // element found in the round before is the answer. The cap of 32 ends the walk even if the
  // documents never run out.
  for (int depth = 0; document != nullptr && depth < 32; ++depth) {
    HTMLElement* inner = GetFocusedElementOf(document);
    if (inner == nullptr) break;
    focus = inner;
    document = EngineGetFrameDocument(inner);
  }
  return focus;
}

std::string FocusLine(HTMLElement* element) {
  if (!element) return "focus none";
  std::string dump = DumpElementTree(element, 0);
  // The dump covers the element's whole subtree; only its first line describes the element itself.
  size_t end = dump.find('\n');
  if (end != std::string::npos) dump.resize(end);
  return "focus " + dump + FrameSuffix(element->GetDocument());
}

// Owns the window, its graphics port and the browser drawn through it. If the window or the port
// cannot be made, browser() stays null, and the caller must check that before using any other
// method.
class ChromeRun {
 public:
  explicit ChromeRun(const std::string& address) {
    PortWindowOptions options;
    options.headless = 1;
    window_ = PortWindow::Create(options);
    if (window_) {
      window_->screen().Fill(0xFFFFFF);
      // A null port marks the failure for the rest of the constructor and for the destructor,
      // which then has nothing to destroy.
      if (CreateGraphicsPort(&host_, window_.get()) != 0) host_.port = nullptr;
    }
    // Set before the browser is created, since creating it starts the chrome that shows this
    // address.
    SetChromeDefaultUrl(address.c_str());
    if (host_.port != nullptr) {
      browser_ = CreateChromeBrowser(&host_);
      EngineResizeView(browser_, window_->client_width(), window_->client_height());
    }
  }
  // Taken down in reverse: the browser first, then the port it draws on, and last the window,
  // which its member destructor releases after this body.
  ~ChromeRun() {
    CloseChromeBrowser();
    if (host_.port != nullptr) DestroyGraphicsPort(host_.port);
  }
  ChromeRun(const ChromeRun&) = delete;
  ChromeRun& operator=(const ChromeRun&) = delete;

  HostBrowser* browser() const { return browser_; }

  // Timer ticks until no load has run for a second (at most a minute).
  void Settle() {
    int32_t quiet = 0;
    for (int32_t passed = 0; quiet < kQuietMs && passed < kSettleLimitMs; passed += kTickMs) {
      Tick();
      // One tick with a load running starts the count again. If loads run in the first three ticks
      // and none after, the loop ends after 23 ticks.
      quiet = jobs_ > 0 ? 0 : quiet + kTickMs;
    }
  }

  // Rounds up to whole ticks: 120 runs three of them, 150 ms on the clock, and 0 runs none.
  void Wait(int32_t ms) {
    for (int32_t passed = 0; passed < ms; passed += kTickMs) Tick();
  }

  void Key(const std::string& word) {
    Emit("key " + word);
    KeyWord key{};
    // The result is not checked because both commands reject unknown words while reading their
    // arguments.
    KeyOf(word, &key);
    HandleKeyDown(browser_, latches_, key.virtual_key, key.held, false, PrintSpeech);
    // Reported before settling, so a focus change made by the key itself is printed ahead of what
    // later ticks bring.
    ReportFocus();
  }

  void ReportFocus() {
    HTMLElement* focus = DeepFocus(EngineGetDocument(browser_));
    // Compares identity only, and starts from null: a page that opens with nothing focused prints
    // no line, and "focus none" appears only once a focus has been lost.
    if (focus == focus_) return;
    focus_ = focus;
    Emit(FocusLine(focus));
  }

  void PrintEnd() {
    HTMLDocument* chrome = GetChromeDocument();
    HTMLDocument* content = GetChromeContentDocument();
    std::string address;
    if (content != nullptr) {
      char16_t* text = content->GetURL()->ToNewString();
      address = Utf8(text);
      // The address is a new string owned here, already copied into `address`, and goes back
      // through the Url's own release function.
      Url::FreeString(text);
    }
    Emit("content " + headless_quote(address));
    for (const char* id : {"urlBar", "documentTitle", "statusBar", "alertMessage"}) {
      // A missing chrome document or element still prints its line, with empty text, so the
      // closing report always has the same lines.
      HTMLElement* element = chrome ? EngineFindElement(chrome, id, nullptr, -2, 0) : nullptr;
      char16_t* value = element ? EngineGetElementValueW(element) : nullptr;
      Emit(std::string("chrome ") + id + " value " + headless_quote(Utf8(value)));
      EngineFreeString(value);
    }
    for (const char* id : {"saveToArchiveIcon", "onlineStatusIcon"}) {
      HTMLElement* element = chrome ? EngineFindElement(chrome, id, nullptr, -2, 0) : nullptr;
      char* source = element ? EngineGetElementSrc(element) : nullptr;
      Emit(std::string("chrome ") + id + " src " +
           headless_quote(source ? headless_latin1_to_utf8(source, std::strlen(source)) : ""));
      EngineFreeString(source);
    }
    for (const char* id : {"throbber", "authDialog", "alertBar"}) {
      std::string value = StyleOf(chrome, id, "visibility");
      // Anything else counts as visible, including the empty text StyleOf gives for an element
      // that is not there.
      bool hidden = value == "hidden" || value == "hide";
      Emit(std::string("chrome ") + id + " visibility " + (hidden ? "hidden" : "visible"));
    }
    std::string weight = StyleOf(chrome, "statusBar", "fontWeight");
    // Takes keywords and numbers alike: "700" reads as 700 and is bold, while "normal" reads as 0
    // and is not.
    bool bold = weight == "bold" || weight == "bolder" || std::atoi(weight.c_str()) >= 600;
    Emit(std::string("chrome statusBar weight ") + (bold ? "bold" : "normal"));
    Emit("chrome zoom " + std::to_string(GetImageZoomLevel()));
  }

 private:
  void Tick() {
    // The clock moves first, so timers that fall due within these 50 ms run in this very tick.
    port_clock_skip(kTickMs);
    jobs_ = RunWindowTick(browser_);
  }

  // The element's style property as the chrome's scripts read it.
  static std::string StyleOf(HTMLDocument* chrome, const char* id, const char* property) {
    // Looked up first because the script would otherwise fail on a null element.
    if (chrome == nullptr || EngineFindElement(chrome, id, nullptr, -2, 0) == nullptr) return "";
    // The id and property go into the script unescaped, so pass plain literals only, as PrintEnd
    // does.
    std::string code = std::string("document.getElementById('") + id + "').style." + property;
    bool stopped = false;
    bool has_text = false;
    std::string type;
    std::string text;
    if (!EvaluateInDocument(chrome, code.c_str(), &stopped, &type, &text, &has_text) || !has_text) return "";
    return text;
  }

  std::unique_ptr<PortWindow> window_;
  BrowserHostRecord host_{};
  HostBrowser* browser_ = nullptr;
  KeyLatches latches_;
  HTMLElement* focus_ = nullptr;
  int32_t jobs_ = 0;
};

// Returns nonzero only for failures before the first step. A script that fails prints its error
// but leaves the status at 0.
int RunSteps(const char* command, const std::string& page, const std::vector<Step>& steps) {
  if (int failed = ApplyTranscoderSetting(command)) return failed;
  std::string address = page;
  if (!IsPageAddress(page) && !PageFileAddress(page, &address)) {
    return Fail(command, "cannot read " + headless_quote(page));
  }
  // The stop button's beep and anything spoken go nowhere unless asked for.
  setenv("LORVASIL_AUDIO_OUT", "none", 0);
  EngineInit();
  ApplyShellOptions();
  SetScriptErrorReporter(PrintScriptError);
  SetSpeakTextHook(PrintPageSpeech);
  SetFocusSpeechOutput(PrintSpeech);
  SetChromeHost(&kPrintingChromeHost);
  SetChromeWriteObserver(PrintWrite);
  SetChromeEventObserver(PrintNavigation);
  int status = 0;
  {
    ChromeRun run(address);
    if (run.browser() == nullptr) {
      status = Fail(command, "the chrome browser could not be made");
    } else {
      run.Settle();
      run.ReportFocus();
      for (const Step& step : steps) {
        switch (step.kind) {
          case Step::kContentScript:
            // Asked for anew at each step, since an earlier step may have moved the frame to
            // another document.
            RunScriptStep(GetChromeContentDocument(), step.text.c_str());
            break;
          case Step::kChromeScript:
            RunScriptStep(GetChromeDocument(), step.text.c_str());
            break;
          case Step::kKey:
            run.Key(step.text);
            break;
          case Step::kWait:
            run.Wait(step.ms);
            break;
        }
        run.Settle();
        run.ReportFocus();
      }
      run.PrintEnd();
    }
  }
  SetChromeEventObserver(nullptr);
  SetChromeWriteObserver(nullptr);
  SetChromeHost(nullptr);
  SetFocusSpeechOutput(nullptr);
  SetSpeakTextHook(nullptr);
  EngineShutdown();
  return status;
}

bool ReadMs(const char* text, int32_t* out) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // Rejects empty text, trailing characters such as "12x", negatives and anything above 600000.
  // Numbers too big for a long come back from strtol as its largest value and fail the same test.
  if (!text[0] || *end || value < 0 || value > kWaitLimitMs) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

}  // namespace

int RunJsChrome(int argc, char** argv) {
  constexpr const char* kCommand = "js";
  if (argc < 3) return Fail(kCommand, "usage: js --chrome PAGE [SCRIPT | --in chrome SCRIPT | --key WORD | --wait MS]...");
  std::vector<Step> steps;
  for (int i = 3; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--in") {
      // The chrome word and the script must both follow, so the script's index i + 2 has to lie
      // below argc.
      if (i + 2 >= argc || std::string(argv[i + 1]) != "chrome")
        return Fail(kCommand, "--in takes \"chrome\" and a script");
      steps.push_back({Step::kChromeScript, argv[i + 2]});
      i += 2;
    } else if (word == "--key") {
      KeyWord key;
      if (i + 1 >= argc || !KeyOf(argv[i + 1], &key))
        return Fail(kCommand, "--key takes a key word" + (i + 1 < argc ? " not " + headless_quote(argv[i + 1]) : ""));
      // The word is stored, not the key, because it is printed again when the step runs.
      steps.push_back({Step::kKey, argv[++i]});
    } else if (word == "--wait") {
      Step step{Step::kWait, ""};
      if (i + 1 >= argc || !ReadMs(argv[i + 1], &step.ms))
        return Fail(kCommand, "--wait takes milliseconds up to 600000");
      steps.push_back(step);
      ++i;
    } else {
      // Every word that is not one of the three options is taken as a script, even one that begins
      // with dashes.
      steps.push_back({Step::kContentScript, word});
    }
  }
  return RunSteps(kCommand, argv[2], steps);
}

// With a page and no words the step list is empty: the page is still loaded and settled, and the
// closing report printed.
int RunKeysChrome(int argc, char** argv) {
  constexpr const char* kCommand = "keys";
  if (argc < 3) return Fail(kCommand, "usage: keys --chrome PAGE WORD...");
  std::vector<Step> steps;
  for (int i = 3; i < argc; ++i) {
    KeyWord key;
    if (!KeyOf(argv[i], &key)) return Fail(kCommand, "unknown word " + headless_quote(argv[i]));
    steps.push_back({Step::kKey, argv[i]});
  }
  return RunSteps(kCommand, argv[2], steps);
}

}  // namespace headless
