// The 15 built-in UI images: scroll arrows, radio buttons, check boxes and
// list bullets, as palette images sharing one five-entry palette (black,
// white, red, light grey, grey) with red as the transparent colour.
#pragma once

#include "platform/image_descriptor.h"

enum StockImage : int {
  kStockUpArrow = 0,
  kStockDownArrow = 1,
  kStockLeftArrow = 2,
  kStockRightArrow = 3,
  kStockRadioChecked = 4,
  kStockRadioCheckedDisabled = 5,
  kStockRadioUnchecked = 6,
  kStockRadioUncheckedDisabled = 7,
  kStockCheckBoxChecked = 8,
  kStockCheckBoxCheckedDisabled = 9,
  kStockCheckBoxUnchecked = 10,
  kStockCheckBoxUncheckedDisabled = 11,
  kStockDiscBullet = 12,
  kStockCircleBullet = 13,
  kStockSquareBullet = 14,
};

constexpr int kStockImageCount = 15;

// Palette indexes of the stock images.
enum StockPaletteIndex : uint8_t {
  kStockBlack = 0,
  kStockWhite = 1,
  kStockTransparent = 2,  // red, never shown
  kStockLightGrey = 3,
  kStockGrey = 4,
};

// The descriptor of a stock image (index 0 to 14), or null for any other
// index.  The descriptors and their pixels live for the whole process.
const ImageDescriptor* StockImageDescriptor(int index);
