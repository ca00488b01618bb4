// The text picture of a laid-out display tree that the layout command
// prints (see cmd_layout.cpp for the format), and the page walk the layout
// checks share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/html_element.h"
#include "document/html_names.h"
#include "document/text_node.h"
#include "layout/box_display.h"
#include "layout/display_element.h"
#include "layout/display_manager.h"
#include "layout/layout_unit.h"
#if __has_include("layout/text_display.h")
#include "layout/text_display.h"
#define LORVASIL_HAS_TEXT_DISPLAY 1
#endif
#include "platform/wide_string.h"
#include "tools/headless.h"

namespace headless {

// One display as the dump sees it.
struct DumpedDisplay {
  DisplayElement* display = nullptr;
  BoxDisplayBase* box = nullptr;  // null for a display no box made
  int level = 0;
  int32_t x = 0;  // corner in page coordinates
  int32_t y = 0;
  bool printed = false;  // content nodes and the like are walked through
};

// Whether the dump prints the display, or walks through it to its children.
inline bool IsDumpedDisplay(DisplayElement* display, BoxDisplayBase* box) {
  int32_t type = display->GetType();
  // An image map's area boxes are invisible and have no place of their own.
  if (type == kDisplayFlowContent || type == kDisplayPlaceholder || type == kDisplayAreaBox) return false;
  if (box == nullptr && type == kDisplayBase) return false;
  return true;
}

// Visits the tree below and with `root` in drawing order (pre-order, children
// in their list order) without recursion; the root's corner is 0 0.
inline void WalkDisplayTree(DisplayElement* root, const std::function<void(const DumpedDisplay&)>& visit) {
  struct Frame {
    DisplayElement* display;
    int level;
    int32_t x, y;
  };
  std::vector<Frame> stack;
  if (root != nullptr) stack.push_back({root, 0, 0, 0});
  bool at_root = true;
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    DumpedDisplay d;
    d.display = f.display;
    d.box = BoxDisplayBase::FromDisplay(f.display);
    d.level = f.level;
    const Rect& r = f.display->rect();
    d.x = at_root ? 0 : static_cast<int32_t>(static_cast<int64_t>(f.x) + r.left);
    d.y = at_root ? 0 : static_cast<int32_t>(static_cast<int64_t>(f.y) + r.top);
    at_root = false;
    d.printed = IsDumpedDisplay(f.display, d.box);
    visit(d);
    int child_level = d.printed ? f.level + 1 : f.level;
    std::vector<Frame> children;
    // A frame's view shows its document first, one level deeper and in that
    // document's own coordinates (its body's corner is 0 0 again).
    if (f.display->GetType() == kDisplayManagerType) {
      if (DisplayElement* content = static_cast<DisplayManager*>(f.display)->GetContent()) {
        children.push_back({content, child_level, 0, 0});
      }
    }
    for (DisplayElement* c = f.display->first_child(); c != nullptr; c = c->next_sibling()) {
      // A fixed child is placed against the view's corner, the page's 0 0.
      bool fixed = c->IsFixed();
      children.push_back({c, child_level, fixed ? 0 : d.x, fixed ? 0 : d.y});
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
}

#ifdef LORVASIL_HAS_TEXT_DISPLAY
// The characters a text run draws, as UTF-8.
inline std::string DrawnRunText(TextDisplay* run) {
  int32_t count = 0;
  const char16_t* text = run->GetDrawnText(&count);
  return text != nullptr && count > 0 ? WideToUtf8(text, static_cast<size_t>(count)) : std::string();
}
#endif

inline std::string DumpLine(const DumpedDisplay& d) {
  std::string line(static_cast<size_t>(d.level) * 2, ' ');
  DisplayElement* display = d.display;
  BoxDisplayBase* box = d.box;
  HTMLElement* element = box != nullptr ? box->GetElement() : nullptr;
  bool run = display->GetType() == kDisplayTextRun;
  if (run) {
    line += "text";
  } else if (element != nullptr) {
    const char* tag = GetTagName(element->GetTagId());
    std::string name = tag != nullptr ? tag : "#element";
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    line += name;
  } else {
    line += "display:" + std::to_string(display->GetType());
  }
  line += " " + std::to_string(d.x) + " " + std::to_string(d.y) + " " +
          std::to_string(display->GetWidth()) + " " + std::to_string(display->GetHeight());
  if (box != nullptr) {
    int f = box->GetFloat();
    if (f == kFloatLeft) line += " float=left";
    if (f == kFloatRight) line += " float=right";
    static const char* const kPositions[] = {nullptr, "absolute", "fixed", "relative"};
    int p = box->GetPosition();
    if (p > 0 && p < 4) line += std::string(" position=") + kPositions[p];
    if (box->GetVisibility() == kVisibilityHidden) line += " hidden";
    bool nowrap = run ? box->IsParentWrapping() == 0 : (element != nullptr && element->IsWrapping() == 0);
    if (nowrap) line += " nowrap";
  }
  if (run) {
#ifdef LORVASIL_HAS_TEXT_DISPLAY
    line += " " + headless_quote(DrawnRunText(static_cast<TextDisplay*>(box)));
#endif
  } else if (element != nullptr && element->GetId() != nullptr) {
    const char16_t* id = element->GetId();
    size_t n = 0;
    while (id[n]) ++n;
    line += " id=" + headless_quote(WideToUtf8(id, n));
  }
  return line + "\n";
}

// The dump, handed to `sink` in pieces of about 64 KB.
inline void DumpDisplayTree(DisplayElement* root, const std::function<void(const std::string&)>& sink) {
  std::string out;
  WalkDisplayTree(root, [&](const DumpedDisplay& d) {
    if (!d.printed) return;
    out += DumpLine(d);
    if (out.size() > (1u << 16)) {
      sink(out);
      out.clear();
    }
  });
  if (!out.empty()) sink(out);
}

}  // namespace headless
