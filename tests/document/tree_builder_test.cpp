#include "document/tree_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "document/element_factory.h"
#include "document/element_visitor.h"
#include "document/html_names.h"
#include "document/text_node.h"
#include "platform/service_hook.h"
#include "url/url.h"
#include "tests/document/tree_test_support.h"

namespace {

// A tree builder over a document's BODY, fed with writable copies of text.
struct BuilderRig {
  HTMLDocument document;
  TreeBuilder builder{document.GetBody()};
  HtmlTokenizer state;
  std::u16string buffer;

  BuilderRig() { InitTokenizerState(&state); }
  int32_t Write(const std::u16string& text, HtmlTokenizer* tokenizer = nullptr) {
    buffer = text;
    buffer.push_back(0);  // room for the tokens' terminators
    return builder.Write(&buffer[0], static_cast<int32_t>(text.size()),
                         tokenizer ? tokenizer : &state);
  }
};

HTMLElement* FindFirst(HTMLElement* root, int32_t type, int32_t skip = 0) {
  for (HTMLElement* e = root->GetFirstChild(); e; e = e->GetNextInPreOrder()) {
    if (e->GetElementType() == type && skip-- == 0) return e;
  }
  return nullptr;
}

TEST(TreeBuilderTest, WriteAnswersTheCharactersUsedAndWhy) {
  struct Case {
    const char16_t* text;
    int32_t used;
    int32_t status;
  };
  const Case cases[] = {
      {u"<b>bold", 7, TreeBuilder::kStatusDone},
      {u"x<a href=", 1, TreeBuilder::kStatusNeedMoreText},
      {u"a<", 1, TreeBuilder::kStatusNeedMoreText},
      {u"<!-- open", 9, TreeBuilder::kStatusDone},
      {u"", 0, TreeBuilder::kStatusDone},
  };
  for (const Case& c : cases) {
    BuilderRig rig;
    EXPECT_EQ(rig.Write(c.text), c.used) << Utf8(c.text);
    EXPECT_EQ(rig.builder.GetStatus(), c.status) << Utf8(c.text);
  }
  BuilderRig aborted;
  EXPECT_EQ(aborted.builder.Write(nullptr, 0, nullptr), 0);
  EXPECT_EQ(aborted.builder.GetStatus(), TreeBuilder::kStatusAborted);

  BuilderRig stopped;
  stopped.builder.SetFlags(TreeBuilder::kModeStopRequested);
  EXPECT_EQ(stopped.Write(u"<p>a"), 0);
  EXPECT_EQ(stopped.builder.GetStatus(), TreeBuilder::kStatusStopped);
}

TEST(TreeBuilderTest, TextWaitsForTheNextTag) {
  BuilderRig rig;
  rig.Write(u"<b>bold");
  EXPECT_EQ(BodyTree(&rig.document), "B\n");
  rig.Write(u"er</b>");
  EXPECT_EQ(BodyTree(&rig.document), "B\n  #text \"bolder\"\n");
}

TEST(TreeBuilderTest, OpenElementsCarryTheOpenFlagUntilClosed) {
  HTMLDocument document;
  HTMLElement* body = document.GetBody();
  {
    TreeBuilder builder(body);
    HtmlTokenizer state;
    InitTokenizerState(&state);
    std::u16string text = u"<div><span>x</span><b>y";
    text.push_back(0);
    builder.Write(&text[0], static_cast<int32_t>(text.size() - 1), &state);
    EXPECT_EQ(builder.GetDepth(), 2);
    HTMLElement* div = body->GetFirstChild();
    EXPECT_NE(body->GetFlags() & kFlagOpenInBuilder, 0u);
    EXPECT_NE(div->GetFlags() & kFlagOpenInBuilder, 0u);
    EXPECT_EQ(div->GetFirstChild()->GetFlags() & kFlagOpenInBuilder, 0u);  // the closed SPAN
    EXPECT_EQ(builder.GetCurrentElement()->GetElementType(), kElementBold);
  }
  // The builder's end closes everything, the root included.
  EXPECT_EQ(body->GetFlags() & kFlagOpenInBuilder, 0u);
  EXPECT_EQ(body->GetFirstChild()->GetFlags() & kFlagOpenInBuilder, 0u);
}

// Outside PRE every run of whitespace becomes one space and references are
// decoded after that, wherever the runs and references fall among the units
// and however the text is cut into writes.
TEST(TreeBuilderTest, TextRunsCollapseAndDecodeWhereverTheyFall) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"abcdefgh", "abcdefgh"},
      {std::string("ab\0cdefg\0", 9), "ab\xEF\xBF\xBD" "cdefg\xEF\xBF\xBD"},
      {std::string("\0 \0  x", 6), "\xEF\xBF\xBD \xEF\xBF\xBD x"},
      {"abcd  efgh", "abcd efgh"},
      {"abc\t\n\f\v\r defg", "abc defg"},
      {"ab      cd      ef", "ab cd ef"},
      {"a&amp;bcdefgh", "a&bcdefgh"},
      {"abcdefg&lt;", "abcdefg<"},
      {"abc&#32;&#32;def", "abc  def"},
      {"abcdefgh   ", "abcdefgh "},
      {"&amp;&amp;&amp;&amp;", "&&&&"},
      {"a!#$%()*+,-./0123456789:;<>", "a!#$%()*+,-./0123456789:;<>"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      SCOPED_TRACE(c.text + " cut at " + std::to_string(cut));
      HTMLDocument document;
      WritePage(&document, {"<p>" + text.substr(0, cut), text.substr(cut) + "</p>"});
      HTMLElement* p = FindFirst(document.GetBody(), kElementParagraph);
      ASSERT_NE(p, nullptr);
      std::string shown;
      for (HTMLElement* child = p->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->GetElementType() == kElementTextNode) {
          shown += Utf8(static_cast<HTMLTextNode*>(child)->GetText());
        }
      }
      EXPECT_EQ(shown, c.shown);
    }
  }
}

