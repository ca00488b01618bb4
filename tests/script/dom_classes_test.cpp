// The DOM script classes where a page cannot show it through the js
// command: a frame chain built by hand with a quarantined frame, a style
// whose element has gone, the event of a handler that fired another one.
#include <gtest/gtest.h>

#include "document/html_body_element.h"
#include "document/html_elements.h"
#include "document/html_flow_element.h"
#include "document/html_names.h"
#include "document/html_tokenizer.h"
#include "script_test_support.h"

namespace {

int g_native_calls = 0;

bool ChromeNative(JSContext*, unsigned argc, JS::Value* vp) {
  ++g_native_calls;
  JS::CallArgsFromVp(argc, vp).rval().setUndefined();
  return true;
}

HTMLElement* AddFrame(HTMLDocument* document, bool quarantine) {
  HtmlToken token;
  InitTagToken(&token, kTagFrame);
  auto* frame = new HTMLFrameElement(&token, document);
  if (quarantine) frame->SetFlags(kFlagQuarantine);
  document->GetBody()->AppendChild(frame);
  return frame;
}

class DomClassesTest : public ScriptTest {};

// The chrome (this test's document) holds a native; a content page sits in
// a quarantined frame below it, and another page in a frame below that.  No
// upward path reaches the chrome's document, window or native.
TEST_F(DomClassesTest, NoFramedPageReachesTheChromeAboveAQuarantinedFrame) {
  ASSERT_TRUE(document_->DefineNativeFunction(reinterpret_cast<void*>(ChromeNative), 1, "WriteFile") >= 0);
  HTMLElement* content_frame = AddFrame(document_, true);
  auto* content = new HTMLDocument();
  content->SetFrameElement(content_frame);
  ASSERT_NE(content->GetScriptContext(), nullptr);
  HTMLElement* inner_frame = AddFrame(content, false);
  auto* inner = new HTMLDocument();
  inner->SetFrameElement(inner_frame);
  ASSERT_NE(inner->GetScriptContext(), nullptr);
  EvalIn(document_, "window.secret = 'chrome'");
  g_native_calls = 0;

  const char* const kPaths[] = {
      "top.WriteFile('/tmp/x')",
      "parent.WriteFile('/tmp/x')",
      "document.documentElement.parentWindow.WriteFile('/tmp/x')",
      "document.documentElement.window.secret.length",
      "top.secret.length",
      "parent.parent.secret.length",
      "WriteFile('/tmp/x')",
      "frameElement.ownerDocument.window.WriteFile('/tmp/x')",
  };
  for (HTMLDocument* page : {content, inner}) {
    for (const char* path : kPaths) {
      EXPECT_EQ(EvalIn(page, path), "<failed>") << path;
    }
  }
  EXPECT_EQ(g_native_calls, 0);
  // The climb stops at the quarantined page: both see it as the top.
  EXPECT_EQ(EvalIn(content, "document.documentElement === document"), "true");
  EXPECT_EQ(EvalIn(inner, "document.documentElement === parent.document"), "true");
  // The chrome itself still reaches its native.
  EXPECT_EQ(EvalIn(document_, "WriteFile('/tmp/x'); 1"), "1");
  EXPECT_EQ(g_native_calls, 1);
  delete inner;
  delete content;
}

// A style object outlives its element: reads and writes then do nothing.
TEST_F(DomClassesTest, AStyleWhoseElementHasGoneDoesNothing) {
  HtmlToken token;
  InitTagToken(&token, kTagDiv);
  auto* div = new HTMLFlowElement(&token, document_);
  div->SetId(u"doomed");
  document_->GetBody()->AppendChild(div);
  EXPECT_EQ(EvalIn(document_, "window.s = document.getElementById('doomed').style; s.color = 'red'; s.color"),
            "#ff0000");
  document_->GetBody()->RemoveChild(div);
  delete div;
  EXPECT_EQ(EvalIn(document_, "s.color = 'blue'; String(s.color)"), "undefined");
  EXPECT_EQ(EvalIn(document_, "s.zIndex"), "undefined");
}

}  // namespace
