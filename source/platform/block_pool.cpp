/*
 * Hands out small blocks by popping the calling thread's free list for that size or, when the list
 * is empty, by cutting the next piece off the thread's current slab. Free finds the list from the
 * size it is given, so it must get the size Allocate got. Only taking a new slab involves a lock.
 * Requests above the pooled limit, and every request in address-sanitizer builds, go to sys_malloc
 * and sys_free.
 */
#include "platform/block_pool.h"

#include <cstdlib>
#include <mutex>

#include "platform/sys.h"

#if defined(__SANITIZE_ADDRESS__)
#define LORVASIL_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LORVASIL_POOL_BYPASS 1
#endif
#endif

namespace block_pool {

#ifdef LORVASIL_POOL_BYPASS

void* Allocate(std::size_t size) { return sys_malloc(size ? size : 1); }

void Free(void* block, std::size_t) { sys_free(block); }

#else

namespace {

constexpr std::size_t kGrain = 8;
constexpr std::size_t kSizes = kLargestPooled / kGrain;
constexpr std::size_t kSlabBytes = 256 * 1024;

// The link overlays the first bytes of the freed block itself, so a list needs no memory of its
// own.
struct FreeBlock {
  FreeBlock* next;
};

// One thread's lists and the rest of its current slab.
struct Lists {
  FreeBlock* free[kSizes];
  char* slab_next;
  char* slab_end;
};

// Starts zeroed: both slab pointers are null, the room left is 0, and a thread's first pooled
// request therefore fetches a slab.
thread_local Lists t_lists;

// Every slab, linked through its first word, so that the memory stays
// reachable for leak checkers.
std::mutex g_slab_lock;
void* g_slabs = nullptr;

char* NewSlab() {
  void* slab = std::malloc(kSlabBytes);
  if (!slab) return nullptr;
  std::lock_guard<std::mutex> hold(g_slab_lock);
  *static_cast<void**>(slab) = g_slabs;
  g_slabs = slab;
  return static_cast<char*>(slab);
}

}  // namespace

void* Allocate(std::size_t size) {
  if (size == 0) size = 1;
  if (size > kLargestPooled) return sys_malloc(size);
  if (sys_debug_allocation_fails()) return nullptr;
  // Rounds up to a class: 20 bytes give 19 / 8 = 2, the list of 24-byte blocks.
  std::size_t index = (size - 1) / kGrain;
  Lists& lists = t_lists;
  if (FreeBlock* block = lists.free[index]) {
    lists.free[index] = block->next;
    return block;
  }
  std::size_t bytes = (index + 1) * kGrain;
  // A remainder too short for this class is left behind when the new slab takes over.
  if (static_cast<std::size_t>(lists.slab_end - lists.slab_next) < bytes) {
    char* slab = NewSlab();
    if (!slab) return nullptr;
    // The first 16 bytes hold the slab link.
    lists.slab_next = slab + 16;
    lists.slab_end = slab + kSlabBytes;
  }
  void* block = lists.slab_next;
  lists.slab_next += bytes;
  return block;
}

void Free(void* block, std::size_t size) {
  if (!block) return;
  if (size == 0) size = 1;
  if (size > kLargestPooled) {
    sys_free(block);
    return;
  }
  std::size_t index = (size - 1) / kGrain;
  Lists& lists = t_lists;
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = lists.free[index];
  lists.free[index] = freed;
}

#endif

}  // namespace block_pool
