// The application's main window and its message queue.
//
// A window has a client area of a given size and a "screen": the surface that
// stands for what the window shows.  Drawing into the screen and then calling
// Present makes it visible: on the SDL2 backend in a real window, on the
// headless backend nowhere (the screen is just a second surface that tests
// read and write as PNG).
//
// Messages come from the backend (a close request, a size change, an expose)
// and from PostMessage, which any thread may call.  Dispatch hands a message
// to the handler the owner installed.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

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
  kUser = 0x400,  // owners may use kinds from here on
};

struct PortMessage {
  PortMessageKind kind = PortMessageKind::kNone;
  int64_t a = 0;  // the kind's first parameter (key code, x, width, timer id...)
  int64_t b = 0;  // its second parameter (y, height, flags...)
  int64_t c = 0;
};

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
  // presents the whole screen.
  int64_t DefaultHandling(const PortMessage& message);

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
  // Headless waiting: blocks on the queue's condition.
  void WaitForQueue();

 private:
  GdiSurface screen_;
  Handler handler_;
  std::mutex queue_mutex_;
  std::condition_variable queue_signal_;
  std::deque<PortMessage> queue_;
};
