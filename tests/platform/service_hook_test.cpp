// A hook nobody installed is reported by name: fatally in debug builds, as
// one line on stderr (once per hook) in release builds; an installed empty
// table is a service that is absent on purpose and reports nothing.
#include <gtest/gtest.h>

#include <string>

#include "platform/service_hook.h"

namespace {

struct SpeakTable {
  int (*Speak)(const char* text);
};

int CountLines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

class ServiceHookTest : public ::testing::Test {
 protected:
  void SetUp() override { fatal_ = GetMissingHookIsFatal(); }
  void TearDown() override { SetMissingHookIsFatal(fatal_); }
  bool fatal_ = false;
};

TEST_F(ServiceHookTest, DebugBuildsStopAndReleaseBuildsGoOn) {
#ifdef NDEBUG
  EXPECT_FALSE(GetMissingHookIsFatal());
#else
  EXPECT_TRUE(GetMissingHookIsFatal());
#endif
}

TEST_F(ServiceHookTest, AMissingHookIsOneLineNamingItOncePerHook) {
  SetMissingHookIsFatal(false);
  ServiceHook<SpeakTable> first("first test");
  ServiceHook<SpeakTable> second("second test");
  testing::internal::CaptureStderr();
  EXPECT_EQ(first.Get().Speak, nullptr);  // the caller goes on without it
  EXPECT_EQ(first.Get().Speak, nullptr);
  EXPECT_EQ(second.Get().Speak, nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(CountLines(err), 2) << err;
  EXPECT_NE(err.find("the first test hook was needed but never installed"), std::string::npos) << err;
  EXPECT_NE(err.find("the second test hook"), std::string::npos) << err;
}

TEST_F(ServiceHookTest, AnInstalledTableOrAnExplicitNoneReportsNothing) {
  SetMissingHookIsFatal(true);
  static const SpeakTable kSpeaking = {[](const char*) { return 7; }};
  static constexpr SpeakTable kNoSpeaking = {};
  ServiceHook<SpeakTable> hook("speaking");
  EXPECT_EQ(hook.Installed(), nullptr);
  hook.Install(&kSpeaking);
  EXPECT_EQ(hook.Get().Speak("x"), 7);
  hook.Install(&kNoSpeaking);
  EXPECT_EQ(hook.Get().Speak, nullptr);
  EXPECT_EQ(hook.Installed(), &kNoSpeaking);
  hook.Install(nullptr);
  EXPECT_EQ(hook.Installed(), nullptr);
}

TEST_F(ServiceHookTest, AMissingHookStopsTheProgramWhenFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ServiceHook<SpeakTable> hook("stopping");
  EXPECT_DEATH(
      {
        SetMissingHookIsFatal(true);
        hook.Get();
      },
      "assertion failed: the stopping hook was needed but never installed");
}

}  // namespace
