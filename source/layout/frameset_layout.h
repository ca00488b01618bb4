// How a FRAMESET divides its width among its columns (and its height among
// its rows): pixel and percentage lengths first, relative shares ("2*") of
// what is left, then growth or shrinking until the sizes fill the room.
#pragma once

#include <cstdint>

#include "document/html_values.h"

// The sizes of `count` columns from their lengths (0 is an unset length,
// which counts as one share) in `total` pixels with `border` pixels between
// neighbours.  `has_list` says the element gave a list, so sizes that add up
// to more than the room are shrunk to fit.  Every size ends at 0 or more and
// their sum within the room; no list, size or share divides by zero or
// overflows.  `sizes` has `count` entries (at most 65,535 are used).  False,
// with nothing written, when there are no cells or no memory.
bool ComputeFramesetSizes(const HtmlLength* lengths, int32_t count, int32_t total, int32_t border,
                          bool has_list, int32_t* sizes);

// The left (or top) edge of the cell at `index`: the sizes before it plus a
// border after each.
int32_t FramesetCellOffset(const int32_t* sizes, int32_t index, int32_t border);

class HTMLElement;
class HTMLFrameSetElement;

// One cell of a laid-out frameset: the FRAME or FRAMESET child shown there
// and its rectangle relative to the frameset's corner.
struct FramesetCell {
  HTMLElement* element;
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

// The border between the cells: the FRAMESET's border while its frame
// borders are on, else 0.
int32_t GetFramesetBorderWidth(HTMLFrameSetElement* frameset);

// Lays the frameset out in `width` by `height` pixels: its FRAME and
// FRAMESET children in document order fill the cells row by row, left to
// right (other children are skipped; children past the last cell get none);
// `place` receives each cell.  False when nothing could be laid out (no
// memory).
bool LayoutFrameset(HTMLFrameSetElement* frameset, int32_t width, int32_t height,
                    void (*place)(const FramesetCell& cell, void* context), void* context);
