// ElementDisplay: the base of every display object bound to a document
// element (text runs, inline flows and every box).  It answers the
// LayoutUnit operations by asking its element and caching the small answers,
// computes the stacking key that orders displays in z, tells its box whether
// anything it cached changed after a style change, and turns CSS properties
// of the element into pixels.
//
// DisplayGeometry and DisplayProxy are the reference-counted records in
// which box layout hands out a laid-out box's geometry.
#pragma once

#include <cstdint>

#include "layout/css_value.h"
#include "layout/layout_unit.h"
#include "platform/object_lifetimes.h"
#include "platform/rect.h"

class HTMLElement;

class ElementDisplay : public LayoutUnit {
 public:
  // Valid bits of the answer cache.
  enum : uint32_t {
    kCachedDisplayKind = 1,
    kCachedBreakFlags = 2,
    kCachedClear = 4,
    kCachedReserved = 8,
    kCachedParentWraps = 16,
    kCachedVisibility = 32,
    kCachedPosition = 64,
    kCachedFloat = 128,
    kCachedLineAlign = 0x100,
    kCachedVerticalAlign = 0x200,
    kCachedAll = 0x3FF,
  };

  explicit ElementDisplay(HTMLElement* element);
  ~ElementDisplay() override;

  HTMLElement* GetElement() const { return element_; }
  uint32_t GetAnswerCache() const { return answers_; }

  // --- LayoutUnit: the small answers are asked once and cached ----------------
  int GetDisplayKind() override;
  int GetBreakFlags() override;
  int GetClear() override;
  int IsParentWrapping() override;
  int GetVisibility() override;
  int GetPosition() override;
  int GetFloat() override;
  int GetLineAlign() override;
  int GetVerticalAlign() override;
  // Always asked of the element (GetOffsetLeft works from LEFT and RIGHT).
  int32_t GetOffsetLeft() override;
  int32_t GetOffsetTop() override;
  int32_t GetMinWidth() override;
  int32_t GetMaxWidth() override;
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  int32_t GetMarginTop() override;
  int32_t GetMarginLeft() override;
  int32_t GetMarginBottom() override;
  int32_t GetMarginRight() override;
  int32_t GetBaseline() override;
  int32_t GetBlockSpacing() override;
  void SetContainingWidth(int32_t, int32_t) override {}
  void SetContainingHeight(int32_t) override {}
  void PlaceAt(int32_t, int32_t) override {}
  void ReleaseFromLine() override {}
  void AttachDisplay(DisplayElement*, DisplayElement*) override {}
  // Every derived class supplies its own.
  void AdoptManager(DisplayElement* display) override = 0;

  // --- the element display's own operations ----------------------------------
  virtual void ElementChanged() {}
  // (z + 32767) x 4 + layer: 2 absolute, 3 fixed, else 1 floating, 0 not.
  virtual int32_t GetStackingKey();
  // Drops every cached answer and asks again; 1 when any answer that was
  // cached (or the stacking key, when it was valid) is now different.
  virtual int RefreshAndTestChanged();
  virtual int StackingKeyChanged();
  virtual int VisibilityChanged();
  // The width percentages refer to; 0 here.
  virtual int32_t GetContainingWidth() { return 0; }

  // --- CSS to pixels ------------------------------------------------------------
  // The element's computed length of the property; auto when it has none.
  void GetCssLength(CssLength* length, int32_t property);
  static int32_t LengthToPixels(const CssLength& length, int32_t base, int32_t em, int32_t ex,
                                int32_t fallback);
  int32_t CssPropertyToPixels(int32_t property, int32_t base, int32_t em, int32_t ex,
                              int32_t fallback);
  // From the side's style and width properties (0 top, 1 right, 2 bottom,
  // 3 left): 0 without a style or with none (unless inherited and the
  // fallback is above 0).
  int32_t GetBorderWidth(int side, int32_t base, int32_t em, int32_t ex, int32_t fallback);
  int DisplayKindChanged();
  int PositionChanged();
  // The display of the nearest ancestor element that has one, or null.
  DisplayElement* FindAncestorDisplay();
  // em from the element's font (19 without one); ex is em / 2.
  int32_t GetElementEm();

 protected:
  HTMLElement* element_;

 private:
  int Cached(uint32_t bit, int shift, uint32_t mask, int (HTMLElement::*ask)());
  int32_t ComputeStackingKey();
  int32_t stacking_key_ = 0;
  uint8_t state_ = 0;
  uint32_t answers_ = 0;
};

class DisplayGeometry : public RefCounted {
 public:
  static constexpr int kValues = 9;
  void DeleteThis() override { delete this; }
  // 1 when other is this record.
  virtual int IsSame(const DisplayGeometry* other) const { return other == this ? 1 : 0; }
  virtual int GetKind() const { return 4; }
  virtual void GetRect(Rect* out) const;
  // The nine layout values, in order (index 0-8); 0 outside.
  virtual int32_t GetValue(int index) const;

 protected:
  friend DisplayGeometry* NewDisplayGeometry(const Rect& rect, const int32_t values[kValues]);
  DisplayGeometry() = default;
  Rect rect_{0, 0, -1, -1};
  int32_t values_[kValues] = {};
};

// Null when allocation fails.  Count 1 for the caller.
DisplayGeometry* NewDisplayGeometry(const Rect& rect, const int32_t values[DisplayGeometry::kValues]);

// A geometry that forwards to a target, with its own eighth value (index 7).
class DisplayProxy : public DisplayGeometry {
 public:
  // Takes a reference to the target (may be null: then everything is 0).
  DisplayProxy(DisplayGeometry* target, int32_t own_value);
  ~DisplayProxy() override;
  void GetRect(Rect* out) const override;
  int32_t GetValue(int index) const override;
  DisplayGeometry* GetTarget() const { return target_; }

 private:
  DisplayGeometry* target_;
  int32_t own_value_;
};
