// The application: the single main window, its message handling and the
// engine it drives.  Start-up writes the shell's engine options, makes the
// window (240 by 268, "Lorvasil"), the graphics port on it and the chrome
// browser around the start page (chrome_glue.h); a 50 ms timer runs the
// engine's timers and load queue; keys go through the key table with their spoken echoes, the
// pointer becomes engine events; Ctrl+A shows About and Ctrl+Q quits.
//
// With LORVASIL_HEADLESS=1 the same program runs on the headless window and
// reads its input from standard input, one command a line:
//   key VK        a key-down and key-up of the virtual key
//   tap X Y       pointer down and up at the point
//   wait MS       lets MS milliseconds of timer ticks run
//   screenshot OUT.png   writes what the window shows
//   quit          quits (so does the end of the input)
// In both modes every text handed to speech is printed on standard output
// as `speak "TEXT"`; the headless mode also prints `navigate "ADDRESS"` for
// each page load the browser asks for and `heard "WORD"` for each word the
// recognizer decodes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/host_services.h"
#include "port/window.h"
#include "shell/key_table.h"
#include "shell/voice_actions.h"

class HostBrowser;
class PortSingleInstance;
struct EngineEvent;

// The page the chrome's content frame shows first, which LORVASIL_START
// replaces.
constexpr char kDefaultStartUrl[] = "local://home.html";

// Commands of the main window's menu and accelerators.
constexpr int64_t kCommandQuit = 1;
constexpr int64_t kCommandAbout = 40003;

class Application : public VoiceActions {
 public:
  Application();
  ~Application() override;
  // The whole program: start-up, the message loop, shutdown.  The exit
  // status (0 when another instance already runs).
  int Run();

  // VoiceActions: every call comes from the recognizer thread and returns
  // once the window's thread has handled it.
  void KeyDown(uint32_t virtual_key, uint32_t key_data) override;
  void KeyUp(uint32_t virtual_key, uint32_t key_data) override;
  void LoadHomePage() override;
  void ReadPage() override;
  void ShowMessageBox(const char* text, const char* caption) override;
  // Printed as `heard "WORD"` on standard output in the headless mode.
  void HeardWord(const char* word) override;
  // The chrome's voice button.
  void StartVoiceInput();
  // A message box shown from the message loop, so the caller never waits
  // (printed at once in the headless mode).
  void PostMessageBox(const std::string& text, const std::string& caption);

 private:
  enum : int32_t {
    kMessageScreenshot = static_cast<int32_t>(PortMessageKind::kUser) + 1,
    kMessageLoadHome,
    kMessageReadPage,
    kMessageBox,
    kMessageOwnedBox,  // a message box whose texts the handler frees
  };

  bool InitInstance();
  int64_t Handle(PortWindow& window, const PortMessage& message);
  // Accelerators: Ctrl+A and Ctrl+Q become commands.  True when taken.
  bool TranslateAccelerator(const PortMessage& message);
  void OnKeyDown(uint32_t virtual_key, int64_t held);
  void Dispatch(EngineEvent* event);
  void Tick();
  void ReadStandardInput();
  void StartVoiceWhenAsked();

  std::unique_ptr<PortWindow> window_;
  std::unique_ptr<PortSingleInstance> instance_;
  BrowserHostRecord host_{};
  HostBrowser* browser_ = nullptr;
  std::string default_url_ = kDefaultStartUrl;
  KeyLatches latches_;
  std::thread input_thread_;
  std::atomic<bool> input_done_{false};  // the input reader has posted its close
  bool voice_started_ = false;
};

// The shell's engine options, written in their order after EngineInit.
void ApplyShellOptions();

// Sees every host event of the chrome browser: in the headless mode each page
// load asked for is printed as `navigate "ADDRESS"`.
void ApplicationHostEvent(Browser* browser, HostEvent* event);

// The clipboard of the engine's text fields: 8-bit Latin-1 text, held on
// the desktop as UTF-8 ("?" for what Latin-1 lacks).  A pasted text stays
// valid until the next paste; null when the clipboard holds no text.
int32_t CopyToClipboard(const char16_t* text);
const char* PasteFromClipboard();
// The window they use (the main window); null leaves the clipboard empty.
void SetClipboardWindow(PortWindow* window);
// The conversions, on their own.
std::string Latin1ToUtf8(const std::string& latin1);
std::string Utf8ToLatin1(const std::string& utf8);
