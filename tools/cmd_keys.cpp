// lorvasil-headless keys: a page in a browser on a headless window, and keys
// (or typed addresses) handled as the host handles its input.
//
//   keys [--width W] [--height H] [--resolve NAME:ADDRESS]... PAGE WORD...
//
// PAGE (a file or an address) loads into a browser with a W by H view
// (240 by 268) and is drawn.  Each WORD is one input: suspend drawing,
// dispatch to the view, resume drawing, draw, run the load queue, draw.
// Each key word goes through the window's key table as the key a keyboard
// sends, so its spoken echo is printed too.  Prints, in order: "key WORD"; "focus ELEMENT" (the element line of `tree`,
// plus ` frame "NAME"` inside a frame's document) or "focus none" when the
// focused element changes; `navigate "ADDRESS"` for each page load the
// browser is asked for (plus ` frame "NAME"`); "scroll X Y" when the top
// view scrolls; `speak "TEXT"` for each text handed to speech (synthesized
// only with LORVASIL_AUDIO_OUT).  `tap=X,Y` puts the pen down and up at page
// point (X, Y), as the window's pen tap.  Four words act on the browser instead of
// the view: `back` and `forward` walk the history as the toolbar's buttons
// do, `speak` asks for the page to be read aloud and draws (the SPEAK
// command), and `history` prints "history length N", then a `back` and a
// `forward` line with their entries' quoted addresses, oldest first.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "document/engine_event.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/text_node.h"
#include "document/tree_dump.h"
#include "layout/body_box.h"
#include "layout/display_manager.h"
#include "net/page_load_job.h"
#include "platform/speech_words.h"
#include "platform/sys.h"
#include "platform/wide_string.h"
#include "port/audio.h"
#include "shell/engine_interface.h"
#include "shell/key_table.h"
#include "shell/speech_output.h"
#include "tools/headless.h"
#include "tools/headless_browser.h"
#include "tools/js_chrome.h"
#include "tools/key_words.h"
#include "tools/page_address.h"
#include "tools/page_speech.h"
#include "tools/resolve_option.h"
#include "tools/transcoder_setting.h"
#include "url/url.h"

