// The flat engine interface: counted start and stop, element lookup and
// properties by 8-bit text, the named-handler registry, credentials, and a
// teardown that finds a browser still open.
#include "shell/engine_interface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "browser/host_browser.h"
#include "document/engine_event.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_names.h"
#include "layout/display_manager.h"
#include "net/credential_cache.h"
#include "platform/atom_table.h"
#include "platform/graphics_port.h"
#include "port/window.h"
#include "script/script_runtime.h"
#include "tests/port/temp_dir.h"
#include "url/url.h"

namespace {

int32_t AcceptEverything(Browser*, HostEvent* event) {
  return event->code == kHostEventNavigationRequest ? 1 : 0;
}

// A browser on a headless window, made and loaded through the interface.
class InterfaceBrowser {
 public:
  explicit InterfaceBrowser(const std::string& html) {
    path_ = std::string(::testing::TempDir()) + "engine_interface_" +
            std::to_string(reinterpret_cast<uintptr_t>(this)) + ".html";
    std::ofstream(path_) << html;
    PortWindowOptions options;
    options.headless = 1;
    window_ = PortWindow::Create(options);
    CreateGraphicsPort(&host_, window_.get());
    host_.event_callback = AcceptEverything;
    browser_ = EngineCreateBrowser(&host_, "local://home.html");
    std::string url = "file://" + path_;
    EXPECT_EQ(EngineLoadUrl(browser_, url.c_str()), 0);
  }
  ~InterfaceBrowser() {
    if (browser_) EngineCloseBrowser(browser_);
    DestroyGraphicsPort(host_.port);
    std::remove(path_.c_str());
  }
  // The engine's shutdown closed it.
  void Forget() { browser_ = nullptr; }
  HostBrowser* browser() const { return browser_; }
  HTMLDocument* document() const { return EngineGetDocument(browser_); }

 private:
  std::string path_;
  std::unique_ptr<PortWindow> window_;
  BrowserHostRecord host_{};
  HostBrowser* browser_ = nullptr;
};

class EngineInterface : public ::testing::Test {
 protected:
  void SetUp() override { EngineInit(); }
  void TearDown() override {
    while (EngineInitCount() > 0) EngineShutdown();
  }
};

TEST_F(EngineInterface, OnlyTheOutermostPairBuildsAndTearsDown) {
  EXPECT_EQ(EngineInitCount(), 1);
  ASSERT_NE(GetAtomTable(), nullptr);
  AtomTable* table = GetAtomTable();
  EXPECT_EQ(EngineInit(), 0);
  EXPECT_EQ(EngineInitCount(), 2);
  EXPECT_EQ(GetAtomTable(), table);  // nothing rebuilt
  EXPECT_EQ(EngineShutdown(), 0);
  EXPECT_EQ(EngineInitCount(), 1);
  EXPECT_EQ(GetAtomTable(), table);
  EXPECT_EQ(EngineShutdown(), 0);
  EXPECT_EQ(EngineInitCount(), 0);
  EXPECT_EQ(GetAtomTable(), nullptr);
  EXPECT_EQ(GetScriptContextPool(), nullptr);
  // A shutdown without an init does nothing.
  EXPECT_EQ(EngineShutdown(), 0);
  EXPECT_EQ(EngineInitCount(), 0);
}

TEST_F(EngineInterface, FindElementIgnoresCaseAndCountsMatches) {
  InterfaceBrowser page(
      "<html><body><p id=StatusBar name=first>one</p><p id=statusbar>two</p>"
      "<input name=Field value=abc><p>no id</p></body></html>");
  HTMLDocument* document = page.document();
  ASSERT_NE(document, nullptr);
  HTMLElement* first = EngineFindElement(document, "statusBar", nullptr, -2, 0);
  HTMLElement* second = EngineFindElement(document, "statusBar", nullptr, -2, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(EngineFindElement(document, "statusBar", nullptr, -2, 2), nullptr);
  char* id = EngineGetElementId(first);
  ASSERT_NE(id, nullptr);
  EXPECT_STREQ(id, "StatusBar");
  EngineFreeString(id);
  // By name and type.
  HTMLElement* field = EngineFindElement(document, nullptr, "field", -2, 0);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(EngineFindElement(document, nullptr, "field", kElementTextInput, 0), field);
  EXPECT_EQ(EngineFindElement(document, nullptr, "field", kElementPasswordInput, 0), nullptr);
  char* value = EngineGetElementValue(field);
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "abc");
  EngineFreeString(value);
  // An element without an id has none to copy.
  EXPECT_EQ(EngineGetElementId(EngineFindElement(document, nullptr, nullptr, kElementParagraph, 2)),
            nullptr);
}

TEST_F(EngineInterface, ValuesAreWidenedAndCutAt255) {
  InterfaceBrowser page("<html><body><input name=f></body></html>");
  HTMLElement* field = EngineFindElement(page.document(), nullptr, "f", -2, 0);
  ASSERT_NE(field, nullptr);
  std::string long_text(300, 'x');
  long_text[0] = static_cast<char>(0xE9);  // Latin-1 e acute stays one unit
  EngineSetElementValue(field, long_text.c_str(), 0);
  char16_t* wide = EngineGetElementValueW(field);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::char_traits<char16_t>::length(wide), 255u);
  EXPECT_EQ(wide[0], 0xE9);
  EngineFreeString(wide);
  EngineSetElementValueW(field, u"\u0416z", 0);
  char* narrow = EngineGetElementValue(field);
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(static_cast<unsigned char>(narrow[0]), 0x16);  // the low byte
  EXPECT_EQ(narrow[1], 'z');
  EngineFreeString(narrow);
  int word = 0;
  EngineSetElementUserData(field, &word);
  EXPECT_EQ(EngineGetElementUserData(field), &word);
}

