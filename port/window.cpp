#include "port/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------- queue

PortWindow::PortWindow(int width, int height)
    : screen_(std::max(width, 1), std::max(height, 1)) {
  screen_.Fill(0xFFFFFF);
}

PortWindow::~PortWindow() = default;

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
  queue_signal_.notify_all();
}

bool PortWindow::QueueEmpty() {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  return queue_.empty();
}

void PortWindow::WaitForQueue() {
  std::unique_lock<std::mutex> lock(queue_mutex_);
  queue_signal_.wait(lock, [this] { return !queue_.empty(); });
}

void PortWindow::PostMessage(const PortMessage& message) {
  Enqueue(message);
  WakeBackend();
}

void PortWindow::PostQuitMessage(int32_t exit_code) {
  PortMessage quit;
  quit.kind = PortMessageKind::kQuit;
  quit.a = exit_code;
  PostMessage(quit);
}

bool PortWindow::PeekMessage(PortMessage* message, bool remove) {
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
    PollBackend(false);
    {
      std::lock_guard<std::mutex> lock(queue_mutex_);
      if (!queue_.empty()) {
        taken = queue_.front();
        queue_.pop_front();
        break;
      }
    }
    PollBackend(true);
  }
  if (message) *message = taken;
  return taken.kind != PortMessageKind::kQuit;
}

void PortWindow::TranslateMessage(const PortMessage&) {}

int64_t PortWindow::DispatchMessage(const PortMessage& message) {
  if (handler_) return handler_(*this, message);
  return DefaultHandling(message);
}

int64_t PortWindow::DefaultHandling(const PortMessage& message) {
  switch (message.kind) {
    case PortMessageKind::kClose:
      PostQuitMessage(0);
      return 0;
    case PortMessageKind::kPaint:
      Present(screen_.bounds());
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
  void WakeBackend() override {}
};

// ---------------------------------------------------------------- SDL2

class SdlWindow final : public PortWindow {
 public:
  static std::unique_ptr<PortWindow> Open(const PortWindowOptions& options, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      if (error) *error = std::string("cannot start video: ") + SDL_GetError();
      return nullptr;
    }
    // Closing the window is a message for the owner, not a quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    Uint32 flags = SDL_WINDOW_HIDDEN | (options.resizable ? SDL_WINDOW_RESIZABLE : 0);
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         std::max(options.client_width, 1), std::max(options.client_height, 1),
                         flags);
    if (!window) {
      if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return nullptr;
    }
    return std::unique_ptr<PortWindow>(new SdlWindow(window, options));
  }

  ~SdlWindow() override {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool headless() const override { return false; }

  void Show() override {
    SDL_ShowWindow(window_);
    Present(screen().bounds());
  }

  void SetClientSize(int width, int height) override {
    PortWindow::SetClientSize(width, height);
    width_seen_ = client_width();
    height_seen_ = client_height();
    SDL_SetWindowSize(window_, width_seen_, height_seen_);
  }

  void Present(const GdiRect& rect) override {
    GdiRect area = GdiIntersect(rect, screen().bounds());
    if (area.empty()) return;
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        screen().data(), screen().width(), screen().height(), 32, screen().width() * 4,
        SDL_PIXELFORMAT_RGB888);
    if (!source) return;
    SDL_Rect r{area.left, area.top, area.width(), area.height()};
    SDL_Rect d = r;
    SDL_BlitSurface(source, &r, target, &d);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurfaceRects(window_, &r, 1);
  }

 protected:
  void PollBackend(bool wait) override {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Translate(event);
    while (wait && QueueEmpty()) {
      if (SDL_WaitEventTimeout(&event, 100)) Translate(event);
      while (SDL_PollEvent(&event)) Translate(event);
    }
  }

  void WakeBackend() override {
    SDL_Event wake{};
    wake.type = wake_event_;
    SDL_PushEvent(&wake);
  }

 private:
  SdlWindow(SDL_Window* window, const PortWindowOptions& options)
      : PortWindow(options.client_width, options.client_height), window_(window) {
    Uint32 first = SDL_RegisterEvents(1);
    wake_event_ = first == static_cast<Uint32>(-1) ? static_cast<Uint32>(SDL_USEREVENT) : first;
    SDL_GetWindowSize(window_, &width_seen_, &height_seen_);
    PortWindow::SetClientSize(width_seen_, height_seen_);
  }

  void Translate(const SDL_Event& event) {
    PortMessage message;
    if (event.type == SDL_QUIT) {
      message.kind = PortMessageKind::kClose;
      Enqueue(message);
    } else if (event.type == SDL_WINDOWEVENT &&
               event.window.windowID == SDL_GetWindowID(window_)) {
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          message.kind = PortMessageKind::kClose;
          Enqueue(message);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          if (event.window.data1 != width_seen_ || event.window.data2 != height_seen_) {
            width_seen_ = event.window.data1;
            height_seen_ = event.window.data2;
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
