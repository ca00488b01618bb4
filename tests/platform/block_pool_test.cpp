#include "platform/block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/sys.h"

namespace {

// Blocks of every pooled size and a few larger ones hold what is written into
// them, do not overlap and are aligned for the classes that use them.
TEST(BlockPool, BlocksOfEverySizeAreDistinctAndKeepTheirBytes) {
  struct Made {
    unsigned char* block;
    size_t size;
  };
  std::vector<Made> made;
  const size_t sizes[] = {1, 7, 8, 9, 16, 24, 100, 168, 255, 256, 511, 512, 513, 4096};
  for (int round = 0; round < 40; ++round) {
    for (size_t size : sizes) {
      auto* block = static_cast<unsigned char*>(block_pool::Allocate(size));
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
      std::memset(block, static_cast<int>(made.size() & 0xFF), size);
      made.push_back({block, size});
    }
  }
  for (size_t i = 0; i < made.size(); ++i) {
    for (size_t j = 0; j < made[i].size; ++j) {
      ASSERT_EQ(made[i].block[j], static_cast<unsigned char>(i & 0xFF)) << "block " << i << " byte " << j;
    }
  }
  for (const Made& m : made) block_pool::Free(m.block, m.size);
  block_pool::Free(nullptr, 24);  // ignored
}

// A freed block is handed out again for a request of its size class.
TEST(BlockPool, FreedBlocksAreReused) {
  void* first = block_pool::Allocate(40);
  ASSERT_NE(first, nullptr);
  block_pool::Free(first, 40);
  void* again = block_pool::Allocate(36);  // the same 40-byte class
  ASSERT_NE(again, nullptr);
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(again, first);
#endif
  block_pool::Free(again, 36);
}

// The allocation-failure switch of the sys layer reaches pooled blocks too.
TEST(BlockPool, FollowsTheAllocationFailureSwitch) {
  sys_debug_fail_allocations(0);
  void* small = block_pool::Allocate(16);
  void* large = block_pool::Allocate(4096);
  sys_debug_fail_allocations(-1);
  EXPECT_EQ(small, nullptr);
  EXPECT_EQ(large, nullptr);
  void* fine = block_pool::Allocate(16);
  EXPECT_NE(fine, nullptr);
  block_pool::Free(fine, 16);
}

// Threads allocate and free on their own lists at the same time, and a block
// made by one thread may be freed by another.
TEST(BlockPool, ThreadsUseTheirOwnLists) {
  std::vector<void*> handed_over(1000, nullptr);
  std::thread maker([&handed_over] {
    for (void*& block : handed_over) block = block_pool::Allocate(48);
  });
  std::vector<void*> own;
  for (int i = 0; i < 1000; ++i) own.push_back(block_pool::Allocate(48));
  maker.join();
  for (void* block : handed_over) {
    ASSERT_NE(block, nullptr);
    for (void* mine : own) ASSERT_NE(block, mine);
  }
  for (void* block : handed_over) block_pool::Free(block, 48);
  for (void* block : own) block_pool::Free(block, 48);
}

}  // namespace
