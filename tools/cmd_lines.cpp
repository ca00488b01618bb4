// lines [--width N] [--font FAMILY] [--font-file FILE] [--size PT] [--bold]
//       [--italic] [--align left|center|right] [--nowrap]
//       [--float left|right:WxH]... [--png OUT] (TEXT | --file FILE)
//
// Breaks one text into lines as a flow N pixels wide does: the floats, boxes
// of fixed size, are placed in order at row 0; then the text, the only text
// node of a DIV in a document shown in a view (every font of the document
// is the given one), goes as the node's runs through the wrapping line
// builder (the no-wrap one with --nowrap) over a float context whose edges
// are 0 and N - 1, ending
// with a last FinishLine; with --png the floats and runs are also drawn into a
// picture as wide as the flow and as high as its lines.  Prints "float x y w h" per float, "run x y w h
// "TEXT"" per placed run with text, in text order, then "height H" (the
// builder's y).  --font-file pins the family's face to a font file, so that
// the result does not move with the machine's fonts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/browser.h"
#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/text_node.h"
#include "layout/display_manager.h"
#include "layout/float_context.h"
#include "layout/font_cache.h"
#include "layout/font_word.h"
#include "layout/line_builder.h"
#include "layout/render_context.h"
#include "layout/text_display.h"
#include "net/engine_services.h"
#include "platform/object_lifetimes.h"
#include "platform/wide_string.h"
#include "port/gdi.h"
#include "tools/charset_text.h"
#include "tools/headless.h"
#include "tools/headless_canvas.h"

namespace {

constexpr const char* kCommand = "lines";
constexpr const char* kUsage =
    "usage: lines [--width N] [--font FAMILY] [--font-file FILE] [--size PT] [--bold] [--italic] "
    "[--align left|center|right] [--nowrap] [--float left|right:WxH]... [--png OUT] (TEXT | --file FILE)";
constexpr int32_t kLargestWidth = 1 << 20;

// A fixed-size box floated to one side.
class FloatBox : public BoundaryUnit {
 public:
  FloatBox(int side, int32_t w, int32_t h) : BoundaryUnit(kDisplayAtomicInline), side_(side), w_(w), h_(h) {}
  int GetFloat() override { return side_; }
  int32_t GetWidth() override { return w_; }
  int32_t GetMinWidth() override { return w_; }
  int32_t GetMaxWidth() override { return w_; }
  int32_t GetHeight() override { return h_; }
  void PlaceAt(int32_t x, int32_t y) override {
    x_ = x;
    y_ = y;
  }
  int32_t x_ = 0, y_ = 0;

 private:
  int side_;
  int32_t w_, h_;
};

// The browser of the lines' document: no loads, no host, and one font.
class LinesBrowser : public Browser {
 public:
  explicit LinesBrowser(ObjectReference* font) : font_(font) {}
  NamedHandler* GetTagHandler(int32_t) override { return nullptr; }
  int32_t SendHostEvent(HostEvent*) override { return 1; }
  void OnTitleChanged(const char16_t*) override {}
  HTMLDocument* GetTopDocument() override { return nullptr; }
  const char16_t* GetStatusText() override { return nullptr; }
  int32_t RequestNavigation(LoadJob*, const Url*, const Url*, HTMLDocument*, int32_t) override { return -1; }
  int32_t StopDocumentLoads(HTMLDocument*) override { return 0; }
  void CancelJobsForDocument(HTMLDocument*, int32_t) override {}
  void CancelScriptJobsForDocument(HTMLDocument*) override {}
  void Lock() override {}
  void Unlock() override {}
  void ForgetDocumentHistory(HTMLDocument*) override {}
  ObjectReference* GetFont(uint16_t) override { return font_; }
  ObjectReference* GetDefaultFont() override { return font_; }

