#include "net/http_connection.h"

#include <gtest/gtest.h>

#include <string>

#include "net/cookie_jar.h"
#include "net/credential_cache.h"
#include "net/socket_layer.h"
#include "platform/charset.h"
#include "platform/mime_types.h"
#include "port/clock.h"
#include "tests/net/scripted_socket.h"
#include "tests/platform/loopback_server.h"

namespace {

class HttpConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CookieJar::Clear();
    CredentialCache::Clear();
    KeepAlivePool::Clear();
  }
  void TearDown() override { SetUp(); }

  // A socket answering the response, queued in the factory.
  ScriptedSocket* Queue(const std::string& response, int32_t piece = 0) {
    auto* socket = new ScriptedSocket(
        response, piece > 0 ? std::function<int32_t()>([piece]() { return piece; }) : nullptr, &destroyed_);
    factory_.queued.push_back(socket);
    return socket;
  }
  // Reads the whole body; the last answer in *answer.
  std::string ReadAll(HttpConnection* connection, int32_t* answer, int32_t capacity = 7) {
    std::string body;
    char buffer[4096];
    for (;;) {
      int32_t got = connection->Read(buffer, capacity);
      if (got <= 0) {
        *answer = got;
        return body;
      }
      body.append(buffer, static_cast<size_t>(got));
    }
  }

  ScriptedFactory factory_;
  int destroyed_ = 0;
};

