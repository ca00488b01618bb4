#include "platform/rect.h"

void RectZero(Rect& r) { r = Rect{0, 0, 0, 0}; }

void RectSet(Rect& r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  r = Rect{left, top, right, bottom};
}

void RectCopy(Rect& dst, const Rect& src) { dst = src; }

void RectCopyFrom(Rect& dst, const Rect& src) { dst = src; }

int RectEquals(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void RectUnion(Rect& a, const Rect& b) {
  if (b.left < a.left) a.left = b.left;
  if (b.top < a.top) a.top = b.top;
  if (b.right > a.right) a.right = b.right;
  if (b.bottom > a.bottom) a.bottom = b.bottom;
}

void IntersectRect(Rect& a, const Rect& b) {
  if (b.left > a.left) a.left = b.left;
  if (b.top > a.top) a.top = b.top;
  if (b.right < a.right) a.right = b.right;
  if (b.bottom < a.bottom) a.bottom = b.bottom;
}

int RectsOverlap(const Rect& a, const Rect& b) {
  return !(a.top > b.bottom || a.bottom < b.top || a.left > b.right || a.right < b.left);
}

int CompareRectEdges(const Rect& a, const Rect& b) {
  return (a.left > b.left ? kRectLeftGreater : 0) | (a.top > b.top ? kRectTopGreater : 0) |
         (a.right > b.right ? kRectRightGreater : 0) |
         (a.bottom > b.bottom ? kRectBottomGreater : 0);
}

int SubtractRect(Rect& e, Rect& a, Rect& x, int code) {
  switch (code & 15) {
    case 0:  // E covers A's top-left corner
      x = Rect{e.right + 1, a.top, a.right, a.bottom};
      a.right = e.right;
      a.top = e.bottom + 1;
      return kSubtractKeepBoth;
    case 1:  // E covers A's left part over its full height
      a.left = e.right + 1;
      return kSubtractKeepAdded;
    case 2:  // E covers A's top part over its full width
      a.top = e.bottom + 1;
      return kSubtractKeepAdded;
    case 3:  // E contains A
      return kSubtractCovered;
    case 4:  // E lies in A's rows, reaching into A from the left
      e.right = a.left - 1;
      return kSubtractKeepAdded;
    case 5:  // E covers A's bottom-left corner
      x = Rect{e.right + 1, a.top, a.right, a.bottom};
      a.right = e.right;
      a.bottom = e.top - 1;
      return kSubtractKeepBoth;
    case 6:  // E is a full-width band inside A
      x = Rect{a.left, a.top, a.right, e.top - 1};
      a.top = e.bottom + 1;
      return kSubtractKeepBoth;
    case 7:  // E covers A's bottom part over its full width
      a.bottom = e.top - 1;
      return kSubtractKeepAdded;
    case 8:  // E lies in A's columns, reaching into A from above
      e.bottom = a.top - 1;
      return kSubtractKeepAdded;
    case 9:  // E is a full-height band inside A
      x = Rect{a.left, a.top, e.left - 1, a.bottom};
      a.left = e.right + 1;
      return kSubtractKeepBoth;
    case 10:  // E covers A's top-right corner
      x = Rect{a.left, a.top, e.left - 1, a.bottom};
      a.left = e.left;
      a.top = e.bottom + 1;
      return kSubtractKeepBoth;
    case 11:  // E covers A's right part over its full height
      a.right = e.left - 1;
      return kSubtractKeepAdded;
    case 12:  // A contains E
      e = a;
      return kSubtractCovered;
    case 13:  // E lies in A's columns, reaching out below
      e.top = a.bottom + 1;
      return kSubtractKeepAdded;
    case 14:  // E lies in A's rows, reaching out to the right
      e.left = a.right + 1;
      return kSubtractKeepAdded;
    default:  // 15: E covers A's bottom-right corner
      x = Rect{a.left, a.top, e.left - 1, a.bottom};
      a.left = e.left;
      a.bottom = e.top - 1;
      return kSubtractKeepBoth;
  }
}

int SubtractRectPieceCount(int code) {
  static const int kPieces[16] = {2, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1, 0, 1, 1, 2};
  return kPieces[code & 15];
}