// The white space after a closing tag is dropped where a line starts: after
// a block (closed itself, or passed when an inline element around it
// closes), after the elements whose end always starts one, and not after
// inline elements.  A line break that a reference decodes ends its text
// node, as one in PRE does; one in the page's text is collapsed.
TEST(TreeBuilderTest, ALineStartsAfterBlocksAndDecodedLineBreaksEndTextNodes) {
  const struct {
    const char* html;
    const char* tree;
  } cases[] = {
      {"<p>a</p> b", "P\n  #text \"a\"\n#text \"b\"\n"},
      {"<span>a</span> b", "SPAN\n  #text \"a\"\n#text \" b\"\n"},
      {"<div>a</div> b", "DIV\n  #text \"a\"\n#text \"b\"\n"},
      {"<b>a</b> <i>c</i>", "B\n  #text \"a\"\n#text \" \"\nI\n  #text \"c\"\n"},
      {"<ul><li>a</ul> b", "UL\n  LI\n    #text \"a\"\n#text \"b\"\n"},
      {"<center><span>a</center> b", "CENTER\n  SPAN\n    #text \"a\"\n#text \"b\"\n"},
      {"<span><div>a</span> b", "SPAN\n  DIV\n    #text \"a\"\n    #text \" b\"\n"},
      {"<a href=x>a</a> b", "A href=\"x\"\n  #text \"a\"\n#text \" b\"\n"},
      {"<form>a</form> b", "FORM\n  #text \"a\"\n#text \" b\"\n"},
      {"<br> b", "BR\n#text \"b\"\n"},
      {"<hr> b", "HR\n#text \"b\"\n"},
      {"<b>a</b><p> b", "B\n  #text \"a\"\nP\n  #text \"b\"\n"},
      {"x&#10;y z", "#text \"x\\n\"\n#text \"y z\"\n"},
      {"x&#13;&#10;y", "#text \"x\"\n#text \"\r\\n\"\n#text \"y\"\n"},
      {"x\ny\r\nz", "#text \"x y z\"\n"},
      {"<pre>x\ny</pre>", "PRE\n  #text \"x\\n\"\n  #text \"y\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    HTMLDocument document;
    WritePage(&document, {c.html});
    EXPECT_EQ(BodyTree(&document), c.tree);
  }
}

// The lines of a PRE are made into nodes as writes finish them; wherever the
// writes end, the nodes are those of the whole text.
TEST(TreeBuilderTest, PreLinesAreTheSameNodesHoweverTheTextIsWritten) {
  const std::string page =
      "<pre>a &amp; b\r\nline &lt;two&gt;\rthree&#10;four\n\n  end\r</pre>x\n<pre>\nlast";
  HTMLDocument whole;
  WritePage(&whole, {page});
  const std::string expected = BodyTree(&whole);
  EXPECT_NE(expected.find("#text \"a & b\\n\""), std::string::npos) << expected;
  for (size_t size = 1; size < page.size(); ++size) {
    std::vector<std::string> pieces;
    for (size_t at = 0; at < page.size(); at += size) pieces.push_back(page.substr(at, size));
    HTMLDocument document;
    WritePage(&document, pieces);
    EXPECT_EQ(BodyTree(&document), expected) << "pieces of " << size;
  }
  // A line of 256 KB written one character at a time: each write searches
  // only what it added for the end of a line, not the whole line again.
  std::string line(1 << 18, 'x');
  std::vector<std::string> pieces = {"<pre>a\n"};
  for (char c : line) pieces.emplace_back(1, c);
  pieces.push_back("\nb</pre>");
  HTMLDocument document;
  auto began = std::chrono::steady_clock::now();
  WritePage(&document, pieces);
  // Searched once it takes milliseconds; searched again for every character
  // it took 18 s.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  EXPECT_EQ(BodyTree(&document),
            "PRE\n  #text \"a\\n\"\n  #text \"" + line + "\\n\"\n  #text \"b\"\n");
}

