// lorvasil-headless fetch [--user U --password P] [--resolve NAME:ADDRESS]...
//     [--body FILE] [--post FILE [--type TYPE]] [--since DATE] URL...
//
// Loads each http address through a stream as a page load does and prints
// the progress texts, every response's status and header lines, a request
// for credentials (answered once with --user as the chrome's dialog would),
// then the address finally loaded, the type, charset and body length and
// the last read's answer; after all addresses, the cookie jar.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/browser.h"
#include "document/html_document.h"
#include "net/cookie_jar.h"
#include "net/credential_cache.h"
#include "net/engine_services.h"
#include "net/http_connection.h"
#include "net/load_job.h"
#include "net/socket_layer.h"
#include "net/url_stream.h"
#include "platform/sys.h"
#include "platform/sys_date.h"
#include "platform/wide_string.h"
#include "port/net.h"
#include "tools/charset_text.h"
#include "tools/headless.h"
#include "tools/resolve_option.h"
#include "tools/transcoder_setting.h"
#include "url/url.h"

namespace {

// Options are collected into a list of requests, and every address is checked before the first
// load. Load then runs each request through a UrlStream, whose callbacks get a FetchJob that leads
// them to the FetchBrowser, while an HTTP observer prints status and header lines. The browser
// only notes a request for credentials; RunFetch stores the answer after Load has returned and
// loads once more. Cookies are printed after the last address and before the network state is torn
// down.
constexpr const char* kCommand = "fetch";
constexpr const char* kUsage =
    "usage: fetch [--user U --password P] [--resolve NAME:ADDRESS]... [--body FILE] "
    "[--post FILE [--type TYPE]] [--since DATE] URL...";
// What the chrome stores for the user's answer to its dialog.
constexpr int32_t kCredentialLifetime = 1800;

// Null text counts as length 0.
std::string Narrow(const char16_t* text) {
  size_t n = 0;
  while (text != nullptr && text[n] != 0) ++n;
  return WideToUtf8(text, n);
}

// Each line is flushed, so progress shows while a load is still waiting.
void Line(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The browser the loads report to: progress texts and host events are
// printed; the credential request is remembered for the tool to answer.
class FetchBrowser : public Browser {
 public:
  // The document is created for this browser and deleted with it; FetchJob and GetTopDocument only
  // lend it out.
  FetchBrowser() : document_(new HTMLDocument(this)) {}
  ~FetchBrowser() override { delete document_; }

  // RunFetch clears this before each address and tests it after the first load only, so a second
  // refusal is not answered again.
  bool auth_requested = false;
  std::string auth_url, auth_realm;

  NamedHandler* GetTagHandler(int32_t) override { return nullptr; }
  int32_t SendHostEvent(HostEvent* record) override {
    if (record != nullptr && record->code == kHostEventAuthenticate) {
      // The payload holds NUL-terminated texts at fixed offsets: the address at 0, the realm at
      // 256 and the scheme at 320. The first two are copied because RunFetch needs them after the
      // load has ended.
      const char* payload = reinterpret_cast<const char*>(record->payload);
      auth_requested = true;
      auth_url = payload;
      auth_realm = payload + 256;
      Line("auth-required realm " + headless_quote(auth_realm) + " scheme " + headless_quote(payload + 320));
    }
    return 1;
  }
  void OnTitleChanged(const char16_t*) override {}
  HTMLDocument* GetTopDocument() override { return document_; }
  const char16_t* GetStatusText() override { return u""; }
  int32_t RequestNavigation(LoadJob* job, const Url*, const Url*, HTMLDocument*, int32_t) override {
    // The job handed in is owned here, so refusing the navigation also deletes it.
    delete job;
    return -1;
  }
  int32_t StopDocumentLoads(HTMLDocument*) override { return 0; }
  void CancelJobsForDocument(HTMLDocument*, int32_t) override {}
  void CancelScriptJobsForDocument(HTMLDocument*) override {}
  void Lock() override {}
  void Unlock() override {}
  void ForgetDocumentHistory(HTMLDocument*) override {}
  void SetStatusText(const char16_t* text) override { Line("progress " + headless_quote(Narrow(text))); }

 private:
  HTMLDocument* document_;
};

// The job whose wait and status callbacks the stream uses.
class FetchJob : public LoadJob {
 public:
  explicit FetchJob(FetchBrowser* browser) : browser_(browser) {}
  // Run and StartStream do no loading, because Load opens and reads the stream itself. The job is
  // there to give the callbacks their browser and document.
  int32_t Run() override { return 0; }
  int32_t StartStream(UrlStream*) override { return -1; }
  Browser* GetBrowser() override { return browser_; }
  HTMLDocument* GetDocument() override { return browser_->GetTopDocument(); }

 private:
  // Not owned; the browser must outlive the job.
  FetchBrowser* browser_;
};

struct Request {
  std::string address;
  std::string post_body;
  // Kept apart from post_body, since an empty file still makes a POST.
  bool post = false;
  std::string type;
  bool has_since = false;
  SysDate since{0, 0};
};

void PrintStatus(void*, int32_t status) { Line("status " + std::to_string(status)); }
void PrintHeader(void*, const char* line) { Line("header " + headless_quote(line)); }
const HttpResponseObserver kObserver = {PrintStatus, PrintHeader, nullptr};

// One load of the address: the body and the last answer.
int32_t Load(FetchBrowser* browser, Url* url, const Request& request, std::string* body,
             int32_t* type, int32_t* charset) {
  // Declared before the stream, whose callback contexts point to it; it has to stay alive until
  // the stream is closed.
  FetchJob job(browser);
  UrlStream stream;
  // The reset comes before the callbacks are set, so that it cannot undo them.
  ResetUrlStream(&stream);
  stream.wait_callback = LoadJob::WaitCallback;
  stream.wait_context = &job;
  stream.status_callback = LoadJob::NotifyStatus;
  stream.status_context = &job;
  int32_t result;
  if (request.post) {
    std::u16string content_type;
    // Going through unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (unsigned char c : request.type) content_type += static_cast<char16_t>(c);
    int32_t length = static_cast<int32_t>(request.post_body.size());
    result = UrlStream::OpenWithData(&stream, url, request.type.empty() ? nullptr : content_type.c_str(),
                                     length);
    // The length was announced when the stream was opened, so a short write makes the whole load
    // fail. An empty body needs no write.
    if (result >= 0 && length > 0 &&
        UrlStream::Write(&stream, request.post_body.data(), length) != length) {
      result = -1;
    }
  } else {
    // The date is passed on only here, so it has no effect on a POST.
    result = UrlStream::Open(&stream, url, request.has_since ? &request.since : nullptr);
  }
  // The second load after a credential request reuses this string, and must replace the first
  // body, not add to it.
  body->clear();
  if (result >= 0) {
    char buffer[4096];
    for (;;) {
      // A positive answer is a byte count, 0 ends the body and a negative one is an error. Bytes
      // read before an error stay in the body.
      result = UrlStream::Read(&stream, buffer, sizeof buffer);
      if (result <= 0) break;
      body->append(buffer, static_cast<size_t>(result));
    }
  }
  *type = UrlStream::ContentType(&stream);
  *charset = UrlStream::Charset(&stream);
  // Close also runs after a failed open, and comes after the type and charset have been read from
  // the stream.
  UrlStream::Close(&stream);
  return result < 0 ? result : 0;
}

int RunFetch(int argc, char** argv) {
  const char* user = nullptr;
  const char* password = nullptr;
  const char* body_file = nullptr;
  std::vector<Request> requests;
  Request next;
  // Addresses from --resolve are kept outside this function, so the list is emptied before parsing
  // and again at the end.
  port_net_clear_host_addresses();
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    bool has_value = i + 1 < argc;
    if (option == "--user" && has_value) {
      user = argv[++i];
    } else if (option == "--password" && has_value) {
      password = argv[++i];
    } else if (option == "--resolve" && has_value) {
      if (!ParseResolveOption(argv[++i])) return headless::Fail(kCommand, "--resolve needs NAME:A.B.C.D");
    } else if (option == "--body" && has_value) {
      body_file = argv[++i];
    } else if (option == "--post" && has_value) {
      if (!charset_text::ReadFile(argv[++i], &next.post_body)) {
        return headless::Fail(kCommand, std::string("cannot read ") + argv[i]);
      }
      next.post = true;
    } else if (option == "--type" && has_value) {
      next.type = argv[++i];
    } else if (option == "--since" && has_value) {
      if (sys_date_parse(&next.since, argv[++i]) != 0) {
        return headless::Fail(kCommand, std::string("cannot read the date ") + headless_quote(argv[i]));
      }
      next.has_since = true;
    } else if (option.compare(0, 2, "--") == 0) {
      // An option whose value is missing fails its own test above and ends here too.
      return headless::Fail(kCommand, kUsage);
    } else {
      next.address = option;
      // The address takes the --post, --type and --since given before it, and next starts afresh.
      // "--post F A B" posts F to A and loads B plainly.
      requests.push_back(next);
      next = Request();
    }
  }
  // User and password must come together or not at all. Anything left in next means a --post,
  // --type or --since with no address after it.
  if (requests.empty() || (user == nullptr) != (password == nullptr) || !next.type.empty() ||
      next.post || next.has_since) {
    return headless::Fail(kCommand, kUsage);
  }
  if (int failed = ApplyTranscoderSetting(kCommand)) return failed;
  std::vector<Url> urls(requests.size());
  for (size_t i = 0; i < requests.size(); ++i) {
    std::u16string wide;
    for (unsigned char c : requests[i].address) wide += static_cast<char16_t>(c);
    // No request is sent until all addresses have passed this check.
    if (urls[i].Parse(wide.c_str(), nullptr) != 0 || urls[i].GetScheme() != kSchemeHttp) {
      return headless::Fail(kCommand, "not an http address: " + headless_quote(requests[i].address));
    }
  }

  InstallEngineServices();
  SetHttpResponseObserver(&kObserver);
  std::string body;
  {
    // The inner block destroys the browser and its document before the network shutdown below.
    FetchBrowser browser;
    for (size_t i = 0; i < requests.size(); ++i) {
      Url& url = urls[i];
      int32_t type = -1, charset = -1;
      browser.auth_requested = false;
      // The Url is passed by pointer and printed afterwards, so a second load starts from whatever
      // address the first one left in it.
      int32_t result = Load(&browser, &url, requests[i], &body, &type, &charset);
      if (browser.auth_requested && user != nullptr) {
        // As the chrome does with the dialog's answer: the user and password
        // for the address's host, port and path in the realm asked for.
        Url asked;
        std::u16string wide;
        for (unsigned char c : browser.auth_url) wide += static_cast<char16_t>(c);
        // If the noted address does not parse, nothing is stored, but the load is still repeated.
        if (asked.Parse(wide.c_str(), nullptr) == 0) {
          CredentialCache::SetCredentials(Narrow(asked.GetStoredHost()).c_str(), asked.GetStoredPort(),
                                          Narrow(asked.GetRawPath()).c_str(), browser.auth_realm.c_str(),
                                          kAuthBasic, user, password, kCredentialLifetime);
        }
        result = Load(&browser, &url, requests[i], &body, &type, &charset);
      }
      // The string belongs to the caller and goes back through FreeString.
      char16_t* text = url.ToNewString();
      Line("url " + headless_quote(Narrow(text)));
      Url::FreeString(text);
      Line("type " + std::to_string(type));
      Line("charset " + std::to_string(charset));
      Line("body " + std::to_string(body.size()));
      Line("result " + std::to_string(result));
      KeepAlivePool::ExpireIdle();
    }
  }
  SetHttpResponseObserver(nullptr);
  RecordListIter iter;
  // The jar is shared by the whole run, so this shows the cookies left by all the loads together,
  // and it must be read before the cleanup.
  for (CookieRecord* cookie = CookieJar::First(&iter); cookie != nullptr; cookie = CookieJar::Next(&iter)) {
    Line("cookie " + headless_quote(std::string(cookie->name) + "=" + cookie->value) + " domain " +
         headless_quote(cookie->domain) + " path " + headless_quote(cookie->path) +
         (cookie->secure != 0 ? " secure" : ""));
  }
  HttpClientShutdown();
  CredentialCache::Clear();
  port_net_clear_host_addresses();
  NetCleanup();
  if (body_file != nullptr) {
    // Body holds the last address's data only. The write comes after the cleanup, so a failure
    // here leaves no network state behind, and binary mode keeps the bytes unchanged.
    FILE* file = std::fopen(body_file, "wb");
    if (file == nullptr || std::fwrite(body.data(), 1, body.size(), file) != body.size()) {
      if (file != nullptr) std::fclose(file);
      return headless::Fail(kCommand, std::string("cannot write ") + body_file);
    }
    std::fclose(file);
  }
  // A failed load does not change the exit status; it shows only in its "result" line.
  return 0;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("fetch",
                          "fetch [--user U --password P] [--resolve NAME:ADDRESS]... [--body FILE] "
                          "[--post FILE [--type TYPE]] [--since DATE] URL...   load http addresses",
                          RunFetch)
