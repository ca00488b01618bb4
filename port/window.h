// The application's main window and its message queue.
//
// A window has a client area of a given size and a "screen": the surface that
// stands for what the window shows.  Drawing into the screen and then calling
// Present makes it visible: on the SDL2 backend in a real window, on the
// headless backend nowhere (the screen is just a second surface that tests
// read and write as PNG).
//
// Messages come from the backend (a close request, a size change, an expose,
// keys as Windows virtual-key numbers, the pointer), from the window's timers,
// from PostMessage, which any thread may call, and from SendMessage, whose
// caller waits until the window's own thread has handled the message.
// Dispatch hands a message to the handler the owner installed.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "port/gdi.h"

// The handset's default client area.
constexpr int kPortWindowDefaultWidth = 240;
constexpr int kPortWindowDefaultHeight = 268;

enum class PortMessageKind : int32_t {
  kNone = 0,
  kCreate,
  kDestroy,
  kPaint,
  kTimer,
  kKeyDown,
  kKeyUp,
  kChar,
  kPointerDown,
  kPointerMove,
  kPointerUp,
  kSize,     // a = new client width, b = new client height
  kCommand,
  kClose,    // the user asked to close the window
  kQuit,     // a = exit code
  kRaise,    // another start of the program asked for this window
  kUser = 0x400,  // owners may use kinds from here on
};

// Keys: a = the virtual key, b = the key data (repeat count, scan code in
// bits 16-23), c = the modifiers held (bits below).  Pointer: a = x, b = y,
// c = the button (1 left, 3 right).
constexpr int64_t kPortModifierShift = 1;
constexpr int64_t kPortModifierControl = 2;

struct PortSendReply;

struct PortMessage {
  PortMessageKind kind = PortMessageKind::kNone;
  int64_t a = 0;  // the kind's first parameter (key code, x, width, timer id...)
  int64_t b = 0;  // its second parameter (y, height, flags...)
  int64_t c = 0;
  const void* data = nullptr;  // a pointer the sender keeps alive (SendMessage)
  PortSendReply* reply = nullptr;  // set by SendMessage; owners leave it alone
};

// The virtual key an SDL keycode stands for (letters and digits as their
// upper-case characters, the US layout's punctuation keys as 186-192 and
// 219-222), or 0 for a key the handset has no number for.
uint32_t PortVirtualKeyForSdlKey(int32_t sdl_keycode);

struct PortWindowOptions {
  std::string title = "Lorvasil";
  int client_width = kPortWindowDefaultWidth;
  int client_height = kPortWindowDefaultHeight;
  bool resizable = true;
  // -1: from LORVASIL_HEADLESS (1 means headless); 0: SDL2; 1: headless.
  int headless = -1;
};

class PortWindow {
 public:
  using Handler = std::function<int64_t(PortWindow& window, const PortMessage& message)>;

  // The backend the options (and LORVASIL_HEADLESS) select; null with a
  // message in `error` when the SDL2 window cannot be made.
  static std::unique_ptr<PortWindow> Create(const PortWindowOptions& options,
                                            std::string* error = nullptr);
  // True when LORVASIL_HEADLESS is set to 1.
  static bool HeadlessRequested();

  virtual ~PortWindow();
  PortWindow(const PortWindow&) = delete;
  PortWindow& operator=(const PortWindow&) = delete;

  virtual bool headless() const = 0;

  int client_width() const { return screen_.width(); }
  int client_height() const { return screen_.height(); }
  // Changes the client size (the screen keeps its common part).
  virtual void SetClientSize(int width, int height);
  virtual void Show() {}

  // What the window shows; drawing here is seen after Present.
  GdiSurface& screen() { return screen_; }
  const GdiSurface& screen() const { return screen_; }
  // Makes a rectangle of the screen visible (clipped to the screen).
  virtual void Present(const GdiRect& rect) = 0;

  // ---- message queue
  // Any thread; wakes a waiting GetMessage.
  void PostMessage(const PortMessage& message);
  void PostQuitMessage(int32_t exit_code);
  // The next message, without waiting; removed when `remove`.  False when
  // none is queued.
  bool PeekMessage(PortMessage* message, bool remove);
  // Waits for the next message and removes it.  False for the quit message
  // (still stored in `message`).
  bool GetMessage(PortMessage* message);
  // Turns raw input into further messages (a place for key-to-character
  // translation); nothing yet.
  virtual void TranslateMessage(const PortMessage& message);
  // Hands the message to the handler, or to the default behaviour when none
  // is set or the handler does not take it.
  int64_t DispatchMessage(const PortMessage& message);
  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  // What dispatch does by default: a close request posts quit 0, an expose
  // presents the whole screen, a raise request raises the window.
  int64_t DefaultHandling(const PortMessage& message);

  // Queues the message and waits until the window's thread (the one that made
  // it) has dispatched it; its handler's answer.  On the window's own thread
  // it is dispatched at once.  After StopSends (or when the window goes) a
  // send returns 0 without being handled, and so do the waiting ones.
  int64_t SendMessage(const PortMessage& message);
  void StopSends();

  // ---- timers: a kTimer message (a = id) every `period_ms`; one is queued
  // at a time per timer, as late ticks are not stacked up.
  void SetTimer(int64_t id, int period_ms);
  void KillTimer(int64_t id);

  // ---- the desktop
  // Brings the window to the front.
  virtual void Raise() {}
  // The clipboard as UTF-8 text; false when it holds no text.
  virtual bool GetClipboardText(std::string* text);
  virtual void SetClipboardText(const std::string& text);
  // A modal message box (headless: `message "CAPTION: TEXT"` on stdout).
  virtual void ShowMessageBox(const std::string& text, const std::string& caption);

 protected:
  PortWindow(int width, int height);
  // Moves pending backend events into the queue; with `wait`, blocks until at
  // least one message is queued.
  virtual void PollBackend(bool wait) = 0;
  // Called after another thread queued a message, so a waiting PollBackend
  // returns.
  virtual void WakeBackend() = 0;
  // For backends: queue a message without waking anything.
  void Enqueue(const PortMessage& message);
  bool QueueEmpty();
  // Headless waiting: blocks on the queue's condition until a message is
  // queued or the next timer is due.
  void WaitForQueue();
  // Queues a kTimer message for every timer that is due; the milliseconds
  // until the next one is due (-1 with no timers).
  int QueueDueTimers();

 private:
  GdiSurface screen_;
  Handler handler_;
  std::mutex queue_mutex_;
  std::condition_variable queue_signal_;
  std::deque<PortMessage> queue_;
  struct Timer {
    int64_t id;
    int period_ms;
    int64_t due_ms;
    bool queued;
  };
  std::deque<Timer> timers_;  // under queue_mutex_
  bool sends_stopped_ = false;  // under queue_mutex_
  std::string clipboard_;
  std::thread::id owner_thread_;
};
