#include "port/memory.h"

#include <sys/mman.h>

#include <cstdint>

void* port_map_large_region(size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX / 2 - kPortLargePage) return nullptr;
  size_t size = (bytes + kPortLargePage - 1) / kPortLargePage * kPortLargePage;
  // Map one large page more than asked and cut away what lies outside the
  // aligned part.
  size_t mapped = size + kPortLargePage;
  void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(map);
  uintptr_t aligned = (start + kPortLargePage - 1) & ~static_cast<uintptr_t>(kPortLargePage - 1);
  if (aligned > start) munmap(map, aligned - start);
  uintptr_t end = start + mapped;
  uintptr_t aligned_end = aligned + size;
  if (end > aligned_end) munmap(reinterpret_cast<void*>(aligned_end), end - aligned_end);
  void* region = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  // Only advice: without large pages the region works with plain ones.
  madvise(region, size, MADV_HUGEPAGE);
#endif
  return region;
}
