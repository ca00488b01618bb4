/*
 * Gives layout units their fallback behaviour: a unit that overrides none of it may break on both
 * sides, cannot be cut and ignores trimming. It also owns the shared pair of boundary units, which
 * must exist before an iterator meets an inline flow that does not wrap, because a null boundary
 * reads as the end of the walk.
 */
#include "layout/layout_unit.h"

// Shared default bodies: every class that does not override an operation gets
// exactly this behaviour.

void LayoutUnit::Notify(void*, const ControlNotice*) {}

LayoutUnit::~LayoutUnit() = default;

int LayoutUnit::IsWrapping() { return 1; }

int LayoutUnit::SplitToWidth(int32_t, LayoutUnit**, LayoutUnit**) { return 0; }

int LayoutUnit::SplitAtFirstBreak(LayoutUnit**, LayoutUnit**) { return 0; }

int LayoutUnit::SplitAtCarriedBreak(LayoutUnit**, LayoutUnit**) { return 0; }

int LayoutUnit::CanBreakBefore() { return 1; }

int LayoutUnit::CanBreakAfter() { return 1; }

int LayoutUnit::HasInnerBreak() { return 0; }

void LayoutUnit::TrimTrailingSpace() {}

void LayoutUnit::TrimLeadingSpace() {}

// Forwards through the interface, so a class that overrides GetMinWidth
// changes this answer too.
int32_t LayoutUnit::GetRequiredWidth() { return GetMinWidth(); }

void LayoutUnit::LayoutBlock(FloatContext*) {}

DisplayGeometry* LayoutUnit::Layout(DisplayElement*, DisplayGeometry*, DisplayGeometry*) {
  return nullptr;
}

int LayoutUnit::IsTopAuto(int) { return 0; }

int32_t LayoutUnit::GetPreferredWidth(int32_t) { return GetMaxWidth(); }

int LayoutUnit::GetIntrinsicWidth(int32_t*, int32_t, int) { return 0; }

namespace {
LineBreakUnit* g_line_break_unit = nullptr;
BlockBreakUnit* g_block_break_unit = nullptr;
}  // namespace

void CreateBoundaryUnits() {
  // Each pointer is tested separately, so a repeated call leaves units already handed out valid.
  if (!g_line_break_unit) g_line_break_unit = new LineBreakUnit();
  if (!g_block_break_unit) g_block_break_unit = new BlockBreakUnit();
}

void DestroyBoundaryUnits() {
  delete g_line_break_unit;
  delete g_block_break_unit;
  // Cleared so that a second destroy deletes nothing and a later create makes a new pair.
  g_line_break_unit = nullptr;
  g_block_break_unit = nullptr;
}

LayoutUnit* GetLineBreakUnit() { return g_line_break_unit; }

LayoutUnit* GetBlockBreakUnit() { return g_block_break_unit; }