TEST_F(EngineInterface, ElementUserDataGoesWithItsElement) {
  InterfaceBrowser page("<html><body><div id=box><input name=a></div></body></html>");
  HTMLDocument* document = page.document();
  HTMLElement* box = EngineFindElement(document, "box", nullptr, -2, 0);
  HTMLElement* first = EngineFindElement(document, nullptr, "a", -2, 0);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(first, nullptr);
  int word = 0;
  EngineSetElementUserData(first, &word);
  EXPECT_EQ(EngineGetElementUserData(first), &word);
  // The input is replaced by one of the same kind, which the element pool
  // may well place where the old one was: it holds no data.
  box->SetInnerHTML(u"<input name=b>");
  HTMLElement* second = EngineFindElement(document, nullptr, "b", -2, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(EngineGetElementUserData(second), nullptr);
  EngineSetElementUserData(second, nullptr);
  EXPECT_EQ(EngineGetElementUserData(second), nullptr);
}

TEST_F(EngineInterface, PasswordFocusIsSeen) {
  InterfaceBrowser page("<html><body><input type=password name=p><input name=t></body></html>");
  HTMLDocument* document = page.document();
  HTMLElement* password = EngineFindElement(document, nullptr, "p", -2, 0);
  HTMLElement* text = EngineFindElement(document, nullptr, "t", -2, 0);
  ASSERT_NE(password, nullptr);
  ASSERT_NE(text, nullptr);
  document->SetFocusedElement(text);
  EXPECT_EQ(EngineFocusIsPassword(page.browser()), 0);
  document->SetFocusedElement(password);
  EXPECT_EQ(EngineFocusIsPassword(page.browser()), 1);
}

// A FRAME or IFRAME answers the document it shows, and the password
// question follows the focus into it; other elements answer no document.
TEST_F(EngineInterface, FramesAnswerTheirDocuments) {
  // Files of their own, so test runs at the same time cannot meet.
  TempDir folder("engine-frames");
  std::string inner = folder.Write("engine_interface_inner.html",
                                   "<html><body><input type=password name=secret></body></html>");
  InterfaceBrowser page("<html><body><p id=text>x</p><iframe name=box src=\"file://" + inner +
                        "\"></iframe></body></html>");
  HTMLDocument* document = page.document();
  HTMLElement* frame = EngineFindElement(document, nullptr, "box", -2, 0);
  HTMLElement* text = EngineFindElement(document, "text", nullptr, -2, 0);
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(EngineGetFrameDocument(text), nullptr);
  EXPECT_EQ(EngineGetFrameDocument(nullptr), nullptr);
  HTMLDocument* shown = EngineGetFrameDocument(frame);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown, frame->GetFrameDocument());
  HTMLElement* secret = EngineFindElement(shown, nullptr, "secret", -2, 0);
  ASSERT_NE(secret, nullptr);
  document->SetFocusedElement(frame);
  EXPECT_EQ(EngineFocusIsPassword(page.browser()), 0);
  shown->SetFocusedElement(secret);
  EXPECT_EQ(EngineFocusIsPassword(page.browser()), 1);
  std::remove(inner.c_str());
}