TEST(TreeBuilderTest, AParagraphRootTakesNoSecondParagraph) {
  HTMLDocument document;
  HtmlToken tag;
  InitTagToken(&tag, kTagP);
  HTMLElement* p = MakeElementForTag(&tag, &document);
  document.GetBody()->AppendChild(p);
  {
    TreeBuilder builder(p);
    HtmlTokenizer state;
    InitTokenizerState(&state);
    std::u16string text = u"a<p>b<hr>c";
    text.push_back(0);
    builder.Write(&text[0], static_cast<int32_t>(text.size() - 1), &state);
    builder.FlushText();
  }
  EXPECT_EQ(BodyTree(&document), "P\n  #text \"a\"\n  #text \"b\"\n  #text \"c\"\n");
}

TEST(TreeBuilderTest, EachTagMakesTheElementOfItsClass) {
  struct Case {
    const char* html;
    int32_t type;
    int display_kind;
  };
  const Case cases[] = {
      {"<a href=x>", kElementAnchor, kDisplayInlineFlow},
      {"<address>", kElementAddress, kDisplayBlock},
      {"<b>", kElementBold, kDisplayInlineFlow},
      {"<big>", kElementBig, kDisplayInlineFlow},
      {"<blockquote>", kElementBlockquote, kDisplayBlock},
      {"<br>", kElementGeneric, kDisplayLineBreak},
      {"<center>", kElementCenter, kDisplayBlock},
      {"<tt>", kElementCode, kDisplayInlineFlow},
      {"<dl>", kElementDl, kDisplayBlock},
      {"<div>", kElementDiv, kDisplayBlock},
      {"<font size=+1>", kElementFont, kDisplayInlineFlow},
      {"<form>", kElementForm, kDisplayInlineFlow},
      {"<h3>", kElementHeading, kDisplayBlock},
      {"<hr>", kElementGeneric, kDisplayAtomicInline},
      {"<var>", kElementItalic, kDisplayInlineFlow},
      {"<img src=i.png>", kElementImg, kDisplayAtomicInline},
      {"<input>", kElementTextInput, kDisplayAtomicInline},
      {"<input type=hidden>", kElementHiddenInput, kDisplayNone},
      {"<input type=IMAGE>", kElementImg, kDisplayAtomicInline},
      {"<input type=radio>", kElementRadioInput, kDisplayAtomicInline},
      {"<label>", kElementLabel, kDisplayInlineFlow},
      {"<menu>", kElementList, kDisplayBlock},
      {"<map name=m>", kElementMap, kDisplayNone},
      {"<nobr>", kElementNobr, kDisplayInlineFlow},
      {"<p>", kElementParagraph, kDisplayBlock},
      {"<pre>", kElementPre, kDisplayBlock},
      {"<strike>", kElementStrike, kDisplayInlineFlow},
      {"<select>", kElementSelect, kDisplayAtomicInline},
      {"<spacer>", kElementSpacer, kDisplayAtomicInline},
      {"<span>", kElementSpan, kDisplayInlineFlow},
      // A table lays out as a block until tables have a layout of their own.
      {"<table>", kElementTable, kDisplayBlock},
      {"<textarea>", kElementTextArea, kDisplayAtomicInline},
      {"<frameset>", kElementFrameSet, kDisplayFrameset},
      {"<iframe>", kElementIFrame, kDisplayAtomicInline},
      {"<script>", kElementScript, kDisplayNone},
  };
  for (const Case& c : cases) {
    BuilderRig rig;
    rig.Write(U16(c.html));
    HTMLElement* element = rig.document.GetBody()->GetFirstChild();
    ASSERT_NE(element, nullptr) << c.html;
    EXPECT_EQ(element->GetElementType(), c.type) << c.html;
    EXPECT_EQ(element->GetDisplayKind(), c.display_kind) << c.html;
    EXPECT_EQ(IsContainerType(c.type) != 0, element->GetElementType() != kElementGeneric &&
                                                 IsContainerType(element->GetElementType()))
        << c.html;
  }
  for (const char* nothing : {"<input type=file>", "<input type=foo>", "<tbody>", "<blink>"}) {
    BuilderRig rig;
    rig.Write(U16(nothing));
    EXPECT_EQ(rig.document.GetBody()->GetFirstChild(), nullptr) << nothing;
  }
}

