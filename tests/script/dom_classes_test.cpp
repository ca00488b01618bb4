// The DOM script classes where a page cannot show it through the js
// command: a frame chain built by hand with a quarantined frame, a style
// whose element has gone, the event of a handler that fired another one.
#include <gtest/gtest.h>

#include "document/html_body_element.h"
#include "document/html_elements.h"
#include "document/html_flow_element.h"
#include "document/html_names.h"
#include "document/html_tokenizer.h"
#include "document/element_visitor.h"
#include "document/engine_event.h"
#include "script/form_operations.h"
#include <js/GCAPI.h>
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
  // Objects the chrome's script made a content page define on first use
  // are the page's own: their Function makes no function of the chrome.
  {
    // The chrome holds the content page's window (as its glue does).
    JS::RootedObject chrome_window(cx_, document_->GetScriptContext()->GetWindow());
    JS::RootedValue content_window(cx_, JS::ObjectValue(*content->GetScriptContext()->GetWindow()));
    JSAutoRealm realm(cx_, chrome_window);
    ASSERT_TRUE(JS_DefineProperty(cx_, chrome_window, "w", content_window, 0));
  }
  ASSERT_EQ(EvalIn(document_, "[typeof w.screen, w.document.images.length, typeof w.document.images.item,"
                              " w.document.getElementsByName('x').length, w.document.styleSheets.length,"
                              " typeof w.document.body.style, w.document.body.childNodes.length, typeof w.Widget].join()"),
            "object,0,function,0,1,object,1,undefined");
  const char* const kBorrowed[] = {
      "screen.constructor.constructor('return this')().secret.length",
      "document.images.item.constructor('return this')().secret.length",
      "document.images.constructor.constructor('return this')().secret.length",
      "document.getElementsByName('x').namedItem.constructor('return this')().secret.length",
      "document.styleSheets[0].rules.constructor.constructor('return this')().secret.length",
      "document.body.style.constructor.constructor('return this')().secret.length",
      "document.body.childNodes.item.constructor('return this')().secret.length",
  };
  for (const char* path : kBorrowed) EXPECT_EQ(EvalIn(content, path), "<failed>") << path;
  EXPECT_EQ(EvalIn(content, "screen.constructor === Object && document.images.item.constructor === Function"), "true");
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

// A DIV of the test's page holding the markup.
HTMLElement* AddMarkup(HTMLDocument* document, const char16_t* markup) {
  HtmlToken token;
  InitTagToken(&token, kTagDiv);
  auto* div = new HTMLFlowElement(&token, document);
  document->GetBody()->AppendChild(div);
  div->SetInnerHTML(markup);
  return div;
}

// Collections outlive their roots: once the root has gone they are empty.
TEST_F(DomClassesTest, ACollectionWhoseRootHasGoneIsEmpty) {
  HTMLElement* div = AddMarkup(document_, u"<table id=\"t\"><tr id=\"r\"><td>a</td><td>b</td></tr></table>"
                                          u"<select id=\"s\"><option>x</option></select>");
  EXPECT_EQ(EvalIn(document_, "var t = document.getElementById('t'); window.rows = t.rows;"
                              "window.cells = t.rows[0].cells; window.options = document.getElementById('s').options;"
                              "window.kids = t.parentNode.childNodes; [rows.length, cells.length, options.length, kids.length].join()"),
            "1,2,1,2");
  // A shrinking collection moves objects: the collections follow theirs.
  JS::PrepareForFullGC(cx_);
  JS::NonIncrementalGC(cx_, JS::GCOptions::Shrink, JS::GCReason::API);
  EXPECT_EQ(EvalIn(document_, "[rows[0].id, cells.length, options[0].nodeName].join()"), "r,2,OPTION");
  document_->GetBody()->RemoveChild(div);
  delete div;
  JS::PrepareForFullGC(cx_);
  JS::NonIncrementalGC(cx_, JS::GCOptions::Shrink, JS::GCReason::API);
  EXPECT_EQ(EvalIn(document_, "[rows.length, rows[0], rows.item(0), cells.length, cells[1], options.length,"
                              " kids.length, kids[0], String(kids)].join()"),
            "0,,,0,,0,0,,[object HTMLCollection]");
  EXPECT_EQ(EvalIn(document_, "options[0] = null; options.length = 3; options.length"), "0");
}

