/*
 * Pins down what a layout unit answers when its class overrides little, and the lifetime of the
 * two shared boundary units. The first test gives a unit distinct widths, so that forwarded values
 * differ from the zeros the boundary units answer. The second creates the shared units, queries
 * them and destroys them, leaving both getters null for the tests that follow.
 */
#include <gtest/gtest.h>

#include "layout/layout_unit.h"

namespace {

// A unit with settable widths that keeps every shared default the boundary
// units do not override (splits, breaks, required and preferred widths).
class PlainUnit : public BoundaryUnit {
 public:
  PlainUnit() : BoundaryUnit(kDisplayAtomicInline) {}
  int32_t GetMinWidth() override { return min_width; }
  int32_t GetMaxWidth() override { return max_width; }
  int32_t min_width = 0;
  int32_t max_width = 0;
};

TEST(LayoutUnit, SharedDefaultsNeverCutAndForwardWidths) {
  PlainUnit unit;
  unit.min_width = 17;
  unit.max_width = 120;
  LayoutUnit* first = &unit;
  LayoutUnit* rest = &unit;
  EXPECT_EQ(unit.SplitToWidth(5, &first, &rest), 0);
  EXPECT_EQ(unit.SplitAtFirstBreak(&first, &rest), 0);
  EXPECT_EQ(unit.SplitAtCarriedBreak(nullptr, nullptr), 0);
  EXPECT_EQ(first, &unit);  // nothing written
  EXPECT_EQ(unit.HasInnerBreak(), 0);
  EXPECT_EQ(unit.CanBreakBefore(), 1);
  EXPECT_EQ(unit.CanBreakAfter(), 1);
  EXPECT_EQ(unit.IsWrapping(), 1);
  EXPECT_EQ(unit.GetRequiredWidth(), 17);
  // The argument does not cap the answer: 120 comes back although 50 is passed.
  EXPECT_EQ(unit.GetPreferredWidth(50), 120);
  EXPECT_EQ(unit.Layout(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(unit.IsTopAuto(1), 0);
  // No real width is -1, so finding it afterwards shows that a zero return leaves the output
  // untouched.
  int32_t width = -1;
  EXPECT_EQ(unit.GetIntrinsicWidth(&width, 10, 0), 0);
  EXPECT_EQ(width, -1);
}

TEST(LayoutUnit, BoundaryUnitsAreHiddenEmptyAndBreakable) {
  // Holds only if earlier tests in the same process destroyed the units they created.
  EXPECT_EQ(GetLineBreakUnit(), nullptr);
  CreateBoundaryUnits();
  LayoutUnit* line = GetLineBreakUnit();
  LayoutUnit* block = GetBlockBreakUnit();
  // ASSERT ends the test here on null, since the checks below call through both pointers.
  ASSERT_NE(line, nullptr);
  ASSERT_NE(block, nullptr);
  CreateBoundaryUnits();  // the same objects each time
  EXPECT_EQ(GetLineBreakUnit(), line);
  EXPECT_EQ(line->GetDisplayKind(), kDisplayLineBreakUnit);
  EXPECT_EQ(block->GetDisplayKind(), kDisplayBlockBreakUnit);
  for (LayoutUnit* unit : {line, block}) {
    EXPECT_EQ(unit->GetVisibility(), kVisibilityHidden);
    EXPECT_EQ(unit->GetVerticalAlign(), kVAlignTop);
    EXPECT_EQ(unit->IsWrapping(), 1);
    EXPECT_EQ(unit->IsParentWrapping(), 1);
    EXPECT_EQ(unit->CanBreakBefore(), 1);
    EXPECT_EQ(unit->CanBreakAfter(), 1);
    EXPECT_EQ(unit->GetBreakFlags(), 0);
    EXPECT_EQ(unit->GetPosition(), 0);
    // GetPreferredWidth gets the greatest int32_t, so an answer taken from its argument could not
    // pass for zero.
    const int32_t sizes[] = {unit->GetMinWidth(),   unit->GetMaxWidth(),    unit->GetWidth(),
                             unit->GetHeight(),     unit->GetMarginTop(),   unit->GetMarginLeft(),
                             unit->GetMarginBottom(), unit->GetMarginRight(), unit->GetBaseline(),
                             unit->GetBlockSpacing(), unit->GetRequiredWidth(), unit->GetPreferredWidth(0x7FFFFFFF),
                             unit->GetOffsetLeft(), unit->GetOffsetTop()};
    for (int32_t size : sizes) EXPECT_EQ(size, 0);
    EXPECT_EQ(unit->SplitToWidth(0, nullptr, nullptr), 0);
  }
  DestroyBoundaryUnits();
  EXPECT_EQ(GetLineBreakUnit(), nullptr);
  EXPECT_EQ(GetBlockBreakUnit(), nullptr);
}

}  // namespace