// The address a document shows, as ASCII.
std::string AddressOf(HTMLDocument* document) {
  char16_t* text = document ? document->GetURL()->ToNewString() : nullptr;
  std::string out;
  for (const char16_t* c = text; c && *c; ++c) out += static_cast<char>(*c);
  Url::FreeString(text);
  return out;
}

// A click on a link inside one frame goes through the frame's view to the
// link, and the link's target names the other frame: only that frame loads
// the new page.
TEST_F(EngineInterface, AClickInAFrameLoadsTheFrameItsLinkNames) {
  // Files of their own, so test runs at the same time cannot meet.
  TempDir folder("engine-frames");
  auto write = [&](const char* name, const char* html) { return folder.Write(name, html); };
  std::string left = write("engine_frames_l.html",
                           "<body style=\"margin:0\"><a id=go href=\"engine_frames_o.html\" "
                           "target=right>GO GO GO</a></body>");
  std::string right = write("engine_frames_r.html", "<p>right");
  std::string other = write("engine_frames_o.html", "<p>other");
  InterfaceBrowser page("<frameset cols=\"*,*\"><frame src=\"file://" + left +
                        "\" name=left><frame src=\"file://" + right + "\" name=right></frameset>");
  HTMLDocument* top = page.document();
  std::string top_address = AddressOf(top);
  EngineDraw(page.browser());
  HTMLElement* left_frame = EngineFindElement(top, nullptr, "left", -2, 0);
  HTMLElement* right_frame = EngineFindElement(top, nullptr, "right", -2, 0);
  ASSERT_NE(left_frame, nullptr);
  ASSERT_NE(right_frame, nullptr);
  HTMLDocument* left_document = EngineGetFrameDocument(left_frame);
  HTMLDocument* right_document = EngineGetFrameDocument(right_frame);
  EXPECT_EQ(AddressOf(right_document), "file://" + right);
  HTMLElement* link = EngineFindElement(left_document, "go", nullptr, -2, 0);
  ASSERT_NE(link, nullptr);
  // The link's text lies inside the left frame's border, at the frame's
  // corner in the window.
  auto* box = static_cast<DisplayManager*>(left_frame->GetDisplay(0));
  ASSERT_NE(box, nullptr);
  Rect insets{};
  box->GetInsets(&insets);
  Rect at{};
  ASSERT_EQ(link->GetBoundingRect(&at, 0), 0);
  EngineEvent click{};
  click.x = box->rect().left + insets.left + at.left + 3;
  click.y = box->rect().top + insets.top + at.top + 3;
  click.type = kEventPointerDown;
  EngineDispatchEvent(page.browser(), &click);
  click.type = kEventPointerUp;
  EngineDispatchEvent(page.browser(), &click);
  EngineRunLoadQueue(page.browser());
  EXPECT_EQ(AddressOf(right_document), "file://" + other);
  EXPECT_EQ(AddressOf(left_document), "file://" + left);
  EXPECT_EQ(AddressOf(top), top_address);
}

