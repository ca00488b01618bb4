/*
 * Runs a window's message queue and the two backends that feed it, one without a display and one
 * on SDL2. Posted and sent messages, due timers and translated SDL events meet in queue_ under
 * queue_mutex_; the owner's loop takes them out with GetMessage and gives them to DispatchMessage,
 * which calls the handler. Dispatch also re-arms a timer and releases a waiting sender, so a tick
 * or a sent message taken off the queue has to be dispatched. The thread that builds the window
 * counts as its owner and should run the loop, because SendMessage decides by that thread whether
 * to wait.
 */
#include "port/window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/sdl_library.h"

// ---------------------------------------------------------------- queue

// A sender's wait for its message to be handled.
struct PortSendReply {
  std::mutex mutex;
  std::condition_variable signal;
  // Set together with the result under the mutex; the sender tests it before sleeping, so an
  // answer given early is not missed.
  bool done = false;
  int64_t result = 0;

  void Finish(int64_t value) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      result = value;
      done = true;
    }
    signal.notify_all();
  }
};

namespace {

int64_t NowMs() {
  // Steady time, so setting the wall clock neither delays timers nor fires them early.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

PortWindow::PortWindow(int width, int height)
    : screen_(std::max(width, 1), std::max(height, 1)), owner_thread_(std::this_thread::get_id()) {
  screen_.Fill(0xFFFFFF);
}

// Answers the senders still queued with 0, as no loop will dispatch their messages now.
PortWindow::~PortWindow() { StopSends(); }

uint32_t PortVirtualKeyForSdlKey(int32_t key) {
  // SDL's letter keycodes are the lower-case characters in a row: SDLK_c is 99, which gives 65 + 2
  // = 67, 'C'.
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>('0' + (key - SDLK_0));
  switch (key) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 16;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 17;
    case SDLK_CAPSLOCK: return 20;
    case SDLK_SPACE: return 32;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_SEMICOLON: return 186;
    case SDLK_EQUALS: return 187;
    case SDLK_COMMA: return 188;
    case SDLK_MINUS: return 189;
    case SDLK_PERIOD: return 190;
    case SDLK_SLASH: return 191;
    case SDLK_BACKQUOTE: return 192;
    case SDLK_LEFTBRACKET: return 219;
    case SDLK_BACKSLASH: return 220;
    case SDLK_RIGHTBRACKET: return 221;
    case SDLK_QUOTE: return 222;
    // Translate drops a key that maps to 0.
    default: return 0;
  }
}

bool PortWindow::HeadlessRequested() {
  const char* value = std::getenv("LORVASIL_HEADLESS");
  return value && std::strcmp(value, "1") == 0;
}

void PortWindow::SetClientSize(int width, int height) {
  screen_.Resize(std::max(width, 1), std::max(height, 1));
}

void PortWindow::Enqueue(const PortMessage& message) {
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    queue_.push_back(message);
  }
  // Signalled after the lock is released, so a woken waiter finds the mutex free.
  queue_signal_.notify_all();
}

bool PortWindow::QueueEmpty() {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  return queue_.empty();
}

void PortWindow::WaitForQueue() {
  // Has to come before the lock, as it takes the same mutex, which is not recursive. A tick it
  // queues makes the test below true at once.
  int delay = QueueDueTimers();
  std::unique_lock<std::mutex> lock(queue_mutex_);
  if (delay < 0) {
    queue_signal_.wait(lock, [this] { return !queue_.empty(); });
  } else {
    // Can end with the queue still empty when a timer comes due; GetMessage then goes round again
    // and queues the tick.
    queue_signal_.wait_for(lock, std::chrono::milliseconds(delay),
                           [this] { return !queue_.empty(); });
  }
}