namespace {

constexpr const char* kCommand = "keys";
constexpr const char* kUsage = "usage: keys [--width W] [--height H] [--resolve NAME:ADDRESS]... PAGE WORD...";

bool g_synthesize = false;

std::string Utf8(const char16_t* text) { return text ? WideToUtf8(text, sys_wcslen(text)) : std::string(); }

void Emit(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// ` frame "NAME"` for a frame's document.
std::string FrameSuffix(HTMLDocument* document) {
  HTMLElement* frame = document ? document->GetFrameElement() : nullptr;
  if (!frame) return "";
  return " frame " + headless_quote(Utf8(frame->GetName()));
}

// The browser asked for every load: page loads are printed, images and
// style sheets are not.
class KeysBrowser : public HostBrowser {
 public:
  explicit KeysBrowser(const BrowserHostRecord* host) : HostBrowser(host, u"") {}
  int32_t RequestNavigation(LoadJob* job, const Url* url, const Url* base, HTMLDocument* document,
                            int32_t run_now) override {
    if (dynamic_cast<PageLoadJob*>(job) != nullptr && url != nullptr) {
      char16_t* text = url->ToNewString();
      Emit("navigate " + headless_quote(Utf8(text)) + FrameSuffix(document));
      Url::FreeString(text);
    }
    return HostBrowser::RequestNavigation(job, url, base, document, run_now);
  }
};

HostBrowser* MakeKeysBrowser(const BrowserHostRecord* host) { return new KeysBrowser(host); }

void SpeakFocusText(const char* text) {
  Emit("speak " + headless_quote(text ? text : ""));
  if (g_synthesize && text) SpeakText(text);
}

// The element that has the focus: the one the view's focus stands for once
// the page is laid out, else the one the document will focus when it is.
HTMLElement* FocusedElement(HTMLDocument* document) { return GetFocusedElementOf(document); }

std::string FocusLine(HTMLElement* element) {
  if (!element) return "focus none";
  std::string dump = DumpElementTree(element, 0);
  size_t end = dump.find('\n');
  if (end != std::string::npos) dump.resize(end);
  return "focus " + dump + FrameSuffix(element->GetDocument());
}

// "tap=X,Y": a pen tap at page point (X, Y).
bool ParseTap(const std::string& word, int32_t* x, int32_t* y) {
  if (word.compare(0, 4, "tap=") != 0) return false;
  const char* text = word.c_str() + 4;
  char* end = nullptr;
  long px = std::strtol(text, &end, 10);
  if (end == text || *end != ',') return false;
  const char* second = end + 1;
  long py = std::strtol(second, &end, 10);
  if (end == second || *end != 0) return false;
  if (px < 0 || py < 0 || px > 1000000 || py > 1000000) return false;
  *x = static_cast<int32_t>(px);
  *y = static_cast<int32_t>(py);
  return true;
}

// The words that act on the browser rather than on the view.
bool IsBrowserWord(const std::string& word) {
  return word == "back" || word == "forward" || word == "speak" || word == "history";
}

// "back" or "forward" and the list's quoted addresses, oldest first.
std::string HistoryLine(const char* name, const HistoryList& list) {
  std::string line = name;
  HistoryEntry entry;
  for (int32_t k = list.Count() - 1; k >= 0; --k) {
    if (list.PeekFromEnd(&entry, k)) line += " " + headless_quote(Utf8(entry.url));
  }
  return line;
}

class KeysRun {
 public:
  KeysRun(headless::HeadlessBrowser* browser) : browser_(browser) {}

  void Draw() {
    if (DisplayManager* view = browser_->browser()->GetViewManager()) view->PaintDirtyRects();
  }

  // The host's order for one input.
  void Input(const EngineEvent& key) {
    DisplayManager* view = browser_->browser()->GetViewManager();
    if (view) {
      view->LockDraw();
      EngineEvent event = key;
      view->DispatchEvent(&event);
      if (key.type == kEventKeyDown && key.x == 13) {
        EngineEvent up = key;
        up.type = kEventKeyUp;
        view->DispatchEvent(&up);
      }
      view->UnlockDraw();
    }
    Settle();
  }

  // The pen down and up at a point of the page, as the window's tap: the
  // view turns the pair into a click on what lies there.
  void Tap(int32_t page_x, int32_t page_y) {
    DisplayManager* view = browser_->browser()->GetViewManager();
    HTMLDocument* document = browser_->document();
    if (view) {
      view->LockDraw();
      EngineEvent down;
      down.type = kEventPointerDown;
      down.x = page_x - (document ? document->GetScrollX() : 0);
      down.y = page_y - (document ? document->GetScrollY() : 0);
      EngineEvent up = down;
      up.type = kEventPointerUp;
      if (view->DispatchEvent(&down) != kEventElementGone) view->DispatchEvent(&up);
      view->UnlockDraw();
    }
    Settle();
  }

  void Settle() {
    Draw();
    browser_->browser()->RunLoadQueue();
    Draw();
  }

  void Report() {
    HTMLDocument* document = browser_->document();
    HTMLElement* focus = FocusedElement(document);
    if (focus != focus_) {
      focus_ = focus;
      Emit(FocusLine(focus));
    }
    int32_t x = document ? document->GetScrollX() : 0;
    int32_t y = document ? document->GetScrollY() : 0;
    if (x != scroll_x_ || y != scroll_y_) {
      scroll_x_ = x;
      scroll_y_ = y;
      Emit("scroll " + std::to_string(x) + " " + std::to_string(y));
    }
  }

 private:
  headless::HeadlessBrowser* browser_;
  HTMLElement* focus_ = nullptr;
  int32_t scroll_x_ = 0;
  int32_t scroll_y_ = 0;
};

bool ReadSize(const char* text, int* out) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (!text[0] || *end || value < 16 || value > 4096) return false;
  *out = static_cast<int>(value);
  return true;
}

int RunKeys(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--chrome") == 0) return headless::RunKeysChrome(argc, argv);
  int width = 240;
  int height = 268;
  int i = 1;
  for (; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--width") == 0) {
      if (!ReadSize(argv[i + 1], &width)) return headless::Fail(kCommand, "bad width " + headless_quote(argv[i + 1]));
    } else if (std::strcmp(argv[i], "--resolve") == 0) {
      if (!ParseResolveOption(argv[i + 1])) return headless::Fail(kCommand, "--resolve needs NAME:A.B.C.D");
    } else if (std::strcmp(argv[i], "--height") == 0) {
      if (!ReadSize(argv[i + 1], &height)) {
        return headless::Fail(kCommand, "bad height " + headless_quote(argv[i + 1]));
      }
    } else {
      break;
    }
  }
  if (i >= argc) return headless::Fail(kCommand, kUsage);
  std::string page = argv[i++];
  std::vector<std::string> words(argv + i, argv + argc);
  // Every word is checked before anything runs.
  for (const std::string& word : words) {
    headless::KeyWord key;
    int32_t x, y;
    if (word.compare(0, 3, "go=") != 0 && !IsBrowserWord(word) && !headless::KeyOf(word, &key) &&
        !ParseTap(word, &x, &y)) {
      return headless::Fail(kCommand, "unknown word " + headless_quote(word));
    }
  }
  if (int failed = ApplyTranscoderSetting(kCommand)) return failed;
  std::string address = page;
  if (!headless::IsPageAddress(page) && !headless::PageFileAddress(page, &address)) {
    return headless::Fail(kCommand, "cannot read " + headless_quote(page));
  }
  const char* audio_out = std::getenv("LORVASIL_AUDIO_OUT");
  g_synthesize = audio_out && audio_out[0] && InitSpeechOutput();
  SetFocusSpeechOutput(SpeakFocusText);
  headless::PageSpeechSynthesized() = g_synthesize;
  SetSpeakTextHook(headless::PrintPageSpeech);

