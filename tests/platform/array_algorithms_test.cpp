/*
 * Checks the spreading, summing and searching routines on small int32_t arrays and a string table
 * with known answers. The spreading cases go through one function pointer type and run on a copy
 * of their input. The searches take their comparison as a callback, one of which counts its calls
 * in a shared counter.
 */
#include "platform/array_algorithms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Spread = void (*)(int32_t*, int32_t, int32_t, int32_t);

TEST(ArrayAlgorithms, Spreading) {
  struct Case {
    const char* name;
    Spread spread;
    std::vector<int32_t> widths;
    int32_t from, to, amount;
    // Division leaves a rest that goes to the last entry with a share. For {1, 0, 3} and 10 the
    // total is 4: the first gets 10 * 1 / 4 = 2, the zero nothing, the last 8, giving {3, 0, 11}.
    std::vector<int32_t> expected;
  } cases[] = {
      {"even 10 over 3", SpreadEvenly, {0, 0, 0}, 0, 3, 10, {3, 3, 4}},
      {"even -5 over 2", SpreadEvenly, {10, 10}, 0, 2, -5, {8, 7}},
      {"even empty range", SpreadEvenly, {1, 2}, 1, 1, 50, {1, 2}},
      {"even sub-range", SpreadEvenly, {1, 1, 1, 1}, 1, 3, 5, {1, 3, 4, 1}},
      {"proportional 1 0 3", SpreadProportionally, {1, 0, 3}, 0, 3, 10, {3, 0, 11}},
      {"proportional total 0", SpreadProportionally, {0, 0, 0}, 0, 3, 10, {3, 3, 4}},
      {"proportional trailing 0", SpreadProportionally, {2, 2, 0}, 0, 3, 7, {5, 6, 0}},
      {"proportional negative", SpreadProportionally, {5, 5}, 0, 2, -3, {4, 3}},
      // The product of an entry and the amount passes 32 bits.
      {"proportional wide", SpreadProportionally, {1000000000, 1000000000}, 0, 2, 1000000001,
       {1500000000, 1500000001}},
      {"only, total 0", SpreadProportionallyOnly, {0, 0}, 0, 2, 10, {0, 0}},
      {"only 1 0 3", SpreadProportionallyOnly, {1, 0, 3}, 0, 3, 10, {3, 0, 11}},
  };
  for (Case& c : cases) {
    std::vector<int32_t> widths = c.widths;
    c.spread(widths.data(), c.from, c.to, c.amount);
    EXPECT_EQ(widths, c.expected) << c.name;
  }
  int32_t widths[] = {4, -1, 7};
  EXPECT_EQ(SumWidths(widths, 0, 3), 10);
  EXPECT_EQ(SumWidths(widths, 1, 1), 0);
}

// b is the start of the array and index picks the entry, so the search needs no element size.
int32_t CompareInt(const void* a, const void* b, int32_t index) {
  int32_t key = *static_cast<const int32_t*>(a);
  int32_t entry = static_cast<const int32_t*>(b)[index];
  return key - entry;
}

int32_t calls = 0;
// Calling every entry equal means a search that looked at even one would report a match instead of
// -1.
int32_t CountingCompare(const void*, const void*, int32_t) {
  ++calls;
  return 0;
}

TEST(ArrayAlgorithms, Searches) {
  const int32_t sorted[] = {2, 3, 5, 7, 11, 13};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(BinarySearch(&sorted[i], sorted, 6, CompareInt), i);
  }
  for (int32_t missing : {1, 4, 12, 14}) {
    EXPECT_EQ(BinarySearch(&missing, sorted, 6, CompareInt), -1) << missing;
  }
  EXPECT_EQ(BinarySearch(&sorted[0], sorted, 0, CountingCompare), -1);
  EXPECT_EQ(calls, 0);

  const int32_t unsorted[] = {9, 4, 4, 1};
  int32_t four = 4, eight = 8;
  // 4 stands at indexes 1 and 2; the first match is the answer.
  EXPECT_EQ(LinearSearch(&four, unsorted, 4, CompareInt), 1);
  EXPECT_EQ(LinearSearch(&eight, unsorted, 4, CompareInt), -1);

  // Bytes compare as signed: 0xE9 sorts before ASCII.
  const char* const names[] = {"\xE9t\xE9", "A", "BODY", "a", "body"};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(FindSortedString(names[i], names, 5), i);
  EXPECT_EQ(FindSortedString("bod", names, 5), -1);
  EXPECT_EQ(FindSortedString("", names, 5), -1);
  EXPECT_EQ(FindSortedString(nullptr, names, 5), -1);
}

}  // namespace