// Late ticks collapse into one. With a 50 ms period, a timer due at 1000 and looked at only at
// 1170 queues one tick and is next due at 1220, not at 1050.
int PortWindow::QueueDueTimers() {
  int64_t now = NowMs();
  int64_t next = -1;
  bool queued = false;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    for (Timer& timer : timers_) {
      // `queued` stays set until DispatchMessage sees the tick, so a slow handler does not come
      // back to a pile of them.
      if (!timer.queued && now >= timer.due_ms) {
        PortMessage tick;
        tick.kind = PortMessageKind::kTimer;
        tick.a = timer.id;
        queue_.push_back(tick);
        timer.queued = true;
        queued = true;
        timer.due_ms = now + timer.period_ms;
      }
      int64_t wait = timer.due_ms > now ? timer.due_ms - now : 0;
      if (next < 0 || wait < next) next = wait;
    }
  }
  if (queued) queue_signal_.notify_all();
  // The cap keeps the value within an int; the -1 for no timers passes through unchanged.
  return static_cast<int>(std::min<int64_t>(next, 1000000));
}

void PortWindow::SetTimer(int64_t id, int period_ms) {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  period_ms = std::max(period_ms, 1);
  // Setting a known id restarts its period but leaves `queued` alone, so a tick still waiting is
  // not doubled.
  for (Timer& timer : timers_) {
    if (timer.id == id) {
      timer.period_ms = period_ms;
      timer.due_ms = NowMs() + period_ms;
      return;
    }
  }
  timers_.push_back(Timer{id, period_ms, NowMs() + period_ms, false});
}

void PortWindow::KillTimer(int64_t id) {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [id](const Timer& timer) { return timer.id == id; }),
                timers_.end());
}

int64_t PortWindow::SendMessage(const PortMessage& message) {
  // Waiting here would block the thread that has to dispatch the message, so the owner calls the
  // handler straight away, ahead of anything queued.
  if (std::this_thread::get_id() == owner_thread_) {
    PortMessage direct = message;
    // A message passed on from inside a handler may still carry its first sender's reply; clearing
    // it keeps this dispatch from answering that sender early.
    direct.reply = nullptr;
    return DispatchMessage(direct);
  }
  PortSendReply reply;
  PortMessage queued = message;
  queued.reply = &reply;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    // Tested under the lock StopSends also takes, so a send is either refused here or already in
    // the queue when StopSends searches it.
    if (sends_stopped_) return 0;
    queue_.push_back(queued);
  }
  queue_signal_.notify_all();
  WakeBackend();
  std::unique_lock<std::mutex> lock(reply.mutex);
  reply.signal.wait(lock, [&reply] { return reply.done; });
  return reply.result;
}

