#include "document/write_stack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "document/html_names.h"
#include "document/text_node.h"
#include "platform/charset.h"
#include "tests/document/tree_test_support.h"

namespace {

TEST(WriteStackTest, ScriptOutputIsParsedWhereTheScriptStands) {
  struct Case {
    const char* name;
    std::vector<std::string> page;
    std::string expected;
  };
  const Case cases[] = {
      {"written text joins the page's text",
       {"<script><p>a</script>b</p>"},
       "SCRIPT\nP\n  #text \"ab\"\n"},
      {"a tag written in two calls",
       {"<script><b|>x</script>"},
       "SCRIPT\nB\n  #text \"x\"\n"},
      {"an unfinished tag goes in front of the rest of the page",
       {"<script><i</script>>y</i>z"},
       "SCRIPT\nI\n  #text \"y\"\n#text \"z\"\n"},
      {"a script written by a script runs before the page goes on",
       {"<script><script>y</scr|ipt></script>v"},
       "SCRIPT\nSCRIPT\n#text \"yv\"\n"},
      {"the page cut inside the script and after it",
       {"<scr", "ipt><p>a</scr", "ipt>b", "</p>"},
       "SCRIPT\nP\n  #text \"ab\"\n"},
  };
  for (const Case& c : cases) {
    FakeScriptLayer layer;
    HTMLDocument document;
    WritePage(&document, c.page);
    EXPECT_EQ(BodyTree(&document), c.expected) << c.name;
    for (int32_t answer : layer.write_answers) EXPECT_GE(answer, 0) << c.name;
  }
}

// A script that writes a script ... up to the nesting limit: the write of the
// eleventh level is refused and its text is lost.
TEST(WriteStackTest, TheEleventhLevelIsRefused) {
  FakeScriptLayer layer;
  layer.run = [&layer](FakeScript* script) -> int32_t {
    int n = std::stoi(std::string(script->source.begin(), script->source.end()));
    if (n > 0) {
      std::u16string text = U16("<script>" + std::to_string(n - 1) + "</script>");
      layer.write_answers.push_back(
          script->document->WriteText(text.data(), static_cast<int32_t>(text.size())));
    }
    return 0;
  };
  HTMLDocument document;
  WritePage(&document, {"<script>10</script>after"});
  // The innermost write answers first: level 11 was refused, levels 10
  // down to 2 were taken.
  ASSERT_EQ(layer.write_answers.size(), 10u);
  EXPECT_EQ(layer.write_answers[0], -1);
  for (size_t i = 1; i < 10; ++i) EXPECT_GT(layer.write_answers[i], 0) << i;
  std::string tree = BodyTree(&document);
  EXPECT_NE(tree.find("#text \"after\""), std::string::npos);
  EXPECT_EQ(layer.created, 10);
}

TEST(WriteStackTest, UnusedTextWaitsForTheNextWrite) {
  HTMLDocument document;
  InstallWriteStack();
  ASSERT_EQ(document.OpenWriteStream(), 0);
  // The whole text is taken even though the tag cannot be finished yet.
  EXPECT_EQ(document.Write(u"x<a href="), 9);
  EXPECT_EQ(document.Write(u"\"h\">y</a>"), 9);
  EXPECT_EQ(document.WriteLine(u"z"), 2);
  document.CloseWriteStream();
  EXPECT_EQ(BodyTree(&document), "#text \"x\"\nA href=\"h\"\n  #text \"y\"\n#text \"z \"\n");
  EXPECT_EQ(document.Write(u"late"), -1);
}

TEST(WriteStackTest, DeletionDuringAWriteWaitsForTheWriteToUnwind) {
  FakeScriptLayer layer;
  HTMLDocument document;
  InstallWriteStack();
  WriteStack* stack = new WriteStack(document.GetBody());
  int32_t late_answer = 0;
  layer.run = [&](FakeScript*) -> int32_t {
    stack->Delete();
    EXPECT_EQ(stack->GetWriteFlags() & WriteStack::kFlagDeleteRequested,
              WriteStack::kFlagDeleteRequested);
    late_answer = stack->WriteString(u"<b>late</b>");
    return 0;
  };
  // The stack is deleted when this write unwinds; the text after the script
  // is not parsed.
  EXPECT_EQ(stack->WriteString(u"<p>a<script>s</script><i>rest</i>"), -1);
  EXPECT_EQ(late_answer, -1);
  EXPECT_EQ(BodyTree(&document), "P\n  #text \"a\"\n  SCRIPT\n");
  // The open P was closed when the stack went.
  EXPECT_EQ(document.GetBody()->GetFirstChild()->GetFlags() & kFlagOpenInBuilder, 0u);
}

TEST(WriteStackTest, PendingTextIsFlushedWhenThePageEnds) {
  HTMLDocument document;
  InstallWriteStack();
  WriteStack* stack = new WriteStack(document.GetBody());
  EXPECT_EQ(stack->WriteString(u"<b>bold</b> tail <"), 18);
  // The "<" may begin a tag: it waits in the level's buffer and is dropped
  // with the stack; the text before it becomes a node.
  EXPECT_EQ(stack->GetPendingLength(1), 1);
  stack->Delete();
  EXPECT_EQ(BodyTree(&document), "B\n  #text \"bold\"\n#text \" tail \"\n");
}

TEST(WriteStackTest, ACharsetChangeEndsTheWriteWithTheCharactersUsed) {
  HTMLDocument document;
  InstallWriteStack();
  WriteStack* stack = new WriteStack(document.GetBody());
  std::u16string page =
      u"<p>x<meta http-equiv=Content-Type content='text/html; charset=iso-8859-1'>rest";
  int32_t meta_end = static_cast<int32_t>(page.find(u"rest"));
  EXPECT_EQ(stack->Write(page.data(), static_cast<int32_t>(page.size())), meta_end);
  EXPECT_EQ(stack->GetPendingLength(1), 0);
  EXPECT_EQ(document.GetCharset(), CharsetIdFromName("iso-8859-1"));
  // The same charset again changes nothing and does not stop the builder.
  EXPECT_EQ(stack->Write(page.data(), static_cast<int32_t>(page.size())),
            static_cast<int32_t>(page.size()));
  stack->Delete();
}

// However a page is cut into writes, the tree is the same.
TEST(WriteStackTest, TheTreeDoesNotDependOnHowThePageIsCut) {
  const std::string page =
      "<html><head><title>T &amp; t</title></head><body>\n"
      "<p>one <b>two</b> three<p>four<!-- a <p> comment -->five\n"
      "<table>lost<tr><td>cell<td>cell2<tr>after</table>\n"
      "<ul><li>a<li>b<ol><li>c</ol></ul><pre>x  y\r\nz</pre>\n"
      "<script>if (a < b) x = '</p>';</script><style>p{}</style>"
      "<form><select><option>o1<option>o2</select><textarea>t&lt;</textarea></form>"
      "<noscript>gone</noscript>&copy;&#x263A;&unknown; <a href='x?a=1&amp;b=2'>link</a>";
  HTMLDocument whole;
  WritePage(&whole, {page});
  const std::string expected = BodyTree(&whole);
  ASSERT_NE(whole.GetTitle(), nullptr);
  std::mt19937 random(1234);
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> pieces;
    for (size_t at = 0; at < page.size();) {
      size_t n = 1 + random() % (round < 20 ? 3 : 40);
      pieces.push_back(page.substr(at, n));
      at += n;
    }
    HTMLDocument cut;
    WritePage(&cut, pieces);
    ASSERT_EQ(BodyTree(&cut), expected) << "round " << round;
    EXPECT_EQ(Utf8(cut.GetTitle()), "T & t");
  }
}

}  // namespace

