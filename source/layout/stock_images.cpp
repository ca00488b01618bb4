/*
 * Turns small text drawings of arrows, radio buttons, check boxes and bullets into
 * one-byte-per-pixel palette images. The first call of StockImageDescriptor builds the whole set
 * in a function-local static, translating each letter to a palette index and pointing each
 * descriptor at its own pixel buffer and at the one shared palette. Later calls only check the
 * index and hand out a pointer into that set.
 */
#include "layout/stock_images.h"

#include <array>
#include <cstddef>
#include <vector>

namespace {

// Rows left to right, top to bottom, separated by spaces: B black, W white,
// T transparent, L light grey, G grey.
struct StockRows {
  int width;
  int height;
  const char* rows;
};

// Each edge macro holds two rows of 13 letters, so with the nine middle rows a check box has 2 + 9
// + 2 = 13 rows.
#define CHECK_BOX_EDGE_TOP "TTTTTTTTTTTTW TBBBBBBBBBBTW "
#define CHECK_BOX_EDGE_BOTTOM "TTTTTTTTTTTTW WWWWWWWWWWWWW"
#define NINE_TIMES(row) row row row row row row row row row

// The position in this table is the StockImage value, so entries must stay in the order of that
// enum.
const StockRows kStockRows[kStockImageCount] = {
    {7, 5, "TTTBTTT TTBBBTT TBBBBBT BBBBBBB TTTTTTT"},
    {7, 5, "TTTTTTT BBBBBBB TBBBBBT TTBBBTT TTTBTTT"},
    {5, 7, "TTTBT TTBBT TBBBT BBBBT TBBBT TTBBT TTTBT"},
    {5, 7, "TBTTT TBBTT TBBBT TBBBB TBBBT TBBTT TBTTT"},
    {12, 12,
     "TTTTGGGGTTTT TTGGBBBBGGTT TGBBWWWWBLWT TGBWWWWWWLWT GBWWWBBWWWLW GBWWBBBBWWLW "
     "GBWWBBBBWWLW GBWWWBBWWWLW TGBWWWWWWLWT TGBLWWWWLLWT TTWWLLLLWWTT TTTTWWWWTTTT"},
    {12, 12,
     "TTTTGGGGTTTT TTGGBBBBGGTT TGBBLLLLBLWT TGBLLLLLLLWT GBLLLBBLLLLW GBLLBBBBLLLW "
     "GBLLBBBBLLLW GBLLLBBLLLLW TGBLLLLLLLWT TGBLLLLLLLWT TTWWLLLLWWTT TTTTWWWWTTTT"},
    {12, 12,
     "TTTTGGGGTTTT TTGGBBBBGGTT TGBBWWWWBLWT TGBWWWWWWLWT GBWWWWWWWWLW GBWWWWWWWWLW "
     "GBWWWWWWWWLW GBWWWWWWWWLW TGBWWWWWWLWT TGBLWWWWLLWT TTWWLLLLWWTT TTTTWWWWTTTT"},
    {12, 12,
     "TTTTGGGGTTTT TTGGBBBBGGTT TGBBLLLLBLWT TGBLLLLLLLWT GBLLLLLLLLLW GBLLLLLLLLLW "
     "GBLLLLLLLLLW GBLLLLLLLLLW TGBLLLLLLLWT TGBLLLLLLLWT TTWWLLLLWWTT TTTTWWWWTTTT"},
    {13, 13,
     CHECK_BOX_EDGE_TOP
     "TBWWWWWWWWWTW TBWWWWWWWBWTW TBWWWWWWBBWTW TBWBWWWBBBWTW TBWBBWBBBWWTW "
     "TBWBBBBBWWWTW TBWWBBBWWWWTW TBWWWBWWWWWTW TBWWWWWWWWWTW " CHECK_BOX_EDGE_BOTTOM},
    {13, 13, CHECK_BOX_EDGE_TOP NINE_TIMES("TBTTTTTTTTTTW ") CHECK_BOX_EDGE_BOTTOM},
    {13, 13, CHECK_BOX_EDGE_TOP NINE_TIMES("TBWWWWWWWWWTW ") CHECK_BOX_EDGE_BOTTOM},
    {13, 13, CHECK_BOX_EDGE_TOP NINE_TIMES("TBTTTTTTTTTTW ") CHECK_BOX_EDGE_BOTTOM},
    {5, 5, "TBBBT BBBBB BBBBB BBBBB TBBBT"},
    {7, 7, "TTBBBTT TBTTTBT BTTTTTB BTTTTTB BTTTTTB TBTTTBT TTBBBTT"},
    {5, 5, "BBBBB BBBBB BBBBB BBBBB BBBBB"},
};

#undef CHECK_BOX_EDGE_TOP
#undef CHECK_BOX_EDGE_BOTTOM
#undef NINE_TIMES

// Three bytes per entry, red first; the order must follow StockPaletteIndex, because pixels store
// only the index.
const uint8_t kStockPalette[5 * 3] = {
    0x00, 0x00, 0x00,  // black
    0xFF, 0xFF, 0xFF,  // white
    0xFF, 0x00, 0x00,  // red: transparent
    0xDF, 0xDF, 0xDF,  // light grey
    0x90, 0x90, 0x90,  // grey
};

uint8_t PaletteIndexOf(char c) {
  switch (c) {
    case 'B': return kStockBlack;
    case 'W': return kStockWhite;
    case 'L': return kStockLightGrey;
    case 'G': return kStockGrey;
    default: return kStockTransparent;
  }
}

struct StockImages {
  // The descriptors keep raw pointers into these vectors, so neither may be resized or copied
  // elsewhere once the constructor has run.
  std::array<std::vector<uint8_t>, kStockImageCount> pixels;
  std::array<ImageDescriptor, kStockImageCount> descriptors{};

  StockImages() {
    for (int i = 0; i < kStockImageCount; ++i) {
      const StockRows& rows = kStockRows[i];
      // Spaces only separate rows and yield no pixel: a 5 by 5 bullet has 29 characters and gives
      // 25 bytes.
      for (const char* p = rows.rows; *p; ++p)
        if (*p != ' ') pixels[i].push_back(PaletteIndexOf(*p));
      // A table row of the wrong length would make rows shift; pad or cut to
      // the stated size so the descriptor never points past its pixels.
      pixels[i].resize(static_cast<size_t>(rows.width) * rows.height, kStockTransparent);
      ImageDescriptor& d = descriptors[i];
      d.width = rows.width;
      d.height = rows.height;
      // One byte per pixel and no padding, so the row stride equals the width.
      d.bytes_per_row = rows.width;
      d.format = kImageFormatIndexed;
      d.transparent = 1;
      d.transparent_index = kStockTransparent;
      d.palette_count = 5;
      d.palette = kStockPalette;
      d.pixels = pixels[i].data();
    }
  }
};

}  // namespace

const ImageDescriptor* StockImageDescriptor(int index) {
  // Built once, on the first call, even if that call passes an index out of range.
  static const StockImages images;
  if (index < 0 || index >= kStockImageCount) return nullptr;
  return &images.descriptors[index];
}