void PortWindow::StopSends() {
  std::deque<PortMessage> waiting;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    sends_stopped_ = true;
    for (auto it = queue_.begin(); it != queue_.end();) {
      // Posted messages have no reply and stay in the queue.
      if (it->reply) {
        waiting.push_back(*it);
        it = queue_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Answered after the queue's lock is released, so that lock is not held together with a reply's.
  for (PortMessage& message : waiting) message.reply->Finish(0);
}

bool PortWindow::GetClipboardText(std::string* text) {
  // An in-process string serves as the clipboard here; an empty one counts as no text.
  if (clipboard_.empty()) return false;
  if (text) *text = clipboard_;
  return true;
}

void PortWindow::SetClipboardText(const std::string& text) { clipboard_ = text; }

void PortWindow::ShowMessageBox(const std::string& text, const std::string& caption) {
  std::printf("message \"%s: %s\"\n", caption.c_str(), text.c_str());
  std::fflush(stdout);
}

void PortWindow::PostMessage(const PortMessage& message) {
  // Enqueue wakes a waiter on the condition, and WakeBackend reaches one that is blocked inside
  // SDL.
  Enqueue(message);
  WakeBackend();
}

void PortWindow::PostQuitMessage(int32_t exit_code) {
  PortMessage quit;
  quit.kind = PortMessageKind::kQuit;
  quit.a = exit_code;
  // Goes to the back of the queue, so messages queued earlier are still handled first.
  PostMessage(quit);
}

bool PortWindow::PeekMessage(PortMessage* message, bool remove) {
  // Due timers and backend events are gathered first, so the answer covers what came in since the
  // last call.
  QueueDueTimers();
  PollBackend(false);
  std::lock_guard<std::mutex> lock(queue_mutex_);
  if (queue_.empty()) return false;
  if (message) *message = queue_.front();
  if (remove) queue_.pop_front();
  return true;
}

bool PortWindow::GetMessage(PortMessage* message) {
  PortMessage taken;
  for (;;) {
    QueueDueTimers();
    PollBackend(false);
    {
      std::lock_guard<std::mutex> lock(queue_mutex_);
      if (!queue_.empty()) {
        taken = queue_.front();
        queue_.pop_front();
        break;
      }
    }
    // Reached only with an empty queue. The loop then looks again instead of trusting the wait,
    // which can end without a message.
    PollBackend(true);
  }
  if (message) *message = taken;
  return taken.kind != PortMessageKind::kQuit;
}

void PortWindow::TranslateMessage(const PortMessage&) {}

int64_t PortWindow::DispatchMessage(const PortMessage& message) {
  if (message.kind == PortMessageKind::kTimer) {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    // Cleared before the handler runs, so the next tick can be queued while this one is handled. A
    // timer killed in the meantime is simply not found.
    for (Timer& timer : timers_)
      if (timer.id == message.a) timer.queued = false;
  }
  // The defaults apply only when no handler is installed. A handler that leaves a message to them
  // has to call DefaultHandling itself, as Application::Handle does.
  int64_t result = handler_ ? handler_(*this, message) : DefaultHandling(message);
  // The sender goes on from here, so neither its reply nor what `data` points to may be touched
  // afterwards.
  if (message.reply) message.reply->Finish(result);
  return result;
}

int64_t PortWindow::DefaultHandling(const PortMessage& message) {
  switch (message.kind) {
    case PortMessageKind::kClose:
      PostQuitMessage(0);
      return 0;
    case PortMessageKind::kPaint:
      Present(screen_.bounds());
      return 0;
    case PortMessageKind::kRaise:
      Raise();
      return 0;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------- headless

namespace {

class HeadlessWindow final : public PortWindow {
 public:
  HeadlessWindow(int width, int height) : PortWindow(width, height) {}
  bool headless() const override { return true; }
  void Present(const GdiRect&) override {}

 protected:
  void PollBackend(bool wait) override {
    if (wait) WaitForQueue();
  }
  // Nothing to do, as WaitForQueue sleeps on the condition that Enqueue signals.
  void WakeBackend() override {}
};

// ---------------------------------------------------------------- SDL2

class SdlWindow final : public PortWindow {
 public:
  static std::unique_ptr<PortWindow> Open(const PortWindowOptions& options, std::string* error) {
    std::string why;
    const PortSdl* sdl = port_sdl(&why);
    if (sdl == nullptr) {
      if (error) *error = "cannot open a window: " + why;
      return nullptr;
    }
    if (sdl->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      if (error) *error = std::string("cannot start video: ") + sdl->SDL_GetError();
      return nullptr;
    }
    // Closing the window is a message for the owner, not a quit of its own.
    sdl->SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Hidden until Show, which brings the window up and presents the screen together.
    Uint32 flags = SDL_WINDOW_HIDDEN | (options.resizable ? SDL_WINDOW_RESIZABLE : 0);
    SDL_Window* window = sdl->SDL_CreateWindow(
        options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
        std::max(options.client_width, 1), std::max(options.client_height, 1), flags);
    if (!window) {
      if (error) *error = std::string("cannot open a window: ") + sdl->SDL_GetError();
      // Balances SDL_InitSubSystem above, since there is no SdlWindow yet whose destructor would
      // do it.
      sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return nullptr;
    }
    return std::unique_ptr<PortWindow>(new SdlWindow(sdl, window, options));
  }

  ~SdlWindow() override {
    sdl_->SDL_DestroyWindow(window_);
    sdl_->SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool headless() const override { return false; }

  void Show() override {
    sdl_->SDL_ShowWindow(window_);
    Present(screen().bounds());
  }

  void Raise() override {
    sdl_->SDL_ShowWindow(window_);
    sdl_->SDL_RaiseWindow(window_);
  }

  bool GetClipboardText(std::string* text) override {
    if (!sdl_->SDL_HasClipboardText()) return false;
    char* utf8 = sdl_->SDL_GetClipboardText();
    if (!utf8) return false;
    if (text) *text = utf8;
    // SDL hands over a buffer the caller must free, which is done once the text is copied.
    sdl_->SDL_free(utf8);
    return true;
  }

  void SetClipboardText(const std::string& text) override {
    sdl_->SDL_SetClipboardText(text.c_str());
  }

  void ShowMessageBox(const std::string& text, const std::string& caption) override {
    sdl_->SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(),
                                   window_);
  }

  void SetClientSize(int width, int height) override {
    PortWindow::SetClientSize(width, height);
    // Noted before the SDL call, so the size event it causes matches these values and is not
    // reported to the owner as kSize.
    width_seen_ = client_width();
    height_seen_ = client_height();
    sdl_->SDL_SetWindowSize(window_, width_seen_, height_seen_);
  }

  void Present(const GdiRect& rect) override {
    GdiRect area = GdiIntersect(rect, screen().bounds());
    if (area.empty()) return;
    // Asked for on each call, because SDL invalidates the old surface when the window's size
    // changes.
    SDL_Surface* target = sdl_->SDL_GetWindowSurface(window_);
    if (!target) return;
    // Wraps the screen's pixels without copying them, at 4 bytes a pixel and with no padding
    // between rows: a width of 240 gives a pitch of 960. SDL_FreeSurface later frees the wrapper
    // and leaves the pixels to the screen.
    SDL_Surface* source = sdl_->SDL_CreateRGBSurfaceWithFormatFrom(
        screen().data(), screen().width(), screen().height(), 32, screen().width() * 4,
        SDL_PIXELFORMAT_RGB888);
    if (!source) return;
    SDL_Rect r{area.left, area.top, area.width(), area.height()};
    // SDL_UpperBlit writes the clipped rectangle back into its destination argument, so it gets a
    // copy and `r` keeps its values for the update.
    SDL_Rect d = r;
    sdl_->SDL_UpperBlit(source, &r, target, &d);
    sdl_->SDL_FreeSurface(source);
    sdl_->SDL_UpdateWindowSurfaceRects(window_, &r, 1);
  }

 protected:
  void PollBackend(bool wait) override {
    SDL_Event event;
    while (sdl_->SDL_PollEvent(&event)) Translate(event);
    // An event may queue nothing, such as the wake event or an unmapped key, so the wait goes on
    // until the queue holds a message.
    while (wait && QueueEmpty()) {
      int delay = QueueDueTimers();
      if (!QueueEmpty()) break;
      // Sleeps at most 100 ms before looking at queue and timers again. A tick due in 50 ms gives
      // 51, one due in 500 gives 100, and 0 gives 1, so the loop does not spin on a zero wait.
      if (sdl_->SDL_WaitEventTimeout(&event, delay < 0 ? 100 : std::min(delay + 1, 100)))
        Translate(event);
      while (sdl_->SDL_PollEvent(&event)) Translate(event);
    }
  }

  void WakeBackend() override {
    SDL_Event wake{};
    // No branch of Translate takes this type, so the event only ends the wait. If the push fails,
    // the 100 ms limit in PollBackend still gets the message noticed.
    wake.type = wake_event_;
    sdl_->SDL_PushEvent(&wake);
  }

 private:
  SdlWindow(const PortSdl* sdl, SDL_Window* window, const PortWindowOptions& options)
      : PortWindow(options.client_width, options.client_height), sdl_(sdl), window_(window) {
    Uint32 first = sdl_->SDL_RegisterEvents(1);
    // SDL_RegisterEvents answers (Uint32)-1 when no event numbers are left.
    wake_event_ = first == static_cast<Uint32>(-1) ? static_cast<Uint32>(SDL_USEREVENT) : first;
    // The desktop may give another size than the one asked for, so the screen follows the real
    // one. The base method is enough, as the window itself needs no resizing.
    sdl_->SDL_GetWindowSize(window_, &width_seen_, &height_seen_);
    PortWindow::SetClientSize(width_seen_, height_seen_);
  }

  static int64_t Modifiers(uint16_t mod) {
    return ((mod & KMOD_SHIFT) ? kPortModifierShift : 0) |
           ((mod & KMOD_CTRL) ? kPortModifierControl : 0);
  }

  void Translate(const SDL_Event& event) {
    PortMessage message;
    if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) &&
        event.key.windowID == sdl_->SDL_GetWindowID(window_)) {
      uint32_t key = PortVirtualKeyForSdlKey(event.key.keysym.sym);
      if (key == 0) return;
      // A held key's repeats arrive as further key-down messages, each with a repeat count of 1.
      message.kind = event.type == SDL_KEYDOWN ? PortMessageKind::kKeyDown : PortMessageKind::kKeyUp;
      message.a = key;
      // The low 8 bits of SDL's own scan code sit above the repeat count: the A key, scan code 4,
      // gives 0x40001.
      message.b = 1 | ((static_cast<int64_t>(event.key.keysym.scancode) & 0xFF) << 16);
      message.c = Modifiers(event.key.keysym.mod);
      Enqueue(message);
    } else if ((event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) &&
               event.button.windowID == sdl_->SDL_GetWindowID(window_) &&
               (event.button.button == SDL_BUTTON_LEFT ||
                event.button.button == SDL_BUTTON_RIGHT)) {
      message.kind = event.type == SDL_MOUSEBUTTONDOWN ? PortMessageKind::kPointerDown
                                                       : PortMessageKind::kPointerUp;
      message.a = event.button.x;
      message.b = event.button.y;
      message.c = event.button.button == SDL_BUTTON_LEFT ? 1 : 3;
      Enqueue(message);
    } else if (event.type == SDL_MOUSEMOTION &&
               event.motion.windowID == sdl_->SDL_GetWindowID(window_)) {
      message.kind = PortMessageKind::kPointerMove;
      message.a = event.motion.x;
      message.b = event.motion.y;
      Enqueue(message);
    } else if (event.type == SDL_QUIT) {
      // SDL also raises SDL_QUIT from outside the window, for example on a termination signal; it
      // becomes the same close request.
      message.kind = PortMessageKind::kClose;
      Enqueue(message);
    } else if (event.type == SDL_WINDOWEVENT &&
               event.window.windowID == sdl_->SDL_GetWindowID(window_)) {
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          message.kind = PortMessageKind::kClose;
          Enqueue(message);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          if (event.window.data1 != width_seen_ || event.window.data2 != height_seen_) {
            width_seen_ = event.window.data1;
            height_seen_ = event.window.data2;
            // The screen is resized before kSize is queued, so the handler finds a surface that
            // already has a new size.
            PortWindow::SetClientSize(width_seen_, height_seen_);
            message.kind = PortMessageKind::kSize;
            message.a = width_seen_;
            message.b = height_seen_;
            Enqueue(message);
          }
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          message.kind = PortMessageKind::kPaint;
          Enqueue(message);
          break;
        default:
          break;
      }
    }
  }

  const PortSdl* sdl_;
  SDL_Window* window_;
  Uint32 wake_event_ = SDL_USEREVENT;
  int width_seen_ = 0;
  int height_seen_ = 0;
};

}  // namespace

std::unique_ptr<PortWindow> PortWindow::Create(const PortWindowOptions& options,
                                               std::string* error) {
  bool headless = options.headless < 0 ? HeadlessRequested() : options.headless == 1;
  if (headless)
    return std::unique_ptr<PortWindow>(
        new HeadlessWindow(options.client_width, options.client_height));
  return SdlWindow::Open(options, error);
}