namespace {

int MaxDepth(HTMLElement* root) {
  int deepest = 0;
  for (HTMLElement* e = root->GetFirstChild(); e; e = e->GetNextInPreOrder()) {
    int depth = 0;
    for (HTMLElement* p = e; p && p != root; p = p->GetParent()) ++depth;
    if (depth > deepest) deepest = depth;
  }
  return deepest;
}

int CountText(HTMLElement* root, const char16_t* text) {
  int count = 0;
  for (HTMLElement* e = root->GetFirstChild(); e; e = e->GetNextInPreOrder()) {
    if (e->GetElementType() == kElementTextNode &&
        std::u16string(static_cast<HTMLTextNode*>(e)->GetText()) == text) {
      ++count;
    }
  }
  return count;
}

// Malformed pages lose nothing but what the depth rule says, and stay
// shallow however deep their markup nests.
TEST(WriteStackTest, BadInputLosesNothingAndStaysShallow) {
  {
    std::string page;
    for (int i = 0; i < 10000; ++i) page += "<div><b>x</b>";
    HTMLDocument document;
    WritePage(&document, {page});
    EXPECT_EQ(CountText(document.GetBody(), u"x"), 10000);
    EXPECT_LE(MaxDepth(document.GetBody()), 31);
  }
  {
    std::string page;
    for (int i = 0; i < 3000; ++i) page += "<table><tr><td>y";
    for (int i = 0; i < 3000; ++i) page += "<table>z<br>w<hr><i>v</i>";
    HTMLDocument document;
    WritePage(&document, {page});
    EXPECT_EQ(CountText(document.GetBody(), u"y"), 3000);
    EXPECT_EQ(CountText(document.GetBody(), u"z"), 3000);
    EXPECT_EQ(CountText(document.GetBody(), u"v"), 3000);
    EXPECT_LE(MaxDepth(document.GetBody()), 64);
  }
  {
    // A megabyte without a tag, written as the page loader does.
    std::string page(1 << 20, 'a');
    for (size_t i = 100; i < page.size(); i += 100) page[i] = ' ';
    std::vector<std::string> pieces;
    for (size_t at = 0; at < page.size(); at += 8192) pieces.push_back(page.substr(at, 8192));
    HTMLDocument document;
    WritePage(&document, pieces);
    HTMLElement* text = document.GetBody()->GetFirstChild();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetNextSibling(), nullptr);
    EXPECT_EQ(static_cast<HTMLTextNode*>(text)->GetLength(), page.size());
  }
  {
    HTMLDocument document;
    std::u16string page = u"a";
    page.push_back(0);
    page += u"b</td></tr></table></p></form></select></option></li>c";
    InstallWriteStack();
    document.OpenWriteStream();
    document.WriteText(page.data(), static_cast<int32_t>(page.size()));
    document.CloseWriteStream();
    EXPECT_EQ(BodyTree(&document), "#text \"a\xEF\xBF\xBD" "b\"\n#text \"c\"\n");
  }
  {
    // A tag of 256 KB written one character at a time, as scripts write:
    // the tag is read once, not once per character (which took minutes).
    std::string value(1 << 18, 'v');
    for (size_t i = 50; i < value.size(); i += 50) value[i] = '>';
    std::string page = "<a href=\"" + value + "\">x</a>";
    std::vector<std::string> pieces;
    for (char c : page) pieces.emplace_back(1, c);
    HTMLDocument document;
    auto began = std::chrono::steady_clock::now();
    WritePage(&document, pieces);
    // Read once it takes milliseconds; read again for every character it
    // took 14 s.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    HTMLElement* anchor = document.GetBody()->GetFirstChild();
    ASSERT_NE(anchor, nullptr);
    ASSERT_EQ(anchor->GetElementType(), kElementAnchor);
    EXPECT_EQ(Utf8(static_cast<HTMLAnchorElement*>(anchor)->GetHref()), value);
  }
}

}  // namespace

