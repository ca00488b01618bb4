/*
 * Ties the window, the browser engine, speech and voice input into one running program. Run starts
 * the engine, lets InitInstance build the rest, then loops over window messages, which Handle
 * turns into engine calls, until a quit message starts an ordered shutdown. Voice actions, the
 * standard-input reader and the listener for later starts go through window messages, so what
 * Handle does for them stays on the window's thread. Chrome callbacks and clipboard functions get
 * no object passed in and find theirs through globals, which the constructor and InitInstance set
 * and the destructor clears.
 */
#include "shell/application.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>

#include "browser/host_browser.h"
#include "document/browser.h"
#include "document/engine_event.h"
#include "platform/engine_options.h"
#include "platform/graphics_port.h"
#include "port/png_file.h"
#include "port/single_instance.h"
#include "port/thread.h"
#include "shell/chrome_glue.h"
#include "shell/engine_interface.h"
#include "shell/speech_output.h"
#include "shell/voice_recognizer.h"
#include "shell/window_input.h"

namespace {

// Atomic because the listener thread reads it; null until InitInstance has made a window.
std::atomic<PortWindow*> g_raise_target{nullptr};
PortWindow* g_clipboard_window = nullptr;
// Owns the text PasteFromClipboard hands out; the next successful paste replaces it, and the
// earlier pointer must not be used after that.
std::string g_paste_buffer;
// Keeps the lines of PrintQuoted whole when several threads print.
std::mutex g_output_mutex;

// One line of standard output, `WHAT "TEXT"`, with the quote, the backslash
// and line ends escaped so every text is one line.
void PrintQuoted(const char* what, const char* text) {
  std::string line = std::string(what) + " \"";
  for (const char* p = text; *p; ++p) {
    if (*p == '"' || *p == '\\') line += '\\';
    if (*p == '\n') {
      line += "\\n";
      continue;
    }
    line += *p;
  }
  line += "\"\n";
  std::lock_guard<std::mutex> lock(g_output_mutex);
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

void PrintSpoken(const char* text) { PrintQuoted("speak", text); }

// The shell's engine options, written in this order after EngineInit.
struct OptionWrite {
  int index;
  int32_t value;
};
constexpr OptionWrite kShellOptions[] = {
    {9, 0xD0D0D0}, {14, 1},  {15, 0},  {17, 0},  {34, 0xFFFFCC}, {35, 1},
    {36, 0x9955FF}, {37, 0}, {38, 0},  {39, 1},  {40, 0},        {41, 0},
    {42, 0},       {43, 15}, {22, 16}, {23, 1},
};

constexpr char kAboutText[] = "Lorvasil\nA speech-enabled web browser\nVersion 1.0";

}  // namespace

void ApplyShellOptions() {
  for (const OptionWrite& write : kShellOptions) EngineOptions::Set(write.index, write.value);
}

// ---------------------------------------------------------------- clipboard

std::string Latin1ToUtf8(const std::string& latin1) {
  std::string out;
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // For 0xE9 (e acute), 0xC0 | 3 is 0xC3 and 0x80 | 0x29 is 0xA9. Two bytes are enough, as
      // Latin-1 ends at 0xFF.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Utf8ToLatin1(const std::string& utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t code = 0;
    // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so 2 bytes. 0 marks a byte that
    // cannot start a character, such as a stray continuation byte.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool valid = length != 0 && i + length <= utf8.size();
    if (valid) {
      // The mask strips the length bits. For C3 A9 it is 0x1F, which leaves 3, and the loop then
      // makes (3 << 6) | 0x29 = 0xE9.
      code = length == 1 ? c : c & (0x7F >> length);
      for (size_t k = 1; k < length; ++k) {
        unsigned char next = static_cast<unsigned char>(utf8[i + k]);
        if ((next & 0xC0) != 0x80) {
          valid = false;
          break;
        }
        code = (code << 6) | (next & 0x3F);
      }
    }
    if (!valid) {
      // One '?' for the bad byte and a fresh start at the next, so good text after a broken
      // sequence survives. A euro sign cut off after E2 82 gives two.
      out += '?';
      ++i;
      continue;
    }
    // A whole character outside Latin-1 gives a single '?': the euro sign, 0x20AC, has its three
    // bytes skipped together.
    out += code < 0x100 ? static_cast<char>(code) : '?';
    i += length;
  }
  return out;
}

