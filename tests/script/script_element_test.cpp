// Pages with SCRIPT elements loaded from files: inline and external scripts
// in document order, their charsets, a script whose source arrives after the
// parser reached it, and javascript: addresses.
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <js/Conversions.h>

#include "browser/host_browser.h"
#include "document/html_document.h"
#include "document/tree_dump.h"
#include "net/stream_pool.h"
#include "script/document_script_context.h"
#include "script/script.h"
#include "script/script_layer.h"
#include "tests/port/temp_dir.h"
#include "tests/script/script_test_support.h"
#include "tools/headless_browser.h"

namespace {

// write(text): the document's write input, as a script's document.write.
bool WriteNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // The document is found through the calling realm's global, so one native serves the window of
  // whichever page runs it. A window that no longer has a context gives null here, and the call
  // then writes nothing and still returns undefined.
  DocumentScriptContext* context = DocumentScriptContext::FromWindow(JS::CurrentGlobalOrNull(cx));
  HTMLDocument* document = context ? context->GetDocument() : nullptr;
  if (document && args.length() > 0) {
    JS::RootedString text(cx, JS::ToString(cx, args[0]));
    // ToString can run page code, such as an object's toString, and throw. Returning false leaves
    // that exception pending for the calling script.
    if (!text) return false;
    // The copy below adds no terminator. The std::u16string keeps its own past the last unit,
    // which matters because Write gets a bare pointer and no length.
    std::u16string units(JS_GetStringLength(text), u'\0');
    if (!JS_CopyStringChars(cx, mozilla::Range<char16_t>(units.data(), units.size()), text)) return false;
    document->Write(units.c_str());
  }
  args.rval().setUndefined();
  return true;
}

// A browser that queues script jobs instead of running them at once, so the
// parser reaches the end of the page while a script still waits.
class QueuingBrowser : public HostBrowser {
 public:
  using HostBrowser::HostBrowser;
  int32_t RequestNavigation(LoadJob* job, const Url* url, const Url* base, HTMLDocument* document,
                            int32_t run_now) override {
    // Only a job that has a script element and was asked to run now is diverted. Pages and other
    // loads take the base path, so the parser still reads the page itself while the script waits.
    if (job && run_now && job->GetScriptElement()) {
      // The base class call is skipped on this path, so the job gets its stream here, before it
      // goes into the queue.
      job->StartStream(StreamPool::Instance().Allocate(true));
      return QueueJob(job, document);
    }
    return HostBrowser::RequestNavigation(job, url, base, document, run_now);
  }
};

// A plain function, because HeadlessBrowser takes a function as its third argument to make its
// browser; this swaps in the queuing one.
HostBrowser* MakeQueuing(const BrowserHostRecord* host) { return new QueuingBrowser(host, u""); }

// U16 turns each byte into one char16_t, which is right for ASCII paths. A two-byte UTF-8
// character would come out as two units.
std::u16string Wide(const std::string& text) { return U16(text); }

// Each test writes its files into the fixture's folder, loads a page from there, then inspects the
// window with Eval, the tree with DumpDocumentTree and the reported errors with Errors().
class ScriptElementTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallEngineServices();
    ASSERT_TRUE(InstallScriptLayer());
    // The definer is registered before a test makes its first browser, so the pages' windows get
    // the native. The unary plus turns the captureless lambda into a plain function pointer.
    AddWindowDefiner(+[](DocumentScriptContext*, JSContext* cx, JS::HandleObject window) {
      // The native goes on the window itself, so pages call write(...) as a bare name and not
      // through document.
      JS_DefineFunction(cx, window, "write", WriteNative, 1, 0);
    });
    SetScriptErrorReporter(+[](const char* text) { Errors().push_back(text); });
  }
  void SetUp() override { Errors().clear(); }

  // The reporter is a captureless function and cannot reach a fixture object, so the list is
  // static. It outlives a test, which is why SetUp empties it.
  static std::vector<std::string>& Errors() {
    static std::vector<std::string> errors;
    return errors;
  }

  // Loads the page NAME of the folder into a browser.  Every window has the
  // write native.
  void Load(headless::HeadlessBrowser* browser, const std::string& name) {
    // ASSERT_EQ returns from this helper alone, so after a failed load the calling test still goes
    // on to its own checks.
    ASSERT_EQ(browser->LoadAndWait(Wide(dir_.FileUrl(name)).c_str()), 0);
  }

  static std::string Eval(HTMLDocument* document, const std::string& expression) {
    return EvalIn(document, expression);
  }

  // The bytes of a UTF-8 text in another charset, by iconv.
  static std::string Iconv(const std::string& utf8, const char* charset) {
    TempDir scratch("iconv");
    std::string in = scratch.Write("in.txt", utf8);
    std::string command = std::string("iconv -f UTF-8 -t ") + charset + " " + in;
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    // Output is appended by byte count, not as a C string, so zero bytes in a converted text are
    // kept. If popen gives null, the loop is skipped and the result is empty.
    char block[4096];
    size_t n;
    while (pipe && (n = fread(block, 1, sizeof block, pipe)) > 0) out.append(block, n);
    if (pipe) pclose(pipe);
    return out;
  }

  TempDir dir_{"scripts"};
};

