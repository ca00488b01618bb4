// Small blocks for the objects a page makes by the hundred thousand (tree
// nodes, weak-reference blocks).  Blocks of each size (a multiple of 8 bytes,
// at most kLargestPooled) are carved from large slabs and go back to a free
// list of their size, so they carry no allocator header and cost a few
// instructions each way.  Freed blocks stay in the lists for the next page;
// slabs are never given back to the system.
//
// Each thread has its own lists: a block freed by another thread than the one
// that made it joins the freeing thread's lists, which is harmless.  Blocks
// are aligned to 8 bytes, enough for every class that uses them.  Sanitizer
// builds pass every block to malloc and free, so that the sanitizers still
// see each one.
#pragma once

#include <cstddef>

namespace block_pool {

constexpr std::size_t kLargestPooled = 512;

// A block of at least `size` bytes; null when out of memory.  Larger sizes
// come from malloc.
void* Allocate(std::size_t size);
// Gives back a block of Allocate with the same size; null is ignored.
void Free(void* block, std::size_t size);

}  // namespace block_pool