TEST(TreeBuilderTest, FormControlsJoinTheOpenForm) {
  HTMLDocument document;
  WritePage(&document, {"<form name=f><table><tr><td><input name=a><select name=s>"
                        "<option>o</select><input type=image name=i></table>"
                        "<input type=hidden name=h></form><input name=after>"});
  auto* form = static_cast<HTMLFormElement*>(FindFirst(document.GetBody(), kElementForm));
  ASSERT_NE(form, nullptr);
  std::vector<std::string> names;
  for (int32_t i = 0; i < form->GetControlCount(); ++i) {
    names.push_back(Utf8(form->GetControl(i)->GetName()));
    EXPECT_EQ(form->GetControl(i)->GetForm(), form);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a", "s", "i", "h"}));
  HTMLElement* option = FindFirst(document.GetBody(), kElementOption);
  EXPECT_EQ(option->GetForm(), form);
  HTMLElement* after = FindFirst(document.GetBody(), kElementTextInput, 1);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(Utf8(after->GetName()), "after");
  EXPECT_EQ(after->GetForm(), nullptr);

  // A control that goes leaves the list; a form that goes leaves its
  // controls without a form.
  HTMLElement* first = form->GetControl(0);
  first->GetParent()->RemoveChild(first);
  delete first;
  EXPECT_EQ(form->GetControlCount(), 3);
  HTMLElement* hidden = FindFirst(document.GetBody(), kElementHiddenInput);
  hidden->GetParent()->RemoveChild(hidden);
  form->GetParent()->RemoveChild(form);
  delete form;
  EXPECT_EQ(hidden->GetForm(), nullptr);
  delete hidden;
}

TEST(TreeBuilderTest, ListItemsAreNumberedWithinTheirList) {
  HTMLDocument document;
  WritePage(&document, {"<ol start=5><li>a<li>b<ul><li>n1<li>n2</ul><li value=20>c<li>d</ol>"
                        "<ul><li>e<table><tr><td><li>in table</table></ul><li>no list"});
  std::vector<int32_t> ordinals;
  for (HTMLElement* e = document.GetBody()->GetFirstChild(); e; e = e->GetNextInPreOrder()) {
    if (e->GetElementType() == kElementLi) {
      ordinals.push_back(static_cast<HTMLListItemElement*>(e)->GetOrdinal());
    }
  }
  EXPECT_EQ(ordinals, (std::vector<int32_t>{5, 6, 1, 2, 20, 21, 1, 1, 1}));
}

TEST(TreeBuilderTest, TextAreaAndOptionTextIsCollectedSeparately) {
  HTMLDocument document;
  WritePage(&document, {"<textarea>a &amp;  b\n</textarea><textarea>x<i>y</i></textarea>"
                        "<select><option> one &amp;\n two&nbsp; <option>last</select>"
                        "<select><option><div>blocked</option>next</select>"});
  HTMLElement* first = FindFirst(document.GetBody(), kElementTextArea);
  EXPECT_EQ(Utf8(first->GetValue()), "a &  b\n");
  EXPECT_EQ(Utf8(first->GetDefaultValue()), "a &  b\n");
  EXPECT_EQ(FindFirst(document.GetBody(), kElementTextArea, 1)->GetValue(), nullptr);
  std::vector<std::string> texts;
  for (HTMLElement* e = document.GetBody()->GetFirstChild(); e; e = e->GetNextInPreOrder()) {
    if (e->GetElementType() == kElementOption) {
      texts.push_back(Utf8(static_cast<HTMLOptionElement*>(e)->GetText()));
    }
  }
  // The DIV keeps the last OPTION from being closed by its end tag; its
  // text still ends there, so "next" is page text again.
  EXPECT_EQ(texts, (std::vector<std::string>{" one & two ", "last", "blocked"}));
  EXPECT_NE(BodyTree(&document).find("#text \"next\""), std::string::npos);
}

TEST(TreeBuilderTest, TitleIsCollectedAndCleaned) {
  struct Case {
    const char* html;
    const char* title;
  };
  const Case cases[] = {
      {"<title>A&amp;B</title>", "A&B"},
      {"<title> A\nB </title>", " A B "},
      {"<title>a<b>c</b></title>", "ac"},
      {"<title></title>", ""},
      {"<title>x&nbsp;y\t&#10;z</title>", "x y z"},
  };
  for (const Case& c : cases) {
    HTMLDocument document;
    WritePage(&document, {c.html});
    EXPECT_EQ(Utf8(document.GetTitle()), c.title) << c.html;
  }
  HTMLDocument untitled;
  WritePage(&untitled, {"<p>no title"});
  EXPECT_EQ(untitled.GetTitle(), nullptr);
}

// The services of later subsystems, recorded.
struct ServiceLog {
  std::vector<std::string> calls;
  static ServiceLog*& Current() {
    static ServiceLog* current = nullptr;
    return current;
  }
  ServiceLog() {
    Current() = this;
    static const TreeBuilderServices services = {
        [](StyleEngine*, const char16_t* text, const Url*, int) {
          Current()->calls.push_back("sheet " + Utf8(text));
        },
        [](StyleEngine*) { Current()->calls.push_back("begin sheet"); },
        [](const char16_t* host, const char16_t* path, const char16_t* cookie) {
          Current()->calls.push_back("cookie " + Utf8(host) + " " + Utf8(path) + " " +
                                     Utf8(cookie));
        },
        [](HTMLDocument*, const char16_t* url, int32_t delay) {
          Current()->calls.push_back("navigate " + Utf8(url) + " " + std::to_string(delay));
        },
        [](StyleEngine*, const Url*, int32_t) -> LoadJob* {
          Current()->calls.push_back("style load");
          return nullptr;
        },
    };
    SetTreeBuilderServices(&services);
  }
  ~ServiceLog() {
    SetTreeBuilderServices(&kNoTreeBuilderServices);
    Current() = nullptr;
  }
};

TEST(TreeBuilderTest, MetaElementsReachTheirServices) {
  struct Case {
    const char* html;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"<meta http-equiv=refresh content=\"5; url=next.html\">", {"navigate next.html 5000"}},
      {"<meta http-equiv=REFRESH content=\"2,URL= a.html?x=1&amp;y=2\">",
       {"navigate a.html?x=1&y=2 2000"}},
      {"<meta http-equiv=refresh content=5>", {"navigate (null) 5000"}},
      {"<meta http-equiv=refresh content=0>", {}},
      {"<meta http-equiv=refresh content=\"0;url=now.html\">", {"navigate now.html 0"}},
      {"<meta http-equiv=Set-Cookie content=\"a=b; path=/\">",
       {"cookie example.com /dir/page.html a=b; path=/"}},
      {"<meta name=refresh content=5>", {}},
      {"<meta http-equiv=refresh>", {}},
      // STYLE text goes to the document's style engine; a LINK needs a
      // browser to load it.
      {"<style>p{}</style><link rel=stylesheet href=s.css>", {"sheet p{}", "begin sheet"}},
  };
  for (const Case& c : cases) {
    ServiceLog log;
    HTMLDocument document;
    Url url(u"http://example.com/dir/page.html");
    document.SetURL(&url);
    WritePage(&document, {c.html});
    EXPECT_EQ(log.calls, c.calls) << c.html;
  }
}