int CallbackOne(Browser*, HTMLDocument*, HTMLElement*, EngineEvent*, const char*) { return 0; }
int CallbackTwo(Browser*, HTMLDocument*, HTMLElement*, EngineEvent*, const char*) { return 2; }

TEST_F(EngineInterface, NamedHandlersFillTwentySlots) {
  EXPECT_EQ(EngineRegisterNamedHandler(CallbackOne, "chromeLoadHandler"), 0);
  EXPECT_EQ(EngineRegisterNamedHandler(CallbackTwo, "chromeLoadHandler"), 0);
  ASSERT_NE(EngineNamedHandlerAt(0), nullptr);
  EXPECT_EQ(EngineNamedHandlerAt(1), nullptr);  // one entry, with the second callback
  EXPECT_EQ(EngineNamedHandlerAt(0)->Invoke(nullptr, nullptr, nullptr), 2);
  // The element side finds it by name, ignoring case.
  EXPECT_EQ(FindNamedHandler(u"CHROMELOADHANDLER"), EngineNamedHandlerAt(0));
  // A name of more than 35 characters is stored cut, so it is not found
  // again and takes a new slot each time.
  std::string long_name(40, 'n');
  EXPECT_EQ(EngineRegisterNamedHandler(CallbackOne, long_name.c_str()), 0);
  EXPECT_EQ(EngineRegisterNamedHandler(CallbackOne, long_name.c_str()), 0);
  EXPECT_NE(EngineNamedHandlerAt(2), nullptr);
  for (int i = 3; i < kNamedHandlerRegistrySlots; ++i)
    EXPECT_EQ(EngineRegisterNamedHandler(CallbackOne, ("h" + std::to_string(i)).c_str()), 0);
  EXPECT_EQ(EngineRegisterNamedHandler(CallbackOne, "one too many"), -1);
  // Updating a stored name still works with the registry full.
  EXPECT_EQ(EngineRegisterNamedHandler(CallbackOne, "chromeLoadHandler"), 0);
  EngineShutdown();
  EXPECT_EQ(EngineNamedHandlerAt(0), nullptr);
  EXPECT_EQ(FindNamedHandler(u"chromeLoadHandler"), nullptr);
}

TEST_F(EngineInterface, CredentialsComeFromTheRequestPayload) {
  uint8_t payload[336] = {};
  std::strcpy(reinterpret_cast<char*>(payload), "http://example.test:8080/private/page.html");
  std::strcpy(reinterpret_cast<char*>(payload) + 256, "Members");
  std::strcpy(reinterpret_cast<char*>(payload) + 320, "bAsIc");
  EXPECT_EQ(EngineSetCredentials(payload, "ann", "secret", 60), 0);
  RealmCredentials* realm = CredentialCache::FindByRealm("example.test", 8080, "Members");
  ASSERT_NE(realm, nullptr);
  // A payload filled to the brim without terminators is read within its fields.
  std::memset(payload, 'a', sizeof payload);
  EngineSetCredentials(payload, "u", "p", 60);
  CredentialCache::Clear();
}

TEST_F(EngineInterface, ShutdownClosesABrowserStillOpenWithScripts) {
  InterfaceBrowser page(
      "<html><body><script>var kept = {a: [1, 2, 3]}; function f() { return kept; }</script>"
      "<p id=x>text</p></body></html>");
  ASSERT_NE(page.document(), nullptr);
  EXPECT_NE(EngineFindElement(page.document(), "x", nullptr, -2, 0), nullptr);
  // The script pool goes last; the browser's documents must be gone by then.
  EXPECT_EQ(EngineOpenBrowserCount(), 1);
  EngineShutdown();
  page.Forget();
  EXPECT_EQ(EngineOpenBrowserCount(), 0);
  EXPECT_EQ(GetScriptContextPool(), nullptr);
}

}  // namespace