void SetClipboardWindow(PortWindow* window) { g_clipboard_window = window; }

int32_t CopyToClipboard(const char16_t* text) {
  if (g_clipboard_window == nullptr || text == nullptr) return 0;
  std::string latin1;
  // Goes by UTF-16 units, so a character stored as a surrogate pair becomes two '?'.
  for (const char16_t* p = text; *p; ++p) latin1 += *p < 0x100 ? static_cast<char>(*p) : '?';
  g_clipboard_window->SetClipboardText(Latin1ToUtf8(latin1));
  // Says that the text was handed to the window, not that the desktop took it.
  return 1;
}

const char* PasteFromClipboard() {
  std::string utf8;
  // With no window or no text the answer is null and the buffer keeps its former content.
  if (g_clipboard_window == nullptr || !g_clipboard_window->GetClipboardText(&utf8)) return nullptr;
  g_paste_buffer = Utf8ToLatin1(utf8);
  return g_paste_buffer.c_str();
}

// ---------------------------------------------------------------- host events

// LORVASIL_PAINT_TIMES=1: the first window drawing after the first page load
// has ended prints "painted S", S the seconds on the monotonic clock (the
// clock other programs' timers read), so a benchmark can time start-up to
// the first painted page.  0: not asked, 1: waiting for the load, 2: loaded,
// 3: printed.
std::atomic<int> g_paint_times{0};

void NotePaintedPage() {
  int loaded = 2;
  // Only the step from 2 to 3 prints, so this can be called after each tick and paint. A failed
  // exchange overwrites `loaded`, so it has to be a fresh local each time.
  if (!g_paint_times.compare_exchange_strong(loaded, 3)) return;
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  std::printf("painted %.6f\n", std::chrono::duration<double>(since).count());
  std::fflush(stdout);
}

void ApplicationHostEvent(Browser*, HostEvent* event) {
  if (event != nullptr && event->code == kHostEventLoadingFinished) {
    int waiting = 1;
    // Moves on only from 1: without LORVASIL_PAINT_TIMES the state stays 0, and later page loads
    // leave 2 and 3 alone.
    g_paint_times.compare_exchange_strong(waiting, 2);
  }
  if (event == nullptr || !PortWindow::HeadlessRequested() || !IsPageLoadRequest(event)) return;
  NavigationRequestPayload payload;
  // Copied out, so the event's payload needs no particular alignment.
  std::memcpy(&payload, event->payload, sizeof payload);
  std::string address;
  for (const char16_t* p = payload.url; p && *p; ++p) address += *p < 0x80 ? static_cast<char>(*p) : '?';
  PrintQuoted("navigate", address.c_str());
}

namespace {

// The chrome's callbacks below have no context argument, so they find the application here and do
// nothing while it is null.
Application* g_application = nullptr;

// What the chrome asks of the application.
void ChromeShowMessage(const char* caption, const char* text) {
  if (g_application) g_application->PostMessageBox(text ? text : "", caption ? caption : "");
}
void ChromeStartVoice() {
  if (g_application) g_application->StartVoiceInput();
}
constexpr ChromeHost kApplicationChromeHost = {SpeakText, ChromeShowMessage, ChromeStartVoice,
                                               nullptr};

}  // namespace

// ---------------------------------------------------------------- application

Application::Application() { g_application = this; }

Application::~Application() {
  // An Application made later may have taken the global over; its entry is left alone.
  if (g_application == this) g_application = nullptr;
  SetChromeHost(nullptr);
  SetChromeEventObserver(nullptr);
  SetClipboardWindow(nullptr);
  g_raise_target.store(nullptr);
}

