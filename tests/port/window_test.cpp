/*
 * Runs one set of window and message queue tests against both the headless and the SDL backend,
 * then checks backend selection and PNG files. WindowQueue creates a fresh window for each test
 * from its parameter, so no messages carry over. Messages go in through PostMessage and come out
 * through PeekMessage or GetMessage, while DispatchMessage calls the handler directly and returns
 * its result. The last tests create windows with default options and depend on the
 * LORVASIL_HEADLESS environment variable.
 */
#include "port/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "port/png_file.h"

namespace {

PortMessage Message(PortMessageKind kind, int64_t a = 0, int64_t b = 0) {
  PortMessage m;
  m.kind = kind;
  m.a = a;
  m.b = b;
  return m;
}

// The same queue rules hold on both backends: the SDL one runs here on
// SDL's dummy video driver, so no display is needed.  (The offscreen driver
// works as well, but it loads EGL, whose allocations are never freed and
// would be reported by leak checkers.)
class WindowQueue : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // Must be set before Create, because SDL reads the variable when its video part starts.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    PortWindowOptions options;
    options.headless = GetParam();
    std::string error;
    window_ = PortWindow::Create(options, &error);
    ASSERT_TRUE(window_) << error;
  }
  std::unique_ptr<PortWindow> window_;
};

TEST_P(WindowQueue, DefaultClientAreaIsTheHandsets) {
  EXPECT_EQ(window_->headless(), GetParam() == 1);
  EXPECT_EQ(window_->client_width(), 240);
  EXPECT_EQ(window_->client_height(), 268);
  // The point (10, 10) lies inside both the old 240x268 area and the new 300x200 one, so the
  // resize must not lose it.
  window_->screen().SetPixel(10, 10, 0x0000FF);
  window_->SetClientSize(300, 200);
  EXPECT_EQ(window_->client_width(), 300);
  EXPECT_EQ(window_->client_height(), 200);
  EXPECT_EQ(window_->screen().GetPixel(10, 10), 0x0000FFu);  // kept across the resize
  window_->Show();
  window_->Present(GdiRect{-5, -5, 1000, 1000});  // clipped to the screen
}

TEST_P(WindowQueue, MessagesComeInOrderAndQuitEndsGetMessage) {
  PortMessage m;
  // On an empty queue PeekMessage returns false at once, where GetMessage would wait.
  EXPECT_FALSE(window_->PeekMessage(&m, false));
  window_->PostMessage(Message(PortMessageKind::kTimer, 7));
  window_->PostMessage(Message(PortMessageKind::kKeyDown, 13));
  window_->PostQuitMessage(3);
  // With false the message stays in the queue, so the next call sees the same timer message again.
  ASSERT_TRUE(window_->PeekMessage(&m, false));
  EXPECT_EQ(m.kind, PortMessageKind::kTimer);
  ASSERT_TRUE(window_->PeekMessage(&m, true));  // the same one, now taken
  EXPECT_EQ(m.a, 7);
  ASSERT_TRUE(window_->GetMessage(&m));
  EXPECT_EQ(m.kind, PortMessageKind::kKeyDown);
  // False means quit, but the message is still filled in: its a field carries the exit code 3
  // given to PostQuitMessage.
  EXPECT_FALSE(window_->GetMessage(&m));
  EXPECT_EQ(m.kind, PortMessageKind::kQuit);
  EXPECT_EQ(m.a, 3);
  EXPECT_FALSE(window_->PeekMessage(&m, false));
}

TEST_P(WindowQueue, AMessageFromAnotherThreadWakesAWaitingGetMessage) {
  std::thread poster([this] {
    // The pause gives the main thread time to be waiting inside GetMessage before the post; the
    // test also holds if the post comes first.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    window_->PostMessage(Message(PortMessageKind::kUser, 42));
  });
  PortMessage m;
  EXPECT_TRUE(window_->GetMessage(&m));
  poster.join();
  EXPECT_EQ(m.kind, PortMessageKind::kUser);
  EXPECT_EQ(m.a, 42);
}

TEST_P(WindowQueue, DispatchGoesToTheHandlerOrTheDefault) {
  PortMessage m;
  // Without a handler a close request becomes quit 0.
  window_->DispatchMessage(Message(PortMessageKind::kClose));
  EXPECT_FALSE(window_->GetMessage(&m));
  EXPECT_EQ(m.a, 0);

  int seen = 0;
  window_->SetHandler([&](PortWindow& w, const PortMessage& message) -> int64_t {
    ++seen;
    // The handler's return value comes back from DispatchMessage, so 21 gives 42 below.
    if (message.kind == PortMessageKind::kUser) return message.a * 2;
    return w.DefaultHandling(message);
  });
  EXPECT_EQ(window_->DispatchMessage(Message(PortMessageKind::kUser, 21)), 42);
  window_->DispatchMessage(Message(PortMessageKind::kPaint));
  // One call per dispatch: DefaultHandling must not pass the paint message back to the handler.
  EXPECT_EQ(seen, 2);
}

// The parameter is the headless option itself: 1 for the headless backend, 0 for SDL. The lambda
// turns it into a readable test name.
INSTANTIATE_TEST_SUITE_P(Backends, WindowQueue, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? std::string("Headless")
                                                  : std::string("Sdl");
                         });

TEST(Window, HeadlessSettingSelectsTheBackend) {
  setenv("LORVASIL_HEADLESS", "1", 1);
  EXPECT_TRUE(PortWindow::Create(PortWindowOptions{})->headless());
  setenv("LORVASIL_HEADLESS", "0", 1);
  EXPECT_FALSE(PortWindow::HeadlessRequested());
  // Left at 1 so that later tests in this process that use default options get a headless window.
  setenv("LORVASIL_HEADLESS", "1", 1);
}

TEST(PngFile, ScreenRoundTripsThroughAPngFile) {
  auto window = PortWindow::Create(PortWindowOptions{});
  GdiSurface& screen = window->screen();
  // Each colour mixes x and y differently, so swapped channels or shifted rows would show. For
  // example, x = 1 and y = 2 give 7 | 0x200 | 0x30000 = 0x30207.
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x)
      screen.SetPixel(x, y, static_cast<GdiColour>((x * 7) | (y << 8) | ((x ^ y) << 16)));
  std::string path = std::string(LORVASIL_BINARY_DIR) + "/tests/port_png_round_trip.png";
  ASSERT_TRUE(PortWritePng(path, screen));
  auto back = PortReadPng(path);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->width(), 240);
  ASSERT_EQ(back->height(), 268);
  // Compares with what the screen stored, not with the formula, whose values can run past 24 bits
  // for rows from 256 on.
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x)
      ASSERT_EQ(back->GetPixel(x, y), screen.GetPixel(x, y)) << x << "," << y;
  std::remove(path.c_str());

  // Failures come back as an empty result or false: a file that is not a PNG, a missing file, and
  // a folder that does not exist.
  EXPECT_FALSE(PortReadPng(std::string(LORVASIL_SOURCE_DIR) + "/README.md"));
  EXPECT_FALSE(PortReadPng("/nonexistent.png"));
  EXPECT_FALSE(PortWritePng("/nonexistent-dir/x.png", screen));
}

}  // namespace
