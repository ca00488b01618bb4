// TextStyle: the shared, reference-counted description of how a run of text
// is drawn (font, text and background colours, decoration and outline), and
// the factory that makes them with the colours turned into device colours of
// one render context.
#pragma once

#include <cstdint>

#include "platform/object_lifetimes.h"
#include "platform/rect.h"

class HTMLDocument;
class RenderContext;
struct FontRecord;

class TextStyle : public RefCounted {
 public:
  ~TextStyle() override;
  void DeleteThis() override { delete this; }

  // 0 for null; 1 when every field compares equal.
  virtual int Equals(const TextStyle* other) const;
  virtual uint32_t GetBackgroundColour() const { return background_colour_; }
  virtual int IsOpaque() const { return opaque_ ? 1 : 0; }
  virtual uint32_t GetTextColour() const { return text_colour_; }
  // The CSS text-decoration keyword index (0 blink, 1 line-through, 2 none,
  // 3 overline, 4 underline).
  virtual int GetDecoration() const { return decoration_; }
  // {line height, ascent, device font}, or null.
  virtual FontRecord* GetFont() const { return font_.GetAs<FontRecord>(); }
  ObjectReference* GetFontHolder() const { return font_.GetHolder(); }
  // The CSS border-style keyword index of the outline (5 none).
  virtual int GetOutlineStyle() const { return outline_style_; }
  // Draws the first `count` characters at the rectangle's corner, then the
  // decoration line and the outline.
  virtual void DrawTextInRect(const Rect& rect, const char16_t* text, int32_t count,
                              RenderContext* context) const;
  // The rectangle is the size of the text in the font; nothing without one.
  virtual void DrawTextAt(int32_t x, int32_t y, const char16_t* text, int32_t count,
                          RenderContext* context) const;

 private:
  friend class TextStyleFactory;
  TextStyle() = default;

  uint32_t background_colour_ = 0;
  uint32_t text_colour_ = 0;
  int32_t decoration_ = 2;
  ObjectRefSlot font_;
  uint32_t opaque_ = 0;
  int32_t outline_style_ = 5;
};

class TextStyleFactory {
 public:
  explicit TextStyleFactory(RenderContext* context) : context_(context) {}
  // The factory of the render context of the view showing the document (a
  // factory without a context when there is no view).
  static TextStyleFactory ForDocument(HTMLDocument* document);

  // A new style with one reference for the caller; null without a render
  // context.  A background colour whose top byte is not 0 means none (the
  // style is then not opaque).  Colours are 0x00RRGGBB.
  TextStyle* Create(ObjectReference* font, uint32_t text_colour, uint32_t background_colour,
                    int decoration, int outline_style) const;
  RenderContext* context() const { return context_; }

 private:
  RenderContext* context_;
};
