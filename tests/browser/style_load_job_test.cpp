// Linked and imported style sheets load as jobs into the document's style
// engine: their rules apply, print sheets are left alone, a sheet's charset
// is its own, and a job gives back the engine's lock exactly once.
#include <gtest/gtest.h>

#include <string>

#include "document/element_visitor.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "layout/css_properties.h"
#include "layout/css_value.h"
#include "layout/style_engine.h"
#include "net/style_load_job.h"
#include "tests/port/temp_dir.h"
#include "tools/headless_browser.h"
#include "url/url.h"

namespace {

std::u16string Wide(const std::string& text) {
  std::u16string out;
  for (unsigned char c : text) out += static_cast<char16_t>(c);
  return out;
}

// The colour a rule gives the element with the id, or -1 when none does.
int64_t RuleColor(HTMLDocument* document, const char16_t* id) {
  IdFinder finder(id);
  HTMLElement* element = document->Walk(&finder, nullptr);
  StyleEngine* engine = document->GetStyleEngine();
  if (!element || !engine) return -2;
  CssValue value;
  if (engine->LookupValue(element, kCssColor, &value) != 0) return -1;
  return value.words[0];
}

// Counts what reaches the engine from sheets.
struct Recorder : StyleEngineListener {
  int rules = 0;
  int imports = 0;
  void OnRules(CssSelector* const*, int32_t, const RecordList&, int) override { ++rules; }
  void OnImport(const char16_t*) override { ++imports; }
};

TEST(StyleLoadJobTest, LinkedAndImportedSheetsApply) {
  TempDir dir("sheets");
  dir.MakeFolder("css");
  dir.Write("css/main.css", "@import \"more.css\";\n#a { color: #112233 }\n");
  dir.Write("css/more.css", "#b { color: #445566 }\n");
  dir.Write("print.css", "#c { color: #778899 }\n");
  // "café" in ISO-8859-1: the selector only matches when the sheet is read in
  // its own charset.
  dir.Write("latin.css", std::string(".caf\xe9 { color: #0000aa }\n"));
  dir.Write("page.html",
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
            "<link rel=\"stylesheet\" href=\"css/main.css\">"
            "<link rel=\"stylesheet\" media=\"print\" href=\"print.css\">"
            "<link rel=\"stylesheet\" href=\"latin.css\" charset=\"iso-8859-1\">"
            "</head><body><p id=\"a\">a</p><p id=\"b\">b</p><p id=\"c\">c</p>"
            "<p id=\"d\" class=\"caf\xc3\xa9\">d</p></body></html>");
  headless::HeadlessBrowser browser;
  ASSERT_EQ(browser.LoadAndWait(Wide(dir.FileUrl("page.html")).c_str()), 0);
  HTMLDocument* document = browser.document();
  EXPECT_EQ(RuleColor(document, u"a"), 0x112233);
  EXPECT_EQ(RuleColor(document, u"b"), 0x445566);
  EXPECT_EQ(RuleColor(document, u"c"), -1);
  EXPECT_EQ(RuleColor(document, u"d"), 0x0000aa);
  EXPECT_EQ(document->GetStyleEngine()->GetLockCount(), 0);
}

TEST(StyleLoadJobTest, AnAbortedJobUnlocksItsEngineOnce) {
  TempDir dir("sheets");
  dir.Write("sheet.css", "#a { color: #010203 }");
  headless::HeadlessBrowser browser;
  HTMLDocument* document = browser.document();
  StyleEngine* engine = document->GetStyleEngine();
  ASSERT_NE(engine, nullptr);
  Recorder recorder;
  engine->SetListener(&recorder);
  std::u16string address = Wide(dir.FileUrl("sheet.css"));
  Url url;
  ASSERT_EQ(url.Parse(address.c_str(), nullptr), 0);
  int32_t before = engine->GetLockCount();
  {
    StyleLoadJob job(engine, &url, -1);
    EXPECT_EQ(engine->GetLockCount(), before + 1);
    job.Abort();
    EXPECT_EQ(engine->GetLockCount(), before);
    EXPECT_EQ(job.Run(), -1);
  }
  EXPECT_EQ(engine->GetLockCount(), before);
  EXPECT_EQ(recorder.rules, 0);
  {
    StyleLoadJob job(engine, &url, -1);
    EXPECT_GT(job.Run(), 0);
  }
  EXPECT_EQ(engine->GetLockCount(), before);
  EXPECT_EQ(recorder.rules, 1);
  engine->SetListener(nullptr);
}

}  // namespace