namespace {

// An external script still loading holds the page back: later writes are
// kept until it has run, and what it writes comes before them.
TEST(WriteStackTest, APendingScriptHoldsBackLaterWrites) {
  FakeScriptLayer layer;
  bool loaded = false;
  int32_t runs = 0;
  layer.run = [&](FakeScript* script) -> int32_t {
    ++runs;
    if (!loaded) return 2;
    script->document->Write(u"<b>from script</b>");
    return 0;
  };
  HTMLDocument document;
  InstallWriteStack();
  ASSERT_EQ(document.OpenWriteStream(), 0);
  EXPECT_EQ(document.Write(u"<p>a<script>s</script>b"), 23);
  EXPECT_EQ(document.Write(u"c<i>d</i>"), 9);
  EXPECT_EQ(BodyTree(&document), "P\n  #text \"a\"\n  SCRIPT\n");
  loaded = true;
  EXPECT_EQ(document.Write(u""), 0);
  document.CloseWriteStream();
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(BodyTree(&document),
            "P\n  #text \"a\"\n  SCRIPT\n  B\n    #text \"from script\"\n  #text \"bc\"\n"
            "  I\n    #text \"d\"\n");
}

}  // namespace

namespace {

// With every slot of the open-element stack taken, a SCRIPT is not opened,
// yet its source goes into it, not into the page, and it still runs.
TEST(WriteStackTest, AScriptBeyondTheDepthLimitKeepsItsSource) {
  FakeScriptLayer layer;
  std::string page;
  for (int i = 0; i < 40; ++i) page += "<div>";
  page += "<script><i>w</i></script>after";
  HTMLDocument document;
  WritePage(&document, {page});
  HTMLElement* deepest = document.GetBody();
  for (int i = 0; i < 29; ++i) deepest = deepest->GetFirstChild();
  std::string tree = DumpElementTree(deepest, 0);
  // Its output follows it; the I is not opened either.
  EXPECT_EQ(tree.substr(tree.find("SCRIPT")),
            "SCRIPT\n  I\n  #text \"w\"\n  #text \"after\"\n")
      << tree;
  EXPECT_EQ(layer.created, 1);
}

}  // namespace
