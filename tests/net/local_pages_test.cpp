#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/html_document.h"
#include "document/tree_dump.h"
#include "tools/headless_browser.h"

namespace {

std::string LoadLocal(const std::string& name) {
  headless::HeadlessBrowser browser;
  std::u16string address = u"local://";
  for (char c : name) address += static_cast<char16_t>(c);
  EXPECT_EQ(browser.LoadAndWait(address.c_str()), 0);
  return DumpDocumentTree(browser.document());
}

// The leading space and the closing quote make the match exact: looking for "clear" does not
// accept id="clearentry".
bool HasId(const std::string& tree, const std::string& id) {
  return tree.find(" id=\"" + id + "\"") != std::string::npos;
}

TEST(LocalPages, EveryPageParsesIntoATree) {
  const char* pages[] = {"home.html",       "browse.html",   "demos.html",     "navigation.html",
                         "functions.html",  "voice.html",    "hqvoices.html",  "index.html",
                         "translate1.html", "newcalc.html",  "chrome.html",    "loadChrome.html"};
  for (const char* page : pages) {
    std::string tree = LoadLocal(page);
    // LoadAndWait answers 0 for the error page as well, so the page's text is what tells a missing
    // page from a found one.
    EXPECT_EQ(tree.find("Server not Found!"), std::string::npos) << page;
    EXPECT_NE(tree.find("\nBODY"), std::string::npos) << page;
    EXPECT_GT(tree.size(), 40u) << page << "\n" << tree;
  }
}

TEST(LocalPages, ChromeCarriesTheIdsTheShellLooksUp) {
  std::string chrome = LoadLocal("chrome.html");
  for (const char* id : {"contentFrame", "urlBar", "documentTitle", "statusBar", "throbber",
                         "saveToArchiveIcon", "onlineStatusIcon", "authDialog", "authOkButton",
                         "authUser", "authPass", "alertBar", "alertMessage"}) {
    EXPECT_TRUE(HasId(chrome, id)) << id;
  }
  EXPECT_NE(chrome.find("IFRAME"), std::string::npos);
  EXPECT_NE(chrome.find("eventhandler=\"chromeLoadHandler2\""), std::string::npos);
  EXPECT_NE(chrome.find("eventhandler=\"chromeAuthHandler\""), std::string::npos);
  EXPECT_NE(LoadLocal("loadChrome.html").find("eventhandler=\"chromeLoadHandler\""),
            std::string::npos);
}

TEST(LocalPages, CalculatorCarriesItsButtonIds) {
  std::string calculator = LoadLocal("newcalc.html");
  std::vector<std::string> ids = {"keyplus", "keyminus", "keytimes",   "keydivide", "keypush",
                                  "keysign", "clearentry", "clear", "backspace", "calcdisplay"};
  // Adds key0 to key9, one id for each digit button.
  for (int digit = 0; digit < 10; ++digit) ids.push_back("key" + std::to_string(digit));
  for (const std::string& id : ids) EXPECT_TRUE(HasId(calculator, id)) << id;
  EXPECT_NE(calculator.find("eventhandler=\"CalculatorDemo\""), std::string::npos);
}

}  // namespace
