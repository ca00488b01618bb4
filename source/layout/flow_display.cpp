/*
 * Measures, lays out and paints a box whose children flow in lines and blocks, and keeps track of
 * which of its results are out of date. The width comes first, from SetContainingWidth or Format;
 * then the children are laid out either in the parent's float context (LayoutBlock) or in a fresh
 * one (LayOutOnOwn), both through LayoutChildren. The content height found there is kept in
 * state_, and ApplyHeight turns it into the box height. Notices mark parts of state_ as stale, and
 * the size getters, Draw and Format lay out again when that is needed.
 */
#include "layout/flow_display.h"

#include <algorithm>
#include <new>

#include "document/engine_event.h"
#include "document/html_element.h"
#include "document/html_flow_element.h"
#include "layout/cached_image.h"
#include "layout/css_properties.h"
#include "layout/display_manager.h"
#include "layout/float_context.h"
#include "layout/font_cache.h"
#include "layout/layout_iterators.h"
#include "layout/line_builder.h"
#include "layout/render_context.h"
#include "layout/style_engine.h"

// ---------------------------------------------------------------------------
// The content node and the notices it passes on
// ---------------------------------------------------------------------------

void FlowContentNode::Notify(void* source, const ControlNotice* notice) {
  // A change in a child box concerns the flow box that owns this node, so it is handed up with its
  // original source. Without a parent the notice is dropped.
  if (notice != nullptr && notice->kind == kNoticeBoxChanged) {
    if (DisplayElement* box = parent()) box->Notify(source, notice);
    return;
  }
  DisplayElement::Notify(source, notice);
}

int FlowContentNode::HandleEvent(EngineEvent* event) {
  DisplayElement* box = parent();
  return box != nullptr ? box->HandleEvent(event) : kEventNotHandled;
}

// ---------------------------------------------------------------------------
// Helpers that hand the free layout functions what they ask of the box
// ---------------------------------------------------------------------------

// Sends the first note of each kind after a layout to the nearest ancestor
// box, carrying this box's display kind and position.
class FlowDisplay::NoticeSink : public FlowNoticeSink {
 public:
  explicit NoticeSink(FlowDisplay* box) : box_(box) {}
  void SendToAncestor(int32_t code) override {
    box_->SendBoxNotice(box_->FindAncestorDisplay(), code, box_->GetDisplayKind(),
                        box_->GetPosition());
  }

 private:
  FlowDisplay* box_;
};

// The box's widths as the measuring functions ask them: `cached` answers
// the preferred width through the box's cache, otherwise through the walk.
class FlowDisplay::WidthSource : public FlowWidthSource {
 public:
  WidthSource(FlowDisplay* box, bool cached) : box_(box), cached_(cached) {}
  int32_t MinWidth() override { return box_->GetMinWidth(); }
  int32_t AbsoluteWidth() override {
    // Auto is the starting value, so a box without an element measures as if no width were
    // specified.
    CssLength width{kCssUnitAuto, 0, 0};
    if (HTMLElement* element = box_->GetElement()) element->GetCssWidth(&width);
    return FlowAbsoluteWidth(width);
  }
  int32_t ComputePreferred(int32_t limit) override {
    return cached_ ? box_->GetPreferredWidth(limit) : box_->ComputePreferredWidth(limit);
  }

 private:
  FlowDisplay* box_;
  bool cached_;
};

// The notes a notice calls for, made through the box's own operations.
class FlowDisplay::Notes : public FlowNotes {
 public:
  explicit Notes(FlowDisplay* box) : box_(box) {}
  void NoteAnswersChanged() override { box_->NoteAnswersChanged(); }
  void NotePositionedStale() override { box_->NotePositionedStale(); }
  void NoteContentStale() override { box_->NoteContentStale(); }
  void DropMinWidth() override { box_->DropMinWidth(); }
  void DropPreferredWidth() override { box_->DropPreferredWidth(); }

