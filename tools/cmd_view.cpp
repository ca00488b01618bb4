// view SCRIPT: runs a view over stand-in displays and prints what happens.
//
// The script names views and boxes first; then the top view is invalidated
// once and the actions follow.  See README.md ("lorvasil-headless view") for
// every line and what it prints.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/engine_event.h"
#include "layout/display_manager.h"
#include "layout/render_context.h"
#include "platform/engine_options.h"
#include "platform/graphics_port.h"
#include "platform/host_services.h"
#include "platform/speech_words.h"
#include "port/clock.h"
#include "port/window.h"
#include "tools/headless.h"
#include "tools/view_standins.h"

namespace {

using headless::StandInBox;
using headless::StandInFrame;

constexpr uint32_t kScriptClockStart = 1000;

void Print(const std::string& line) { std::printf("%s\n", line.c_str()); }

std::string RectText(const Rect& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
         " " + std::to_string(r.bottom);
}

// The port's InvalidateRect is what a paint calls for each rectangle it
// draws: the script's port reports it, then does what the port does.
const GraphicsPortOps* g_port_ops = nullptr;
// Goes through the saved table rather than port->ops, which points at the script's copy while it
// runs and would call this function again without end.
void ReportPaint(GraphicsPort* port, const Rect* rect) {
  Print("paint " + RectText(*rect));
  g_port_ops->InvalidateRect(port, rect);
}

void SpeakToOutput(const char* text) { Print("speak " + headless_quote(text)); }

class ScriptError {
 public:
  explicit ScriptError(std::string message) : message(std::move(message)) {}
  std::string message;
};

// Takes a whole decimal int32 or nothing: "12px" fails because parsing stops at 'p'. On failure
// *out is left unset, so callers must test the result first.
bool ParseNumber(const std::string& text, int32_t* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 10);
  // A number too long for 64 bits is clamped by strtoll to its own limit, which the int32 range
  // test then rejects, so errno need not be read.
  if (*end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

int32_t Number(const std::string& text) {
  int32_t value;
  if (!ParseNumber(text, &value)) throw ScriptError("not a number: \"" + text + "\"");
  return value;
}

int32_t EventType(const std::string& name) {
  int32_t type = headless::ViewEventType(name);
  if (type == 0) throw ScriptError("unknown event type \"" + name + "\"");
  return type;
}

class ViewScript {
 public:
  // The frame factory and the speech hook are installed before any view exists. The factory is a
  // plain function without a user pointer, so it finds this script through current_.
  ViewScript() {
    SetScrollFrameFactory(&ViewScript::MakeFrame);
    SetSpeakTextHook(SpeakToOutput);
    current_ = this;
  }
  // Teardown order matters: the top view lets go of the render context while everything still
  // exists, displays go next, then the context, and last the port it was built on. The window is a
  // member, so it outlives this whole body.
  ~ViewScript() {
    if (top_ != nullptr) top_->SetRenderContext(nullptr);
    // Boxes first (they unlink themselves), then the views.
    for (auto& entry : boxes_) entry.second.reset();
    for (auto& entry : views_) entry.second.reset();
    if (context_ != nullptr) context_->Destroy();
    if (port_ != nullptr) {
      // The port gets its own table back before it is destroyed, since the reporting copy belongs
      // to this object.
      port_->ops = g_port_ops;
      DestroyGraphicsPort(port_);
    }
    SetScrollFrameFactory(nullptr);
    current_ = nullptr;
  }

  // Runs one script line; words must hold at least the verb. Everything except view and box counts
  // as an action and needs a top view.
  void Line(const std::vector<std::string>& words) {
    const std::string& verb = words[0];
    if (verb == "view") return DefineView(words);
    if (verb == "box") return DefineBox(words);
    if (top_ == nullptr) throw ScriptError("no top view before \"" + verb + "\"");
    // Comes before the verb is checked, so even a misspelt action closes the definitions and
    // causes the first invalidation.
    StartActions();
    if (verb == "down" || verb == "move" || verb == "up") {
      Arity(words, 3);
      EngineEvent event;
      event.type = verb == "down" ? kEventPointerDown : verb == "move" ? kEventPointerMove
                                                                          : kEventPointerUp;
      event.x = Number(words[1]);
      event.y = Number(words[2]);
      top_->DispatchEvent(&event);
    } else if (verb == "hit") {
      Arity(words, 3);
      const Rect& view = top_->GetViewRect();
      // The script gives a point relative to the visible area, while the hit test wants content
      // coordinates. With the view rectangle starting at 0,50, "hit 10 20" tests 10,70.
      DisplayElement* hit = top_->HitTestContent(SaturatingAdd(Number(words[1]), view.left),
                                                 SaturatingAdd(Number(words[2]), view.top));
      Print("hit " + (hit != nullptr ? NameOf(hit) : std::string("none")));
    } else if (verb == "key") {
      Arity(words, 2);
      EngineEvent event;
      event.type = kEventKeyDown;
      event.x = Number(words[1]);
      top_->DispatchEvent(&event);
      // The same event object is sent twice, so the release carries the number the press had in x.
      event.type = kEventKeyUp;
      top_->DispatchEvent(&event);
    } else if (verb == "wait") {
      Arity(words, 2);
      int32_t ms = Number(words[1]);
      // A negative value would wrap in the unsigned cast: -1 would become about 49 days. The clock
      // is manual, so waiting moves time without sleeping.
      if (ms < 0) throw ScriptError("wait takes milliseconds from 0 up");
      port_clock_advance(static_cast<uint32_t>(ms));
    } else if (verb == "focus") {
      Arity(words, 2);
      DisplayElement* display = Find(words[1]);
      // Focus is set on the display's own manager, which for something inside a nested view need
      // not be the top view.
      DisplayManager* manager = display->GetManager();
      if (manager == nullptr) throw ScriptError(words[1] + " is in no view");
      manager->SetFocus(display);
    } else if (verb == "remove") {
      Arity(words, 2);
      Unlink(Find(words[1]));
    } else if (verb == "invalidate") {
      // Two forms share the verb: a display's name, or four edges in the top view's content
      // coordinates. Any other count is reported against the four-edge form.
      if (words.size() == 2) {
        Find(words[1])->Invalidate();
      } else {
        Arity(words, 5);
        top_->InvalidateContentRect(RectFrom(words, 1));
      }
    } else if (verb == "scroll") {
      Arity(words, 3);
      Rect view = top_->GetViewRect();
      int32_t x = Number(words[1]);
      int32_t y = Number(words[2]);
      // The script gives an absolute position, turned here into a shift. From a view of 0 50 99
      // 149, "scroll 0 80" shifts by 0,30 and asks for 0 80 99 179.
      top_->SetViewRect(OffsetRectBy(view, SaturatingAdd(x, -view.left), SaturatingAdd(y, -view.top)));
    } else if (verb == "lock") {
      Arity(words, 1);
      top_->LockDraw();
    } else if (verb == "unlock") {
      Arity(words, 1);
      top_->UnlockDraw();
    } else if (verb == "paint") {
      Arity(words, 1);
      // Paint reports appear during this call, so they precede the "view" summary line; v and h
      // there tell which scroll frames exist afterwards.
      top_->PaintDirtyRects();
      std::string line = "view " + RectText(top_->GetViewRect());
      if (top_->GetVerticalFrame() != nullptr) line += " v";
      if (top_->GetHorizontalFrame() != nullptr) line += " h";
      Print(line);
    } else if (verb == "dirty") {
      Arity(words, 1);
      std::vector<Rect> rects(static_cast<size_t>(top_->DirtyRectCount()));
      top_->GetDirtyRects(rects.data(), static_cast<int32_t>(rects.size()));
      if (rects.empty()) Print("dirty none");
      for (const Rect& r : rects) Print("dirty " + RectText(r));
    } else if (verb == "speak-page") {
      Arity(words, 1);
      SpeakPageRequestFlag.store(1);
      FreePageTextBuffer();
    } else if (verb == "busy") {
      Arity(words, 2);
      int32_t busy = Number(words[1]);
      if (busy != 0 && busy != 1) throw ScriptError("busy takes 0 or 1");
      SpeechBusyFlag.store(busy);
    } else {
      throw ScriptError("unknown line \"" + verb + "\"");
    }
  }

  // Scripts without actions still get their first invalidation.
  void Finish() {
    if (top_ != nullptr) StartActions();
  }

 private:
  // The count includes the verb, so Arity(words, 3) accepts two arguments and the message says 2.
  static void Arity(const std::vector<std::string>& words, size_t count) {
    if (words.size() != count) {
      throw ScriptError("\"" + words[0] + "\" takes " + std::to_string(count - 1) + " arguments");
    }
  }

  // Callers must have checked that four words start at `at`. Braced initialisation runs left to
  // right, so the first bad number is the one reported.
  static Rect RectFrom(const std::vector<std::string>& words, size_t at) {
    return Rect{Number(words[at]), Number(words[at + 1]), Number(words[at + 2]),
                Number(words[at + 3])};
  }

  // Needs a top view. The flag is set once and is also what DefineView and DefineBox test to
  // refuse late definitions.
  void StartActions() {
    if (started_) return;
    started_ = true;
    top_->Invalidate();
  }

  // Boxes and views share one set of names because Find searches both. A dot is reserved for
  // scroll frames such as "a.v", and "-" stands for no parent.
  void CheckNewName(const std::string& name) {
    if (name.empty() || name == "-" || name.find('.') != std::string::npos) {
      throw ScriptError("bad name \"" + name + "\"");
    }
    if (boxes_.count(name) || views_.count(name)) throw ScriptError("name used twice: " + name);
  }

  // A live display by name (frames included).
  DisplayElement* Find(const std::string& name) {
    auto box = boxes_.find(name);
    if (box != boxes_.end() && box->second) return box->second.get();
    auto view = views_.find(name);
    if (view != views_.end() && view->second) return view->second.get();
    for (auto& entry : views_) {
      if (!entry.second) continue;
      for (ViewScrollFrame* frame :
           {entry.second->GetVerticalFrame(), entry.second->GetHorizontalFrame()}) {
        // The cast holds because MakeFrame, the factory installed for the script's lifetime,
        // builds StandInFrame objects.
        if (frame != nullptr && static_cast<StandInFrame*>(frame)->name() == name) return frame;
      }
    }
    throw ScriptError("no display named \"" + name + "\"");
  }

  // The display must not be null: a null would match the empty entry of a deleted box. The hit
  // action tests for that before calling.
  std::string NameOf(DisplayElement* display) {
    for (auto& entry : boxes_) {
      if (entry.second.get() == display) return entry.first;
    }
    for (auto& entry : views_) {
      if (entry.second.get() == display) return entry.first;
      if (entry.second && (display == entry.second->GetVerticalFrame() ||
                           display == entry.second->GetHorizontalFrame())) {
        return static_cast<StandInFrame*>(display)->name();
      }
    }
    return "?";
  }

  // Takes a display out of the tree (it is not deleted).
  void Unlink(DisplayElement* display) {
    if (DisplayElement* parent = display->GetParent()) {
      parent->RemoveChild(display);
      return;
    }
    DisplayManager* manager = display->GetManager();
    if (manager != nullptr && manager->GetContent() == display) manager->SetContent(nullptr);
  }

  // Links a new display under PARENT: as a view's content, or by z order.
  void Attach(DisplayElement* display, const std::string& parent_name) {
    // Looking the parent up first throws for an unknown or deleted name, so the view entry used
    // below is known to be live.
    DisplayElement* parent = Find(parent_name);
    auto view = views_.find(parent_name);
    if (view != views_.end()) {
      view->second->SetContent(display);
    } else {
      parent->InsertByZ(display);
    }
  }

  void DefineView(const std::vector<std::string>& words) {
    if (words.size() < 7 || words.size() > 8) {
      throw ScriptError("view NAME PARENT L T R B [mode=M]");
    }
    if (started_) throw ScriptError("views come before the actions");
    CheckNewName(words[1]);
    Rect rect = RectFrom(words, 3);
    int32_t mode = kScrollBarsNone;
    if (words.size() == 8) {
      // A word shorter than five characters already fails the comparison, so substr(5) is not
      // reached. The range is checked before the narrowing to uint8_t, where 256 would turn into
      // 0.
      if (words[7].compare(0, 5, "mode=") != 0 || !ParseNumber(words[7].substr(5), &mode) ||
          mode < kScrollBarsNone || mode > kScrollBarsAuto) {
        throw ScriptError("bad option \"" + words[7] + "\" (mode=0 to mode=4)");
      }
    }
    auto view = std::make_unique<DisplayManager>();
    view->SetScrollBarMode(static_cast<uint8_t>(mode));
    DisplayManager* made = view.get();
    if (words[2] == "-") {
      if (top_ != nullptr) throw ScriptError("there is already a top view");
      MakeCanvas(rect);
      made->SetRect(rect);
      made->SetRenderContext(context_);
      top_ = made;
      views_[words[1]] = std::move(view);
    } else {
      // Checked before the new view enters the map; otherwise a view naming itself as parent would
      // be found.
      DisplayElement* parent = Find(words[2]);
      (void)parent;
      // Stored before it is sized and attached, so a scroll frame created during those calls can
      // find the view's name.
      views_[words[1]] = std::move(view);
      made->SetRect(rect);
      Attach(made, words[2]);
    }
  }

  void DefineBox(const std::vector<std::string>& words) {
    if (words.size() < 7) throw ScriptError("box NAME PARENT L T R B [options]");
    if (started_) throw ScriptError("boxes come before the actions");
    CheckNewName(words[1]);
    Find(words[2]);
    auto box = std::make_unique<StandInBox>(words[1], Print);
    box->SetRect(RectFrom(words, 3));
    // Capturing this is sound because the script owns the boxes and destroys them before itself.
    box->set_kill([this](const std::string& name) { Kill(name); });
    for (size_t i = 7; i < words.size(); ++i) {
      const std::string& option = words[i];
      // Splits at the first '=', so "text=a=b" gives the value "a=b". Plain flags are compared as
      // whole words, which makes "fixed=1" an unknown option.
      size_t equals = option.find('=');
      std::string key = option.substr(0, equals);
      std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
      if (option == "fixed") {
        box->SetFixed(true);
      } else if (option == "focusable") {
        box->SetFlagBits(kDisplayFocusable);
      } else if (option == "disabled") {
        box->Disable();
      } else if (key == "z" && equals != std::string::npos) {
        box->set_z(Number(value));
      } else if (key == "caret" && equals != std::string::npos) {
        // Starts with one empty edge and adds another per comma: "1,2,3,4" gives four, a trailing
        // comma gives five and is refused, and "1,,3,4" gives four but fails in Number on the
        // empty one.
        std::vector<std::string> edges{""};
        for (char c : value) {
          if (c == ',') {
            edges.emplace_back();
          } else {
            edges.back() += c;
          }
        }
        if (edges.size() != 4) throw ScriptError("caret=L,T,R,B");
        box->set_caret(Rect{Number(edges[0]), Number(edges[1]), Number(edges[2]), Number(edges[3])});
      } else if (key == "text" && equals != std::string::npos) {
        box->set_text(value);
      } else if (key == "dies" && equals != std::string::npos) {
        box->set_dies(EventType(value));
      } else if (key == "kills" && equals != std::string::npos) {
        size_t colon = value.find(':');
        if (colon == std::string::npos) throw ScriptError("kills=TYPE:NAME");
        // The name is not looked up here, so it may belong to a box defined further down.
        box->set_kills(EventType(value.substr(0, colon)), value.substr(colon + 1));
      } else {
        throw ScriptError("unknown box option \"" + option + "\"");
      }
    }
    StandInBox* made = box.get();
    boxes_[words[1]] = std::move(box);
    // Attached only after the options are applied, because z must be set before InsertByZ places
    // the box.
    Attach(made, words[2]);
  }

  // Deletes a box or a nested view a handler asked to delete.
  void Kill(const std::string& name) {
    auto box = boxes_.find(name);
    if (box != boxes_.end() && box->second) {
      box->second.reset();
      Print("gone " + name);
      return;
    }
    auto view = views_.find(name);
    // The top view is exempt, since top_ and the rest of the script go on using it.
    if (view != views_.end() && view->second && view->second.get() != top_) {
      view->second.reset();
      Print("gone " + name);
    }
  }

  void MakeCanvas(const Rect& rect) {
    // Edges are inclusive, hence the +1: "0 0 639 479" is a 640 by 480 canvas. The 64-bit sum
    // keeps a right edge of INT32_MAX from overflowing.
    int64_t width = static_cast<int64_t>(rect.right) - rect.left + 1;
    int64_t height = static_cast<int64_t>(rect.bottom) - rect.top + 1;
    if (rect.left != 0 || rect.top != 0 || width < 1 || height < 1 || width > 4096 ||
        height > 4096) {
      throw ScriptError("the top view is a canvas: 0 0 R B, at most 4096 pixels each way");
    }
    PortWindowOptions options;
    options.headless = 1;
    options.client_width = static_cast<int>(width);
    options.client_height = static_cast<int>(height);
    window_ = PortWindow::Create(options);
    if (!window_ || CreateGraphicsPort(&host_, window_.get()) != 0) {
      throw ScriptError("cannot make a canvas");
    }
    port_ = host_.port;
    g_port_ops = port_->ops;
    // Copies the whole table and replaces one entry, so other drawing calls stay as they were. The
    // copy is a member because the port keeps a pointer to it.
    reporting_ops_ = *port_->ops;
    reporting_ops_.InvalidateRect = ReportPaint;
    port_->ops = &reporting_ops_;
    context_ = new RenderContext(port_);
  }

  // Names a frame after its view, as in "a.v" or "a.h", the form Find accepts. A view not yet in
  // the map gives "?.v".
  static ViewScrollFrame* MakeFrame(DisplayManager* view, ScrollAxis axis) {
    std::string name = "?";
    for (auto& entry : current_->views_) {
      if (entry.second.get() == view) name = entry.first;
    }
    name += axis == ScrollAxis::kVertical ? ".v" : ".h";
    return new StandInFrame(name, Print);
  }

  static ViewScript* current_;
  std::unique_ptr<PortWindow> window_;
  BrowserHostRecord host_{};
  GraphicsPort* port_ = nullptr;
  GraphicsPortOps reporting_ops_{};
  RenderContext* context_ = nullptr;
  // Not owned: views_ holds the top view along with the nested ones.
  DisplayManager* top_ = nullptr;
  bool started_ = false;
  std::map<std::string, std::unique_ptr<StandInBox>> boxes_;
  std::map<std::string, std::unique_ptr<DisplayManager>> views_;
};

ViewScript* ViewScript::current_ = nullptr;

int RunView(int argc, char** argv) {
  if (argc != 2) return headless::Fail("view", "usage: view SCRIPT");
  std::ifstream in(argv[1]);
  if (!in) return headless::Fail("view", std::string("cannot read ") + argv[1]);
  EngineOptions::SetDefaults();
  // A manual clock from a fixed start makes timed behaviour repeatable between runs; the script
  // moves it with "wait".
  port_clock_set_manual(true);
  port_clock_set(kScriptClockStart);
  // These speech flags and the page text are global, so they are reset to keep earlier state out
  // of the script.
  SpeakPageRequestFlag.store(0);
  SpeechBusyFlag.store(0);
  FreePageTextBuffer();
  int status = 0;
  {
    // The inner block destroys the script, and with it all displays, before the page text buffer
    // is freed for the last time.
    ViewScript script;
    std::string text;
    int number = 0;
    try {
      while (std::getline(in, text)) {
        ++number;
        size_t hash = text.find('#');
        // A '#' starts a comment anywhere in a line, so option values cannot contain one. Blank
        // lines are skipped but still counted.
        if (hash != std::string::npos) text.resize(hash);
        std::istringstream split(text);
        std::vector<std::string> words;
        for (std::string word; split >> word;) words.push_back(word);
        if (!words.empty()) script.Line(words);
      }
      script.Finish();
    } catch (const ScriptError& error) {
      // Flushes what the script printed so far, so that it comes before the stderr message when
      // both streams share a destination.
      std::fflush(stdout);
      status = headless::Fail("view", "line " + std::to_string(number) + ": " + error.message);
    }
  }
  FreePageTextBuffer();
  return status;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("view", "view SCRIPT          run a view over stand-in displays", RunView)
