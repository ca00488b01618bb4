/*
 * Checks a table of integer options reached through static calls: its defaults, the shell's values
 * written over them, and the limits of its index. The table is shared and outlives a test, so the
 * fixture resets it before and after each one. Defaults go in before the shell's writes, so a read
 * shows which words were replaced.
 */
#include "platform/engine_options.h"

#include <gtest/gtest.h>

namespace {

class EngineOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { EngineOptions::Reset(); }
  void TearDown() override { EngineOptions::Reset(); }
};

TEST_F(EngineOptionsTest, DefaultsFillTheDocumentedWordsOnly) {
  for (int i = 0; i < EngineOptions::kCount; ++i) EXPECT_EQ(EngineOptions::Get(i), 0) << i;
  EngineOptions::SetDefaults();
  const std::pair<int, int32_t> defaults[] = {
      {2, 0xFF0000},  {3, 0xFFFFFF},  {9, 0xCCCCCC},  {14, 1},        {15, 0xEEEEEE},
      {16, 3},        {17, 0x989898}, {18, 1},        {20, 0x000080}, {21, 42},
      {22, 10},       {28, 0xCCCCCC}, {34, 0x989898}, {35, 1},        {36, 0xCCCCCC},
      {37, 0x808080}, {38, 0xCCCCCC}, {39, 1},        {40, 0xEEEEEE}, {42, 0x989898},
      {43, 15},       {53, 0x800080},
  };
  // Words missing from the list stay 0 here, so a default stored at a wrong index fails too: 21
  // must read 42, while 4 must read 0.
  int32_t expected[EngineOptions::kCount] = {};
  for (const auto& d : defaults) expected[d.first] = d.second;
  for (int i = 0; i < EngineOptions::kCount; ++i) EXPECT_EQ(EngineOptions::Get(i), expected[i]) << i;
}

TEST_F(EngineOptionsTest, ShellWritesGiveItsOwnLook) {
  EngineOptions::SetDefaults();
  EngineOptions::ApplyShellOptions();
  EXPECT_EQ(EngineOptions::Get(kOptionButtonFaceColor), 0xD0D0D0);
  EXPECT_EQ(EngineOptions::Get(kOptionButtonBevelLightColor), 0);
  EXPECT_EQ(EngineOptions::Get(kOptionButtonBevelDarkColor), 0);
  EXPECT_EQ(EngineOptions::Get(kOptionScrollTrackColor), 0xFFFFCC);
  EXPECT_EQ(EngineOptions::Get(kOptionScrollThumbFaceColor), 0x9955FF);
  // Their defaults are nonzero, such as 0x808080 at 37, so a zero here proves the shell wrote it.
  for (int black : {37, 38, 40, 42}) EXPECT_EQ(EngineOptions::Get(black), 0) << black;
  EXPECT_EQ(EngineOptions::Get(kOptionScrollArrowLength), 16);
  EXPECT_EQ(EngineOptions::Get(kOptionScrollArrowOverlap), 1);
  EXPECT_EQ(EngineOptions::Get(kOptionScrollBarThickness), 15);
  // Words the shell leaves alone keep their defaults.
  EXPECT_EQ(EngineOptions::Get(kOptionLinkColor), 0x000080);
  EXPECT_EQ(EngineOptions::Get(kOptionButtonKeptWord), 3);
}

TEST_F(EngineOptionsTest, IndexesOutsideTheTableReadZeroAndSetNothing) {
  EngineOptions::SetDefaults();
  // 54 is one past the last index, 53.
  for (int index : {54, 1000, -1, -54, INT32_MIN}) {
    EngineOptions::Set(index, 77);
    EXPECT_EQ(EngineOptions::Get(index), 0) << index;
  }
  EXPECT_EQ(EngineOptions::Get(0), 0);  // nothing spilled into the table's ends
  EXPECT_EQ(EngineOptions::Get(53), 0x800080);
  // The constant names word 43, so its default of 15 becomes 20.
  EngineOptions::Set(kOptionScrollBarThickness, 20);
  EXPECT_EQ(EngineOptions::Get(43), 20);
}

}  // namespace
