/*
 * Checks how a font word packs family, size and style, how it picks a cache slot, and which port
 * font comes back. Words built by Word go to the static slot lookup, or to GetFont on a cache over
 * a headless port, and Record then reads the metrics behind the returned reference. A cache
 * without a port gives null for the words asked of it.
 */
#include "layout/font_cache.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/graphics_port.h"
#include "tests/platform/headless_port.h"

namespace {

FontWord Word(int32_t family, int32_t points, bool bold, bool italic) {
  FontWord word = static_cast<FontWord>(family << kFontWordFamilyShift);
  if (bold) word |= kFontWordBold;
  if (italic) word |= kFontWordItalic;
  return SetFontWordSize(word, points);
}

const FontRecord* Record(ObjectReference* reference) {
  return reference != nullptr ? static_cast<const FontRecord*>(reference->GetTarget()) : nullptr;
}

TEST(FontWord, SizeIsClampedToItsFieldNotWrapped) {
  struct Case {
    int32_t points;
    int32_t stored;
  };
  // 520 is the telling case: cut to nine bits it would read as a believable 8, while clamping
  // gives 511. Family and both style bits are set beforehand, so a size spilling into them would
  // show.
  const Case cases[] = {{8, 8}, {0, 0}, {511, 511}, {512, 511}, {520, 511}, {-3, 0}, {100000, 511}};
  for (const Case& c : cases) {
    FontWord word = SetFontWordSize(Word(3, 8, true, true), c.points);
    EXPECT_EQ(FontWordSize(word), c.stored) << c.points;
    EXPECT_EQ(FontWordFamily(word), 3) << c.points;
    EXPECT_EQ(word & 3, 3) << c.points;
  }
  EXPECT_EQ(kDefaultFontWord, 0x0020);
}

// A slot is family * 124 + (size - 6) * 4 + style, with bold 1 and italic 2. Family 6 at 36 points
// in both styles gives 744 + 120 + 3 = 867, the last slot. Sizes are clamped to 6..36 and families
// to 6 first, so out-of-range words share a slot.
TEST(FontCache, SlotsFollowFamilySizeAndStyle) {
  EXPECT_EQ(FontCache::SlotOf(Word(0, 6, false, false)), 0);
  EXPECT_EQ(FontCache::SlotOf(Word(0, 6, true, true)), 3);
  EXPECT_EQ(FontCache::SlotOf(Word(0, 8, false, false)), 8);
  EXPECT_EQ(FontCache::SlotOf(Word(1, 6, false, true)), 31 * 4 + 2);
  EXPECT_EQ(FontCache::SlotOf(Word(6, 36, true, true)), FontCache::kSlots - 1);
  EXPECT_EQ(FontCache::SlotOf(Word(0, 40, false, false)), FontCache::SlotOf(Word(0, 36, false, false)));
  EXPECT_EQ(FontCache::SlotOf(Word(0, 2, false, false)), 0);
  EXPECT_EQ(FontCache::SlotOf(Word(31, 8, false, false)), FontCache::SlotOf(Word(6, 8, false, false)));
  EXPECT_EQ(FontCache::kSlots, 868);
}

TEST(FontCache, FontsAreSharedAndMeasuredByThePortsFormula) {
  HeadlessPort port;
  ASSERT_NE(port.port, nullptr);
  // Declared after the port, so the cache is destroyed while the port still exists.
  FontCache cache(port.port);
  const FontRecord* standard = Record(cache.GetDefaultFont());
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(standard->line_height, FontLineHeight(8));
  EXPECT_EQ(standard->line_height, 13);
  // The division truncates: 52 / 5 is 10, so the ascent is 11.
  EXPECT_EQ(standard->ascent, 13 * 4 / 5 + 1);

  std::set<ObjectReference*> distinct;
  for (int32_t family = 0; family < 4; ++family) {
    for (int32_t points = FontCache::kSmallestSize; points <= FontCache::kLargestSize; ++points) {
      for (int style = 0; style < 4; ++style) {
        FontWord word = Word(family, points, style & 1, style & 2);
        ObjectReference* font = cache.GetFont(word);
        ASSERT_NE(font, nullptr) << family << " " << points;
        EXPECT_EQ(cache.GetFont(word), font);  // one port font per word
        EXPECT_EQ(Record(font)->line_height, FontLineHeight(points)) << points;
        EXPECT_EQ(Record(font)->ascent, FontLineHeight(points) * 4 / 5 + 1) << points;
        distinct.insert(font);
      }
    }
  }
  // Two words sharing a font would leave the set smaller than 496.
  EXPECT_EQ(distinct.size(), 4u * 31u * 4u);
  // Sizes past the cache's range draw with its nearest font.
  EXPECT_EQ(cache.GetFont(Word(0, 40, false, false)), cache.GetFont(Word(0, 36, false, false)));
  EXPECT_EQ(cache.GetFont(Word(2, 3, true, false)), cache.GetFont(Word(2, 6, true, false)));
  // The empty rows of the family table make no font.
  EXPECT_EQ(cache.GetFont(Word(5, 8, false, false)), nullptr);
}

TEST(FontCache, WithoutAPortThereAreNoFonts) {
  FontCache cache(nullptr);
  EXPECT_EQ(cache.GetDefaultFont(), nullptr);
  EXPECT_EQ(cache.GetFont(kDefaultFontWord), nullptr);
}

}  // namespace
