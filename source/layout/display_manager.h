// The view: the root of the display tree of one browser view or frame.
//
// A DisplayManager holds the content display, the visible rectangle (whose
// corner is the scroll position), up to two scroll-bar frames, the focus,
// capture, hover and pressed displays, a draw-lock count and the list of
// dirty rectangles, and carries the RenderContext everything draws with.  It
// lays the content out lazily when it draws, decides which scroll bars are
// needed, keeps the focused caret in view, turns input into display events
// (hover, clicks, double clicks, the focus walk) and paints only the dirty
// rectangles.  While a page is being read aloud, its draw captures the whole
// page's text and hands it to speech.
//
// Which view reads: a view marked as a page's reader (the browser marks the
// view of its top document) starts the page text afresh when its draw
// begins and hands it to speech when its draw ends; the views nested in it
// (frames) only add to it, so a page of frames is read whole.  A marked view
// nested in another marked view (a page's view inside the chrome's) starts
// afresh again, so whatever its surroundings drew before it is not read, and
// speaks first, ending the request before anything after it is drawn.  A
// top view that no one marked reads as if it were marked.
//
// A frame's view is itself a display in its owner's tree ("nested"; the
// owner is the manager its own GetManager answers): invalidation, focus,
// capture and visibility go on through the owner, and it draws with the
// owner's render context.
#pragma once

#include <cstdint>

#include "layout/display_element.h"
#include "platform/record_list.h"

// The scroll-bar frames a view shows, as the view sees them: a display of
// type kDisplayScrollBarFrame that takes a total, a page and a position and
// tells its listener of a new position with a notice of code
// kScrollPositionChanged.
constexpr int32_t kNoticeScrollBar = 7;
constexpr int32_t kScrollPositionChanged = 18;

class ViewScrollFrame : public DisplayElement {
 public:
  int32_t GetType() override { return kDisplayScrollBarFrame; }
  virtual void SetTotal(int32_t total) = 0;
  virtual void SetPage(int32_t page) = 0;
  virtual void SetPosition(int32_t position) = 0;
  virtual int32_t GetPosition() = 0;
  virtual void SetListener(DisplayElement* listener) = 0;
};

enum class ScrollAxis { kVertical, kHorizontal };

// Makes a vertical or horizontal frame for a view (owned by the view from
// then on), or answers null when it cannot.  Installed at start-up;
// NoScrollBarFrames is the explicit "no frames", with which views still
// scroll through SetViewRect.
using ScrollFrameFactory = ViewScrollFrame* (*)(DisplayManager* view, ScrollAxis axis);
void SetScrollFrameFactory(ScrollFrameFactory factory);
ScrollFrameFactory GetScrollFrameFactory();  // null when none was installed
ViewScrollFrame* NoScrollBarFrames(DisplayManager* view, ScrollAxis axis);

// How a view decides on scroll bars.
enum ScrollBarMode : uint8_t {
  kScrollBarsNone = 0,
  kScrollBarsHorizontal = 1,
  kScrollBarsVertical = 2,
  kScrollBarsBoth = 3,
  kScrollBarsAuto = 4,
};

class DisplayManager : public DisplayElement {
 public:
  // Bits of the flags byte (SetFlags and ClearFlags; other bits are kept
  // for callers and have no effect here).
  static constexpr uint8_t kRepaintPending = 2;
  static constexpr uint8_t kDeferredRedraw = 16;
  // Clicks on one display at most this far apart make a double click.
  static constexpr uint32_t kDoubleClickMs = 300;
  // While a page is read aloud its content is drawn with this clip.
  static constexpr Rect kPageCaptureClip{0, 0, 1300, 20000};
  // In automatic mode the content is formatted at most this many times per
  // draw.
  static constexpr int kMaxFormatPasses = 5;

  DisplayManager();
  ~DisplayManager() override;

  // Marks the view as the one that reads its page aloud (see above).
  void SetPageReader(bool reads) { page_reader_ = reads; }
  bool IsPageReader() const { return page_reader_ || IsTop(); }

  // ---- display operations
  void Notify(void* source, const ControlNotice* notice) override;
  int32_t GetType() override { return kDisplayManagerType; }
  void Draw(int32_t x, int32_t y, int32_t origin_x, int32_t origin_y,
            RenderContext* context) override;
  void DrawContent(int32_t x, int32_t y, RenderContext* context) override;
  int HandleEvent(EngineEvent* event) override;
  // As the content of another view: takes the view rectangle as its own.
  int Format(const Rect& view, int32_t has_horizontal, int32_t has_vertical) override;
  void GetVisibleBounds(Rect* out) override { GetRect(out); }
  void Invalidate() override;
  void InvalidateChildRect(DisplayElement* child, const Rect& rect) override;
  void SetRect(const Rect& rect) override;
  void SetHeight(int32_t height) override;
  void SetManager(DisplayManager* manager) override;
  void SetWidth(int32_t width) override;
  void SetSize(int32_t width, int32_t height) override;
  // ---- view operations
  virtual uint32_t GetBackgroundColour(RenderContext* context);
  // Space kept free inside the rectangle (left, top, right, bottom); none
  // for a plain view.
  virtual void GetInsets(Rect* out);