// The expected order traces each script: second.js is found through the base href and its inline
// text is ignored, missing.js and syntax.js add nothing and do not hold up the rest, and the
// fourth script pushes once before null.x throws and skips 'never'. The fifth still runs, since an
// error ends just the script it is in.
TEST_F(ScriptElementTest, InlineAndExternalScriptsRunInDocumentOrder) {
  dir_.MakeFolder("lib");
  dir_.Write("lib/second.js", "order.push('second:' + typeof first);");
  dir_.Write("lib/syntax.js", "order.push(;");
  dir_.Write("page.html",
             "<html><head><base href=\"lib/\"><script>var order = ['first']; var first = 1;</script>"
             "<script src=\"second.js\">order.push('inline text beside src');</script></head>"
             "<body><script src=\"missing.js\"></script>"
             "<script src=\"syntax.js\"></script>"
             "<script>order.push('fourth'); null.x; order.push('never');</script>"
             "<script>order.push('fifth')</script></body></html>");
  headless::HeadlessBrowser browser;
  Load(&browser, "page.html");
  EXPECT_EQ(Eval(browser.document(), "order.join()"), "first,second:number,fourth,fifth");
  // The missing file reports nothing, so the two errors are the syntax error and the null access,
  // in that order.
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_NE(Errors()[0].find("SyntaxError"), std::string::npos) << Errors()[0];
  EXPECT_EQ(Errors()[1], "vjscript:168 TypeError: null has no properties");
  // Inline scripts leave no source text in the tree.
  std::string tree = DumpDocumentTree(browser.document());
  EXPECT_EQ(tree.find("order.push('fourth')"), std::string::npos) << tree;
}

TEST_F(ScriptElementTest, AScriptWrittenByAScriptRuns) {
  // The closing tag is split in two strings because the parser would otherwise end the outer
  // script at it, inside the string literal.
  dir_.Write("page.html",
             "<body><p>a</p><script>write('<script>var inner = \"ran\"</' + 'script><p>w</p>');</script>"
             "<p>b</p></body>");
  headless::HeadlessBrowser browser;
  Load(&browser, "page.html");
  EXPECT_EQ(Eval(browser.document(), "inner"), "ran");
  // Written text is parsed where the running script stands: the second SCRIPT and the P with "w"
  // follow the outer SCRIPT as siblings and come before "b", which the parser had not reached yet.
  EXPECT_EQ(DumpDocumentTree(browser.document()),
            "title \"\"\nBODY\n  P\n    #text \"a\"\n  SCRIPT\n  SCRIPT\n  P\n    #text \"w\"\n  P\n    #text \"b\"\n");
}