// A page that needs a service nobody installed names the missing hook: one
// line in release builds (the page is still built), a stop in debug builds.
TEST(TreeBuilderTest, APageNeedingAServiceNobodyInstalledNamesTheHook) {
  const bool fatal = GetMissingHookIsFatal();
  SetMissingHookIsFatal(false);
  SetTreeBuilderServices(nullptr);
  SetScriptElementOperations(nullptr);
  testing::internal::CaptureStderr();
  HTMLDocument document;
  Url url(u"http://example.com/");
  document.SetURL(&url);
  WritePage(&document, {"<meta http-equiv=refresh content=5><script>x</script><p>kept"});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("the tree builder services hook was needed but never installed"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("the script element operations hook"), std::string::npos) << err;
  EXPECT_NE(BodyTree(&document).find("#text \"kept\""), std::string::npos);

  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        SetMissingHookIsFatal(true);
        HTMLDocument fresh;
        WritePage(&fresh, {"<script>x</script>"});
      },
      "script element operations hook was needed but never installed");
  SetTreeBuilderServices(&kNoTreeBuilderServices);
  SetScriptElementOperations(&kNoScriptElementOperations);
  SetMissingHookIsFatal(fatal);
}

TEST(TreeBuilderTest, AScriptIsFinishedAtItsEndTagAndWaitedFor) {
  FakeScriptLayer layer;
  layer.run_answer = 2;  // the script keeps waiting
  layer.run = [&layer](FakeScript*) -> int32_t { return layer.run_answer; };
  BuilderRig rig;
  EXPECT_EQ(rig.Write(u"<script>a < b</script>rest"), 22);
  EXPECT_EQ(rig.builder.GetStatus(), TreeBuilder::kStatusWaitingForScript);
  auto* script = static_cast<HTMLScriptElement*>(rig.document.GetBody()->GetFirstChild());
  ASSERT_NE(script->GetScript(), nullptr);
  EXPECT_EQ(reinterpret_cast<FakeScript*>(script->GetScript())->source, u"a < b");
  EXPECT_EQ(script->GetFirstChild(), nullptr);  // the source left the tree
  EXPECT_EQ(layer.compiled, 1);
  EXPECT_EQ(rig.builder.PollWaitingScript(), -1);
  layer.run_answer = 0;
  EXPECT_EQ(rig.builder.PollWaitingScript(), 0);
  EXPECT_EQ(script->GetScript(), nullptr);
  EXPECT_EQ(layer.aborted, 1);
  // Finishing again makes a new script only once more text could run; the
  // external SCRIPT of a document without a browser loads nothing.
  EXPECT_EQ(rig.Write(u"<script src=x.js>ignored</script>"), 33);
  auto* external = static_cast<HTMLScriptElement*>(rig.document.GetBody()->GetLastChild());
  EXPECT_EQ(external->GetSrc(), nullptr);
  EXPECT_NE(external->GetFirstChild(), nullptr);
}