 private:
  FlowDisplay* box_;
};

namespace {

class ElementColour : public FlowColourSource {
 public:
  explicit ElementColour(HTMLElement* element) : element_(element) {}
  uint32_t BackgroundColour() override {
    return element_ != nullptr ? element_->GetBackgroundColor() : 0xFF000000u;
  }

 private:
  HTMLElement* element_;
};

CssLength CssWidthOf(HTMLElement* element) {
  CssLength width{kCssUnitAuto, 0, 0};
  if (element != nullptr) element->GetCssWidth(&width);
  return width;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

FlowDisplay::FlowDisplay(HTMLElement* element) : InlineFlowDisplay(element) {
  metrics_.Init(element, 0);
  SetElement(element);
}

FlowDisplay::~FlowDisplay() {
  // These give back the references taken in Layout.
  if (geometry_ != nullptr) geometry_->Release();
  if (last_container_ != nullptr) last_container_->Release();
  geometry_ = last_container_ = nullptr;
  metrics_.Destroy();
  // content_ is a member and is destroyed before the base class part that holds the child list, so
  // it has to leave that list here.
  RemoveChild(&content_);
}

FlowEdges FlowDisplay::GetEdges() {
  FlowEdges e;
  // Sides are indexed 0 top, 1 right, 2 bottom, 3 left. A border of 1 and a padding of 8 make an
  // edge of 9.
  e.top = metrics_.GetBorderWidth(0) + metrics_.GetPadding(0);
  e.right = metrics_.GetBorderWidth(1) + metrics_.GetPadding(1);
  e.bottom = metrics_.GetBorderWidth(2) + metrics_.GetPadding(2);
  e.left = metrics_.GetBorderWidth(3) + metrics_.GetPadding(3);
  return e;
}

// ---------------------------------------------------------------------------
// LayoutUnit answers
// ---------------------------------------------------------------------------

int FlowDisplay::IsWrapping() { return element_ != nullptr ? element_->IsWrapping() : 1; }

int32_t FlowDisplay::GetMinWidth() {
  // The walk over the content runs only while kFlowMinValid is clear; after that the stored width
  // answers.
  if (!state_.Has(kFlowMinValid)) {
    state_.min_width = ComputeMinWidth();
    state_.flags |= kFlowMinValid;
  }
  return state_.min_width;
}

// The largest int32_t stands for having no limit.
int32_t FlowDisplay::GetMaxWidth() { return GetPreferredWidth(0x7FFFFFFF); }

int32_t FlowDisplay::GetPreferredWidth(int32_t limit) {
  // With false the source runs the walk itself. With true it would send the question back to this
  // method, which is the one consulting the cache.
  WidthSource source(this, false);
  return CachedPreferredWidth(&state_, &source, limit);
}

int32_t FlowDisplay::GetWidth() {
  // A box that is not a block may be asked for its size before anyone has laid it out, so it does
  // that here. A block gets its layout from the flow around it through LayoutBlock.
  if (GetDisplayKind() != kDisplayBlock && NeedsLayout()) Relayout();
  return DisplayElement::GetWidth();
}

int32_t FlowDisplay::GetHeight() {
  if (GetDisplayKind() != kDisplayBlock && NeedsLayout()) Relayout();
  return DisplayElement::GetHeight();
}

int32_t FlowDisplay::GetMarginTop() { return metrics_.GetMargin(0); }
int32_t FlowDisplay::GetMarginBottom() { return metrics_.GetMargin(2); }

int32_t FlowDisplay::GetMarginLeft() {
  int32_t left = 0, right = 0;
  // Both margins are worked out together from the stored width. The base class getter is used
  // because this class's own GetWidth could start a layout.
  metrics_.ComputeHorizontalMargins(&left, &right, DisplayElement::GetWidth());
  return left;
}

int32_t FlowDisplay::GetMarginRight() {
  int32_t left = 0, right = 0;
  metrics_.ComputeHorizontalMargins(&left, &right, DisplayElement::GetWidth());
  return right;
}

int32_t FlowDisplay::GetBaseline() { return GetHeight(); }

// The box takes the width it may have where it goes: a block the content
// width of its parent, a box placed whole on a line what is left of it.
void FlowDisplay::SetContainingWidth(int32_t, int32_t containing_width) {
  bool changed = containing_width != state_.containing_width;
  state_.containing_width = containing_width;
  // metrics_ must know the new containing width before the next line, since the box width computed
  // there uses its margins, borders and paddings.
  metrics_.SetContainingWidth(containing_width);
  // The minimum width wins over a narrower result: a computed 80 with a minimum of 120 gives 120.
  int32_t w = std::max(GetMinWidth(), ComputeBoxWidth(containing_width));
  // Even at an equal box width, a new containing width can alter edges given as percentages, and
  // the content then has to be laid out again.
  if (w != DisplayElement::GetWidth() || (changed && metrics_.IsPercentDependent())) {
    SetWidth(w);
    NoteWidthChanged();
  }
}

void FlowDisplay::SetContainingHeight(int32_t height) {
  state_.containing_height = height;
  // Only the box height is worked out again here, from the content height of the last layout; the
  // children are not laid out.
  FlowEdges e = GetEdges();
  ApplyHeight(e.top, e.bottom);
}

void FlowDisplay::LayoutBlock(FloatContext* floats) {
  if (floats == nullptr) return;
  FlowEdges e = GetEdges();
  // The block shares its parent's float context, so floats from outside can narrow its lines. The
  // edges are taken off the content columns for the children and must be put back by the same
  // amounts for whatever follows the block.
  floats->Inset(e.left, e.right);
  state_.content_height = LayoutChildren(floats, e.left, e.top);
  floats->Outset(e.left, e.right);
  ApplyHeight(e.top, e.bottom);
  state_.LayoutDone();
}

// A box laid out by positioned layout keeps what it made while nothing it
// depends on changed and its containing block is the same one.
DisplayGeometry* FlowDisplay::Layout(DisplayElement* parent, DisplayGeometry* viewport,
                                     DisplayGeometry* container) {
  // Fixed boxes are measured against the viewport, all others against the container. This is also
  // the geometry compared with the one from the last layout.
  DisplayGeometry* reference = GetPosition() == kPositionFixed ? viewport : container;
  PlaceholderBox marker(-2147483647);
  DisplayGeometry* answer = nullptr;
  bool unchanged = !state_.Has(kFlowContentStale | kFlowAnswersChanged) &&
                   last_container_ != nullptr && last_container_->IsSame(reference);
  // The kept layout serves again and null is returned, as no new geometry was made. If only
  // positioned descendants are stale, they alone are laid out, against the geometry_ kept from
  // before.
  if (unchanged) {
    if (parent != nullptr && GetPosition() != kPositionRelative) parent->AppendChild(this);
    if (state_.Has(kFlowPositionedStale) && geometry_ != nullptr) {
      AppendChild(&marker);
      AppendChild(&content_);
      LayoutPositioned(geometry_, viewport);
      DropChildrenBefore(&marker);
    }
  } else {
    // The marker divides the children of the previous pass from those this pass appends. content_
    // is appended after it so that DropChildrenBefore does not remove it with the old ones.
    AppendChild(&marker);
    AppendChild(&content_);
    answer = InlineFlowDisplay::Layout(parent, viewport, container);
    DropChildrenBefore(&marker);
    if (geometry_ != nullptr) geometry_->Release();
    geometry_ = answer;
    // The caller receives answer as well, so the box takes a reference of its own for the copy it
    // keeps.
    if (geometry_ != nullptr) geometry_->AddRef();
    // The new reference is taken before the old one is released because both may be the same
    // object, which could otherwise be freed in between.
    if (reference != nullptr) reference->AddRef();
    if (last_container_ != nullptr) last_container_->Release();
    last_container_ = reference;
  }
  state_.flags &= static_cast<uint16_t>(
      ~(kFlowContentStale | kFlowPositionedStale | kFlowAnswersChanged | kFlowWidthChanged));
  return answer;
}

void FlowDisplay::DropChildrenBefore(DisplayElement* marker) {
  // Without this check, a marker that is not a child would never be met and the loop would remove
  // every child.
  if (marker->parent() != this) return;
  while (first_child() != nullptr && first_child() != marker) RemoveChild(first_child());
  RemoveChild(marker);
}

int FlowDisplay::UpdateFromElement() {
  // Both the remembered background and the cached metrics derive from the element's style, so they
  // are dropped together and fetched again on next use.
  ForgetFlowBackground(&state_);
  metrics_.ClearCache();
  return 1;
}

int32_t FlowDisplay::LayoutContent(int32_t width, int32_t, int, int32_t border_left, int32_t,
                                   int32_t, int32_t, int32_t padding_left, int32_t, int32_t,
                                   int32_t) {
  // Columns are inclusive: a left edge of 9 and a width of 100 give content columns 9 to 108.
  // Floats do not add to the height on this path, unlike in Relayout.
  int32_t left = border_left + padding_left;
  int32_t right = ClampEdge(int64_t{left} + width - 1);
  state_.content_height = LayOutOnOwn(left, right, false);
  return state_.content_height;
}

// ---------------------------------------------------------------------------
// Notices
// ---------------------------------------------------------------------------

void FlowDisplay::Notify(void* source, const ControlNotice* notice) {
  if (notice != nullptr) {
    FlowNotice n;
    n.kind = notice->kind;
    n.code = notice->code;
    bool handled = false;
    if (notice->kind == kNoticeElementChanged) {
      // The source of an element notice is compared as a Referable pointer turned into void*. The
      // inner cast matters because a base class part may lie at a different address than the
      // element itself.
      n.from_element = element_ != nullptr && source == static_cast<void*>(static_cast<Referable*>(element_));
      handled = n.from_element;
    } else if (notice->kind == kNoticeBoxChanged) {
      const BoxNotice* box = static_cast<const BoxNotice*>(notice);
      // A notice about this very box is not applied; only those about other boxes can make its
      // results stale.
      if (box->unit != nullptr && box->unit != this) {
        n.child_kind = box->unit->GetDisplayKind();
        n.child_displayed = n.child_kind != kDisplayNone;
        n.child_position = box->unit->GetPosition();
        n.old_kind = box->old_kind;
        n.old_position = box->old_position;
        handled = true;
      }
    } else if (notice->kind == kNoticeAncestorDisplay && source != nullptr) {
      // A void pointer cannot be cast dynamically, so it first becomes the Referable it was sent
      // as. Sources that are no HTMLElement leave handled false.
      if (auto* child = dynamic_cast<HTMLElement*>(static_cast<Referable*>(source))) {
        n.child_kind = child->GetDisplayKind();
        n.child_hidden = child->GetVisibility() == kVisibilityHidden;
        n.child_position = child->GetPosition();
        handled = true;
      }
    }
    if (handled) {
      Notes notes(this);
      // ApplyFlowNotice decides from the gathered facts what has become stale and calls back into
      // this box through notes.
      ApplyFlowNotice(&notes, n);
    }
    // Box notices stop here: the template only hears its element's.
    if (notice->kind == kNoticeBoxChanged) return;
  }
  InlineFlowDisplay::Notify(source, notice);
}

void FlowDisplay::NoteAnswersChanged() {
  // The flag has to be read before state_ records the change. Only the first change since the flag
  // was last cleared leads to RefreshAndTestChanged; repeats skip it.
  bool first = !state_.Has(kFlowAnswersChanged);
  NoticeSink sink(this);
  state_.NoteAnswersChanged(&sink);
  if (first) RefreshAndTestChanged();
}

// No sink is involved, so a new width sends no notice to the ancestor box.
void FlowDisplay::NoteWidthChanged() { state_.NoteWidthChanged(); }

void FlowDisplay::NotePositionedStale() {
  NoticeSink sink(this);
  state_.NotePositionedStale(&sink);
}

void FlowDisplay::NoteContentStale() {
  NoticeSink sink(this);
  state_.NoteContentStale(&sink);
}

void FlowDisplay::DropMinWidth() {
  NoticeSink sink(this);
  state_.DropMinWidth(&sink);
}

void FlowDisplay::DropPreferredWidth() {
  NoticeSink sink(this);
  state_.DropPreferredWidth(&sink);
}

// ---------------------------------------------------------------------------
// Block layout
// ---------------------------------------------------------------------------

void FlowDisplay::EnsureLayout() {
  if (NeedsLayout()) Relayout();
}

int FlowDisplay::NeedsLayout() { return state_.NeedsLayout() ? 1 : 0; }

void FlowDisplay::Relayout() {
  FlowEdges e = GetEdges();
  state_.content_height =
      LayOutOnOwn(e.left, DisplayElement::GetWidth() - e.right - 1, true);
  ApplyHeight(e.top, e.bottom);
  state_.LayoutDone();
}

int32_t FlowDisplay::LayOutOnOwn(int32_t left, int32_t right, bool contain_floats) {
  FlowEdges e = GetEdges();
  FloatContext floats;
  // A context of its own keeps outside floats from reaching into this box and its own floats from
  // reaching out.
  floats.Init(left, right);
  int32_t height = LayoutChildren(&floats, left, e.top);
  // With a top edge of 10 and a height of 30 the content ends before row 40. A float whose last
  // row is 59 clears to row 60, and taking off the top edge leaves a height of 50.
  if (contain_floats) {
    // The box grows to contain its floats.
    int32_t below = floats.ClearBoth(ClampEdge(int64_t{height} + e.top)) - e.top;
    height = std::max(height, below);
  }
  floats.FreeFloats();
  return height;
}

int32_t FlowDisplay::ViewHeight() {
  DisplayManager* view = GetManager();
  if (view == nullptr) return 0;
  const Rect& r = view->GetViewRect();
  // View edges are inclusive, so rows 0 to 599 count as 600. The sum is made in 64 bits before it
  // is clamped.
  return ClampEdge(int64_t{r.bottom} - r.top + 1);
}

int32_t FlowDisplay::LayoutChildren(FloatContext* floats, int32_t x, int32_t y) {
  state_.flags |= kFlowLayoutInProgress;
  LayoutIterator* units = CreateChildIterator();
  LineBuilder* builder = units != nullptr ? CreateLineBuilder() : nullptr;
  // PositionContent does nothing while the content node has another parent or none, so the node is
  // attached before the children are laid out into it.
  if (content_.parent() != this) AppendChild(&content_);
  FlowChildren in;
  in.units = units;
  in.builder = builder;
  in.content = &content_;
  in.view_height = ViewHeight();
  int32_t height = LayoutFlowChildren(in, floats, x, y);
  // The builder and the iterator live for this one pass only. Either may be null after a failed
  // allocation, which delete accepts.
  delete builder;
  delete units;
  state_.flags &= static_cast<uint16_t>(~kFlowLayoutInProgress);
  return height;
}

void FlowDisplay::GetSpecifiedHeight(int32_t* height, int* is_auto) {
  CssLength css{kCssUnitAuto, 0, 0};
  if (element_ != nullptr) element_->GetCssHeight(&css);
  bool automatic = true;
  *height = FlowSpecifiedHeight(css, state_.containing_height, GetElementEm(), &automatic);
  *is_auto = automatic ? 1 : 0;
}

void FlowDisplay::ApplyHeight(int32_t top, int32_t bottom) {
  int32_t specified = 0;
  int is_auto = 1;
  GetSpecifiedHeight(&specified, &is_auto);
  FlowEdges e;
  e.top = top;
  e.bottom = bottom;
  // content_height has to be current by now, so callers that lay out store it before coming here.
  // SetHeight then also moves the content node to fit the new height.
  SetHeight(FlowBoxHeight(e, specified, is_auto != 0, state_.content_height));
}

LayoutIterator* FlowDisplay::CreateChildIterator() {
  return new (std::nothrow) InlineUnitIterator(element_);
}

LineBuilder* FlowDisplay::CreateLineBuilder() {
  int align = element_ != nullptr ? element_->GetTextAlign() : kLineAlignLeft;
  // Alignment values outside the range the line builder is given fall back to left.
  if (align < kLineAlignLeft || align > kLineAlignRight) align = kLineAlignLeft;
  return NewFlowLineBuilder(IsWrapping() != 0, align);
}

int FlowDisplay::IsOutOfFlow(LayoutUnit* unit) { return IsOutOfFlowUnit(unit) ? 1 : 0; }

// ---------------------------------------------------------------------------
// Widths
// ---------------------------------------------------------------------------

int32_t FlowDisplay::ComputeBoxWidth(int32_t containing_width) {
  CssLength width = CssWidthOf(element_);
  FlowEdges e = GetEdges();
  FlowWidthInput in;
  in.width_auto = width.unit == kCssUnitAuto;
  in.width = FlowCssWidth(width, containing_width, GetElementEm());
  in.position = GetPosition();
  in.floating = GetFloat() != kFloatNone;
  // Indexes 1 and 3 are the right and left margins, added in 64 bits so that large values cannot
  // wrap before clamping.
  in.margins = ClampEdge(int64_t{metrics_.GetMargin(1)} + metrics_.GetMargin(3));
  in.borders_paddings = ClampEdge(int64_t{e.left} + e.right);
  // True lets the preferred width come from the cache, so resizing the box does not repeat the
  // walk over its content each time.
  WidthSource source(this, true);
  return ComputeFlowBoxWidth(in, containing_width, &source);
}

namespace {

const FontRecord* FontOf(HTMLElement* element) {
  return element != nullptr ? element->GetFont() : nullptr;
}

// Measuring a box measures the boxes inside it, one call level each; boxes
// nested deeper than layout goes measure as their edges alone, so a page of
// thousands of nested blocks cannot exhaust the stack.
int g_measure_depth = 0;

// Lives for the length of one measuring call, so the count goes down again on every return path.
// The minimum and preferred walks share the counter, as each can lead into nested boxes.
struct MeasureDepth {
  MeasureDepth() { ++g_measure_depth; }
  ~MeasureDepth() { --g_measure_depth; }
  bool TooDeep() const { return g_measure_depth > kMaxFlowDepth; }
};

}  // namespace

int32_t FlowDisplay::ComputeMinWidth() {
  MeasureDepth depth;
  if (depth.TooDeep()) {
    // Returning the edges alone ends the recursion: edges of 9 on both sides answer 18, whatever
    // the box contains.
    FlowEdges e = GetEdges();
    return e.left + e.right;
  }
  WordUnitIterator* words =
      new (std::nothrow) WordUnitIterator(element_, GetRenderContext(), FontOf(element_));
  if (words == nullptr) return -1;
  int32_t answer = ComputeFlowMinWidth(words, IsWrapping() != 0, this,
                                       FlowAbsoluteWidth(CssWidthOf(element_)), GetEdges());
  delete words;
  return answer;
}

int32_t FlowDisplay::ComputePreferredWidth(int32_t limit) {
  // The same depth counter as in ComputeMinWidth applies, so a nest that mixes both kinds of
  // measuring is still bounded.
  MeasureDepth depth;
  if (depth.TooDeep()) {
    FlowEdges e = GetEdges();
    return e.left + e.right;
  }
  LineUnitIterator* lines =
      new (std::nothrow) LineUnitIterator(element_, GetRenderContext(), FontOf(element_));
  int32_t answer = ComputeFlowPreferredWidth(lines, this, limit, GetEdges());
  delete lines;
  return answer;
}

// ---------------------------------------------------------------------------
// The display part
// ---------------------------------------------------------------------------

void FlowDisplay::Draw(int32_t x, int32_t y, int32_t origin_x, int32_t origin_y,
                       RenderContext* context) {
  // Painting uses the box height and the children's places, so any layout still due has to happen
  // before the base class draws.
  EnsureLayout();
  InlineFlowDisplay::Draw(x, y, origin_x, origin_y, context);
}

void FlowDisplay::DrawContent(int32_t x, int32_t y, RenderContext* context) {
  // An inline flow box paints neither background nor borders here, and a hidden box paints none
  // either.
  if (context == nullptr || IsHiddenBox() || GetDisplayKind() == kDisplayInlineFlow) return;
  Rect r{x, y, ClampEdge(int64_t{x} + DisplayElement::GetWidth() - 1),
         ClampEdge(int64_t{y} + DisplayElement::GetHeight() - 1)};
  // With inclusive edges an empty box ends before it starts: at x 20 a width of 0 gives a right
  // column of 19.
  if (r.right < r.left || r.bottom < r.top) return;
  // Borders are painted after the background, which covers the whole box rectangle and would
  // otherwise hide them.
  PaintBackground(r, context);
  metrics_.PaintBorders(r, context);
}

void FlowDisplay::PaintBackground(const Rect& r, RenderContext* context) {
  if (context == nullptr) return;
  ElementColour colour(element_);
  // The colour goes down first so that the image lies on top and the colour shows where the image
  // does not reach.
  PaintFlowBackgroundColour(&state_, &colour, context, r);
  PaintBackgroundImage(r, context);
}

void FlowDisplay::PaintBackgroundImage(const Rect& r, RenderContext* context) {
  // The cast gives null for a null element and for elements that are no flow element; neither has
  // an image to paint.
  auto* flow = dynamic_cast<HTMLFlowElement*>(element_);
  CachedImage* image = flow != nullptr ? flow->GetBackgroundImage() : nullptr;
  if (image == nullptr || image->GetStatus() != kImageDecoded) return;
  CssLength px{kCssUnitPx, 0, 0}, py{kCssUnitPx, 0, 0};
  flow->GetBackgroundPositionX(&px);
  flow->GetBackgroundPositionY(&py);
  bool fixed = flow->GetBackgroundAttachment() == kCssAttachmentFixed;
  // The view's corner is passed along with fixed for placing an attached background. Without a
  // view it stays at 0, 0.
  int32_t view_x = 0, view_y = 0;
  if (DisplayManager* view = GetManager()) {
    view_x = view->GetViewRect().left;
    view_y = view->GetViewRect().top;
  }
  FlowBackgroundTiling tiling;
  if (PlaceFlowBackground(r, image->GetWidth(), image->GetHeight(), px, py, GetElementEm(),
                          flow->GetBackgroundRepeat(), fixed, view_x, view_y, &tiling))
    // The tiled draw takes the tile corner as an offset from the area's.
    image->ReleaseAnimation(image->DrawTiled(nullptr, tiling.area, tiling.x - tiling.area.left,
                                             tiling.y - tiling.area.top, context));
}

void FlowDisplay::SetRect(const Rect& rect) {
  InlineFlowDisplay::SetRect(rect);
  // The content node's place depends on the box height, so it can only be set after the base class
  // has stored the new rectangle.
  PositionContent();
}

void FlowDisplay::SetHeight(int32_t height) {
  InlineFlowDisplay::SetHeight(height);
  PositionContent();
}

void FlowDisplay::PositionContent() {
  if (content_.parent() != this) return;
  int32_t height = DisplayElement::GetHeight();
  // The vertical alignment matters when the box and its content differ in height. An offset of 10
  // and a content height of 30 put the node on rows 10 to 39.
  int32_t offset = FlowContentOffset(height, state_.content_height, GetEdges(), GetVerticalAlign());
  content_.SetRect(Rect{0, offset, DisplayElement::GetWidth() - 1,
                        ClampEdge(int64_t{offset} + state_.content_height - 1)});
}

void FlowDisplay::LayOutPositionedInView(const Rect& view) {
  FlowEdges e = GetEdges();
  int32_t values[DisplayGeometry::kValues] = {};
  values[kGeometryBorderLeft] = metrics_.GetBorderWidth(3);
  values[kGeometryBorderTop] = metrics_.GetBorderWidth(0);
  values[kGeometryBorderRight] = metrics_.GetBorderWidth(1);
  values[kGeometryBorderBottom] = metrics_.GetBorderWidth(2);
  // GetEdges gives border plus padding, so taking off the border leaves the padding.
  values[kGeometryPaddingLeft] = e.left - values[kGeometryBorderLeft];
  values[kGeometryPaddingTop] = e.top - values[kGeometryBorderTop];
  values[kGeometryPaddingRight] = e.right - values[kGeometryBorderRight];
  DisplayGeometry* own = NewDisplayGeometry(
      Rect{0, 0, DisplayElement::GetWidth() - 1, DisplayElement::GetHeight() - 1}, values);
  int32_t none[DisplayGeometry::kValues] = {};
  // The viewport is moved to start at 0, 0 and keeps inclusive edges: a view from 100 to 899
  // becomes 0 to 799.
  DisplayGeometry* viewport = NewDisplayGeometry(
      Rect{0, 0, ClampEdge(int64_t{view.right} - view.left), ClampEdge(int64_t{view.bottom} - view.top)},
      none);
  if (own != nullptr && viewport != nullptr) {
    // As in Layout, the marker separates the positioned children of the last pass from the new
    // ones, and content_ goes behind it to be kept.
    PlaceholderBox marker(-2147483647);
    AppendChild(&marker);
    AppendChild(&content_);
    LayoutPositioned(own, viewport);
    DropChildrenBefore(&marker);
  }
  if (own != nullptr) own->Release();
  if (viewport != nullptr) viewport->Release();
}

int FlowDisplay::Format(const Rect& view, int32_t, int32_t has_vertical) {
  int32_t width = ClampEdge(int64_t{view.right} - view.left + 1);
  if (state_.containing_width != width) {
    state_.containing_width = width;
    metrics_.SetContainingWidth(width);
    NoteWidthChanged();
  }
  if (DisplayElement::GetWidth() != width || rect().left != 0 || rect().top != 0) {
    // The box moves to the origin and takes the view's width, while its height stays as it was
    // until the layout below.
    SetRect(Rect{0, 0, width - 1, rect().bottom - rect().top});
    NoteWidthChanged();
  }
  // As the page's box it also places the page's absolutely and fixed
  // positioned boxes, against itself and the view.
  bool stale = NeedsLayout() || state_.Has(kFlowPositionedStale);
  // stale is read before this call because afterwards NeedsLayout no longer shows that a layout
  // was due.
  EnsureLayout();
  if (stale) LayOutPositionedInView(view);
  state_.flags &= static_cast<uint16_t>(~kFlowPositionedStale);
  int64_t view_height = int64_t{view.bottom} - view.top + 1;
  // A view of rows 0 to 599 holds 600, so a height of 601 asks for a vertical scroll bar. Once
  // there is one, the answer is that it fits, whatever the height.
  if (!has_vertical && DisplayElement::GetHeight() > view_height) return kFormatNeedsVertical;
  return kFormatFits;
}
