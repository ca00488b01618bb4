/*
 * Spreads an amount over a half-open range of integer widths, evenly or by their present sizes,
 * and searches tables through a compare callback. Both ways of spreading work out each share from
 * what is still left, so rounding is carried on to later entries instead of being lost.
 */
#include "platform/array_algorithms.h"

namespace {

int64_t Sum64(const int32_t* widths, int32_t from, int32_t to) {
  int64_t total = 0;
  for (int32_t i = from; i < to; ++i) total += widths[i];
  return total;
}

// Shares are computed in 64 bits: an entry times the remaining amount easily
// passes 32 bits for wide tables.
void SpreadByShares(int32_t* widths, int32_t from, int32_t to, int64_t total, int32_t amount) {
  int64_t remainingTotal = total;
  int64_t remainingAmount = amount;
  for (int32_t i = from; i < to && remainingTotal != 0; ++i) {
    int64_t value = widths[i];
    // Widths 1, 1, 2 with an amount of 5 get 1*5/4 = 1, then 1*4/3 = 1, then 2*3/2 = 3, which
    // makes 2, 2, 5 and uses up all 5.
    int64_t share = value * remainingAmount / remainingTotal;
    widths[i] = static_cast<int32_t>(value + share);
    remainingTotal -= value;
    remainingAmount -= share;
  }
}

// Bytes compare as signed, so those from 0x80 up sort before ASCII; a table for FindSortedString
// must be in that same order.
int CompareSigned(const char* a, const char* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<signed char>(*a) - static_cast<signed char>(*b);
}

}  // namespace

int32_t SumWidths(const int32_t* widths, int32_t from, int32_t to) {
  return static_cast<int32_t>(Sum64(widths, from, to));
}

void SpreadEvenly(int32_t* widths, int32_t from, int32_t to, int32_t amount) {
  int64_t remaining = amount;
  for (int32_t i = from; i < to; ++i) {
    // Ten over three entries gives 10/3 = 3, 7/2 = 3 and 4/1 = 4.
    int64_t share = remaining / (to - i);
    widths[i] = static_cast<int32_t>(widths[i] + share);
    remaining -= share;
  }
}

void SpreadProportionally(int32_t* widths, int32_t from, int32_t to, int32_t amount) {
  int64_t total = Sum64(widths, from, to);
  // A zero total offers no proportions and would be a divisor of zero, so the amount is spread
  // evenly.
  if (total == 0) {
    SpreadEvenly(widths, from, to, amount);
  } else {
    SpreadByShares(widths, from, to, total, amount);
  }
}

void SpreadProportionallyOnly(int32_t* widths, int32_t from, int32_t to, int32_t amount) {
  int64_t total = Sum64(widths, from, to);
  if (total != 0) SpreadByShares(widths, from, to, total, amount);
}

int32_t FindSortedString(const char* key, const char* const* table, int32_t count) {
  if (!key || !table) return -1;
  return BinarySearch(key, table, count, [](const void* a, const void* b, int32_t index) {
    return static_cast<int32_t>(
        CompareSigned(static_cast<const char*>(a), static_cast<const char* const*>(b)[index]));
  });
}

int32_t BinarySearch(const void* a, const void* b, int32_t count, SearchCompare compare) {
  int32_t lo = 0;
  int32_t hi = count - 1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int32_t r = compare(a, b, mid);
    if (r == 0) return mid;
    // A positive answer means the key lies after entry mid. A count of 0 starts with hi at -1 and
    // skips the loop.
    if (r > 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return -1;
}

// Needs no sorted order and returns the first index whose callback answers 0.
int32_t LinearSearch(const void* a, const void* b, int32_t count, SearchCompare match) {
  for (int32_t i = 0; i < count; ++i) {
    if (match(a, b, i) == 0) return i;
  }
  return -1;
}
