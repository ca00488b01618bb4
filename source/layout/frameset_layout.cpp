#include "layout/frameset_layout.h"

#include "document/html_elements.h"
#include "document/html_names.h"
#include "platform/sys.h"

namespace {

enum CellKind { kPixels, kPercent, kShare };

// Spreads `amount` (negative to shrink) over the cells that `take` selects,
// each in proportion to its size against the remaining sum of such sizes.
// A selection whose sizes sum to 0 is left unchanged; no cell goes below 0.
template <typename Take>
int64_t SpreadBySize(int64_t* sizes, int32_t count, int64_t amount, Take take) {
  int64_t remaining_total = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (take(i)) remaining_total += sizes[i];
  }
  int64_t spread = 0;
  for (int32_t i = 0; i < count && remaining_total > 0; ++i) {
    if (!take(i)) continue;
    int64_t size = sizes[i];
    // Size times amount can pass 64 bits for absurd lists in a large room.
    auto share = static_cast<int64_t>(static_cast<__int128>(size) * amount / remaining_total);
    if (share < -size) share = -size;
    sizes[i] = size + share;
    remaining_total -= size;
    amount -= share;
    spread += share;
  }
  return spread;
}

}  // namespace

bool ComputeFramesetSizes(const HtmlLength* lengths, int32_t count, int32_t total, int32_t border,
                          bool has_list, int32_t* sizes) {
  if (count <= 0 || !sizes) return false;
  constexpr int32_t kMaxCells = 0xFFFF;
  if (count > kMaxCells) count = kMaxCells;
  // 64-bit working sizes: a share times the room passes 32 bits.
  auto* work = static_cast<int64_t*>(sys_malloc(sizeof(int64_t) * static_cast<size_t>(count)));
  auto* kinds = static_cast<CellKind*>(sys_malloc(sizeof(CellKind) * static_cast<size_t>(count)));
  auto* weights = static_cast<int64_t*>(sys_malloc(sizeof(int64_t) * static_cast<size_t>(count)));
  if (!work || !kinds || !weights) {
    sys_free(work);
    sys_free(kinds);
    sys_free(weights);
    return false;
  }

  int64_t room = total;
  if (count > 1) room -= static_cast<int64_t>(border < 0 ? 0 : border) * (count - 1);
  if (room < 0) room = 0;

  // Pixel and percentage lengths take their size; shares wait.
  int64_t available = room;
  int64_t shares = 0;
  int64_t percent_total = 0;
  for (int32_t i = 0; i < count; ++i) {
    HtmlLength length = lengths ? lengths[i] : 0;
    int64_t magnitude = HtmlLengthMagnitude(length);
    uint32_t unit = HtmlLengthUnit(length);
    work[i] = 0;
    weights[i] = 0;
    if (length == 0 || unit == kHtmlLengthRelative || (unit != kHtmlLengthPixels && unit != kHtmlLengthPercent)) {
      kinds[i] = kShare;
      weights[i] = length == 0 ? 1 : (magnitude > 0 ? magnitude : 0);
      shares += weights[i];
      continue;
    }
    kinds[i] = unit == kHtmlLengthPixels ? kPixels : kPercent;
    int64_t size = unit == kHtmlLengthPixels ? magnitude : magnitude * room / 100;
    if (size < 0) size = 0;
    // No real room comes near 2^40 pixels; the bound keeps every sum of
    // 65,535 cells within 64 bits.
    constexpr int64_t kMaxCellSize = int64_t{1} << 40;
    if (size > kMaxCellSize) size = kMaxCellSize;
    work[i] = size;
    available -= size;
    if (kinds[i] == kPercent) percent_total += size;
  }

  // The shares divide what is left, in order; all shares "0*" take nothing.
  if (available > 0 && shares > 0) {
    for (int32_t i = 0; i < count; ++i) {
      if (kinds[i] != kShare || shares <= 0) continue;
      int64_t portion = weights[i] * available / shares;
      shares -= weights[i];
      available -= portion;
      work[i] = portion;
    }
  }
  // Room still left: the percentage cells grow, then every cell.
  if (available > 0) {
    available -= SpreadBySize(work, count, available, [&](int32_t i) { return kinds[i] == kPercent; });
  }
  if (available > 0) {
    available -= SpreadBySize(work, count, available, [](int32_t) { return true; });
  }
  // Too much: the cells not sized in pixels shrink first, then all of them.
  if (has_list) {
    int64_t sum = 0;
    for (int32_t i = 0; i < count; ++i) sum += work[i];
    if (sum > room) {
      sum += SpreadBySize(work, count, room - sum, [&](int32_t i) { return kinds[i] != kPixels; });
    }
    if (sum > room) SpreadBySize(work, count, room - sum, [](int32_t) { return true; });
  }
  for (int32_t i = 0; i < count; ++i) {
    int64_t size = work[i];
    sizes[i] = static_cast<int32_t>(size < 0 ? 0 : size > room ? room : size);
  }
  sys_free(work);
  sys_free(kinds);
  sys_free(weights);
  return true;
}

