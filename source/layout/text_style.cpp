/*
 * Draws runs of text from a style, and makes the styles it draws from. A factory holds one render
 * context and turns plain colours into that context's own while it fills a new style; drawing only
 * reads the style. DrawTextAt measures the text, builds a rectangle and hands over to
 * DrawTextInRect, which paints the text, then the decoration line, then the outline, so later
 * parts lie on top.
 */
#include "layout/text_style.h"

#include <new>

#include "document/html_document.h"
#include "layout/display_manager.h"
#include "layout/render_context.h"

TextStyle::~TextStyle() { font_.Clear(); }

int TextStyle::Equals(const TextStyle* other) const {
  if (other == nullptr) return 0;
  // The font is compared by holder, not by contents, so two holders of equal fonts make the styles
  // unequal.
  return (background_colour_ == other->background_colour_ && opaque_ == other->opaque_ &&
          text_colour_ == other->text_colour_ && decoration_ == other->decoration_ &&
          font_.GetHolder() == other->font_.GetHolder() && outline_style_ == other->outline_style_)
             ? 1
             : 0;
}

void TextStyle::DrawTextInRect(const Rect& rect, const char16_t* text, int32_t count,
                               RenderContext* context) const {
  if (context == nullptr) return;
  const FontRecord* font = GetFont();
  if (count > 0 && text != nullptr)
    context->DrawTextN(rect.left, rect.top, text, text_colour_, background_colour_,
                       static_cast<int32_t>(opaque_), font, count);
  int32_t ascent = font ? font->ascent : 0;
  // Both lines are placed from the ascent: with top 100 and ascent 12, line-through lies at 100 +
  // 7 + 1 = 108 and underline at 113.
  if (decoration_ == 1)  // line-through
    context->DrawHorizontalLine(rect.top + (ascent + 2) / 2 + 1, rect.left, rect.right,
                                text_colour_, 1);
  else if (decoration_ == 4)  // underline
    context->DrawHorizontalLine(rect.top + ascent + 1, rect.left, rect.right, text_colour_, 1);
  if (outline_style_ != 5) {
    Rect frame{rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1};
    context->DrawFrame(frame, context->SetColour(0), 1, outline_style_);
  }
}

void TextStyle::DrawTextAt(int32_t x, int32_t y, const char16_t* text, int32_t count,
                           RenderContext* context) const {
  const FontRecord* font = GetFont();
  if (font == nullptr || context == nullptr) return;
  int32_t width = text ? context->GetTextWidthN(text, font, count) : 0;
  int32_t height = text ? context->GetTextHeightN(text, font, count) : font->line_height;
  // The right and bottom edges are inclusive: x 10 and width 40 give right 49.
  Rect rect{x, y, x + width - 1, y + height - 1};
  DrawTextInRect(rect, text, count, context);
}

TextStyleFactory TextStyleFactory::ForDocument(HTMLDocument* document) {
  DisplayManager* view = document ? document->GetView() : nullptr;
  return TextStyleFactory(view ? view->GetRenderContext() : nullptr);
}

TextStyle* TextStyleFactory::Create(ObjectReference* font, uint32_t text_colour,
                                    uint32_t background_colour, int decoration,
                                    int outline_style) const {
  if (context_ == nullptr) return nullptr;
  TextStyle* style = new (std::nothrow) TextStyle();
  if (style == nullptr) return nullptr;
  style->font_.Assign(font);
  style->text_colour_ = context_->SetColour(text_colour & 0xFFFFFFu);
  if ((background_colour & 0xFF000000u) != 0) {
    // A fixed 0 makes styles without a background agree on this field in Equals, whatever value
    // was passed in.
    style->background_colour_ = 0;
    style->opaque_ = 0;
  } else {
    style->background_colour_ = context_->SetColour(background_colour);
    style->opaque_ = 1;
  }
  style->decoration_ = decoration;
  style->outline_style_ = outline_style;
  return style;
}
