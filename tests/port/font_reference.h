// Reference text widths computed from a font file itself, for the tests that
// assert what the drawing code measures, by FreeType called directly on the
// same face at the same pixel size:
//   kHinted  each glyph's advance after the font's own hinting, rounded to
//            whole pixels: what the drawing code must measure;
//   kDesign  the advance the font file stores (font units, no hinting),
//            scaled and rounded: where hinting leaves a size's advances
//            alone, the two agree.
// Each advance stands alone (no kerning).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

// Cumulative widths after each UTF-16 unit of `text` (both units of a
// surrogate pair get the width after the pair); empty when the font cannot
// be read.
enum class FontAdvances { kHinted, kDesign };

inline std::vector<int> ReferenceExtents(const std::string& font_file, int pixel_size,
                                         const std::u16string& text,
                                         FontAdvances advances = FontAdvances::kHinted) {
  std::vector<int> extents;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return extents;
  FT_Face face = nullptr;
  if (FT_New_Face(library, font_file.c_str(), 0, &face) == 0 &&
      FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) == 0) {
    const long units_per_em = face->units_per_EM;
    int total = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      char32_t code = text[i];
      bool pair = code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() &&
                  text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
      if (pair) code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      FT_UInt glyph = FT_Get_Char_Index(face, code);
      if (advances == FontAdvances::kDesign) {
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
          long advance = face->glyph->metrics.horiAdvance;  // font units
          total += static_cast<int>((2 * advance * pixel_size + units_per_em) / (2 * units_per_em));
        }
      } else if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0) {
        total += static_cast<int>((face->glyph->advance.x + 32) >> 6);  // 26.6 pixels
      }
      extents.push_back(total);
      if (pair) extents.push_back(total), ++i;
    }
  }
  if (face != nullptr) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return extents;
}
