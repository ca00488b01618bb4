// The division of a frameset's width among its columns: the ordinary lists,
// mixed lists, and the lists whose steps would divide by zero or overflow.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/html_values.h"
#include "layout/frameset_layout.h"
#include "tests/document/tree_test_support.h"

namespace {

// Takes a list the way layout does: count the items, parse them, divide the total. The text is
// widened one char at a time, so a list here must be plain ASCII. The number of sizes returned is
// what the parser reported, not what the counter promised.
std::vector<int32_t> Sizes(const std::string& list, int32_t total, int32_t border) {
  std::u16string text(list.begin(), list.end());
  int32_t capacity = CountListItems(text.c_str());
  // At least one element, so that data() is a real address even when the list has no items.
  std::vector<HtmlLength> lengths(static_cast<size_t>(capacity > 0 ? capacity : 1));
  int32_t count = ParseHtmlLengthList(text.c_str(), lengths.data(), capacity);
  // The -7 marks a slot that was never written: it spoils the text compared in the table and fails
  // the check against negative sizes.
  std::vector<int32_t> sizes(static_cast<size_t>(count), -7);
  if (count > 0) {
    EXPECT_TRUE(ComputeFramesetSizes(lengths.data(), count, total, border, true, sizes.data()));
  }
  return sizes;
}

std::string Text(const std::vector<int32_t>& sizes) {
  std::string out;
  for (int32_t size : sizes) out += (out.empty() ? "" : ",") + std::to_string(size);
  return out;
}

// The borders come off first, then each percentage is taken of the room that is left. For "30%,*"
// in 240 with border 6 the room is 234, 30% truncates to 70 and the star gets 164. Where the
// columns ask for too much, as "50%,400" in 300 does with 150 + 400, the excess of 250 takes the
// whole percent column and then 100 of the pixels.
TEST(FramesetLayoutTest, ListsDivideTheRoom) {
  struct Case {
    const char* list;
    int32_t total;
    int32_t border;
    const char* expected;
  };
  const Case cases[] = {
      {"100,*", 300, 0, "100,200"},
      {"1*,2*", 300, 0, "100,200"},
      {"200,200", 300, 0, "150,150"},  // pixels shrink only in the second pass
      {"20%,80%", 500, 0, "100,400"},
      {"25%,*,2*", 400, 0, "100,100,200"},
      {"30%,*", 240, 6, "70,164"},
      {"10%,10%,10%", 300, 6, "96,96,96"},  // percentages grow to fill the room
      {"100", 300, 0, "300"},                // one pixel column fills the room
      {"50,50", 300, 0, "150,150"},
      {"50%,400", 300, 0, "0,300"},  // the percent column shrinks to 0 first
      {"100%", 320, 6, "320"},
      {"60,*,20%", 400, 3, "60,256,78"},  // 20% of 394 truncates
      // Lists that would divide by zero or overflow.
      {"0*,0*", 300, 0, "0,0"},
      {"0%,0%", 300, 0, "0,0"},
      {"0", 300, 0, "0"},
      {"0,0", 300, 0, "0,0"},
      {"400,*", 300, 0, "300,0"},
      {"*,*,*", 10, 6, "0,0,0"},  // the borders leave no room
      {"*,*", 0, 0, "0,0"},
      {"-50,*", 300, 0, "0,300"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(Sizes(c.list, c.total, c.border)), c.expected)
        << c.list << " in " << c.total << " border " << c.border;
  }
}

// These lists are checked for bounds only, not for exact sizes. Two weights of 2147483647 already
// add up to more than 32 bits hold, before any multiplication by the room.
TEST(FramesetLayoutTest, NoListEndsBelowZeroOrBeyondTheRoom) {
  const char* lists[] = {"2147483647*,*",    "2147483647*,2147483647*", "99999999%,1*", "99999999,99999999",
                         "0*,0%,0",          "*,0*,0%,50%,400",         "1*,1*,1*,1*,1*,1*,1*",
                         "100%,100%,100%",   ",,,",                     "-1*,-5%,-7"};
  const int32_t totals[] = {0, 1, 7, 300, 100000};
  const int32_t borders[] = {0, 6, 1000};
  for (const char* list : lists) {
    for (int32_t total : totals) {
      for (int32_t border : borders) {
        std::vector<int32_t> sizes = Sizes(list, total, border);
        // 64 bits wide, so that sizes which are too large cannot wrap round to a sum that passes.
        int64_t sum = 0;
        for (int32_t size : sizes) {
          EXPECT_GE(size, 0) << list << " in " << total;
          sum += size;
        }
        // The test on size() keeps an empty list from computing 0 - 1 in an unsigned type. The
        // room may be negative: seven columns with border 1000 in 300 leave -5700.
        int64_t room = total - static_cast<int64_t>(border) * (sizes.size() > 1 ? sizes.size() - 1 : 0);
        // A negative room counts as 0, which together with the check above means that each column
        // must be 0.
        EXPECT_LE(sum, room < 0 ? 0 : room) << list << " in " << total << " border " << border;
      }
    }
  }
}

// An offset is the sum of the sizes before the cell plus one border for each: 70 + 6 = 76, then 76
// + 164 + 6 = 246.
TEST(FramesetLayoutTest, CellsSitAfterTheirNeighboursAndBorders) {
  const int32_t sizes[] = {70, 164, 20};
  EXPECT_EQ(FramesetCellOffset(sizes, 0, 6), 0);
  EXPECT_EQ(FramesetCellOffset(sizes, 1, 6), 76);
  EXPECT_EQ(FramesetCellOffset(sizes, 2, 6), 246);
}

// Each cell as "NAME x y w h".
void Collect(const FramesetCell& cell, void* context) {
  auto* out = static_cast<std::vector<std::string>*>(context);
  // An element without a name is written as FRAMESET, which is how the nested set appears in the
  // expected cells.
  std::string name = cell.element->GetName() ? Utf8(cell.element->GetName()) : "FRAMESET";
  out->push_back(name + " " + std::to_string(cell.x) + " " + std::to_string(cell.y) + " " +
                 std::to_string(cell.width) + " " + std::to_string(cell.height));
}

// The P between the frames uses up no cell, while the nested frameset takes the third one like a
// frame. The second column starts at 70 + 4 and the second row at 100 + 4.
TEST(FramesetLayoutTest, ChildrenFillTheCellsRowByRow) {
  HTMLDocument document;
  WritePage(&document, {"<frameset rows=\"100,*\" cols=\"30%,*\" border=4>"
                        "<frame name=a><p>skipped</p><frame name=b>"
                        "<frameset cols=\"*,*\" frameborder=no><frame name=c><frame name=d></frameset>"
                        "<frame name=e><frame name=f></frameset>"});
  auto* outer = static_cast<HTMLFrameSetElement*>(document.GetBody()->GetFirstChild());
  ASSERT_EQ(outer->GetElementType(), kElementFrameSet);
  std::vector<std::string> cells;
  ASSERT_TRUE(LayoutFrameset(outer, 240, 300, Collect, &cells));
  // Room 236 by 296: columns 70 and 166, rows 100 and 196; the fifth and
  // sixth FRAME get no cell.
  EXPECT_EQ(cells, (std::vector<std::string>{"a 0 0 70 100", "b 74 0 166 100", "FRAMESET 0 104 70 196",
                                             "e 74 104 166 196"}));
  HTMLElement* inner = nullptr;
  for (HTMLElement* e = outer->GetFirstChild(); e; e = e->GetNextSibling()) {
    if (e->GetElementType() == kElementFrameSet) inner = e;
  }
  ASSERT_NE(inner, nullptr);
  // Collect appends, so the outer cells have to go first.
  cells.clear();
  // The nested set is laid out on its own with the size its cell got above. Its positions start
  // again at 0 0 instead of 0 104, and without a border 70 divides into 35 and 35.
  ASSERT_TRUE(LayoutFrameset(static_cast<HTMLFrameSetElement*>(inner), 70, 196, Collect, &cells));
  EXPECT_EQ(cells, (std::vector<std::string>{"c 0 0 35 196", "d 35 0 35 196"})) << "no borders";
}

}  // namespace