TEST_F(ScriptElementTest, ExternalScriptsDecodeInTheirCharsets) {
  const std::string latin = "caf\xc3\xa9 \xc3\xbc\xc3\x9f";                                  // café üß
  const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x83\x86\xe3\x82\xad";  // 日本語テキ
  dir_.Write("utf8.js", "var u = '" + japanese + "';");
  // These bytes are not valid UTF-8: é, two bytes in the source text, becomes the single byte E9.
  // The script decodes properly only if the charset attribute is honoured.
  dir_.Write("latin.js", Iconv("var l = '" + latin + "';", "ISO-8859-1"));
  dir_.Write("sjis.js", Iconv("var j = '" + japanese + "';", "SHIFT_JIS"));
  // Characters of up to four bytes fall across every 8191-byte read.
  std::string long_text;
  while (long_text.size() < 30000) long_text += "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80x";
  // Each round of the loop adds 2 + 3 + 4 + 1 = 10 bytes, so it stops at exactly 30000. With the
  // 13 bytes around it the file is 30013 bytes long, more than three reads of 8191.
  dir_.Write("long.js", "var big = '" + long_text + "';");
  // utf8.js and long.js carry no charset attribute and are UTF-8 like the page, while the other
  // two name a charset that differs from the page's.
  dir_.Write("page.html",
             "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
             "</head><body>"
             "<script src=\"utf8.js\"></script>"
             "<script src=\"latin.js\" charset=\"iso-8859-1\"></script>"
             "<script src=\"sjis.js\" charset=\"shift_jis\"></script>"
             "<script src=\"long.js\"></script></body></html>");
  headless::HeadlessBrowser browser;
  Load(&browser, "page.html");
  HTMLDocument* document = browser.document();
  EXPECT_EQ(Eval(document, "u"), japanese);
  EXPECT_EQ(Eval(document, "l"), latin);
  EXPECT_EQ(Eval(document, "j"), japanese);
  // Compared whole, printed only by length (the text is long).
  std::string big = Eval(document, "big");
  EXPECT_TRUE(big == long_text) << big.size() << " bytes against " << long_text.size();
  // The streamed part is evaluated only when the check fails, so Errors()[0] is not touched while
  // the list is empty.
  EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(ScriptElementTest, AScriptWhoseSourceComesLaterHoldsTheRestOfThePage) {
  dir_.Write("writes.js", "write('<p>in</p>'); order.push('script');");
  // The counter and the list catch different mistakes: loads would reach 2 if onload fired twice,
  // and order shows whether it fired before the script ran.
  const std::string head =
      "<html><body onload=\"loads = loads + 1; order.push('load')\">"
      "<script>var loads = 0; var order = [];</script><p>before</p>";
  const std::string tail = "<p>after</p></body></html>";
  dir_.Write("external.html", head + "<script src=\"writes.js\"></script>" + tail);
  dir_.Write("inline.html", head + "<script>write('<p>in</p>'); order.push('script');</script>" + tail);

  // The same content is loaded twice, once with the external script held in the queue and once
  // with it inline, and the inline tree serves as the expected result.
  headless::HeadlessBrowser queued(240, 268, MakeQueuing);
  Load(&queued, "external.html");
  headless::HeadlessBrowser plain;
  Load(&plain, "inline.html");
  // The same tree but for the external SCRIPT's src attribute.
  std::string tree = DumpDocumentTree(queued.document());
  size_t src = tree.find(" src=\"writes.js\"");
  // This has to stop the test, because erase with npos as its position throws.
  ASSERT_NE(src, std::string::npos);
  tree.erase(src, std::strlen(" src=\"writes.js\""));
  EXPECT_EQ(tree, DumpDocumentTree(plain.document()));
  // Two trees that both lost the end of the page would still be equal, so the text after the
  // script is looked for separately.
  EXPECT_NE(DumpDocumentTree(queued.document()).find("after"), std::string::npos);
  EXPECT_EQ(Eval(queued.document(), "order.join()"), "script,load");
  EXPECT_EQ(Eval(queued.document(), "loads"), "1");
  EXPECT_EQ(queued.document()->GetPendingLoadCount(), 0);
}

TEST_F(ScriptElementTest, JavascriptAddressesRunInThePage) {
  dir_.Write("page.html", "<body><script>var hits = 0;</script></body>");
  headless::HeadlessBrowser browser;
  Load(&browser, "page.html");
  // The assignment has the value 2, yet that value must not replace the page. hits goes from 0 to
  // 2 in the window the page already had.
  ASSERT_EQ(browser.LoadAndWait(u"javascript:hits = hits + 2"), 0);
  EXPECT_EQ(Eval(browser.document(), "hits"), "2");
  // The page is still the one that was there.
  EXPECT_NE(DumpDocumentTree(browser.document()).find("SCRIPT"), std::string::npos);
}

TEST_F(ScriptElementTest, ADocumentClearedWhileItsScriptJobWaits) {
  dir_.Write("slow.js", "var late = 1;");
  dir_.Write("page.html", "<body><script src=\"slow.js\"></script><p>after</p></body>");
  dir_.Write("next.html", "<body><p>next</p></body>");
  headless::HeadlessBrowser queued(240, 268, MakeQueuing);
  HTMLDocument* document = queued.document();
  Url url;
  // Load is called on the document directly, not through LoadAndWait, so the test decides when the
  // queue runs: once between the two loads and once after the second.
  std::u16string page = Wide(dir_.FileUrl("page.html"));
  ASSERT_EQ(url.Parse(page.c_str(), nullptr), 0);
  document->Load(&url, 1);
  // Another page is asked for before the queue runs: the script job finds
  // its element gone and does nothing.
  std::u16string next = Wide(dir_.FileUrl("next.html"));
  ASSERT_EQ(url.Parse(next.c_str(), nullptr), 0);
  queued.browser()->RunLoadQueue();
  document->Load(&url, 1);
  queued.browser()->RunLoadQueue();
  EXPECT_NE(DumpDocumentTree(queued.document()).find("next"), std::string::npos);
  // The abandoned script job must also give back its place in the count, or the document would
  // seem to be loading for good.
  EXPECT_EQ(queued.document()->GetPendingLoadCount(), 0);
}

}  // namespace