int Application::Run() {
  EngineInit();
  EngineRegisterNamedHandler(chromeLoadHandler, "chromeLoadHandler");
  ApplyShellOptions();
  // Also false when another instance was asked to come forward, so such a start ends with exit
  // code 0.
  if (!InitInstance()) return 0;
  PortMessage message;
  int exit_code = 0;
  for (;;) {
    if (!window_->GetMessage(&message)) {
      exit_code = static_cast<int>(message.a);
      break;
    }
    if (TranslateAccelerator(message)) continue;
    window_->TranslateMessage(message);
    window_->DispatchMessage(message);
  }
  // Nothing dispatches queued sends any more, so a thread waiting in SendMessage would hang. It
  // gets 0 instead, and so does any later send.
  window_->StopSends();
  window_->KillTimer(1);
  // The browser goes before the engine, whose script pool must not find
  // the documents' script contexts alive.
  CloseChromeBrowser();
  browser_ = nullptr;
  EngineShutdown();
  DestroyGraphicsPort(host_.port);
  host_.port = nullptr;
  // Let go while window_ still exists, because the on_raise callback posts to that window from the
  // listener thread.
  instance_.reset();
  // std::_Exit below does not flush the stdio buffers, so this has to come first.
  std::fflush(stdout);
  // A recognizer still listening holds no engine state but cannot be told to
  // stop between two reads: the process ends without waiting for it.
  if (VoiceActiveFlag.load() != 0) std::_Exit(exit_code);
  if (input_thread_.joinable()) {
    // The reader that asked for the quit is on its way out; one still
    // blocked reading standard input (the quit came from elsewhere) is left
    // to the process's end, with the window it sends to.
    for (int i = 0; i < 50 && !input_done_.load(); ++i) port_sleep_ms(10);
    if (input_done_.load()) {
      input_thread_.join();
    } else {
      input_thread_.detach();
      window_.release();
    }
  }
  return exit_code;
}

bool Application::InitInstance() {
  const bool headless = PortWindow::HeadlessRequested();
  // Headless runs take no lock, so they can go side by side and next to a windowed one.
  if (!headless) {
    bool other_running = false;
    instance_ = PortSingleInstance::Acquire(
        "lorvasil",
        [] {
          PortMessage raise;
          raise.kind = PortMessageKind::kRaise;
          // A later start can ask before the window exists; its request is then dropped.
          if (PortWindow* window = g_raise_target.load()) window->PostMessage(raise);
        },
        &other_running);
    if (other_running) return false;
  }
  // Without speech the browser still works, silently.
  if (!InitSpeechOutput()) {
    std::fprintf(stderr, "lorvasil: speech is not available (%s)\n", SpeechOutputError().c_str());
  }
  InstallSpeechHooks();
  SetSpeechObserver(PrintSpoken);

  PortWindowOptions options;
  options.title = "Lorvasil";
  options.client_width = kPortWindowDefaultWidth;
  options.client_height = kPortWindowDefaultHeight;
  options.resizable = true;
  std::string error;
  window_ = PortWindow::Create(options, &error);
  if (!window_) {
    std::fprintf(stderr, "lorvasil: %s\n", error.c_str());
    return false;
  }
  // The handler captures `this`, so messages may be dispatched only while the application exists.
  window_->SetHandler([this](PortWindow& window, const PortMessage& message) {
    return Handle(window, message);
  });
  SetClipboardWindow(window_.get());
  g_raise_target.store(window_.get());

  if (const char* start = std::getenv("LORVASIL_START"); start && *start) default_url_ = start;
  if (const char* times = std::getenv("LORVASIL_PAINT_TIMES"); times && std::strcmp(times, "1") == 0)
    g_paint_times.store(1);
  // On failure browser_ stays null and the window still opens; Handle tests browser_ before it
  // draws or resizes.
  if (CreateGraphicsPort(&host_, window_.get()) == 0) {
    // Set before the browser is made, so the callbacks and the start address are in place from its
    // first event on.
    SetChromeHost(&kApplicationChromeHost);
    SetChromeEventObserver(ApplicationHostEvent);
    SetChromeDefaultUrl(default_url_.c_str());
    browser_ = CreateChromeBrowser(&host_);
    // The view starts on a white back buffer of the window's size.
    EngineResizeView(browser_, window_->client_width(), window_->client_height());
  }
  // Id 1 is the one Handle's timer case and Run's KillTimer go by. 50 ms makes about 20 ticks a
  // second, fewer when a tick takes longer than that.
  window_->SetTimer(1, 50);
  window_->Show();
  if (browser_) {
    EngineInvalidate(browser_);
    EngineDraw(browser_);
  }
  StartVoiceWhenAsked();
  // Started last, as the reader takes window_'s pointer when it begins and sends to it from then
  // on.
  if (headless) input_thread_ = std::thread([this] { ReadStandardInput(); });
  return true;
}

