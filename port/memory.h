// Large regions of memory straight from the system, for allocators that carve
// many small blocks out of them (platform/block_pool).  Where the system
// allows, a region is backed by large pages: touching a page of a big
// document's tree then costs one fault per 2 MiB instead of one per 4 KiB.
#pragma once

#include <cstddef>

// The large page size; regions are aligned to it.
constexpr size_t kPortLargePage = 2u << 20;

// A zero-filled region of `bytes` (rounded up to kPortLargePage), aligned to
// kPortLargePage and asked to be backed by large pages (plain pages when the
// system has none); null when the system refuses the memory.  Regions are
// never given back.
void* port_map_large_region(size_t bytes);
