// Small array functions: sums and spreading of widths over an index range
// [from, to) (table columns, frameset rows and columns), and searches over
// tables with a caller-supplied comparison.
#pragma once

#include <cstdint>

// Sum of widths[from .. to - 1]; 0 for an empty range.
int32_t SumWidths(const int32_t* widths, int32_t from, int32_t to);

// Adds `amount` over the range, each entry in turn receiving the remaining
// amount divided by the remaining entries (truncating), so later entries take
// the remainder: 10 over three entries adds 3, 3 and 4.
void SpreadEvenly(int32_t* widths, int32_t from, int32_t to, int32_t amount);

// Adds `amount` in proportion to the entries: entry v receives
// v * remaining amount / remaining total (truncating); the last non-zero entry
// takes the remainder.  A range summing to 0 is spread evenly.
void SpreadProportionally(int32_t* widths, int32_t from, int32_t to, int32_t amount);
// The same, but a range summing to 0 is left unchanged.
void SpreadProportionallyOnly(int32_t* widths, int32_t from, int32_t to, int32_t amount);

// Binary search of `key` in `count` strings sorted by (signed) byte value;
// the index of the exact match or -1.
int32_t FindSortedString(const char* key, const char* const* table, int32_t count);

// compare(a, b, i) tells how the sought item relates to entry i: 0 found,
// above 0 it lies above i, below 0 below i.
using SearchCompare = int32_t (*)(const void* a, const void* b, int32_t index);
// The index compare answers 0 for, or -1; never calls compare when count < 1.
int32_t BinarySearch(const void* a, const void* b, int32_t count, SearchCompare compare);
// The first index i in 0 .. count - 1 for which match(a, b, i) is 0, or -1.
int32_t LinearSearch(const void* a, const void* b, int32_t count, SearchCompare match);