TEST(TreeBuilderTest, WithoutAScriptLayerScriptsKeepTheirText) {
  HTMLDocument document;
  WritePage(&document, {"<script>var a = '<b>';</script>after"});
  EXPECT_EQ(BodyTree(&document),
            "SCRIPT\n  #text \"var a = '<b>';\"\n#text \"after\"\n");
}

}  // namespace

// More elements than a restyle does at once while an unseen page is written.
std::string LongPageStart() {
  std::string divs;
  for (uint32_t i = 0; i <= kRestyleAtOnceLimit; ++i) divs += "<div></div>";
  return divs;
}

// A BODY tag restyles the page only when it changes the BODY, and a page
// nothing looks at while it is parsed is restyled once, when its parse ends.
// A style cache filled between two parses over the same BODY shows which
// happened.
TEST(TreeBuilderTest, BodyTagsRestyleOnceAndOnlyWhenTheyChangeSomething) {
  struct Case {
    const char* first_body;
    const char* later_body;
    bool restyled;
  };
  const Case cases[] = {
      {"<body bgcolor=white>", "<body bgcolor=red>", true},
      {"<body bgcolor=white>", "<body bgcolor=white>", false},
      {"<body bgcolor=white text=black>", "<body bgcolor=white text=black>", false},
      {"<body bgcolor=white>", "<body>", false},
      {"<body class=a>", "<body class=b>", true},
      {"<body style='color:red'>", "<body style='color:red'>", true},
  };
  InstallWriteStack();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first_body) + " then " + c.later_body);
    HTMLDocument document;
    WritePage(&document, {LongPageStart() + c.first_body + "<p>a</p>"});
    HTMLElement* p = FindFirst(document.GetBody(), kElementParagraph);
    ASSERT_NE(p, nullptr);
    p->SetFlags(kFlagFontEntryCached);
    ASSERT_EQ(document.OpenWriteStream(), 0);
    std::u16string later = U16(c.later_body) + u"<p>b</p>" + U16(c.later_body);
    document.WriteText(later.data(), static_cast<int32_t>(later.size()));
    // Nothing can look at the page between its writes: the restyle waits.
    EXPECT_TRUE(p->GetFlags() & kFlagFontEntryCached);
    document.CloseWriteStream();
    EXPECT_EQ((p->GetFlags() & kFlagFontEntryCached) == 0, c.restyled);
  }
}