void Application::StartVoiceWhenAsked() {
  const char* voice = std::getenv("LORVASIL_VOICE");
  // StartVoiceInput sets the same flag, so if the chrome has already started voice input, the
  // environment variable does not start it again.
  if (voice_started_ || voice == nullptr || std::strcmp(voice, "1") != 0) return;
  voice_started_ = true;
  DoRecognize(*this);
}

bool Application::TranslateAccelerator(const PortMessage& message) {
  // Only the Ctrl bit is tested, so Ctrl+Shift+A works like Ctrl+A.
  if (message.kind != PortMessageKind::kKeyDown || !(message.c & kPortModifierControl)) return false;
  PortMessage command;
  command.kind = PortMessageKind::kCommand;
  if (message.a == 'A')
    command.a = kCommandAbout;
  else if (message.a == 'Q')
    command.a = kCommandQuit;
  else
    return false;
  // Handled at once, ahead of queued messages. Run then skips the key itself, which would leave a
  // sender of that key waiting; the keys this class sends carry no modifiers and so never get
  // here.
  window_->DispatchMessage(command);
  return true;
}

void Application::Dispatch(EngineEvent* event) { DispatchInput(browser_, event); }

void Application::Tick() {
  RunWindowTick(browser_);
  // A tick can be the first to draw after the load, without a kPaint message, so the check is made
  // here too.
  NotePaintedPage();
}

void Application::OnKeyDown(uint32_t virtual_key, int64_t held) {
  // Every key consumes the recognizer's flag it was sent with, so a typed
  // key after an injected one is spoken whatever the injected key was.
  const bool voice_key = VoiceKeyFlag.exchange(0) != 0;
  HandleKeyDown(browser_, latches_, virtual_key, held, voice_key, SpeakText);
}

void Application::StartVoiceInput() {
  voice_started_ = true;
  DoRecognize(*this);
}

void Application::PostMessageBox(const std::string& text, const std::string& caption) {
  if (!window_) return;
  if (PortWindow::HeadlessRequested()) {
    // Nothing to click away: the headless window prints it at once.
    window_->ShowMessageBox(text, caption);
    return;
  }
  PortMessage box;
  box.kind = static_cast<PortMessageKind>(kMessageOwnedBox);
  // Heap copies, because the caller's strings may be gone when the message is handled. Ownership
  // travels in `data`, and Handle's kMessageOwnedBox case frees the pair.
  box.data = new std::pair<std::string, std::string>(text, caption);
  // Posted, not sent, so the caller gets on before the modal box opens.
  window_->PostMessage(box);
}