TEST_F(HttpConnectionTest, TheGetRequestText) {
  ScriptedSocket* socket = Queue("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  HttpConnection connection;
  connection.Init(&factory_);
  ASSERT_EQ(connection.Get("/a b?c=1", "127.0.0.1", 8080, nullptr), 0);
  EXPECT_EQ(socket->sent,
            "GET /a%20b?c=1 HTTP/1.1\r\nConnection: Keep-Alive\r\n"
            "User-Agent: Mozilla/4.0 (compatible; MSIE 4.01; Windows CE; PPC; 240x320)\r\n"
            "Accept: text/*,image/gif,image/jpeg,image/png,application/x-javascript\r\n"
            "Accept-Language: en-us,en;q=0.5\r\nHost: 127.0.0.1:8080\r\n\r\n");
  connection.Release();

  socket = Queue("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  connection.Init(&factory_);
  SysDate since{1994, 26729377};
  CookieJar::SetCookie("k=v", "127.0.0.1", "/");
  CredentialCache::SetCredentials("127.0.0.1", 80, "/", "R", kAuthBasic, "u", "p", 0);
  ASSERT_EQ(connection.Get("/", "127.0.0.1", 80, &since), 0);
  EXPECT_NE(socket->sent.find("\r\nHost: 127.0.0.1\r\n"), std::string::npos) << socket->sent;
  EXPECT_NE(socket->sent.find("\r\nIf-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT"), std::string::npos);
  EXPECT_NE(socket->sent.find("\r\nCookie: k=v\r\nAuthorization: Basic dTpw\r\n\r\n"), std::string::npos)
      << socket->sent;
  EXPECT_NE(connection.Flags() & kHttpAuthorizationSent, 0);
  connection.Release();
  EXPECT_EQ(EscapeRequestPath(nullptr, "a\tb\r\n c\f\v"), 21);
  char escaped[32] = {};
  EscapeRequestPath(escaped, "a\tb\r\n c\f\v");
  EXPECT_STREQ(escaped, "a%09b%0d%0a%20c%0c%0b");
}

TEST_F(HttpConnectionTest, HeadersAndTheirHandlers) {
  Queue("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=Shift_JIS\r\n"
        "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\nLocation:   /next\r\nX-Unknown: 1\r\n"
        "Content-Length: 3\r\n\r\nabc");
  HttpConnection connection;
  connection.Init(&factory_);
  ASSERT_EQ(connection.Get("/", "127.0.0.1", 80, nullptr), 0);
  int32_t answer = 1;
  EXPECT_EQ(ReadAll(&connection, &answer), "abc");
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(connection.ContentType(), MimeTypeIndex("text/html"));
  EXPECT_EQ(connection.ContentType(), 38);
  EXPECT_EQ(connection.Charset(), CharsetIdFromName("Shift_JIS"));
  EXPECT_EQ(connection.Charset(), 37);
  EXPECT_STREQ(connection.Location(), "/next");
  EXPECT_EQ(connection.Date().year, 1994);
  EXPECT_EQ(connection.DispatchHeader("X-Unknown: 1"), 0);
  EXPECT_EQ(connection.DispatchHeader("Connection close"), 0);  // no ":"
  EXPECT_EQ(connection.DispatchHeader("CONNECTION: Close"), 1);
  EXPECT_EQ(connection.Flags() & kHttpKeepAlive, 0);
  connection.Release();
}

TEST_F(HttpConnectionTest, Http10IsNotKeptAndChunkedIsParked) {
  Queue("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
  HttpConnection connection;
  connection.Init(&factory_);
  ASSERT_EQ(connection.Get("/", "127.0.0.1", 80, nullptr), 0);
  int32_t answer = 1;
  EXPECT_EQ(ReadAll(&connection, &answer), "ok");
  EXPECT_EQ(connection.Flags() & kHttpKeepAlive, 0);
  connection.Release();
  EXPECT_EQ(destroyed_, 1);
  EXPECT_EQ(KeepAlivePool::ParkedCount(), 0);

  ScriptedSocket* chunked = Queue(
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n"
      "1a;ext=\"x\"\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\nTrailer: yes\r\n\r\n",
      3);
  connection.Init(&factory_);
  ASSERT_EQ(connection.Get("/", "127.0.0.1", 80, nullptr), 0);
  EXPECT_EQ(ReadAll(&connection, &answer, 5), "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(connection.IsResponseComplete());
  connection.Release();
  EXPECT_EQ(KeepAlivePool::ParkedCount(), 1);
  EXPECT_EQ(destroyed_, 1);

  // The next GET to the same address and port takes the parked socket.
  connection.Init(&factory_);
  size_t made = factory_.made.size();
  ASSERT_EQ(connection.Get("/again", "127.0.0.1", 80, nullptr), 0);
  EXPECT_EQ(factory_.made.size(), made);
  EXPECT_EQ(connection.Socket(), chunked);
  EXPECT_EQ(KeepAlivePool::ParkedCount(), 0);
  connection.Release();
}

TEST_F(HttpConnectionTest, ParkedSocketsExpire) {
  port_clock_set_manual(true);
  port_clock_set(1000);
  ScriptedSocket* socket = new ScriptedSocket("", nullptr, &destroyed_);
  const uint8_t address[4] = {127, 0, 0, 1};
  EXPECT_EQ(KeepAlivePool::TimeToNextExpiry(), 0x7FFFFFFF);
  ASSERT_TRUE(KeepAlivePool::Park(socket, address, 80));
  EXPECT_EQ(KeepAlivePool::TimeToNextExpiry(), 10000);
  port_clock_advance(4000);
  KeepAlivePool::ExpireIdle();
  EXPECT_EQ(KeepAlivePool::ParkedCount(), 1);
  EXPECT_EQ(KeepAlivePool::TimeToNextExpiry(), 6000);
  port_clock_advance(6000);
  KeepAlivePool::ExpireIdle();
  EXPECT_EQ(KeepAlivePool::ParkedCount(), 0);
  EXPECT_EQ(destroyed_, 1);
  // One whose peer went is dropped at once; the pool holds 20.
  ScriptedSocket* gone = new ScriptedSocket("", nullptr, &destroyed_);
  gone->connected = false;
  ASSERT_TRUE(KeepAlivePool::Park(gone, address, 80));
  KeepAlivePool::ExpireIdle();
  EXPECT_EQ(destroyed_, 2);
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(KeepAlivePool::Park(new ScriptedSocket("", nullptr, &destroyed_), address, 80));
  ScriptedSocket extra("", nullptr, nullptr);
  EXPECT_FALSE(KeepAlivePool::Park(&extra, address, 80));
  KeepAlivePool::Clear();
  EXPECT_EQ(destroyed_, 22);
  port_clock_set_manual(false);
}

TEST_F(HttpConnectionTest, TheBasicRetryHappensOnce) {
  CredentialCache::SetCredentials("127.0.0.1", 80, "/other", "Realm", kAuthBasic, "u", "p", 1800);
  const char* challenge =
      "HTTP/1.1 401 No\r\nWWW-Authenticate: Basic realm=\"Realm\"\r\nContent-Length: 0\r\n\r\n";
  Queue(challenge);
  ScriptedSocket* retry = Queue(challenge);
  HttpConnection connection;
  connection.Init(&factory_);
  ASSERT_EQ(connection.Get("/secret/page", "127.0.0.1", 80, nullptr), 0);
  char buffer[16];
  EXPECT_EQ(connection.Read(buffer, sizeof buffer), kHttpAuthenticate);
  EXPECT_NE(retry->sent.find("Authorization: Basic dTpw"), std::string::npos) << retry->sent;
  EXPECT_STREQ(CredentialCache::FindByRealm("127.0.0.1", 80, "Realm")->path, "/");
  EXPECT_STREQ(connection.Realm(), "Realm");
  connection.Release();
  EXPECT_EQ(factory_.made.size(), 2u);
}

TEST_F(HttpConnectionTest, CutAndMalformedBodiesFail) {
  struct Case {
    const char* name;
    const char* response;
    const char* body;
    int32_t answer;
  } cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", "abc", -1},
      {"inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", "ab", -1},
      {"before the last", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n", "ab", -1},
      {"negative", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nabc", "", -1},
      {"wrapping", "HTTP/1.1 200 OK\r\nContent-Length: 4294967297\r\n\r\nabc", "", -1},
      {"text", "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\nabc", "", -1},
      {"huge chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n80000000\r\nab", "", -1},
      {"bad chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab", "", -1},
      {"no status line", "", "", -1},
      {"to close", "HTTP/1.1 200 OK\r\n\r\nall of it", "all of it", 0},
      {"length ignored when chunked",
       "HTTP/1.1 200 OK\r\nContent-Length: -7\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", "ab", 0},
      {"exact", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", "abc", 0},
  };
  for (const Case& c : cases) {
    int before = destroyed_;
    Queue(c.response, 2);
    HttpConnection connection;
    connection.Init(&factory_);
    ASSERT_EQ(connection.Get("/", "127.0.0.1", 80, nullptr), 0) << c.name;
    int32_t answer = 1;
    EXPECT_EQ(ReadAll(&connection, &answer), c.body) << c.name;
    EXPECT_EQ(answer, c.answer) << c.name;
    bool complete = connection.IsResponseComplete();
    connection.Release();
    // Failed bodies are never parked.
    if (c.answer < 0) {
      EXPECT_FALSE(complete) << c.name;
      EXPECT_EQ(destroyed_, before + 1) << c.name;
    }
    KeepAlivePool::Clear();
  }
}

TEST_F(HttpConnectionTest, AReusedConnectionTheServerClosedIsTriedAgainOnce) {
  const uint8_t address[4] = {127, 0, 0, 1};
  ScriptedSocket* stale = new ScriptedSocket("", nullptr, &destroyed_);  // ends at once
  ASSERT_TRUE(KeepAlivePool::Park(stale, address, 80));
  ScriptedSocket* fresh = Queue("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  HttpConnection connection;
  connection.Init(&factory_);
  ASSERT_EQ(connection.Get("/x", "127.0.0.1", 80, nullptr), 0);
  EXPECT_EQ(connection.Socket(), stale);
  int32_t answer = 1;
  EXPECT_EQ(ReadAll(&connection, &answer), "ok");
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(fresh->sent.substr(0, 22), "GET /x HTTP/1.1\r\nConne");
  EXPECT_EQ(destroyed_, 1);
  connection.Release();
}

TEST_F(HttpConnectionTest, PostsAskNoKeepAlive) {
  ScriptedSocket* socket = Queue("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  HttpConnection connection;
  connection.Init(&factory_);
  ASSERT_EQ(connection.Post("/form", "127.0.0.1", 80, "text/plain", 3), 0);
  ASSERT_EQ(connection.Send("a=1", 3), 3);
  EXPECT_EQ(socket->sent.substr(0, 26), "POST /form HTTP/1.0\r\nAccep");
  EXPECT_EQ(socket->sent.find("Keep-Alive"), std::string::npos);
  EXPECT_NE(socket->sent.find("\r\nContent-Length: 3\r\nContent-Type: text/plain\r\n"), std::string::npos);
  int32_t answer = 1;
  EXPECT_EQ(ReadAll(&connection, &answer), "ok");
  connection.Release();
  EXPECT_EQ(KeepAlivePool::ParkedCount(), 0);
  EXPECT_EQ(destroyed_, 1);
}

struct Abort {
  int calls = 0;
  int at = 0;
};

int32_t AbortAfter(void* context) {
  Abort* abort = static_cast<Abort*>(context);
  return ++abort->calls >= abort->at ? -1 : 0;
}

TEST_F(HttpConnectionTest, AStoppedLoadOfASlowBodyFailsAndFreesItsConnectionOnce) {
  LoopbackServer server([](int32_t connection) {
    LoopbackServer::Read(connection, 20);
    LoopbackServer::Send(connection, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
    for (int i = 0; i < 20; ++i) {
      LoopbackServer::Send(connection, "trickle ");
      LoopbackServer::Pause(30);
    }
  });
  ASSERT_EQ(NetInit(), 0);
  Abort abort;
  abort.at = 15;
  SocketFactory factory(AbortAfter, &abort);
  HttpConnection connection;
  connection.Init(&factory);
  ASSERT_EQ(connection.Get("/slow", "127.0.0.1", server.Port(), nullptr), 0);
  char buffer[64];
  int32_t answer = 0;
  std::string body;
  for (;;) {
    answer = connection.Read(buffer, sizeof buffer);
    if (answer <= 0) break;
    body.append(buffer, static_cast<size_t>(answer));
  }
  EXPECT_EQ(answer, -1);
  EXPECT_LT(body.size(), 1000u);
  EXPECT_FALSE(connection.IsResponseComplete());
  connection.Release();  // destroys the socket: freed exactly once (sanitizers)
  EXPECT_EQ(connection.Socket(), nullptr);
  EXPECT_EQ(KeepAlivePool::ParkedCount(), 0);
  connection.Release();  // a second release has nothing left to free
}

TEST_F(HttpConnectionTest, CookiesAndCredentialsBelongToTheOriginNotTheService) {
  // Through the transcoding service every request goes to one host; what
  // the answers store and what requests carry is the address's own.
  CredentialCache::SetCredentials("site-a.example", 80, "/", "Shared", kAuthBasic, "a", "pa", 0);
  CredentialCache::SetCredentials("site-b.example", 80, "/", "Shared", kAuthBasic, "b", "pb", 0);
  ScriptedSocket* socket = Queue(
      "HTTP/1.1 200 OK\r\nSet-Cookie: k=1\r\nContent-Length: 0\r\n\r\n");
  HttpConnection connection;
  connection.Init(&factory_);
  ASSERT_EQ(connection.SetOrigin("site-b.example", 80, "/dir/page?q=1"), 0);
  ASSERT_EQ(connection.Get("/gwt/n?u=http://site-b.example/dir/page?q=1", "127.0.0.1", 80, nullptr), 0);
  EXPECT_NE(socket->sent.find("Authorization: Basic YjpwYg=="), std::string::npos) << socket->sent;
  int32_t answer = 1;
  ReadAll(&connection, &answer);
  connection.Release();
  EXPECT_NE(CookieJar::FindExact("k", "site-b.example", "/dir/page"), nullptr);
  EXPECT_EQ(CookieJar::FindExact("k", "127.0.0.1", "/gwt/n"), nullptr);
  KeepAlivePool::Clear();
}

}  // namespace
