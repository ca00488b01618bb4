/*
 * Holds the engine's settings in one static array that the EngineOptions methods share.
 * SetDefaults and ApplyShellOptions walk a list of index and value pairs and store them through
 * Set, so the order of the calls decides which value remains. Get and Set check the index
 * themselves, so a bad one never reaches the array.
 */
#include "platform/engine_options.h"

namespace {

// Zero from program start, being static, so words missing from kDefaults need no write on the
// first run.
int32_t g_options[EngineOptions::kCount];

struct OptionWrite {
  int index;
  int32_t value;
};

// The scroll arrow overlap and the scroll frame's border width and colours
// keep their zero start value, which is their default.
const OptionWrite kDefaults[] = {
    {kOptionActiveLinkColor, 0xFF0000},
    {kOptionBodyBackgroundColor, 0xFFFFFF},
    {kOptionButtonFaceColor, 0xCCCCCC},
    {kOptionButtonBevelWidth, 1},
    {kOptionButtonBevelLightColor, 0xEEEEEE},
    {kOptionButtonKeptWord, 3},
    {kOptionButtonBevelDarkColor, 0x989898},
    {kOptionFillScrollCorner, 1},
    {kOptionLinkColor, 0x000080},
    {kOptionListIndent, 42},
    {kOptionScrollArrowLength, 10},
    {kOptionScrollCornerColor, 0xCCCCCC},
    {kOptionScrollTrackColor, 0x989898},
    {kOptionScrollTrackBevelWidth, 1},
    {kOptionScrollThumbFaceColor, 0xCCCCCC},
    {kOptionScrollTrackBevelLightColor, 0x808080},
    {kOptionScrollTrackBevelDarkColor, 0xCCCCCC},
    {kOptionScrollThumbBevelWidth, 1},
    {kOptionScrollThumbBevelLightColor, 0xEEEEEE},
    {kOptionScrollThumbMargin, 0},
    {kOptionScrollThumbBevelDarkColor, 0x989898},
    {kOptionScrollBarThickness, 15},
    {kOptionTextColor, 0x000000},
    {kOptionVisitedLinkColor, 0x800080},
};

// The shell's start-up writes, in the order it makes them.
const OptionWrite kShellWrites[] = {
    {kOptionButtonFaceColor, 0xD0D0D0},
    {kOptionButtonBevelWidth, 1},
    {kOptionButtonBevelLightColor, 0},
    {kOptionButtonBevelDarkColor, 0},
    {kOptionScrollTrackColor, 0xFFFFCC},
    {kOptionScrollTrackBevelWidth, 1},
    {kOptionScrollThumbFaceColor, 0x9955FF},
    {kOptionScrollTrackBevelLightColor, 0},
    {kOptionScrollTrackBevelDarkColor, 0},
    {kOptionScrollThumbBevelWidth, 1},
    {kOptionScrollThumbBevelLightColor, 0},
    {kOptionScrollThumbMargin, 0},
    {kOptionScrollThumbBevelDarkColor, 0},
    {kOptionScrollBarThickness, 15},
    {kOptionScrollArrowLength, 16},
    {kOptionScrollArrowOverlap, 1},
};

}  // namespace

// Only the listed words are written; the others keep what they held, so a full return to the
// defaults needs Reset first.
void EngineOptions::SetDefaults() {
  for (const OptionWrite& w : kDefaults) Set(w.index, w.value);
}

// Belongs after SetDefaults, which would undo most of it: the arrow length, for one, goes from 10
// to 16 here.
void EngineOptions::ApplyShellOptions() {
  for (const OptionWrite& w : kShellWrites) Set(w.index, w.value);
}

// A result of 0 can mean a stored 0 or a bad index; the caller cannot tell them apart.
int32_t EngineOptions::Get(int index) {
  return index >= 0 && index < kCount ? g_options[index] : 0;
}

void EngineOptions::Set(int index, int32_t value) {
  if (index >= 0 && index < kCount) g_options[index] = value;
}

void EngineOptions::Reset() {
  for (int32_t& word : g_options) word = 0;
}