// When a changed BODY and a restyle of the whole page both wait for the end
// of an unseen page, the page's restyle reaches what the BODY's would have:
// the elements written before and after the BODY tag.
TEST(TreeBuilderTest, AChangedBodyAndAPageRestyleWaitingTogetherRestyleEveryElement) {
  InstallWriteStack();
  for (bool page_restyle : {false, true}) {
    SCOPED_TRACE(page_restyle ? "with a page restyle" : "the BODY's alone");
    HTMLDocument document;
    WritePage(&document, {LongPageStart() + "<body bgcolor=white><p>a</p>"});
    HTMLElement* first = FindFirst(document.GetBody(), kElementParagraph);
    ASSERT_NE(first, nullptr);
    first->SetFlags(kFlagFontEntryCached);
    ASSERT_EQ(document.OpenWriteStream(), 0);
    std::u16string later = u"<p>b</p><body bgcolor=red><p>c</p>";
    document.WriteText(later.data(), static_cast<int32_t>(later.size()));
    if (page_restyle) document.RestyleAll();
    HTMLElement* second = first->GetNextSibling();
    ASSERT_NE(second, nullptr);
    second->SetFlags(kFlagFontEntryCached);
    EXPECT_TRUE(first->GetFlags() & kFlagFontEntryCached);
    document.CloseWriteStream();
    EXPECT_FALSE(first->GetFlags() & kFlagFontEntryCached);
    EXPECT_FALSE(second->GetFlags() & kFlagFontEntryCached);
    EXPECT_FALSE(document.IsRestylePending());
  }
}