int64_t Application::Handle(PortWindow& window, const PortMessage& message) {
  // Switched as an integer, because the kMessage values are not enumerators of PortMessageKind.
  switch (static_cast<int32_t>(message.kind)) {
    case static_cast<int32_t>(PortMessageKind::kPaint):
      if (browser_) {
        EngineInvalidate(browser_);
        EngineDraw(browser_);
      }
      window.Present(window.screen().bounds());
      NotePaintedPage();
      return 0;
    case static_cast<int32_t>(PortMessageKind::kSize):
      if (browser_) {
        EngineResizeView(browser_, static_cast<int32_t>(message.a), static_cast<int32_t>(message.b));
        EngineDraw(browser_);
      }
      return 0;
    case static_cast<int32_t>(PortMessageKind::kCommand):
      if (message.a == kCommandQuit) {
        PortMessage close;
        close.kind = PortMessageKind::kClose;
        // Ctrl+Q takes the same way as the close button: kClose has no case here, DefaultHandling
        // posts quit 0, and GetMessage then ends Run's loop.
        return window.DispatchMessage(close);
      }
      if (message.a == kCommandAbout) window.ShowMessageBox(kAboutText, "About");
      return 0;
    case static_cast<int32_t>(PortMessageKind::kTimer):
      if (message.a == 1) Tick();
      return 0;
    case static_cast<int32_t>(PortMessageKind::kPointerDown):
    case static_cast<int32_t>(PortMessageKind::kPointerMove):
    case static_cast<int32_t>(PortMessageKind::kPointerUp): {
      EngineEvent event;
      event.type = message.kind == PortMessageKind::kPointerDown   ? kEventPointerDown
                   : message.kind == PortMessageKind::kPointerMove ? kEventPointerMove
                                                                   : kEventPointerUp;
      // Coordinates are cut to 16 bits, which is why `tap` accepts no more than 0xFFFF: 65536
      // would turn into 0. The button in `c` is not passed on.
      event.x = static_cast<uint16_t>(message.a);
      event.y = static_cast<uint16_t>(message.b);
      Dispatch(&event);
      return 0;
    }
    case static_cast<int32_t>(PortMessageKind::kKeyDown):
      OnKeyDown(static_cast<uint32_t>(message.a), message.c);
      return 0;
    case kMessageScreenshot: {
      const auto* path = static_cast<const std::string*>(message.data);
      // `path` belongs to the sender, which waits until this case is done. Writing on the window's
      // thread keeps the picture from being taken while another message is drawing.
      if (path && !PortWritePng(*path, window.screen()))
        std::fprintf(stderr, "lorvasil: cannot write %s\n", path->c_str());
      return 0;
    }
    case kMessageLoadHome: {
      HTMLDocument* chrome = EngineGetDocument(browser_);
      // The home page belongs in the content frame. Without that frame, or without a document in
      // it, the chrome's own document loads the page.
      HTMLDocument* target = chrome;
      if (HTMLElement* frame = EngineFindElement(chrome, "contentFrame", nullptr, -2, 0))
        if (HTMLDocument* content = EngineGetFrameDocument(frame)) target = content;
      if (target) {
        // Home is kDefaultStartUrl, whatever first page LORVASIL_START put in default_url_.
        EngineLoadUrlInDocument(target, kDefaultStartUrl, 0);
        EngineLoadPendingUrl(target);
      }
      return 0;
    }
    case kMessageReadPage:
      MarkChromeContentReader();
      ReadPageAloud();
      if (browser_) {
        EngineInvalidate(browser_);
        EngineDraw(browser_);
      }
      return 0;
    case kMessageOwnedBox: {
      // Takes over the pair PostMessageBox allocated, so the type here has to match the one given
      // to `new`. It is freed once the box has closed.
      std::unique_ptr<const std::pair<std::string, std::string>> texts(
          static_cast<const std::pair<std::string, std::string>*>(message.data));
      if (texts) window.ShowMessageBox(texts->first, texts->second);
      return 0;
    }
    case kMessageBox: {
      // Here the pair stays the sender's: Application::ShowMessageBox keeps it on its stack, so it
      // must not be freed.
      const auto* texts = static_cast<const std::pair<std::string, std::string>*>(message.data);
      if (texts) window.ShowMessageBox(texts->first, texts->second);
      return 0;
    }
    default:
      // Kinds without a case, such as kClose, kRaise and kKeyUp, get the window's default
      // behaviour.
      return window.DefaultHandling(message);
  }
}

// ---------------------------------------------------------------- voice actions

void Application::KeyDown(uint32_t virtual_key, uint32_t key_data) {
  PortMessage key;
  key.kind = PortMessageKind::kKeyDown;
  key.a = virtual_key;
  key.b = key_data;
  // Returns once the key has been handled, so the caller's next step finds its effect. `c` stays
  // 0, so an injected key is not taken for a Ctrl shortcut.
  window_->SendMessage(key);
}

