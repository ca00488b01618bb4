// Stand-in displays for driving a view before there is any layout: a box
// that reports what it is asked to do, and a scroll-bar frame that only
// keeps its three numbers.  The view command and the view tests share them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "document/engine_event.h"
#include "layout/display_manager.h"
#include "platform/speech_words.h"

namespace headless {

// Where stand-ins report, one line at a time.
using ViewLog = std::function<void(const std::string& line)>;

inline const char* ViewEventName(int32_t type) {
  switch (type) {
    case kEventClick: return "click";
    case kEventDoubleClick: return "dblclick";
    case kEventKeyDown: return "keydown";
    case kEventKeyPress: return "keypress";
    case kEventKeyUp: return "keyup";
    case kEventPointerDown: return "down";
    case kEventPointerMove: return "move";
    case kEventPointerOut: return "out";
    case kEventPointerOver: return "over";
    case kEventPointerUp: return "up";
    case kEventFocus: return "focus";
    case kEventUnfocus: return "unfocus";
    default: return nullptr;
  }
}

// The event type of a name, or 0.
inline int32_t ViewEventType(const std::string& name) {
  for (int32_t type = kEventClick; type <= kEventUnfocus; ++type) {
    if (name == ViewEventName(type)) return type;
  }
  return 0;
}

// "event NAME TYPE [X Y|VK]".
inline std::string ViewEventLine(const std::string& name, const EngineEvent& event) {
  const char* type = ViewEventName(event.type);
  std::string line = "event " + name + " " + (type != nullptr ? type : std::to_string(event.type));
  if (event.type == kEventKeyDown || event.type == kEventKeyPress || event.type == kEventKeyUp) {
    line += " " + std::to_string(event.x);
  } else if (event.type != kEventFocus && event.type != kEventUnfocus) {
    line += " " + std::to_string(event.x) + " " + std::to_string(event.y);
  }
  return line;
}

class StandInBox : public DisplayElement {
 public:
  StandInBox(std::string name, ViewLog log) : name_(std::move(name)), log_(std::move(log)) {}

  const std::string& name() const { return name_; }
  void set_z(int32_t z) { z_ = z; }
  void set_caret(const Rect& caret) {
    caret_ = caret;
    has_caret_ = true;
  }
  void set_text(std::string text) { text_ = std::move(text); }
  // On an event of type `dies`, `kill` is asked to delete this box and the
  // answer is kEventElementGone; on one of type `kills`, to delete `victim`.
  void set_dies(int32_t type) { dies_ = type; }
  void set_kills(int32_t type, std::string victim) {
    kills_ = type;
    victim_ = std::move(victim);
  }
  void set_kill(std::function<void(const std::string&)> kill) { kill_ = std::move(kill); }

  int32_t GetZIndex() override { return z_; }
  int32_t GetFocusRect(Rect* out) override {
    if (!has_caret_) return 0;
    *out = caret_;
    return 1;
  }
  void DrawContent(int32_t x, int32_t y, RenderContext*) override {
    log_("draw " + name_ + " " + std::to_string(x) + " " + std::to_string(y));
    if (SpeakPageRequestFlag.load() != 0) {
      AppendPageText(text_.data(), static_cast<int32_t>(text_.size()));
    }
  }
  int HandleEvent(EngineEvent* event) override {
    log_(ViewEventLine(name_, *event));
    if (dies_ != 0 && event->type == dies_ && kill_) {
      auto kill = kill_;  // this box is gone once kill returns
      kill(std::string(name_));
      return kEventElementGone;
    }
    if (kills_ != 0 && event->type == kills_ && kill_) {
      // The victim may be this box: nothing of it is used after the call.
      auto kill = kill_;
      kill(std::string(victim_));
    }
    return kEventHandled;
  }
  // As a view's content: a vertical bar when taller than the view, else a
  // horizontal one when wider, while the view has none.
  int Format(const Rect& view, int32_t has_horizontal, int32_t has_vertical) override {
    Rect bounds;
    GetBounds(&bounds);
    int64_t height = static_cast<int64_t>(bounds.bottom) - bounds.top;
    int64_t width = static_cast<int64_t>(bounds.right) - bounds.left;
    if (height > static_cast<int64_t>(view.bottom) - view.top && !has_vertical) {
      return kFormatNeedsVertical;
    }
    if (width > static_cast<int64_t>(view.right) - view.left && !has_horizontal) {
      return kFormatNeedsHorizontal;
    }
    return kFormatFits;
  }

 private:
  std::string name_;
  ViewLog log_;
  int32_t z_ = 0;
  bool has_caret_ = false;
  Rect caret_{0, 0, -1, -1};
  std::string text_;
  int32_t dies_ = 0;
  int32_t kills_ = 0;
  std::string victim_;
  std::function<void(const std::string&)> kill_;
};

// A scroll-bar frame that draws nothing: it keeps the total, page and
// position the view gives it and reports the events it receives.
class StandInFrame : public ViewScrollFrame {
 public:
  StandInFrame(std::string name, ViewLog log) : name_(std::move(name)), log_(std::move(log)) {}
  const std::string& name() const { return name_; }

  void SetTotal(int32_t total) override { total_ = total; }
  void SetPage(int32_t page) override { page_ = page; }
  void SetPosition(int32_t position) override { position_ = position; }
  int32_t GetPosition() override { return position_; }
  void SetListener(DisplayElement* listener) override { listener_ = listener; }
  int HandleEvent(EngineEvent* event) override {
    log_(ViewEventLine(name_, *event));
    return kEventHandled;
  }

  int32_t total() const { return total_; }
  int32_t page() const { return page_; }
  DisplayElement* listener() const { return listener_; }
  // Moves the position as a dragged bar would and tells the listener.
  void ScrollTo(int32_t position) {
    position_ = position;
    ControlNotice notice{kNoticeScrollBar, kScrollPositionChanged};
    if (listener_ != nullptr) listener_->Notify(this, &notice);
  }

 private:
  std::string name_;
  ViewLog log_;
  int32_t total_ = 0;
  int32_t page_ = 0;
  int32_t position_ = 0;
  DisplayElement* listener_ = nullptr;
};

}  // namespace headless