// The event's fields in a key handler and a click handler, and a click
// handler removing its own element.
TEST_F(DomClassesTest, KeyAndClickFieldsAndAHandlerRemovingItsElement) {
  HTMLElement* div = AddMarkup(document_, u"<p id=\"k\">key</p>");
  ASSERT_EQ(EvalIn(document_, "var fields = function () { window.seen = [event.type, event.keyCode, event.repeat,"
                              " event.button, event.srcElement.id, event.x, event.clientY, event.offsetX, event.screenY,"
                              " event.fromElement === window, event.cancelBubble].join(); };"
                              "document.getElementById('k').attachEvent('onkeydown', fields);"
                              "document.getElementById('k').attachEvent('onclick', fields); 1"),
            "1");
  IdFinder finder(u"k");
  HTMLElement* target = document_->Walk(&finder, nullptr);
  ASSERT_NE(target, nullptr);
  EngineEvent key{};
  key.type = kEventKeyDown;
  key.x = 65;
  target->DispatchEvent(&key);
  EXPECT_EQ(EvalIn(document_, "seen"), "keydown,65,true,,k,65,0,65,0,true,false");
  EngineEvent click{};
  click.type = kEventClick;
  click.x = 10;
  click.y = 20;
  target->DispatchEvent(&click);
  EXPECT_EQ(EvalIn(document_, "seen"), "click,0,false,1,k,10,20,10,20,true,false");
  // Outside a handler the event has no element and no type.
  EXPECT_EQ(EvalIn(document_, "String(event.srcElement) + ' ' + event.type"), "null null");
  // A handler that takes its own element out of the page ends there.
  ASSERT_EQ(EvalIn(document_, "document.getElementById('k').attachEvent('onclick', function () {"
                              " window.before = event.srcElement.id; document.getElementById('k').parentNode.innerHTML = '';"
                              " window.after = event.srcElement; }); 1"),
            "1");
  EXPECT_EQ(target->DispatchEvent(&click), kEventElementGone);
  EXPECT_EQ(EvalIn(document_, "before + ' ' + typeof after"), "k undefined");
  EXPECT_EQ(div->GetFirstChild(), nullptr);
}

// A FRAMESET a script makes stays with the script: the page goes on
// showing its own content.
TEST_F(DomClassesTest, AScriptsFramesetDoesNotReplaceThePage) {
  EXPECT_EQ(EvalIn(document_, "var fs = new HTMLFrameSetElement(); fs.nodeName + ' ' + fs.cols"), "FRAMESET 1");
  EXPECT_EQ(document_->GetBody()->GetFrameSet(), nullptr);
}

// The form code's part: radios of one name in a ring, a SELECT's option
// count, a form's submission.  Here a stand-in links the radios of the page
// in document order.
HTMLElement* g_radios[4];
int g_radio_count = 0;
int32_t g_length_asked = -1;
int g_submits = 0;

HTMLElement* NextTestRadio(HTMLElement* radio) {
  for (int i = 0; i < g_radio_count; ++i) {
    if (g_radios[i] == radio) return g_radios[(i + 1) % g_radio_count];
  }
  return radio;
}
void SetTestLength(HTMLElement*, int32_t length) { g_length_asked = length; }
int SubmitTestForm(HTMLElement*) {
  ++g_submits;
  return 1;
}

TEST_F(DomClassesTest, RadioGroupsOptionCountsAndSubmitGoThroughTheFormCode) {
  const FormControlOperations* before = InstalledFormControlOperations();
  FormControlOperations operations;
  operations.NextRadio = NextTestRadio;
  operations.SetSelectLength = SetTestLength;
  operations.SubmitForm = SubmitTestForm;
  InstallFormControlOperations(&operations);
  AddMarkup(document_, u"<input type=\"radio\" name=\"pick\" id=\"pick\" value=\"a\">"
                       u"<input type=\"radio\" name=\"pick\" id=\"p2\" value=\"B\">"
                       u"<input type=\"radio\" name=\"pick\" id=\"p3\" value=\"c\">"
                       u"<form name=\"f\"><select name=\"s\"><option>x</option></select></form>");
  g_radio_count = 0;
  for (const char16_t* id : {u"pick", u"p2", u"p3"}) {
    IdFinder finder(id);
    g_radios[g_radio_count++] = document_->Walk(&finder, nullptr);
  }
  EXPECT_EQ(EvalIn(document_, "[String(pick), pick.length, pick[0].id, pick[2].id, pick[3], pick.namedItem('b').id,"
                              " typeof pick.namedItem('z'), pick === pick].join()"),
            "[object HTMLCollection],3,pick,p3,,p2,undefined,true");
  // A radio alone in its group is the element itself.
  g_radio_count = 1;
  EXPECT_EQ(EvalIn(document_, "typeof p2 + ' ' + p2.nodeName"), "object INPUT");
  EXPECT_EQ(EvalIn(document_, "document.f.s.options.length = 99999; document.f.s.options.length = -5.5; 1"), "1");
  EXPECT_EQ(g_length_asked, 32767);
  // A submission that replaces the page ends the script there.
  EXPECT_EQ(EvalIn(document_, "window.after = 0; document.f.submit(); window.after = 1"), "<failed>");
  EXPECT_EQ(g_submits, 1);
  EXPECT_EQ(EvalIn(document_, "after"), "0");
  InstallFormControlOperations(before);
}

}  // namespace
