/*
 * Tests a growable UTF-16 buffer that takes text at both ends. Text reads a buffer back and checks
 * its terminator, so comparisons made through it verify termination too. The growth tests fix
 * exact capacities and show that text stays in place while there is room; the others cover edits,
 * sources inside the buffer itself, ownership and failures. Growing calls answer 0 or -1, and
 * after -1 the old text must still be there. The last test replays random edits on a
 * std::u16string and compares after each step.
 */
#include "platform/text_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

#include "platform/sys.h"

namespace {

std::u16string Text(const TextBuffer& b) {
  EXPECT_EQ(b.GetText()[b.GetLength()], 0) << "not terminated";
  // Copies by length rather than up to the first zero, so a stray zero unit inside the text would
  // show.
  return std::u16string(b.GetText(), static_cast<size_t>(b.GetLength()));
}

int Append(TextBuffer& b, const std::u16string& s) {
  return b.AppendWide(s.data(), static_cast<int32_t>(s.size()));
}

TEST(TextBuffer, StartsEmptyWithoutAllocation) {
  TextBuffer b(32);
  EXPECT_EQ(b.GetLength(), 0);
  // The planned size is reported before anything is allocated.
  EXPECT_EQ(b.GetCapacity(), 32);
  EXPECT_FALSE(b.IsAllocated());
  EXPECT_EQ(Text(b), u"");
  // Null says that there is no text of its own to write to, while GetText still gives a readable
  // empty text.
  EXPECT_EQ(b.GetWritableText(), nullptr);
  // In-place edits of the shared empty text do nothing.
  b.TrimLeft();
  b.TrimRight();
  b.NormalizeNewlines();
  b.CollapseWhitespace();
  b.ReplaceChar(0, u'x');
  b.Truncate(0);
  b.DropFront(3);
  EXPECT_EQ(Text(b), u"");
  EXPECT_EQ(b.AppendWide(u"", 0), 0);
  EXPECT_FALSE(b.IsAllocated());
}

TEST(TextBuffer, GrowsByTheDocumentedRule) {
  TextBuffer b(32);
  ASSERT_EQ(Append(b, std::u16string(10, u'a')), 0);
  // 33 is the plan plus one unit for the terminator; doubling would give only 21.
  EXPECT_EQ(b.GetCapacity(), 33);  // the plan wins over 2 x 10
  ASSERT_EQ(Append(b, std::u16string(30, u'b')), 0);
  EXPECT_EQ(b.GetCapacity(), 81);  // 2 x 40 + 1
  EXPECT_EQ(Text(b), std::u16string(10, u'a') + std::u16string(30, u'b'));

  // Beyond 16383 units allocations are whole multiples of 16383.
  TextBuffer large;
  ASSERT_EQ(Append(large, std::u16string(16383, u'x')), 0);
  // The text is exactly 16383 units, not beyond it, so doubling still applies: 2 x 16383 + 1.
  EXPECT_EQ(large.GetCapacity(), 32767);
  ASSERT_EQ(Append(large, std::u16string(20000, u'y')), 0);
  EXPECT_EQ(large.GetCapacity() % 16383, 0);
  // 36383 units and a terminator need 36384. Two multiples hold 32766, so it takes three.
  EXPECT_EQ(large.GetCapacity(), 3 * 16383);
  EXPECT_EQ(large.GetLength(), 36383);

  TextBuffer planned_large(20000);
  ASSERT_EQ(Append(planned_large, u"abc"), 0);
  // A plan is taken as it is, plus the terminator, without rounding to a multiple; rounding starts
  // with the growth below.
  EXPECT_EQ(planned_large.GetCapacity(), 20001);
  ASSERT_EQ(Append(planned_large, std::u16string(20000, u'z')), 0);
  EXPECT_EQ(planned_large.GetCapacity(), 2 * 16383);
}

// A run of appends, or of prepends, must not move the whole text on every
// call: within the allocation the text stays put.
TEST(TextBuffer, RunsOfAppendsAndPrependsDoNotSlideTheText) {
  TextBuffer appends(4);
  for (int i = 0; i < 5; ++i) appends.AppendChar(u'a');  // grown past the plan
  const char16_t* start = appends.GetText();
  int32_t capacity = appends.GetCapacity();
  // One unit is kept for the terminator, so the buffer is full at capacity - 1.
  while (appends.GetLength() + 1 < capacity) {
    appends.AppendChar(u'b');
    ASSERT_EQ(appends.GetText(), start) << "slid at length " << appends.GetLength();
  }

  TextBuffer prepends(4);
  for (int i = 0; i < 5; ++i) prepends.PrependWide(u"p", 1);
  capacity = prepends.GetCapacity();
  for (;;) {
    const char16_t* before = prepends.GetText();
    ASSERT_EQ(prepends.PrependWide(u"q", 1), 0);
    // This is checked before the addresses are compared, because growing moves the text to another
    // block.
    if (prepends.GetCapacity() != capacity) break;  // grown: the run is over
    // With room in front, a prepend moves the start back by exactly one unit.
    ASSERT_EQ(prepends.GetText(), before - 1) << "slid at length " << prepends.GetLength();
  }
  EXPECT_EQ(Text(prepends).back(), u'p');

  // 100000 single-unit appends and prepends finish at once.
  TextBuffer many;
  // Moving the whole text on each call would copy about 2 x 10^10 units and make this loop very
  // slow.
  for (int i = 0; i < 100000; ++i) {
    ASSERT_EQ(many.AppendChar(u'x'), 0);
    ASSERT_EQ(many.PrependWide(u"y", 1), 0);
  }
  EXPECT_EQ(many.GetLength(), 200000);
  EXPECT_EQ(many.GetText()[0], u'y');
  EXPECT_EQ(many.GetText()[199999], u'x');
}

TEST(TextBuffer, AppendsNarrowEscapedAndPrepends) {
  TextBuffer b;
  // The count of 5 ends after the blank, and the byte 0xE9 becomes the unit U+00E9.
  ASSERT_EQ(b.AppendNarrow("caf\xE9 ok", 5), 0);  // Latin-1
  EXPECT_EQ(Text(b), u"caf\u00E9 ");
  ASSERT_EQ(b.AppendNarrow("ab", 10), 0);  // stops at the terminator
  EXPECT_EQ(Text(b), u"caf\u00E9 ab");
  // The count is in source units: four of them become 4 + 5 + 4 + 6 = 19.
  ASSERT_EQ(b.AppendHtmlEscaped(u"<&>\"", 4), 0);
  EXPECT_EQ(Text(b), u"caf\u00E9 ab&lt;&amp;&gt;&quot;");

  TextBuffer front;
  ASSERT_EQ(front.PrependWide(u"c", 1), 0);
  ASSERT_EQ(front.PrependWith("ab", 2, CopyNarrowConverter), 0);
  EXPECT_EQ(Text(front), u"abc");
  TextBuffer other;
  Append(other, u"<<");
  ASSERT_EQ(front.PrependBuffer(other), 0);
  EXPECT_EQ(Text(front), u"<<abc");
  // The source lies in the buffer being changed, so its text must stay readable until it has been
  // copied to the front.
  ASSERT_EQ(front.PrependBuffer(front), 0);  // its own text
  EXPECT_EQ(Text(front), u"<<abc<<abc");

  EXPECT_EQ(b.AppendWide(u"x", -1), -1);
  EXPECT_EQ(b.AppendWide(nullptr, 3), -1);
  EXPECT_EQ(b.PrependWide(u"x", -1), -1);
}

TEST(TextBuffer, AppendsAndAssignsFromItsOwnText) {
  TextBuffer b(4);
  Append(b, u"abc");
  // Six doublings of 3 units give 192. When the buffer grows, the source pointer still refers to
  // the old block, which must live until the copy is done.
  for (int i = 0; i < 6; ++i) ASSERT_EQ(b.AppendWide(b.GetText(), b.GetLength()), 0);  // doubles, regrows
  EXPECT_EQ(b.GetLength(), 3 * 64);
  EXPECT_EQ(Text(b).substr(0, 7), u"abcabca");
  // Source and target overlap here: units 1 to 4 move to the front of the same text.
  ASSERT_EQ(b.Assign(b.GetText() + 1, 4), 0);
  EXPECT_EQ(Text(b), u"bcab");
  EXPECT_EQ(b.Assign(u"x", -1), -1);
  EXPECT_EQ(Text(b), u"bcab");
  ASSERT_EQ(b.Assign(u"new", 3), 0);
  EXPECT_EQ(Text(b), u"new");
}

TEST(TextBuffer, CutsAndTrims) {
  TextBuffer b;
  Append(b, u"  \t hello world \r\n ");
  b.TrimLeft();
  EXPECT_EQ(Text(b), u"hello world \r\n ");
  b.TrimRight();
  EXPECT_EQ(Text(b), u"hello world");
  b.DropFront(6);
  EXPECT_EQ(Text(b), u"world");
  // Negative counts, and a cut at the present length, change nothing.
  b.DropFront(-1);
  b.Truncate(-1);
  b.Truncate(5);
  EXPECT_EQ(Text(b), u"world");
  b.Truncate(3);
  EXPECT_EQ(Text(b), u"wor");
  b.DropFront(3);
  EXPECT_EQ(Text(b), u"");

  TextBuffer spaces;
  Append(spaces, u"x  ");
  spaces.TrimRight();
  EXPECT_EQ(Text(spaces), u"x");
  spaces.Assign(u"    ", 4);
  // With nothing but white space, trimming from the right has to stop at the start of the text;
  // the left trim below has to stop at its end.
  spaces.TrimRight();
  EXPECT_EQ(Text(spaces), u"");
  spaces.Assign(u"   ", 3);
  spaces.TrimLeft();
  EXPECT_EQ(Text(spaces), u"");
}

TEST(TextBuffer, EditsInPlace) {
  TextBuffer b;
  Append(b, u"a\r\nb\rc\n\r\n");
  // Only the pair \r\n becomes \n; the lone \r after 'b' stays.
  b.NormalizeNewlines();
  EXPECT_EQ(Text(b), u"a\nb\rc\n\n");
  // The argument is a set of characters, not a sequence, so single ones go as well.
  b.RemoveChars(u"\r\n");
  EXPECT_EQ(Text(b), u"abc");
  b.ReplaceChar(u'b', u'B');
  EXPECT_EQ(Text(b), u"aBc");
  b.Assign(u" x \t\t y  ", 9);
  // Each run becomes one blank, at the ends too; nothing is trimmed away.
  b.CollapseWhitespace();
  EXPECT_EQ(Text(b), u" x y ");
}

TEST(TextBuffer, ClearKeepsAndFreeDropsTheAllocation) {
  TextBuffer b(8);
  Append(b, std::u16string(20, u'a'));
  int32_t capacity = b.GetCapacity();
  b.Clear();
  EXPECT_EQ(Text(b), u"");
  EXPECT_TRUE(b.IsAllocated());
  EXPECT_EQ(b.GetCapacity(), capacity);
  b.Free();
  EXPECT_FALSE(b.IsAllocated());
  // Without an allocation the capacity falls back to the plan given at construction.
  EXPECT_EQ(b.GetCapacity(), 8);
  EXPECT_EQ(Text(b), u"");
  Append(b, u"again");
  b.Init(16);  // frees what it held
  EXPECT_FALSE(b.IsAllocated());
  EXPECT_EQ(b.GetCapacity(), 16);
  EXPECT_EQ(Text(b), u"");

  TextBuffer source;
  Append(source, u"moved");
  TextBuffer target(std::move(source));
  EXPECT_EQ(Text(target), u"moved");
  // The source is read after the move: it must be a valid empty buffer, not just one fit to be
  // destroyed.
  EXPECT_EQ(Text(source), u"");
  TextBuffer assigned;
  assigned = std::move(target);
  EXPECT_EQ(Text(assigned), u"moved");
}

TEST(TextBuffer, FailuresLeaveTheTextUnchanged) {
  TextBuffer b(4);
  // 0 makes the very next allocation fail.
  sys_debug_fail_allocations(0);
  EXPECT_EQ(Append(b, u"abc"), -1);
  sys_debug_fail_allocations(-1);
  EXPECT_EQ(Text(b), u"");
  EXPECT_FALSE(b.IsAllocated());

  Append(b, u"abc");
  sys_debug_fail_allocations(0);
  // 100 units exceed the present block, so both calls must allocate, and fail, before they touch
  // the text.
  EXPECT_EQ(Append(b, std::u16string(100, u'x')), -1);
  EXPECT_EQ(b.PrependWide(std::u16string(100, u'x').c_str(), 100), -1);
  sys_debug_fail_allocations(-1);
  EXPECT_EQ(Text(b), u"abc");

  EXPECT_EQ(b.Reserve(-1, 0, 0), -1);
  EXPECT_EQ(b.Reserve(0, -1, 0), -1);
  // So near the 32-bit limit, doubling or converting to bytes would overflow; the request is
  // refused instead.
  EXPECT_EQ(b.Reserve(0x7FFFFFF0, 0, 0), -1);
  EXPECT_EQ(Text(b), u"abc");
}

// Random appends, prepends and cuts, checked against std::u16string.
TEST(TextBuffer, MatchesAStringModelUnderRandomEdits) {
  // The fixed seed repeats the same edits, so a failing step can be reproduced.
  std::mt19937 random(7);
  for (int32_t plan : {0, 5, 100}) {
    TextBuffer b(plan);
    std::u16string model;
    for (int step = 0; step < 3000; ++step) {
      // Pieces have 0 to 39 units, so empty appends and prepends occur too.
      std::u16string piece(random() % 40, static_cast<char16_t>(u'a' + random() % 26));
      switch (random() % 7) {
        case 0:
        case 1:
          ASSERT_EQ(Append(b, piece), 0);
          model += piece;
          break;
        case 2:
        case 3:
          ASSERT_EQ(b.PrependWide(piece.data(), static_cast<int32_t>(piece.size())), 0);
          model = piece + model;
          break;
        case 4: {
          int32_t n = static_cast<int32_t>(random() % 30);
          b.DropFront(n);
          // n can exceed the length; DropFront then empties the text, and the model's count is cut
          // to match.
          model.erase(0, static_cast<size_t>(n) < model.size() ? static_cast<size_t>(n) : model.size());
          break;
        }
        case 5: {
          // The + 1 makes the full length possible and avoids a division by zero on an empty
          // model. n never exceeds the length, where resize would add zeros.
          int32_t n = static_cast<int32_t>(random() % (model.size() + 1));
          b.Truncate(n);
          model.resize(static_cast<size_t>(n));
          break;
        }
        default:
          // A clear comes about once in 56 steps, which lets the text grow long in between.
          if (random() % 8 == 0) {
            b.Clear();
            model.clear();
          }
      }
      ASSERT_EQ(Text(b), model) << "step " << step;
      // An allocated buffer keeps a unit for the terminator, so its length stays below its
      // capacity. An unallocated one may have length 0 and capacity 0, hence the added 1.
      ASSERT_LT(b.GetLength(), b.GetCapacity() + (b.IsAllocated() ? 0 : 1));
    }
  }
}

}  // namespace