// A restyle of the whole page asked for while a page nothing looks at is
// written (a style sheet read from each STYLE element) happens once, when
// the writing ends; with no writing it happens at once.
TEST(TreeBuilderTest, PageRestylesWaitForTheEndOfAnUnseenPage) {
  InstallWriteStack();
  HTMLDocument document;
  ASSERT_EQ(document.OpenWriteStream(), 0);
  std::u16string page = U16(LongPageStart()) + u"<p>a</p>";
  document.WriteText(page.data(), static_cast<int32_t>(page.size()));
  HTMLElement* p = FindFirst(document.GetBody(), kElementParagraph);
  ASSERT_NE(p, nullptr);
  p->SetFlags(kFlagFontEntryCached);
  document.RestyleAll();
  document.RestyleAll();
  EXPECT_TRUE(p->GetFlags() & kFlagFontEntryCached);
  EXPECT_TRUE(document.IsRestylePending());
  document.CloseWriteStream();
  EXPECT_FALSE(p->GetFlags() & kFlagFontEntryCached);
  p->SetFlags(kFlagFontEntryCached);
  document.RestyleAll();
  EXPECT_FALSE(p->GetFlags() & kFlagFontEntryCached);
}

// While the page written holds only a few elements (a style sheet or a BODY
// tag in its head), its restyle happens at once and nothing waits for the
// end of the writing; the elements written after it are restyled by nothing.
TEST(TreeBuilderTest, RestylesOfAnUnseenPageWithFewElementsYetHappenAtOnce) {
  InstallWriteStack();
  for (bool body_tag : {false, true}) {
    SCOPED_TRACE(body_tag ? "a changed BODY" : "a page restyle");
    HTMLDocument document;
    ASSERT_EQ(document.OpenWriteStream(), 0);
    std::u16string start = u"<p>a</p>";
    document.WriteText(start.data(), static_cast<int32_t>(start.size()));
    HTMLElement* p = FindFirst(document.GetBody(), kElementParagraph);
    ASSERT_NE(p, nullptr);
    p->SetFlags(kFlagFontEntryCached);
    if (body_tag) {
      std::u16string tag = u"<body bgcolor=red>";
      document.WriteText(tag.data(), static_cast<int32_t>(tag.size()));
    } else {
      document.RestyleAll();
    }
    EXPECT_FALSE(p->GetFlags() & kFlagFontEntryCached);
    EXPECT_FALSE(document.IsRestylePending());
    std::u16string rest = U16(LongPageStart()) + u"<p>b</p>";
    document.WriteText(rest.data(), static_cast<int32_t>(rest.size()));
    HTMLElement* later = p->GetNextSibling();
    ASSERT_NE(later, nullptr);
    p->SetFlags(kFlagFontEntryCached);
    later->SetFlags(kFlagFontEntryCached);
    document.CloseWriteStream();
    EXPECT_TRUE(p->GetFlags() & kFlagFontEntryCached);
    EXPECT_TRUE(later->GetFlags() & kFlagFontEntryCached);
  }
}