int32_t FramesetCellOffset(const int32_t* sizes, int32_t index, int32_t border) {
  int64_t offset = 0;
  for (int32_t i = 0; i < index; ++i) offset += static_cast<int64_t>(sizes[i]) + (border < 0 ? 0 : border);
  return static_cast<int32_t>(offset > INT32_MAX ? INT32_MAX : offset);
}

int32_t GetFramesetBorderWidth(HTMLFrameSetElement* frameset) {
  return frameset && frameset->GetFrameBorderFlag() ? frameset->GetBorder() : 0;
}

bool LayoutFrameset(HTMLFrameSetElement* frameset, int32_t width, int32_t height,
                    void (*place)(const FramesetCell& cell, void* context), void* context) {
  if (!frameset) return false;
  int32_t border = GetFramesetBorderWidth(frameset);
  // An element without a list still has one cell along that axis.
  int32_t cols = frameset->GetColCount() > 0 ? frameset->GetColCount() : 1;
  int32_t rows = frameset->GetRowCount() > 0 ? frameset->GetRowCount() : 1;
  auto* col_lengths = static_cast<HtmlLength*>(sys_malloc(sizeof(HtmlLength) * static_cast<size_t>(cols)));
  auto* row_lengths = static_cast<HtmlLength*>(sys_malloc(sizeof(HtmlLength) * static_cast<size_t>(rows)));
  auto* col_sizes = static_cast<int32_t*>(sys_malloc(sizeof(int32_t) * static_cast<size_t>(cols)));
  auto* row_sizes = static_cast<int32_t*>(sys_malloc(sizeof(int32_t) * static_cast<size_t>(rows)));
  bool done = false;
  if (col_lengths && row_lengths && col_sizes && row_sizes) {
    for (int32_t i = 0; i < cols; ++i) col_lengths[i] = frameset->GetColLength(i);
    for (int32_t i = 0; i < rows; ++i) row_lengths[i] = frameset->GetRowLength(i);
    done = ComputeFramesetSizes(col_lengths, cols, width, border, frameset->GetColCount() > 0, col_sizes) &&
           ComputeFramesetSizes(row_lengths, rows, height, border, frameset->GetRowCount() > 0, row_sizes);
  }
  if (done && place) {
    int64_t cell = 0;
    for (HTMLElement* child = frameset->GetFirstChild(); child && cell < static_cast<int64_t>(cols) * rows;
         child = child->GetNextSibling()) {
      int32_t type = child->GetElementType();
      if (type != kElementFrame && type != kElementFrameSet) continue;
      auto col = static_cast<int32_t>(cell % cols);
      auto row = static_cast<int32_t>(cell / cols);
      place(FramesetCell{child, FramesetCellOffset(col_sizes, col, border),
                         FramesetCellOffset(row_sizes, row, border), col_sizes[col], row_sizes[row]},
            context);
      ++cell;
    }
  }
  sys_free(col_lengths);
  sys_free(row_lengths);
  sys_free(col_sizes);
  sys_free(row_sizes);
  return done;
}