  // ---- content and drawing state
  void SetContent(DisplayElement* content);
  DisplayElement* GetContent() const;
  void SetRenderContext(RenderContext* context);
  RenderContext* GetRenderContext() const { return render_context_; }
  void SetScrollBarMode(uint8_t mode) { scroll_bar_mode_ = mode; }
  uint8_t GetScrollBarMode() const { return scroll_bar_mode_; }
  void SetViewRect(const Rect& rect);
  const Rect& GetViewRect() const { return view_rect_; }
  void LockDraw();
  void UnlockDraw();
  int32_t GetDrawLock() const { return draw_lock_; }
  void SetFlags(uint8_t bits) { manager_flags_ |= bits; }
  void ClearFlags(uint8_t bits) { manager_flags_ &= static_cast<uint8_t>(~bits); }
  uint8_t GetFlags() const { return manager_flags_; }
  ViewScrollFrame* GetVerticalFrame() const { return vertical_frame_; }
  ViewScrollFrame* GetHorizontalFrame() const { return horizontal_frame_; }
  // The manager whose tree this one is a display of, or null for a top view.
  DisplayManager* GetOwner() const { return GetManager(); }

  // ---- focus, capture and the displays that leave
  // 1, or kEventElementGone when a handler destroyed a display on the way.
  int SetFocus(DisplayElement* display);
  int KillFocus(DisplayElement* display);
  DisplayElement* GetFocus() const { return focus_; }
  int SetCapture(DisplayElement* display);
  void ReleaseCapture(DisplayElement* display);
  DisplayElement* GetCapture() const { return capture_; }
  DisplayElement* GetHover() const { return hover_; }
  DisplayElement* GetPressed() const { return pressed_; }
  void ElementRemoved(DisplayElement* display);

  // ---- invalidation and painting
  // A rectangle in content coordinates (the base display's InvalidateRect
  // takes parent coordinates).
  void InvalidateContentRect(const Rect& rect);
  void InvalidateView() { InvalidateContentRect(view_rect_); }
  // Adds a rectangle in content coordinates to the dirty list, merging it
  // with those there at the least cost.
  void AddDirtyRect(const Rect& rect);
  // The dirty rectangles, newest first.
  int32_t GetDirtyRects(Rect* out, int32_t capacity);
  int32_t DirtyRectCount() const { return dirty_.Count(); }
  void PaintDirtyRects();

  // ---- input
  // Pointer coordinates arrive in view coordinates.  kEventHandled,
  // kEventNotHandled or kEventElementGone.
  int DispatchEvent(EngineEvent* event);
  DisplayElement* HitTestContent(int32_t x, int32_t y);

  // ---- visibility and scrolling
  void ScrollRectIntoView(const Rect& rect);
  void ScrollIntoView(DisplayElement* display);
  void GetDisplayRectInContent(Rect* out, DisplayElement* display);
  int32_t IsRectVisible(const Rect& rect);
  int32_t IsElementVisible(DisplayElement* display);
  void GetContentBounds(Rect* out);
  // Keeps the view inside the content (drawn again when it moved) and tells
  // the frames where it is.
  void ClampViewRect();
  // Places the frames and sizes the view to the content area left.
  void LayoutScrollBars();

 private:
  bool Manages(DisplayElement* display) const;
  // Keeps the view inside the content and tells the frames; no invalidation.
  void ClampView();
  // The manager's own corner in its owner's content coordinates.
  void GetOrigin(int32_t* x, int32_t* y);
  bool MakeFrame(ScrollAxis axis);
  void DestroyFrame(ScrollAxis axis);
  // Brings the frames to those the mode asks for; true when they changed.
  bool MatchFramesToMode();
  void FormatContent(DisplayElement* content);
  int Deliver(DisplayElement* target, EngineEvent* event, int32_t type);
  int DispatchPointerDown(EngineEvent* event);
  int DispatchPointerMove(EngineEvent* event);
  int DispatchPointerUp(EngineEvent* event);
  int DispatchKeyDown(EngineEvent* event);
  bool IsTop() const { return parent() == nullptr && GetOwner() == nullptr; }

  uint32_t click_pending_ = 0;
  uint32_t last_click_time_ = 0;
  bool page_reader_ = false;
  WeakRef* click_display_ = nullptr;  // the display of the pending click
  RenderContext* render_context_ = nullptr;
  DisplayElement* hover_ = nullptr;
  DisplayElement* pressed_ = nullptr;
  ViewScrollFrame* vertical_frame_ = nullptr;
  ViewScrollFrame* horizontal_frame_ = nullptr;
  RecordList dirty_;
  uint8_t manager_flags_ = 0;
  uint8_t scroll_bar_mode_ = kScrollBarsNone;
  int16_t draw_lock_ = 0;
  WeakRef* content_ = nullptr;
  DisplayElement* focus_ = nullptr;
  DisplayElement* capture_ = nullptr;
  Rect view_rect_{0, 0, -1, -1};
};