 private:
  ObjectReference* font_;
};

// The document: BODY holding one DIV whose only child is a text node with
// the text as given (no references decoded, white space kept).
HTMLTextNode* MakeLinesDocument(HTMLDocument* document, const std::vector<char16_t>& text, int32_t length) {
  if (document->OpenWriteStream() != 0) return nullptr;
  const char16_t markup[] = u"<div></div>";
  document->WriteText(markup, static_cast<int32_t>(std::char_traits<char16_t>::length(markup)));
  document->CloseWriteStream();
  HTMLElement* body = document->GetBody();
  HTMLElement* div = body ? body->GetFirstChild() : nullptr;
  if (!div) return nullptr;
  auto* node = new HTMLTextNode(document, text.data(), length);
  div->AppendChild(node);
  return node;
}

bool ParseInt(const char* text, int32_t low, int32_t high, int32_t* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < low || v > high) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool ParseFloat(const std::string& spec, int* side, int32_t* w, int32_t* h) {
  size_t colon = spec.find(':');
  size_t x = spec.find('x', colon == std::string::npos ? 0 : colon);
  if (colon == std::string::npos || x == std::string::npos) return false;
  std::string which = spec.substr(0, colon);
  if (which == "left")
    *side = kFloatLeft;
  else if (which == "right")
    *side = kFloatRight;
  else
    return false;
  return ParseInt(spec.substr(colon + 1, x - colon - 1).c_str(), 0, kLargestWidth, w) &&
         ParseInt(spec.substr(x + 1).c_str(), 0, kLargestWidth, h);
}

struct Layout {
  int32_t width, size;
  std::string family, font_file;
  FontWord style;
  int align;
  bool nowrap;
  std::vector<std::unique_ptr<FloatBox>>* floats;
  std::string text;
};

// Lays the text out on a canvas: a scratch one for the printed lines (out),
// or, with png, one of the width and height the lines take, on which the
// floats and runs are drawn and which is written to that file.
int LayOut(const Layout& l, const std::string* png, std::string* out, int32_t* height) {
  headless::Canvas canvas(png ? l.width : 1, png ? std::max(*height, 1) : 1);
  if (!canvas.ok()) return headless::Fail(kCommand, "cannot make a canvas");
  GraphicsPort* port = canvas.port();
  int32_t family_length = 0;
  std::vector<char16_t> family16 = charset_text::DecodeUtf8(l.family, &family_length);
  family16[family_length] = 0;
  int32_t row = FamilyIndex(port, family16.data(), nullptr);
  if (row < 0) return headless::Fail(kCommand, "no font family " + headless_quote(l.family));
  const char16_t* face = port->ops->GetFontFaceNames(port)[row];
  std::string face8 = WideToUtf8(face, std::char_traits<char16_t>::length(face));
  if (!l.font_file.empty()) {
    if (!GdiFont::Open(l.font_file, 12)) return headless::Fail(kCommand, "cannot open font " + l.font_file);
    GdiPinFontFile(face8, l.font_file);
  }
  FontWord word = SetFontWordSize(static_cast<FontWord>((row << kFontWordFamilyShift) | l.style), l.size);
  RenderContext* context = new RenderContext(port);
  context->AddRef();
  int status = 0;
  {
    FontCache cache(port);
    ObjectReference* reference = cache.GetFont(word);
    const FontRecord* font = reference ? static_cast<const FontRecord*>(reference->GetTarget()) : nullptr;
    if (!font) {
      status = headless::Fail(kCommand, "no font for " + headless_quote(l.family));
    } else {
      int32_t length = 0;
      std::vector<char16_t> text16 = charset_text::DecodeUtf8(l.text, &length);
      LinesBrowser browser(reference);
      DisplayManager view;
      view.SetRenderContext(context);
      view.SetViewRect(Rect{0, 0, l.width - 1, 0});
      HTMLDocument document(&browser);
      document.SetView(&view);
      HTMLTextNode* node = MakeLinesDocument(&document, text16, length);
      if (!node) status = headless::Fail(kCommand, "cannot make the document");

      FloatContext fc;
      fc.Init(0, l.width - 1);
      for (auto& f : *l.floats) {
        if (f->GetFloat() == kFloatLeft)
          fc.PlaceLeftFloatHere(f.get(), 0);
        else
          fc.PlaceRightFloatHere(f.get(), 0);
      }
      std::unique_ptr<LineBuilder> builder;
      if (l.nowrap)
        builder = std::make_unique<NoWrapLineBuilder>(l.align);
      else
        builder = std::make_unique<LineBuilder>(l.align);
      builder->SetContainingWidth(l.width);
      builder->SetFloatContext(&fc);
      builder->ResetLineBox();
      LayoutUnit* unit = node ? node->GetLayoutUnit() : nullptr;
      if (unit) builder->AddItem(unit, unit->GetDisplayKind());
      builder->FinishLine();
      *height = builder->Y();
      // The runs the lines hold, in text order (a run that had nothing left
      // after trimming is not shown).
      auto each_run = [&](auto f) {
        for (TextDisplay* r = node ? node->GetTextDisplay(nullptr) : nullptr; r && r->GetStart() >= 0;
             r = r->GetNextRun()) {
          int32_t count = 0;
          const char16_t* drawn = r->GetDrawnText(&count);
          if (drawn && count > 0) f(r, drawn, count);
        }
      };

      if (status == 0 && png) {
        for (auto& f : *l.floats) {
          Rect box{f->x_, f->y_, f->x_ + f->GetWidth() - 1, f->y_ + f->GetHeight() - 1};
          port->ops->DrawRect(port, &box, 0x808080, 0xD0D0D0, 1);
        }
        context->SetClip(Rect{0, 0, l.width - 1, std::max(*height, 1) - 1});
        each_run([&](TextDisplay* r, const char16_t*, int32_t) {
          r->Draw(r->rect().left, r->rect().top, 0, 0, context);
        });
        if (!canvas.Finish(*png)) status = headless::Fail(kCommand, "cannot write " + *png);
      } else if (status == 0) {
        for (auto& f : *l.floats) {
          *out += "float " + std::to_string(f->x_) + " " + std::to_string(f->y_) + " " +
                  std::to_string(f->GetWidth()) + " " + std::to_string(f->GetHeight()) + "\n";
        }
        each_run([&](TextDisplay* r, const char16_t* drawn, int32_t count) {
          *out += "run " + std::to_string(r->rect().left) + " " + std::to_string(r->rect().top) + " " +
                  std::to_string(r->GetWidth()) + " " + std::to_string(r->GetHeight()) + " " +
                  headless_quote(WideToUtf8(drawn, static_cast<size_t>(count))) + "\n";
        });
        *out += "height " + std::to_string(*height) + "\n";
      }
      document.SetView(nullptr);
    }
  }
  context->Destroy();
  context->Release();
  FreeLineNodePool();
  if (!l.font_file.empty()) GdiPinFontFile(face8, "");
  return status;
}

int RunLines(int argc, char** argv) {
  InstallEngineServices();
  int32_t width = 240, size = 8;
  std::string family = "Times", font_file, file, text, png;
  bool have_text = false, have_file = false, nowrap = false;
  FontWord style = 0;
  int align = kLineAlignLeft;
  std::vector<std::unique_ptr<FloatBox>> floats;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool takes_value = arg == "--width" || arg == "--font" || arg == "--font-file" || arg == "--size" ||
                       arg == "--align" || arg == "--float" || arg == "--file" || arg == "--png";
    if (takes_value) {
      if (i + 1 >= argc) return headless::Fail(kCommand, arg + " needs a value; " + kUsage);
      std::string value = argv[++i];
      if (arg == "--width") {
        if (!ParseInt(value.c_str(), 1, kLargestWidth, &width)) return headless::Fail(kCommand, "bad width " + value);
      } else if (arg == "--size") {
        if (!ParseInt(value.c_str(), 1, 511, &size)) return headless::Fail(kCommand, "bad size " + value);
      } else if (arg == "--font") {
        family = value;
      } else if (arg == "--font-file") {
        font_file = value;
      } else if (arg == "--png") {
        png = value;
      } else if (arg == "--align") {
        if (value == "left")
          align = kLineAlignLeft;
        else if (value == "center")
          align = kLineAlignCenter;
        else if (value == "right")
          align = kLineAlignRight;
        else
          return headless::Fail(kCommand, "bad alignment " + value);
      } else if (arg == "--float") {
        int side;
        int32_t w, h;
        if (!ParseFloat(value, &side, &w, &h)) return headless::Fail(kCommand, "bad float " + value);
        floats.push_back(std::make_unique<FloatBox>(side, w, h));
      } else {
        file = value;
        have_file = true;
      }
    } else if (arg == "--bold") {
      style |= kFontWordBold;
    } else if (arg == "--italic") {
      style |= kFontWordItalic;
    } else if (arg == "--nowrap") {
      nowrap = true;
    } else if (!have_text && (arg.empty() || arg[0] != '-' || arg == "-")) {
      text = arg;
      have_text = true;
    } else {
      return headless::Fail(kCommand, "unexpected argument " + arg + "; " + kUsage);
    }
  }
  if (have_text == have_file) return headless::Fail(kCommand, std::string("give TEXT or --file FILE; ") + kUsage);
  if (have_file && !charset_text::ReadFile(file.c_str(), &text))
    return headless::Fail(kCommand, "cannot read " + file);

  Layout layout{width, size, family, font_file, style, align, nowrap, &floats, text};
  std::string out;
  int32_t height = 0;
  int status = LayOut(layout, nullptr, &out, &height);
  if (status == 0 && !png.empty()) {
    if (width > 8192 || height > 8192)
      return headless::Fail(kCommand, "the lines are too large to draw (" + std::to_string(width) + " by " +
                                          std::to_string(height) + " pixels)");
    status = LayOut(layout, &png, nullptr, &height);
  }
  if (status == 0) std::fwrite(out.data(), 1, out.size(), stdout);
  return status;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND(kCommand,
                          "lines [--width N] [--font FAMILY] [--font-file FILE] [--size PT] [--bold] [--italic] "
                          "[--align left|center|right] [--nowrap] [--float left|right:WxH]... [--png OUT] (TEXT | --file FILE)   "
                          "breaks one text into lines N wide around floats and prints where each run goes",
                          RunLines)
