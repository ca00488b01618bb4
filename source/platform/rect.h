// The engine's rectangle.  All four edges are inclusive: width is
// right - left + 1 and height bottom - top + 1.  A rectangle whose right is
// below its left (or bottom below top) is empty; the usual empty rectangle is
// {0, 0, -1, -1}.
#pragma once

#include <cstdint>

struct Rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// All edges 0: a one-pixel rectangle at the origin, not an empty one.
void RectZero(Rect& r);
void RectSet(Rect& r, int32_t left, int32_t top, int32_t right, int32_t bottom);
void RectCopy(Rect& dst, const Rect& src);
void RectCopyFrom(Rect& dst, const Rect& src);
int RectEquals(const Rect& a, const Rect& b);  // 1 or 0
// Grows a to cover b as well (empty operands are not special).
void RectUnion(Rect& a, const Rect& b);
// Shrinks a to the common part; empty when they do not overlap.
void IntersectRect(Rect& a, const Rect& b);
// 1 when the rectangles share at least one pixel.
int RectsOverlap(const Rect& a, const Rect& b);

// Bits of CompareRectEdges(a, b), each set only for a strict comparison.
constexpr int kRectLeftGreater = 8;    // a.left > b.left
constexpr int kRectTopGreater = 4;     // a.top > b.top
constexpr int kRectRightGreater = 2;   // a.right > b.right
constexpr int kRectBottomGreater = 1;  // a.bottom > b.bottom
int CompareRectEdges(const Rect& a, const Rect& b);

// Results of SubtractRect.
constexpr int kSubtractCovered = 1;    // the added rectangle needs no rectangle of its own
constexpr int kSubtractKeepAdded = 2;  // store the (trimmed) added rectangle
constexpr int kSubtractKeepBoth = 3;   // store the added rectangle and the extra one

// Cuts two overlapping rectangles against each other so that their pixels
// stay covered exactly once, rewriting the existing and/or added rectangle
// and possibly filling extra.  code is CompareRectEdges(existing, added)
// (only its low four bits count).  Pieces may come out empty where edges
// coincide; they are handed back like any other.
int SubtractRect(Rect& existing, Rect& added, Rect& extra, int code);
// The number of rectangles a subtraction with the code costs in the
// dirty-rectangle merge: 2, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1, 0, 1, 1, 2.
int SubtractRectPieceCount(int code);