void Application::KeyUp(uint32_t virtual_key, uint32_t key_data) {
  PortMessage key;
  key.kind = PortMessageKind::kKeyUp;
  key.a = virtual_key;
  key.b = key_data;
  window_->SendMessage(key);
}

void Application::LoadHomePage() {
  PortMessage home;
  home.kind = static_cast<PortMessageKind>(kMessageLoadHome);
  window_->SendMessage(home);
}

void Application::ReadPage() {
  PortMessage read;
  read.kind = static_cast<PortMessageKind>(kMessageReadPage);
  window_->SendMessage(read);
}

void Application::ShowMessageBox(const char* text, const char* caption) {
  std::pair<std::string, std::string> texts(text ? text : "", caption ? caption : "");
  PortMessage box;
  box.kind = static_cast<PortMessageKind>(kMessageBox);
  // A pair on the stack will do, as SendMessage returns only after the box has been handled or the
  // send was refused.
  box.data = &texts;
  window_->SendMessage(box);
}

void Application::HeardWord(const char* word) {
  if (PortWindow::HeadlessRequested()) PrintQuoted("heard", word ? word : "");
}

// ---------------------------------------------------------------- standard input

void Application::ReadStandardInput() {
  // A plain pointer: Run keeps the window until input_done_ is set, or else gives it up without
  // deleting it.
  PortWindow* window = window_.get();
  auto send = [window](PortMessageKind kind, int64_t a, int64_t b, int64_t c) {
    PortMessage message;
    message.kind = kind;
    message.a = a;
    message.b = b;
    message.c = c;
    // Sent, not posted, so a command has been handled before the next line is read, and a
    // screenshot shows the state after the taps before it.
    window->SendMessage(message);
  };
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    if (!(words >> command)) continue;
    if (command == "key") {
      int64_t key = 0;
      // A missing or unreadable number fails the stream test; the line is reported and the reader
      // goes on with the next.
      if (!(words >> key) || key < 0 || key > 255) {
        std::fprintf(stderr, "lorvasil: key wants a virtual key from 0 to 255: %s\n", line.c_str());
        continue;
      }
      send(PortMessageKind::kKeyDown, key, 1, 0);
      send(PortMessageKind::kKeyUp, key, 1, 0);
    } else if (command == "tap") {
      int64_t x = 0, y = 0;
      if (!(words >> x >> y) || x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) {
        std::fprintf(stderr, "lorvasil: tap wants X Y: %s\n", line.c_str());
        continue;
      }
      send(PortMessageKind::kPointerDown, x, y, 1);
      send(PortMessageKind::kPointerUp, x, y, 1);
    } else if (command == "wait") {
      int64_t ms = 0;
      if (!(words >> ms) || ms < 0 || ms > 600000) {
        std::fprintf(stderr, "lorvasil: wait wants milliseconds up to 600000: %s\n", line.c_str());
        continue;
      }
      // Only the reader sleeps; the window's thread carries on with its ticks, so pages can go on
      // working during the wait.
      port_sleep_ms(static_cast<uint32_t>(ms));
    } else if (command == "screenshot") {
      std::string path;
      if (!(words >> path)) {
        std::fprintf(stderr, "lorvasil: screenshot wants a file: %s\n", line.c_str());
        continue;
      }
      PortMessage shot;
      shot.kind = static_cast<PortMessageKind>(kMessageScreenshot);
      shot.data = &path;
      window->SendMessage(shot);
    } else if (command == "quit") {
      // `quit` and the end of the input leave the loop alike, and both ask for a close below.
      break;
    } else {
      std::fprintf(stderr, "lorvasil: unknown input: %s\n", line.c_str());
    }
  }
  PortMessage close;
  close.kind = PortMessageKind::kClose;
  window->PostMessage(close);
  // Set after the last use of the window, because Run takes it as leave to join this thread and go
  // on to the end.
  input_done_.store(true);
}
