// lorvasil-headless read-aloud: a page read aloud as it is drawn.
//
//   read-aloud [--width N] PAGE
//
// PAGE (a file or an address) loads into a browser whose view is N pixels
// wide (240); then a read-aloud request, an invalidate and a draw, as the
// chrome's speak button does.  Prints `speak "TEXT"` for each text handed to
// speech, in order.  With LORVASIL_AUDIO_OUT set the text is also spoken
// there (`none` or a WAV file) and the command waits until speech is idle.
//
// Until pages are laid out into text displays, a page whose view has no
// content is shown by stand-in displays: one per text node of the body
// outside SCRIPT, STYLE and TITLE, stacked in document order, each handing
// its node's text to the capture as a text display does.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_body_element.h"
#include "document/html_names.h"
#include "document/text_node.h"
#include "layout/display_element.h"
#include "layout/display_manager.h"
#include "platform/speech_words.h"
#include "platform/sys.h"
#include "port/audio.h"
#include "shell/speech_output.h"
#include "tools/headless.h"
#include "tools/headless_browser.h"
#include "tools/page_address.h"
#include "tools/page_speech.h"

namespace {

constexpr const char* kCommand = "read-aloud";
constexpr const char* kUsage = "usage: read-aloud [--width N] PAGE";
constexpr int32_t kStandInLineHeight = 20;

// A display standing in for a text node's text display: it hands the node's
// whole text to the capture when it draws, as the first run of a node does.
class StandInText : public DisplayElement {
 public:
  explicit StandInText(std::u16string text) : text_(std::move(text)) {}
  void DrawContent(int32_t, int32_t, RenderContext*) override {
    if (!text_.empty()) CaptureNodeText(text_.data(), static_cast<int32_t>(text_.size()), 0);
  }

 private:
  std::u16string text_;
};

bool IsUnread(HTMLElement* element) {
  int32_t tag = element->GetTagId();
  return tag == kTagScript || tag == kTagStyle || tag == kTagTitle;
}

// The body's text nodes in document order, outside unread elements.  The
// walk keeps its own stack, so a deeply nested page costs no call depth.
void CollectTexts(HTMLElement* root, std::vector<std::u16string>* texts) {
  std::vector<HTMLElement*> stack;
  if (root != nullptr) stack.push_back(root);
  while (!stack.empty()) {
    HTMLElement* element = stack.back();
    stack.pop_back();
    if (element->GetElementType() == kElementTextNode) {
      const char16_t* text = static_cast<HTMLTextNode*>(element)->GetText();
      if (text != nullptr) texts->emplace_back(text);
      continue;
    }
    if (IsUnread(element)) continue;
    std::vector<HTMLElement*> children;
    for (HTMLElement* child = element->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
      children.push_back(child);
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
}

bool ReadWidth(const char* text, int* out) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (!text[0] || *end || value < 16 || value > 4096) return false;
  *out = static_cast<int>(value);
  return true;
}

int RunReadAloud(int argc, char** argv) {
  int width = 240;
  int i = 1;
  while (i + 1 < argc && std::strcmp(argv[i], "--width") == 0) {
    if (!ReadWidth(argv[i + 1], &width)) return headless::Fail(kCommand, "bad width " + headless_quote(argv[i + 1]));
    i += 2;
  }
  if (i + 1 != argc) return headless::Fail(kCommand, kUsage);
  std::string page = argv[i];
  std::string address = page;
  if (!headless::IsPageAddress(page) && !headless::PageFileAddress(page, &address)) {
    return headless::Fail(kCommand, "cannot read " + headless_quote(page));
  }
  const char* audio_out = std::getenv("LORVASIL_AUDIO_OUT");
  bool synthesize = audio_out != nullptr && audio_out[0] && InitSpeechOutput();
  headless::PageSpeechSynthesized() = synthesize;
  SetSpeakTextHook(headless::PrintPageSpeech);

  int status = 0;
  {
    headless::HeadlessBrowser browser(width);
    std::u16string wide = headless::WidenUtf8(address);
    std::vector<std::unique_ptr<StandInText>> stand_ins;
    if (browser.LoadAndWait(wide.c_str()) != 0) {
      status = headless::Fail(kCommand, "bad address " + headless_quote(address));
    } else {
      DisplayManager* view = browser.browser()->GetViewManager();
      DisplayManager* page_view = browser.browser()->GetDocumentManager();
      if (page_view != nullptr && page_view->GetContent() == nullptr) {
        std::vector<std::u16string> texts;
        HTMLDocument* document = browser.document();
        CollectTexts(document != nullptr ? document->GetBody() : nullptr, &texts);
        stand_ins.push_back(std::make_unique<StandInText>(u""));
        StandInText* body = stand_ins.back().get();
        int64_t height = static_cast<int64_t>(texts.size()) * kStandInLineHeight;
        body->SetRect(Rect{0, 0, width - 1, static_cast<int32_t>(std::min<int64_t>(height, 0x3FFFFFFF)) - 1});
        int32_t top = 0;
        for (std::u16string& text : texts) {
          stand_ins.push_back(std::make_unique<StandInText>(std::move(text)));
          stand_ins.back()->SetRect(Rect{0, top, width - 1, top + kStandInLineHeight - 1});
          body->AppendChild(stand_ins.back().get());
          if (top < 0x3FFFFFFF - kStandInLineHeight) top += kStandInLineHeight;
        }
        page_view->SetContent(body);
      }
      ReadPageAloud();
      if (view != nullptr) {
        view->Invalidate();
        view->PaintDirtyRects();
      }
      if (page_view != nullptr && !stand_ins.empty()) {
        for (size_t k = 1; k < stand_ins.size(); ++k) stand_ins[0]->RemoveChild(stand_ins[k].get());
        page_view->SetContent(nullptr);
      }
    }
  }
  SetSpeakTextHook(nullptr);
  if (synthesize) {
    WaitWhileSpeechBusy();
    port_audio_out_reset();
  }
  return status;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("read-aloud",
                          "read-aloud [--width N] PAGE   a page read aloud as it is drawn: each text handed to speech",
                          RunReadAloud)