  int status = 0;
  {
    headless::HeadlessBrowser browser(width, height, MakeKeysBrowser);
    KeysRun run(&browser);
    KeyLatches latches;
    std::u16string wide = headless::WidenUtf8(address);
    if (browser.LoadAndWait(wide.c_str()) != 0) {
      status = headless::Fail(kCommand, "bad address " + headless_quote(address));
    } else {
      run.Settle();
      run.Report();
      for (const std::string& word : words) {
        Emit("key " + word);
        if (word.compare(0, 3, "go=") == 0) {
          std::u16string typed = headless::WidenUtf8(word.substr(3));
          // An address typed into the address bar.
          browser.browser()->LoadUrl(typed.c_str(), 1);
          run.Settle();
        } else if (word.compare(0, 4, "tap=") == 0) {
          int32_t x = 0, y = 0;
          ParseTap(word, &x, &y);
          run.Tap(x, y);
        } else if (word == "back" || word == "forward") {
          if (word == "back") {
            browser.browser()->GoBack();
          } else {
            browser.browser()->GoForward();
          }
          run.Settle();
        } else if (word == "speak") {
          ReadPageAloud();
          if (DisplayManager* view = browser.browser()->GetViewManager()) view->Invalidate();
          run.Settle();
        } else if (word == "history") {
          HostBrowser* host = browser.browser();
          Emit("history length " + std::to_string(host->GetHistoryLength()));
          Emit(HistoryLine("back", host->GetBackList()));
          Emit(HistoryLine("forward", host->GetForwardList()));
        } else {
          headless::KeyWord key{};
          headless::KeyOf(word, &key);
          KeyAction action =
              TranslateKeyDown(latches, key.virtual_key, key.held, false,
                               EngineFocusIsPassword(browser.browser()) != 0);
          if (action.speak) SpeakFocusText(action.echo);
          if (action.makes_event) {
            EngineEvent event;
            event.type = kEventKeyDown;
            event.x = action.key_code;
            event.flags = action.flags;
            run.Input(event);
          }
        }
        run.Report();
      }
    }
  }
  SetFocusSpeechOutput(nullptr);
  SetSpeakTextHook(nullptr);
  if (g_synthesize) {
    WaitUntilSpeechPlayed();
    port_audio_out_reset();
  }
  return status;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("keys",
                          "keys [--width W] [--height H] [--resolve NAME:ADDRESS]... PAGE WORD... | keys --chrome PAGE WORD...   "
                          "keys and typed addresses handled by a browser (or by the chrome browser): focus, page loads, "
                          "scrolling and speech",
                          RunKeys)
