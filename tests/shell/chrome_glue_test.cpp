// The chrome glue: the browser the application starts, the chrome's elements
// following the content page, the natives and who reaches them, the sign-in
// request, and the named handlers' registry.  Real chrome pages, real files
// in a temporary folder, a recording host.
#include "shell/chrome_glue.h"

#include <gtest/gtest.h>

#include <jsapi.h>
#include <js/Conversions.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "browser/host_browser.h"
#include "document/browser.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "layout/image_zoom.h"
#include "platform/graphics_port.h"
#include "platform/speech_words.h"
#include "platform/wide_string.h"
#include "port/clock.h"
#include "port/window.h"
#include "script/document_script_context.h"
#include "script/script.h"
#include "script/script_runtime.h"
#include "shell/application.h"
#include "shell/engine_interface.h"
#include "shell/window_input.h"

namespace {

// What the recording hooks below collect during one test, each list in order of arrival. Tests
// compare whole lists, so an extra, lost or swapped entry fails them; a test clears a list when it
// wants just what follows.
struct Recorded {
  std::vector<std::string> spoken;
  std::vector<std::string> messages;
  std::vector<std::string> writes;  // "ID what TEXT"
  std::vector<std::string> errors;
  std::vector<std::string> pages;   // page loads asked for
  int voice_starts = 0;
  struct Credentials {
    std::string url, realm, scheme, user, password;
    int32_t lifetime;
  };
  std::vector<Credentials> credentials;
};
// The hooks are plain functions with no argument that could carry the fixture, so they reach its
// record through this pointer. They don't check it for null: it must be set before a hook is
// installed and cleared after the last is removed.
Recorded* g_recorded = nullptr;

// A null text is recorded as an empty string, so the call itself still shows up in the list.
void RecordSpeech(const char* text) { g_recorded->spoken.push_back(text ? text : ""); }
void RecordVoice() { ++g_recorded->voice_starts; }
void RecordMessage(const char* caption, const char* text) {
  g_recorded->messages.push_back(std::string(caption) + "|" + text);
}
// Unpacks the sign-in payload by its fixed fields: address in bytes 0 to 255, realm from 256 (64
// bytes), scheme from 320 (16 bytes). SendAuthentication fills the same offsets, so the two must
// change together.
int32_t RecordCredentials(const uint8_t* payload, const char* user, const char* password, int32_t lifetime) {
  auto field = [&](int offset, int size) {
    std::string text(reinterpret_cast<const char*>(payload) + offset, size);
    // Cuts the field at its first NUL. When the text fills the whole field there is none, find
    // gives npos and substr keeps every byte.
    return text.substr(0, text.find('\0'));
  };
  g_recorded->credentials.push_back({field(0, 256), field(256, 64), field(320, 16), user, password, lifetime});
  return 0;
}
// Joins the three parts with single spaces, so an id of throbber, a what of style and a text of
// "visibility: show" become "throbber style visibility: show", the form the tests compare.
void RecordWrite(const char* id, const char* what, const std::string& text) {
  g_recorded->writes.push_back(std::string(id) + " " + what + " " + text);
}
void RecordError(const char* text) { g_recorded->errors.push_back(text ? text : ""); }
// Sees every event passed to the observer and keeps page loads alone. The browser argument is
// ignored, so loads of the chrome's own documents and of the content frame land in one list, in
// the order asked for.
void RecordEvent(Browser*, HostEvent* event) {
  if (!IsPageLoadRequest(event)) return;
  NavigationRequestPayload payload;
  // The payload is copied out of the event's raw bytes rather than cast in place, which avoids
  // alignment and aliasing trouble. A request without an address is recorded as an empty string.
  std::memcpy(&payload, event->payload, sizeof payload);
  g_recorded->pages.push_back(payload.url ? WideToUtf8(payload.url, std::char_traits<char16_t>::length(payload.url)) : "");
}

// Has static storage, so the address given to SetChromeHost stays valid for as long as a test
// runs.
constexpr ChromeHost kRecordingHost = {RecordSpeech, RecordMessage, RecordVoice, RecordCredentials};
// The same with the engine's own credential cache.
constexpr ChromeHost kRealCacheHost = {RecordSpeech, RecordMessage, nullptr, nullptr};

// A page behind Basic authentication on 127.0.0.1: every request without
// "me:secret" is answered 401 (realm "Staff"), one with it 200.  Serves at
// most `limit` connections, each waited for at most 5 s.
class PrivateServer {
 public:
  // Listens on a port the system picks, because the zeroed sin_port asks for a free one and
  // getsockname reads it back; tests running at once therefore don't collide. If bind or listen
  // fails, no thread starts and port() stays 0, which the test checks.
  explicit PrivateServer(int limit) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 8) != 0) return;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, when the listener and the port are ready for use.
    thread_ = std::thread([this, limit] { Serve(limit); });
  }
  // Raises the stop flag, waits for the thread, and closes the listener last, so that the thread
  // never polls a closed descriptor. An idle thread notices the flag within one 100 ms poll; one
  // in the middle of a connection finishes that first.
  ~PrivateServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  int port() const { return port_; }
  int authorized() const { return authorized_; }
  int refused() const { return refused_; }

 private:
  void Serve(int limit) {
    // Just accepted connections count towards the limit. A poll that times out or an accept that
    // fails goes round again and looks at the stop flag.
    for (int served = 0; served < limit && !stop_;) {
      pollfd wait{listener_, POLLIN, 0};
      if (poll(&wait, 1, 100) <= 0) continue;
      int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      ++served;
      std::string request;
      char buffer[2048];
      // Collects the request up to the blank line that ends its headers, in at most 50 rounds of
      // up to 100 ms, which makes the 5 s. The search covers everything received so far, so an
      // ending split over two reads is still found.
      for (int i = 0; i < 50 && request.find("\r\n\r\n") == std::string::npos; ++i) {
        pollfd in{connection, POLLIN, 0};
        if (poll(&in, 1, 100) <= 0) continue;
        ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        // The client closed or failed: what has arrived is answered as it stands, and without the
        // header that means 401.
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      // "me:secret" in base 64.
      bool allowed = request.find("Authorization: Basic bWU6c2VjcmV0") != std::string::npos;
      std::string body = allowed ? "<title>Inside</title><p>staff only</p>" : "<title>Refused</title>";
      // Each connection carries one request, hence Connection: close. The length is taken from the
      // chosen body, so the texts above can change freely.
      std::string answer = std::string(allowed ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 401 Unauthorized\r\n") +
                           (allowed ? "" : "WWW-Authenticate: Basic realm=\"Staff\"\r\n") +
                           "Content-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body;
      // With MSG_NOSIGNAL a client that has already gone makes send fail instead of raising
      // SIGPIPE, which would end the test process.
      send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
      close(connection);
      ++(allowed ? authorized_ : refused_);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  // Atomic because the test's thread and the server's thread both use this flag and the two
  // counters while the server runs.
  std::atomic<bool> stop_{false};
  std::atomic<int> authorized_{0};
  std::atomic<int> refused_{0};
  std::thread thread_;
};

// Null becomes an empty string, so callers can pass on an engine string that may be absent.
std::string Utf8(const char16_t* text) {
  return text ? WideToUtf8(text, std::char_traits<char16_t>::length(text)) : std::string();
}

// Runs the real chrome on a headless window. A test writes its pages, calls Start, drives the
// chrome with InChrome, InContent, Click or events, then reads the elements back or looks into
// recorded_.
class ChromeGlue : public ::testing::Test {
 protected:
  // Sets the record pointer before any hook is installed, since the hooks write through it. The
  // chrome itself isn't created here but in Start, which leaves a test room to swap the host
  // first.
  void SetUp() override {
    g_recorded = &recorded_;
    // Each test its own folder: the cases may run at once, each in its own
    // process.
    folder_ = std::string(::testing::TempDir()) + "chrome_glue_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // With -p a folder left by an earlier run is no error, and the quotes keep a temporary path
    // with spaces in one piece.
    std::string make = "mkdir -p '" + folder_ + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    EngineInit();
    ApplyShellOptions();
    SetSpeakTextHook(SpeakNothing);
    SetScriptErrorReporter(RecordError);
    SetChromeHost(&kRecordingHost);
    SetChromeWriteObserver(RecordWrite);
    SetChromeEventObserver(RecordEvent);
    // The process-wide speech words start afresh for every case.
    ReadySuppressionLatch.store(0);
    SpeakPageRequestFlag.store(0);
    BackTwoFlag.store(0);
    // The zoom level outlives a browser as well; the zoom test's sequence 2, 1, 4 depends on this
    // starting point.
    SetImageZoomLevel(kInitialImageZoomLevel);
  }
  // Closes the browser first, while the hooks and the record still exist, because closing may
  // still call them. Then the hooks are taken out, the engine is shut down as often as it was
  // started, and the record pointer is cleared last.
  void TearDown() override {
    Close();
    SetChromeEventObserver(nullptr);
    SetChromeWriteObserver(nullptr);
    SetChromeHost(nullptr);
    SetScriptErrorReporter(nullptr);
    SetSpeakTextHook(nullptr);
    while (EngineInitCount() > 0) EngineShutdown();
    std::string remove = "rm -rf '" + folder_ + "'";
    std::system(remove.c_str());
    g_recorded = nullptr;
  }

  // Returns the file's address in the exact form ContentUrl and recorded_.pages are compared with.
  // Names go into it unescaped, so they should need no escaping in an address.
  std::string Write(const std::string& name, const std::string& html) {
    std::string path = folder_ + "/" + name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any page can ask for it.
    std::ofstream(path, std::ios::binary) << html;
    return "file://" + path;
  }

  // The chrome browser on a headless window, as the application makes it,
  // with `start` as the content frame's first page; settled.
  void Start(const std::string& start) {
    PortWindowOptions options;
    options.headless = 1;
    window_ = PortWindow::Create(options);
    ASSERT_TRUE(window_);
    ASSERT_EQ(CreateGraphicsPort(&host_, window_.get()), 0);
    // Set before the browser is created, because the chrome asks for this address while it starts
    // up.
    SetChromeDefaultUrl(start.c_str());
    browser_ = CreateChromeBrowser(&host_);
    ASSERT_NE(browser_, nullptr);
    EngineResizeView(browser_, window_->client_width(), window_->client_height());
    Settle();
  }

  // Takes things down in the reverse of Start: the browser, the graphics port it draws on, then
  // the window under the port. Each step tests and clears its own state, so TearDown can call this
  // again after a test did, or after a Start that stopped half way.
  void Close() {
    if (browser_) CloseChromeBrowser();
    browser_ = nullptr;
    if (host_.port) DestroyGraphicsPort(host_.port);
    host_.port = nullptr;
    window_.reset();
  }

  // The window's timer ticks until no load has run for a second.
  void Settle() {
    // Counts idle page time: a tick that ran a load sets it back to 0, so it takes 20 idle ticks
    // of 50 ms in a row to finish. The 60000 ms ceiling, 1200 ticks, ends the loop for a page that
    // never stops loading.
    int32_t quiet = 0;
    for (int32_t passed = 0; quiet < 1000 && passed < 60000; passed += 50) {
      port_clock_skip(50);
      quiet = RunWindowTick(browser_) > 0 ? 0 : quiet + 50;
    }
  }

  // String() of the value the text gives in the document's window, or
  // "<none>" when it did not run to its end.
  std::string Eval(HTMLDocument* document, const char* code) {
    DocumentScriptContext* context = document ? document->GetScriptContext() : nullptr;
    JSObject* window = context ? context->GetWindow() : nullptr;
    if (!window) return "<no window>";
    // The code may navigate and so drop its own document. This reference keeps the context alive
    // until the result has been read and the script disposed of.
    context->AddRef();
    std::u16string text(code, code + std::strlen(code));
    auto* script = new Script(context, window, nullptr, 0);
    JSContext* cx = GetScriptContextPool()->GetJSContext();
    JS::RootedValue value(cx);
    std::string out = "<none>";
    int run = script->Compile(text.data(), static_cast<int32_t>(text.size())) == 0 ? script->Run(&value)
                                                                                    : kScriptNothingCompiled;
    if (run == kScriptDone && !script->LastRunFailed()) {
      // Turning the value into a string can itself run page code or throw, so it needs an entered
      // context. The value and string are rooted because these calls may collect garbage.
      ExecContext* exec = context->AcquireExecContext();
      JS::RootedString string(exec->cx, JS::ToString(exec->cx, value));
      JS::UniqueChars utf8 = string ? JS_EncodeStringToUTF8(exec->cx, string) : nullptr;
      out = utf8 ? utf8.get() : "<no text>";
      // Drops an exception the conversion may have raised, so it can't surface in the next script
      // run on the shared context.
      JS_ClearPendingException(exec->cx);
      context->ReleaseExecContext(exec);
    }
    if (run != kScriptAborted) delete script;
    context->Release();
    return out;
  }
  // Takes the value first and settles afterwards, so the string returned is from before any load
  // the code asked for. Effects of such a load are read with Value, Style or Source after this
  // returns.
  std::string InChrome(const char* code) {
    std::string out = Eval(GetChromeDocument(), code);
    Settle();
    return out;
  }
  // Looks up the content document at each call, so after a navigation the next call runs in the
  // new page.
  std::string InContent(const char* code) {
    std::string out = Eval(GetChromeContentDocument(), code);
    Settle();
    return out;
  }

  // Looks the element up afresh each time and may give null. A pointer from here shouldn't be kept
  // over a reload of the chrome, which replaces its elements.
  HTMLElement* Chrome(const char* id) { return EngineFindElement(GetChromeDocument(), id, nullptr, -2, 0); }
  // Takes the document, so a test can read the same id in the chrome and in the content page and
  // show that they are separate elements. The engine's string belongs to the caller and is freed
  // once copied.
  static std::string ValueIn(HTMLDocument* document, const char* id) {
    HTMLElement* element = EngineFindElement(document, id, nullptr, -2, 0);
    char16_t* value = element ? EngineGetElementValueW(element) : nullptr;
    std::string text = Utf8(value);
    EngineFreeString(value);
    return text;
  }
  std::string Value(const char* id) { return ValueIn(GetChromeDocument(), id); }
  // The status bar's weight as the chrome's style says it.
  std::string Weight() {
    // The weight may be a word or a number. atoi gives 0 for words and for an empty string, so
    // "700" counts as bold while "normal" and "" do not.
    std::string weight = Style("statusBar", "fontWeight");
    return weight == "bold" || std::atoi(weight.c_str()) >= 600 ? "bold" : "normal";
  }
  std::string Source(const char* id) {
    char* source = Chrome(id) ? EngineGetElementSrc(Chrome(id)) : nullptr;
    std::string text = source ? source : "";
    EngineFreeString(source);
    return text;
  }
  // Reads the element's own style through script, not a computed one, so property names are in
  // script form, such as fontWeight. It uses Eval rather than InChrome, so looking at a style
  // passes no time and runs no load.
  std::string Style(const char* id, const char* property) {
    std::string code = std::string("document.getElementById('") + id + "').style." + property;
    return Eval(GetChromeDocument(), code.c_str());
  }
  std::string ContentUrl() {
    HTMLDocument* content = GetChromeContentDocument();
    if (!content) return "<no content>";
    char16_t* text = content->GetURL()->ToNewString();
    std::string url = Utf8(text);
    // This string comes from Url and goes back through Url's own free function, unlike the engine
    // strings above.
    Url::FreeString(text);
    return url;
  }
  // Counts exact matches of the whole entry; an entry that merely contains the text isn't counted.
  int Count(const std::vector<std::string>& list, const std::string& item) {
    int n = 0;
    for (const std::string& seen : list) n += seen == item;
    return n;
  }
  // The last write made to the element's property ("" when none).
  std::string LastWrite(const std::string& prefix) {
    for (auto it = recorded_.writes.rbegin(); it != recorded_.writes.rend(); ++it)
      if (it->compare(0, prefix.size() + 1, prefix + " ") == 0) return it->substr(prefix.size() + 1);
    return "";
  }

  // Hands the event straight to the browser and doesn't settle, so the tests read its effect on
  // the chrome as soon as this returns.
  void SendEvent(int32_t code, HTMLDocument* source, const char16_t* text = nullptr) {
    HostEvent event;
    event.Init(code, text, source);
    browser_->SendHostEvent(&event);
  }
  // Builds a sign-in request as a page load would raise it, with fixed realm and scheme. The
  // address is cut to 255 bytes to leave room for a NUL in its 256. The texts are copied without
  // terminators, so the bytes after them must already be zero.
  void SendAuthentication(int32_t code, HTMLDocument* source, const std::string& url) {
    HostEvent event;
    event.Init(code, nullptr, source);
    std::memcpy(event.payload, url.c_str(), std::min<size_t>(url.size(), 255));
    std::memcpy(event.payload + 256, "Private", 7);
    std::memcpy(event.payload + 320, "Basic", 5);
    browser_->SendHostEvent(&event);
  }
  // Dispatches to the element itself, with no pointer position involved, so a button in a hidden
  // dialog can be clicked too. It settles afterwards, so a reload the click caused is over on
  // return.
  void Click(HTMLElement* element) {
    EngineEvent click;
    click.type = kEventClick;
    element->DispatchEvent(&click);
    Settle();
  }

  Recorded recorded_;
  std::string folder_;
  std::unique_ptr<PortWindow> window_;
  // Zeroed, so that Close finds no port to destroy when Start never got as far as making one.
  BrowserHostRecord host_{};
  // Not owned through this pointer: CloseChromeBrowser ends the browser, and Close then clears
  // this.
  HostBrowser* browser_ = nullptr;
};

// Walks the whole start: the loader page, the chrome page in its place, then the start page in the
// content frame.
TEST_F(ChromeGlue, StartsThroughTheChromeIntoTheContentFrame) {
  std::string page = Write("a.html", "<title>First page</title><p>one</p>");
  Start(page);
  // loadChrome.html's onload found its natives (no script error), and
  // chrome.html replaced it in the same top document.
  EXPECT_TRUE(recorded_.errors.empty()) << recorded_.errors.front();
  ASSERT_NE(GetChromeDocument(), nullptr);
  EXPECT_EQ(GetChromeDocument(), EngineGetDocument(browser_));
  EXPECT_EQ(Eval(GetChromeDocument(), "document.URL"), "local://chrome.html");
  EXPECT_EQ((std::vector<std::string>{"local://loadChrome.html", "local://chrome.html", page}), recorded_.pages);
  EXPECT_EQ(ContentUrl(), page);
  EXPECT_EQ(Value("urlBar"), page);
  EXPECT_EQ(Value("documentTitle"), "First page");
  EXPECT_EQ(Value("statusBar"), "First page");
  EXPECT_EQ(Weight(), "bold");
  // One word for the whole start, although three pages were loaded.
  EXPECT_EQ(recorded_.spoken, std::vector<std::string>{"Ready"});
  EXPECT_EQ(Source("saveToArchiveIcon"), "savetoarchive.png");
  EXPECT_EQ(Source("onlineStatusIcon"), "online_disabled.png");
  // The throbber's style is written as hide and show, while the dialogs use hidden and visible;
  // the text comes back as it was written.
  EXPECT_EQ(Style("throbber", "visibility"), "hide");
  // The start page left no history entry to go back to.
  EXPECT_EQ(browser_->GetBackList().Count(), 0);
  EXPECT_EQ(Eval(GetChromeDocument(), "getDefaultUrl()"), page);
}

TEST_F(ChromeGlue, AFrameBelowTheContentPageChangesNeitherAddressNorTitle) {
  std::string inner = Write("inner.html", "<title>Inner frame</title><p>inner</p>");
  std::string page = Write("outer.html", "<title>Outer page</title><iframe src=\"inner.html\"></iframe>");
  Start(page);
  EXPECT_EQ(Value("documentTitle"), "Outer page");
  EXPECT_EQ(Value("urlBar"), page);
  // Looks through all the writes rather than the final value, so a wrong title that the outer page
  // soon covered would fail as well.
  EXPECT_EQ(Count(recorded_.writes, "documentTitle value Inner frame"), 0);
  EXPECT_EQ(Count(recorded_.writes, "urlBar value " + inner), 0);
  // Its own page loaded all the same.
  EXPECT_EQ(Count(recorded_.pages, inner), 1);
}

// Follows the status bar through its two states: a status text in normal weight, or, when that
// text is empty, the page's title in bold.
TEST_F(ChromeGlue, AnEmptyStatusShowsTheTitleInBoldOrUntitled) {
  Start(Write("untitled.html", "<p>no title</p>"));
  EXPECT_EQ(Value("statusBar"), "untitled document");
  EXPECT_EQ(Weight(), "bold");
  SendEvent(kHostEventStatusText, nullptr, u"Connecting\u2026");
  EXPECT_EQ(Value("statusBar"), "Connecting\u2026");
  EXPECT_EQ(Weight(), "normal");
  // The title changes while a status text is showing. The empty status that follows then brings up
  // "Now titled", not the title known when the page loaded.
  SendEvent(kHostEventTitleChanged, GetChromeContentDocument(), u"Now titled");
  SendEvent(kHostEventStatusText, nullptr, u"");
  EXPECT_EQ(Value("statusBar"), "Now titled");
  EXPECT_EQ(Weight(), "bold");
  // Title and address of any other document go nowhere.
  SendEvent(kHostEventTitleChanged, GetChromeDocument(), u"Chrome's own");
  SendEvent(kHostEventUrlChanged, nullptr, u"http://elsewhere/");
  EXPECT_EQ(Value("documentTitle"), "Now titled");
  EXPECT_NE(Value("urlBar"), "http://elsewhere/");
  // A new window opens in the content frame.
  HostEvent open;
  open.Init(kHostEventOpenWindow, nullptr, GetChromeContentDocument());
  // The answer 1 together with the content document in event.object is how the glue tells the
  // engine where the new window's page goes.
  EXPECT_EQ(browser_->SendHostEvent(&open), 1);
  EXPECT_EQ(open.object, GetChromeContentDocument());
}

TEST_F(ChromeGlue, APageLoadShowsTheThrobberAndSaysReadyOnceItHasLoaded) {
  Start(Write("a.html", "<title>A</title>"));
  std::string b = Write("b.html", "<title>B</title>");
  recorded_.writes.clear();
  recorded_.spoken.clear();
  InContent("location.href = 'b.html'; 0");
  EXPECT_EQ(ContentUrl(), b);
  // The order matters here: the throbber shows before the save icon is greyed, and is hidden
  // before the icon comes back.
  std::vector<std::string> expected = {"throbber style visibility: show",
                                       "saveToArchiveIcon src savetoarchive_disabled.png",
                                       "throbber style visibility: hide",
                                       "saveToArchiveIcon src savetoarchive.png"};
  std::vector<std::string> seen;
  // Keeps the writes to these two elements, matched by the 8 and 17 letters of their ids. Address,
  // title and status writes come in between and aren't compared.
  for (const std::string& write : recorded_.writes)
    if (write.compare(0, 8, "throbber") == 0 || write.compare(0, 17, "saveToArchiveIcon") == 0) seen.push_back(write);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(recorded_.spoken, std::vector<std::string>{"Ready"});
  EXPECT_EQ(Value("documentTitle"), "B");
}

TEST_F(ChromeGlue, AButtonSpeakingItsNameSilencesOnlyTheNextReady) {
  Start(Write("a.html", "<title>A</title>"));
  Write("b.html", "<title>B</title>");
  Write("c.html", "<title>C</title>");
  recorded_.spoken.clear();
  // Speaks the name and sets the latch that the next page load uses up: b.html loads silently, and
  // c.html says "Ready" again.
  InChrome("JSpeak('home'); 0");
  // A run of the queue that loads no page (the chrome running a
  // javascript: address of its own) leaves the latch alone.
  InChrome("location.href = 'javascript:void 0'; 0");
  InContent("location.href = 'b.html'; 0");
  InContent("location.href = 'c.html'; 0");
  EXPECT_EQ(recorded_.spoken, (std::vector<std::string>{"home", "Ready"}));
  // After a read-aloud request no load says "Ready" any more.
  ReadySuppressionLatch.store(1);
  InContent("location.href = 'a.html'; 0");
  // The one "Ready" counted is c.html's from before, as the list wasn't cleared; the load of
  // a.html added none.
  EXPECT_EQ(Count(recorded_.spoken, "Ready"), 1);
}

TEST_F(ChromeGlue, ImageLoadsOfTheChromeLeaveReadyTheThrobberAndTheLatchAlone) {
  Start(Write("a.html", "<title>A</title>"));
  Write("b.html", "<title>B</title>");
  Write("c.html", "<title>C</title>");
  recorded_.writes.clear();
  recorded_.spoken.clear();
  // A toolbar picture the chrome fetched at its start is shown at once.
  InChrome("document.getElementById('backImage').src = 'back_halo.png'; 0");
  EXPECT_EQ(Count(recorded_.writes, "statusBar value Loading..."), 0);
  // Sets the latch just before the picture load below. If that load used it up, b.html would say
  // "Ready" and the list at the end would hold three entries.
  InChrome("JSpeak('backward'); 0");
  // One it never fetched is loaded by a pass of the queue that loads no page.
  InChrome("document.getElementById('backImage').src = 'find.png'; 0");
  EXPECT_EQ(Count(recorded_.writes, "statusBar value Loading..."), 1);
  EXPECT_EQ(Count(recorded_.writes, "throbber style visibility: show"), 0);
  EXPECT_EQ(Count(recorded_.writes, "saveToArchiveIcon src savetoarchive.png"), 0);
  InContent("location.href = 'b.html'; 0");
  InContent("location.href = 'c.html'; 0");
  EXPECT_EQ(recorded_.spoken, (std::vector<std::string>{"backward", "Ready"}));
}

TEST_F(ChromeGlue, TheOnlineButtonGreysTheSaveIconAndTurnsTheOnlineIconOnTheNextLoads) {
  Start(Write("a.html", "<title>A</title>"));
  Write("b.html", "<title>B</title>");
  // Pressed twice before any load: still one request waits, and the load that follows changes the
  // icon one step, not two.
  InChrome("EnableOnlineStatusRestore(); EnableOnlineStatusRestore(); 0");
  ASSERT_NE(EngineGetUserData(browser_), nullptr);
  InContent("location.href = 'b.html'; 0");
  // The waiting request hangs on the browser as its user data; the load has used it and taken it
  // off.
  EXPECT_EQ(EngineGetUserData(browser_), nullptr);
  EXPECT_EQ(Source("saveToArchiveIcon"), "savetoarchive_disabled.png");
  EXPECT_EQ(Source("onlineStatusIcon"), "online.png");
  InChrome("EnableOnlineStatusRestore(); 0");
  InContent("location.href = 'a.html'; 0");
  // The second press turns the icon the other way: it went from online_disabled.png to online.png,
  // and now to offline.png.
  EXPECT_EQ(Source("onlineStatusIcon"), "offline.png");
  // Without the button a load leaves the online icon as it is.
  InContent("location.href = 'b.html'; 0");
  EXPECT_EQ(Source("onlineStatusIcon"), "offline.png");
  EXPECT_EQ(Source("saveToArchiveIcon"), "savetoarchive.png");
  // A word still waiting when the browser closes is freed with it (the
  // sanitizer build's leak check sees it).
  InChrome("EnableOnlineStatusRestore(); 0");
  ASSERT_NE(EngineGetUserData(browser_), nullptr);
}

TEST_F(ChromeGlue, NativesHaveTheirArgumentCountsAndOnlyAlertReachesTheContent) {
  Start(Write("a.html", "<title>A</title><input id=\"alertMessage\" value=\"mine\">"));
  // The count is the length each native shows to script, read in the chrome. In the content page
  // typeof gives "undefined" for a missing name without throwing, so the check itself can't fail
  // with an error.
  const struct {
    const char* name;
    int count;
  } natives[] = {{"WriteFile", 2}, {"ReadFile", 1},   {"suspendDraw", 0},
                 {"resumeDraw", 0}, {"invalidate", 0}, {"draw", 0},
                 {"SaveContentForOffline", 0}, {"EnableOnlineStatusRestore", 0},
                 {"ZoomIncrement", 0}, {"JSpeak", 1}, {"ToggleSpeech", 0},
                 {"DoRecognize", 0}, {"StopReady", 0}, {"JDebug", 1},
                 {"DebugLog", 2}, {"getDefaultUrl", 0}};
  for (const auto& native : natives) {
    SCOPED_TRACE(native.name);
    std::string length = std::string(native.name) + ".length";
    EXPECT_EQ(Eval(GetChromeDocument(), length.c_str()), std::to_string(native.count));
    std::string type = std::string("typeof ") + native.name;
    EXPECT_EQ(Eval(GetChromeContentDocument(), type.c_str()), "undefined");
  }
  EXPECT_EQ(Eval(GetChromeContentDocument(), "alert.length"), "1");
  EXPECT_EQ(Eval(GetChromeDocument(), "typeof alert"), "undefined");
  EXPECT_EQ(Style("alertBar", "visibility"), "hidden");
  // The second call has no argument. It must leave the message alone, which the value checked next
  // shows: it is still the first call's text.
  InContent("alert('Look out \\u263A'); alert(); 0");
  EXPECT_EQ(Value("alertMessage"), "Look out \u263A");
  EXPECT_EQ(Style("alertBar", "visibility"), "visible");
  // The content page's own element with the chrome's id kept its text.
  EXPECT_EQ(ValueIn(GetChromeContentDocument(), "alertMessage"), "mine");
}

TEST_F(ChromeGlue, TheSpeakAndVoiceButtonsReachTheShell) {
  Start(Write("a.html", "<title>A</title><p>one</p><p>two</p>"));
  Write("b.html", "<title>B</title>");
  BackTwoFlag.store(0);
  recorded_.spoken.clear();
  // Calls the chrome page's own functions, as its buttons do, so the path from page script through
  // the natives to the host is covered.
  InChrome("speakPage(); startVoice(); 0");
  EXPECT_EQ(recorded_.voice_starts, 1);
  // A read-aloud request was made: the page is read (once the content frame
  // draws it), and from now on no load says "Ready".
  EXPECT_EQ(ReadySuppressionLatch.load(), 1);
  EXPECT_EQ(BackTwoFlag.load(), 1);
  InContent("location.href = 'b.html'; 0");
  EXPECT_EQ(Count(recorded_.spoken, "Ready"), 0);
  // The stop button stops speech and the page's loads.
  EXPECT_EQ(InChrome("stopAll(); 'stopped'"), "stopped");
}

TEST_F(ChromeGlue, ZoomCyclesAndJDebugShowsSixtyThreeCharacters) {
  Start(Write("a.html", "<title>A</title>"));
  std::vector<int32_t> levels;
  for (int i = 0; i < 3; ++i) {
    InChrome("ZoomIncrement()");
    levels.push_back(GetImageZoomLevel());
  }
  EXPECT_EQ(levels, (std::vector<int32_t>{2, 1, 4}));
  // A level outside the cycle of 2, 1 and 4 is left as it is by the native.
  SetImageZoomLevel(3);
  InChrome("ZoomIncrement()");
  EXPECT_EQ(GetImageZoomLevel(), 3);
  InChrome("JDebug('x'.repeat(70)); JDebug(); JDebug('\\u00e9t\\u00e9')");
  // Three calls make two messages: 70 characters are cut to 63, the call without an argument shows
  // nothing, and the short accented text arrives whole.
  EXPECT_EQ(recorded_.messages, (std::vector<std::string>{"JDebug|" + std::string(63, 'x'), "JDebug|\u00e9t\u00e9"}));
}

TEST_F(ChromeGlue, SignInRequestsKeepTheLatestAndOkHandsTheAnswerToTheCache) {
  // The content page has a field with the same id as the dialog's user field. Getting "ann" below
  // shows that the name is read from the chrome.
  std::string page = Write("a.html", "<title>A</title><input id=\"authUser\" value=\"intruder\">");
  Start(page);
  HTMLElement* button = Chrome("authOkButton");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(Style("authDialog", "visibility"), "hidden");
  SendAuthentication(kHostEventAuthenticate, GetChromeContentDocument(), "http://first.example/");
  void* first = EngineGetElementUserData(button);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(Style("authDialog", "visibility"), "visible");
  // The second request (code 4 is taken as 3) replaces the first.
  SendAuthentication(kHostEventAuthenticate + 1, GetChromeContentDocument(), page);
  // Not compared with the first pointer, since a new record may be given the freed one's address.
  // The address handed over after the click proves which request was kept.
  EXPECT_NE(EngineGetElementUserData(button), nullptr);
  EngineSetElementValue(Chrome("authUser"), "ann", 0);
  EngineSetElementValue(Chrome("authPass"), "s3cret", 0);
  // Cleared so that the list afterwards holds just the reload that OK causes.
  recorded_.pages.clear();
  Click(button);
  ASSERT_EQ(recorded_.credentials.size(), 1u);
  EXPECT_EQ(recorded_.credentials[0].url, page);
  EXPECT_EQ(recorded_.credentials[0].realm, "Private");
  EXPECT_EQ(recorded_.credentials[0].scheme, "Basic");
  EXPECT_EQ(recorded_.credentials[0].user, "ann");
  EXPECT_EQ(recorded_.credentials[0].password, "s3cret");
  EXPECT_EQ(recorded_.credentials[0].lifetime, 1800);
  EXPECT_EQ(EngineGetElementUserData(button), nullptr);
  EXPECT_EQ(Style("authDialog", "visibility"), "hidden");
  // The page was asked for again.
  EXPECT_EQ(recorded_.pages, std::vector<std::string>{page});
  // A second OK without a request sets nothing.
  Click(button);
  EXPECT_EQ(recorded_.credentials.size(), 1u);
}

TEST_F(ChromeGlue, TheSignInDialogAnswersARealServerThroughTheCredentialCache) {
  // Has to come before Start: the first 401 arrives while the start page loads, and the dialog's
  // answer must go to the engine's own cache.
  SetChromeHost(&kRealCacheHost);
  PrivateServer server(8);
  ASSERT_NE(server.port(), 0);
  std::string page = "http://127.0.0.1:" + std::to_string(server.port()) + "/staff/page.html";
  Start(page);
  // At least one, because how often the engine tries before it asks isn't part of what is tested.
  // The authorized count below is exact: one reload after OK.
  EXPECT_GE(server.refused(), 1);
  EXPECT_EQ(Style("authDialog", "visibility"), "visible");
  ASSERT_NE(EngineGetElementUserData(Chrome("authOkButton")), nullptr);
  EngineSetElementValue(Chrome("authUser"), "me", 0);
  EngineSetElementValue(Chrome("authPass"), "secret", 0);
  Click(Chrome("authOkButton"));
  EXPECT_EQ(server.authorized(), 1);
  EXPECT_EQ(Value("documentTitle"), "Inside");
  EXPECT_EQ(Style("authDialog", "visibility"), "hidden");
  EXPECT_EQ(ContentUrl(), page);
}

TEST_F(ChromeGlue, OkAfterTheAskingFrameHasGoneSetsTheCredentialsAndReloadsNothing) {
  Write("inner.html", "<title>Inner</title>");
  Start(Write("outer.html", "<title>Outer</title><iframe id=\"f\" src=\"inner.html\"></iframe>"));
  Write("plain.html", "<title>Plain</title>");
  // The frame's document is taken while it exists, as the source of the request. It must not be
  // used after the content frame moves on.
  HTMLDocument* inner = EngineGetFrameDocument(EngineFindElement(GetChromeContentDocument(), "f", nullptr, -2, 0));
  ASSERT_NE(inner, nullptr);
  SendAuthentication(kHostEventAuthenticate, inner, "http://inner.example/");
  // The content frame moves on: the frame that asked goes with its page.
  InContent("location.href = 'plain.html'; 0");
  // Makes sure the asking frame is really gone, otherwise the empty list of pages below would
  // prove nothing.
  EXPECT_EQ(EngineFindElement(GetChromeContentDocument(), "f", nullptr, -2, 0), nullptr);
  recorded_.pages.clear();
  Click(Chrome("authOkButton"));
  ASSERT_EQ(recorded_.credentials.size(), 1u);
  EXPECT_EQ(recorded_.credentials[0].url, "http://inner.example/");
  EXPECT_TRUE(recorded_.pages.empty());
}

TEST_F(ChromeGlue, AKeptRequestGoesWithItsButton) {
  Start(Write("a.html", "<title>A</title>"));
  SendAuthentication(kHostEventAuthenticate, GetChromeContentDocument(), "http://kept.example/");
  ASSERT_NE(EngineGetElementUserData(Chrome("authOkButton")), nullptr);
  // Closing the browser destroys the button; its record is freed (the
  // sanitizer build's leak check sees it).
  Close();
  // Closing isn't an answer: the waiting request is dropped without credentials being set.
  EXPECT_TRUE(recorded_.credentials.empty());
}

// The natives go by where a document sits, not by its address: the chrome's loader page inside a
// content page gets none of them.
TEST_F(ChromeGlue, TheChromePagesFramedByAContentPageGetNoNatives) {
  Start(Write("framer.html", "<title>Framer</title><iframe id=\"f\" src=\"local://loadChrome.html\"></iframe>"));
  HTMLDocument* framed = EngineGetFrameDocument(EngineFindElement(GetChromeContentDocument(), "f", nullptr, -2, 0));
  ASSERT_NE(framed, nullptr);
  for (const char* name : {"WriteFile", "ReadFile", "suspendDraw", "JSpeak", "JDebug", "DebugLog"}) {
    std::string type = std::string("typeof ") + name;
    EXPECT_EQ(Eval(framed, type.c_str()), "undefined") << name;
  }
  // Its chrome.html gave no frame of its own an alert either, and the real
  // chrome still works.
  EXPECT_EQ(Value("documentTitle"), "Framer");
  EXPECT_EQ(Eval(GetChromeDocument(), "typeof WriteFile"), "function");
}

TEST_F(ChromeGlue, NoBackStepReloadsTheChrome) {
  std::string a = Write("a.html", "<title>A</title>");
  std::string b = Write("b.html", "<title>B</title>");
  Start(a);
  InContent("location.href = 'b.html'; 0");
  ASSERT_EQ(ContentUrl(), b);
  InContent("history.back(); 0");
  EXPECT_EQ(ContentUrl(), a);
  recorded_.pages.clear();
  InContent("history.back(); 0");
  // Tries the chrome's own back too, once plainly and once with a count larger than the history.
  InChrome("back(); back(5); 0");
  EXPECT_EQ(Eval(GetChromeDocument(), "document.URL"), "local://chrome.html");
  EXPECT_EQ(ContentUrl(), a);
  // Counts the loads asked for, because a chrome that had reloaded would end at the same address
  // and pass the check above.
  EXPECT_EQ(Count(recorded_.pages, "local://loadChrome.html"), 0);
  EXPECT_EQ(Count(recorded_.pages, "local://chrome.html"), 0);
}

TEST_F(ChromeGlue, RegisteringANameAgainReplacesItsCallbackInPlace) {
  Start(Write("a.html", "<title>A</title>"));
  // Lists the filled slots from the front up to the first empty one. Comparing these pointers in
  // order shows that no handler moved and none was added.
  auto filled = [] {
    std::vector<NamedHandler*> slots;
    for (int i = 0; i < kNamedHandlerRegistrySlots && EngineNamedHandlerAt(i); ++i) slots.push_back(EngineNamedHandlerAt(i));
    return slots;
  };
  std::vector<NamedHandler*> before = filled();
  // Makes sure there is something to compare, as two empty lists would be equal too.
  ASSERT_GE(before.size(), 3u);
  // The chrome loads again and again: its handlers keep their slots.
  for (int i = 0; i < 3; ++i) {
    // Loading the loader page again makes the chrome come up anew and register its handlers again
    // under the same names.
    InChrome("location.replace('local://loadChrome.html'); 0");
    EXPECT_EQ(filled(), before);
  }
  EXPECT_EQ(Eval(GetChromeDocument(), "document.URL"), "local://chrome.html");
  EXPECT_EQ(Value("documentTitle"), "A");
  // A callback registered again under a name replaces the old one.
  auto other = [](Browser*, HTMLDocument*, HTMLElement*, EngineEvent*, const char*) { return 0; };
  ASSERT_EQ(EngineRegisterNamedHandler(other, "chromeAuthHandler"), 0);
  EXPECT_EQ(filled(), before);
  // Puts the real callback back under its name, which also has to reuse the slot.
  EXPECT_EQ(EngineRegisterNamedHandler(chromeAuthHandler, "chromeAuthHandler"), 0);
  EXPECT_EQ(filled(), before);
}

}  // namespace
