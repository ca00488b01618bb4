#!/usr/bin/env python3
"""Loads addresses with `lorvasil-headless fetch` (and `tree`) from a scripted
HTTP server on 127.0.0.1 that this script starts, and checks what the
browser reports, what the server saw (request lines, headers, which TCP
connection carried each request) and, for bodies and redirects, that curl
fetches the same.  Every answer is written by hand, so malformed, cut,
dropped and slow answers are exact."""
import base64
import os
import shutil
import tempfile
import socket
import socketserver
import subprocess
import sys
import threading
import time

TOOL = sys.argv[1]
LOG = []          # (connection number, request line, headers dict, body)
LOG_LOCK = threading.Lock()
CONNECTIONS = [0]
CREDENTIALS = "Basic " + base64.b64encode(b"me:secret").decode()


def answer(status, headers, body=b"", version="HTTP/1.1"):
    head = "%s %s\r\n" % (version, status)
    for name, value in headers:
        head += "%s: %s\r\n" % (name, value)
    return head.encode("latin-1") + b"\r\n" + body


def sized(status, body, extra=(), version="HTTP/1.1"):
    return answer(status, [("Content-Length", str(len(body)))] + list(extra), body, version)


def route(path, headers, body, nth):
    """(bytes to send, close afterwards, pause between pieces)"""
    if path.startswith("/keep"):
        return sized("200 OK", b"kept " + path.encode(), [("Content-Type", "text/html")]), False
    if path == "/http10":
        return sized("200 OK", b"old", version="HTTP/1.0"), False
    if path == "/close-header":
        return sized("200 OK", b"bye", [("Connection", "close")]), False
    if path == "/toclose":
        return answer("200 OK", [("Content-Type", "text/plain")], b"until the end " * 100), True
    if path == "/chunked":
        return answer("200 OK", [("Transfer-Encoding", "chunked"), ("Content-Length", "3")],
                      b"1a;name=value\r\nabcdefghijklmnopqrstuvwxyz\r\n"
                      b"0\r\nX-Trailer: one\r\nX-Other: two\r\n\r\n"), False
    if path == "/redirect":
        return sized("302 Found", b"", [("Location", "keep/target?x=1")]), False
    if path == "/redirect-long":
        return sized("301 Moved", b"", [("Location", "/keep/" + "d" * 400)]), False
    if path == "/redirect-file":
        return sized("302 Found", b"", [("Location", "file:///etc/passwd")]), False
    if path == "/redirect-local":
        return sized("302 Found", b"", [("Location", "local://home.html")]), False
    if path == "/redirect-none":
        return sized("302 Found", b""), False
    if path.startswith("/private"):
        if headers.get("authorization") == CREDENTIALS:
            return sized("200 OK", b"welcome " + body), False
        return sized("401 Unauthorized", b"no", [("WWW-Authenticate", 'Basic realm="Staff Only"')]), False
    if path == "/digest":
        return sized("401 Unauthorized", b"no", [("WWW-Authenticate", 'Digest realm="x", nonce="1"')]), False
    if path == "/cookies":
        return sized("200 OK", b"c", [("Set-Cookie", "a=1; path=/"), ("Set-Cookie", "tld=1; domain=.com"),
                                      ("Set-Cookie", "s=2; secure"),
                                      ("Set-Cookie", "d=3; domain=127.0.0.1; path=/cook")]), False
    if path == "/echo-cookie":
        return sized("200 OK", (headers.get("cookie") or "none").encode()), False
    if path == "/cut-length":
        return answer("200 OK", [("Content-Length", "100")], b"only ten.."), True
    if path == "/cut-chunk":
        return answer("200 OK", [("Transfer-Encoding", "chunked")], b"10\r\nshort"), True
    if path == "/cut-before-last":
        return answer("200 OK", [("Transfer-Encoding", "chunked")], b"3\r\nabc\r\n"), True
    if path == "/negative-length":
        return answer("200 OK", [("Content-Length", "-5")], b"abcde"), True
    if path == "/wrapping-length":
        return answer("200 OK", [("Content-Length", "4294967306")], b"abcdefghij"), True
    if path == "/huge-chunk":
        return answer("200 OK", [("Transfer-Encoding", "chunked")], b"ffffffff\r\nabc"), True
    if path == "/nostatus":
        return b"", True
    if path == "/since":
        if "if-modified-since" in headers:
            return sized("304 Not Modified", b""), False
        return sized("200 OK", b"fresh"), False
    if path == "/drop-second":
        if nth == 2:
            return b"", True  # the server gave up on the parked connection
        return sized("200 OK", b"first"), False
    if path.startswith("/gwt/n"):
        return sized("200 OK", ("via service " + path).encode(), [("Set-Cookie", "p=1")]), False
    if path == "/page.html":
        return sized("200 OK", b"<title>Over HTTP</title><p>Hello <b>there</b>",
                     [("Content-Type", "text/html; charset=utf-8")]), False
    return sized("404 Not Found", b"missing"), False


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        with LOG_LOCK:
            CONNECTIONS[0] += 1
            number = CONNECTIONS[0]
        stream = self.request.makefile("rb")
        nth = 0
        self.request.settimeout(10)
        try:
            while True:
                line = stream.readline()
                if not line:
                    return
                request_line = line.decode("latin-1").rstrip("\r\n")
                headers = {}
                while True:
                    header = stream.readline().decode("latin-1")
                    if header in ("\r\n", "\n", ""):
                        break
                    name, _, value = header.partition(":")
                    headers[name.strip().lower()] = value.strip()
                body = stream.read(int(headers.get("content-length", "0")))
                nth += 1
                with LOG_LOCK:
                    LOG.append((number, request_line, headers, body))
                path = request_line.split(" ")[1]
                data, close = route(path, headers, body, nth)
                if data:
                    self.request.sendall(data)
                if close or "HTTP/1.0" in request_line and "keep-alive" not in headers.get("connection", "").lower():
                    return
        except (ConnectionError, socket.timeout):
            return


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


def fetch(*arguments, env=None):
    environment = dict(os.environ)
    environment.pop("LORVASIL_TRANSCODER", None)
    environment.update(env or {})
    out = subprocess.run([TOOL, "fetch"] + list(arguments), capture_output=True, text=True,
                         timeout=60, env=environment)
    return out.returncode, out.stdout.splitlines(), out.stderr


def summary(lines):
    """The lines that do not change from run to run (no Date headers)."""
    return [line for line in lines if not line.startswith('header "Date:') and
            not line.startswith('header "Server:')]


# This run's own files: runs of the check in other builds may go at once.
SCRATCH = tempfile.mkdtemp(prefix="lorvasil-http-check-")
BODY_FILE = os.path.join(SCRATCH, "body")
POST_FILE = os.path.join(SCRATCH, "post")

FAILURES = []


def check(name, condition, detail=""):
    if not condition:
        FAILURES.append("%s: %s" % (name, detail))


def results(lines):
    return [line for line in lines if line.split(" ")[0] in ("url", "type", "charset", "body", "result")]


def curl(url):
    out = subprocess.run(["curl", "-s", "-L", "--max-time", "10", "-o", "-", "-w", "\n%{url_effective}", url],
                         capture_output=True)
    body, _, final = out.stdout.rpartition(b"\n")
    return body, final.decode()


def main():
    server = Server(("127.0.0.1", 0), Handler)
    port = server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % port

    # The request a GET sends.
    LOG.clear()
    code, lines, _ = fetch(base + "/keep/a b")
    number, request_line, headers, _ = LOG[0]
    check("request line", request_line == "GET /keep/a%20b HTTP/1.1", request_line)
    check("request headers", headers.get("connection") == "Keep-Alive" and
          headers.get("host") == "127.0.0.1:%d" % port and
          headers.get("user-agent") == "Mozilla/4.0 (compatible; MSIE 4.01; Windows CE; PPC; 240x320)" and
          headers.get("accept-language") == "en-us,en;q=0.5", headers)
    check("progress", lines[:4] == [
        "progress \"HTTP-GET Looking up host name '127.0.0.1'...\"",
        "progress \"Http-GET Connecting to host '127.0.0.1'...\"",
        "progress \"HTTP-GET Sending HTTP request for '/keep/a b'...\"",
        "progress \"HTTP-Loading /keep/a b...\""], lines[:4])

    # Keep-alive: two GETs share a connection when the first had a length;
    # HTTP/1.0, Connection: close and to-close answers are not kept.
    for first, shared in (("/keep/1", True), ("/chunked", True), ("/http10", False),
                          ("/close-header", False), ("/toclose", False)):
        LOG.clear()
        code, lines, _ = fetch(base + first, base + "/keep/2")
        check("keep-alive " + first, code == 0 and len(LOG) == 2 and (LOG[0][0] == LOG[1][0]) == shared,
              [(entry[0], entry[1]) for entry in LOG])
        check("keep-alive results " + first, lines.count("result 0") == 2, results(lines))

    # Bodies and final addresses agree with curl.
    for path in ("/keep/x", "/chunked", "/toclose", "/redirect", "/redirect-long"):
        code, lines, _ = fetch("--body", BODY_FILE, base + path)
        with open(BODY_FILE, "rb") as f:
            ours = f.read()
        body, final = curl(base + path)
        url_line = [line for line in lines if line.startswith("url ")]
        check("curl body " + path, ours == body, (ours[:60], body[:60]))
        check("curl url " + path, url_line == ['url "%s"' % final], (url_line, final))
        check("result " + path, "result 0" in lines, results(lines))
    code, lines, _ = fetch(base + "/chunked")
    check("chunked", "body 26" in lines and 'header "X-Trailer: one"' not in lines, summary(lines))

    # Redirects: status lines of each hop; only http targets.
    code, lines, _ = fetch(base + "/redirect")
    check("redirect hops", [l for l in lines if l.startswith("status")] == ["status 302", "status 200"], lines)
    for path in ("/redirect-file", "/redirect-local", "/redirect-none"):
        code, lines, _ = fetch(base + path)
        check("redirect refused " + path, results(lines)[-1] == "result -1" and "body 0" in lines, results(lines))

    # Basic credentials: host event 3, then the retry the chrome's answer allows.
    code, lines, _ = fetch(base + "/private/a.html")
    check("auth event", 'auth-required realm "Staff Only" scheme "Basic"' in lines and "result -1" in lines,
          summary(lines))
    LOG.clear()
    code, lines, _ = fetch("--user", "me", "--password", "secret", base + "/private/a.html", base + "/private/b.html")
    statuses = [l for l in lines if l.startswith("status")]
    check("auth retry", statuses == ["status 401", "status 200", "status 401", "status 200"] and
          lines.count("result 0") == 2 and lines.count("auth-required realm \"Staff Only\" scheme \"Basic\"") == 1,
          summary(lines))
    code, lines, _ = fetch("--user", "me", "--password", "wrong", base + "/private/a.html")
    check("second 401", [l for l in lines if l.startswith("status")] == ["status 401", "status 401"] and
          lines[-1] == "result -1", summary(lines))
    code, lines, _ = fetch(base + "/digest")
    check("digest", 'auth-required realm "" scheme "unknown"' in lines, summary(lines))
    # A POST retried with credentials is sent again as a POST with its body.
    with open(POST_FILE, "wb") as f:
        f.write(b"name=value&x=1")
    LOG.clear()
    code, lines, _ = fetch("--user", "me", "--password", "secret", base + "/private/a.html",
                           "--post", POST_FILE, "--type", "text/plain", base + "/private/form")
    posts = [(entry[1], entry[2].get("content-type"), entry[3], "authorization" in entry[2])
             for entry in LOG if entry[1].startswith("POST")]
    check("post retry", posts == [("POST /private/form HTTP/1.0", "text/plain", b"name=value&x=1", False),
                                  ("POST /private/form HTTP/1.0", "text/plain", b"name=value&x=1", True)]
          and lines.count("auth-required realm \"Staff Only\" scheme \"Basic\"") == 1 and "body 22" in lines,
          (posts, summary(lines)))
    check("post not kept", all(entry[2].get("connection") is None for entry in LOG if entry[1].startswith("POST")),
          [e[2] for e in LOG])

    # Cookies: the jar's view after the run, and what later requests carry.
    code, lines, _ = fetch(base + "/cookies", base + "/echo-cookie", base + "/cook/echo-cookie")
    cookies = [l for l in lines if l.startswith("cookie ")]
    check("cookie jar", cookies == ['cookie "a=1" domain "127.0.0.1" path "/"',
                                    'cookie "s=2" domain "127.0.0.1" path "/cookies" secure',
                                    'cookie "d=3" domain "127.0.0.1" path "/cook"'], cookies)
    check("cookies sent", [LOG[-2][2].get("cookie"), LOG[-1][2].get("cookie")] == ["a=1", "a=1; d=3"],
          [LOG[-2][2].get("cookie"), LOG[-1][2].get("cookie")])

    # Lying and cut answers fail the read instead of passing as complete.
    for path in ("/cut-length", "/cut-chunk", "/cut-before-last", "/negative-length", "/wrapping-length",
                 "/huge-chunk", "/nostatus"):
        LOG.clear()
        code, lines, _ = fetch(base + path, base + "/keep/after")
        check("fails " + path, results(lines)[4] == "result -1" and lines[-1] == "result 0",
              results(lines))
        check("not kept " + path, len(LOG) == 2 and LOG[0][0] != LOG[1][0], [(e[0], e[1]) for e in LOG])

    # A parked connection the server dropped is retried once on a fresh one.
    LOG.clear()
    code, lines, _ = fetch(base + "/drop-second", base + "/drop-second")
    check("stale connection", lines.count("result 0") == 2 and len(LOG) == 3 and LOG[0][0] == LOG[1][0] != LOG[2][0],
          (results(lines), [(e[0], e[1]) for e in LOG]))

    # Not modified.
    LOG.clear()
    code, lines, _ = fetch("--since", "Sun, 06 Nov 1994 08:49:37 GMT", base + "/since", base + "/since")
    check("since", LOG[0][2].get("if-modified-since") == "Sun, 06 Nov 1994 08:49:37 GMT" and
          "if-modified-since" not in LOG[1][2] and results(lines)[4] == "result -3" and lines[-1] == "result 0",
          (results(lines), LOG[0][2]))

    # Names mapped for the run; the transcoding service with its port.
    LOG.clear()
    code, lines, _ = fetch("--resolve", "site.test:127.0.0.1", "http://site.test:%d/keep/n" % port)
    check("resolve", "result 0" in lines and LOG[0][2].get("host") == "site.test:%d" % port, LOG)
    LOG.clear()
    code, lines, _ = fetch("http://pages.example/dir/page?q=1", env={"LORVASIL_TRANSCODER": "127.0.0.1:%d" % port})
    check("transcoder", LOG and LOG[0][1] == "GET /gwt/n?u=http://pages.example/dir/page?q=1 HTTP/1.1" and
          'url "http://pages.example/dir/page?q=1"' in lines and
          'cookie "p=1" domain "pages.example" path "/dir/page"' in lines, (LOG[:1], summary(lines)))

    # Bad input.
    for arguments in (["local://home.html"], ["file:///etc/passwd"], [], ["--bogus", base + "/"],
                      ["--user", "me", base + "/"], ["--since", "no date", base + "/"], [base + "/", "--post"]):
        code, lines, err = fetch(*arguments)
        check("bad input %s" % arguments, code != 0 and err.startswith("lorvasil-headless fetch:"), (code, err))

    # tree loads a page over HTTP.
    out = subprocess.run([TOOL, "tree", base + "/page.html"], capture_output=True, text=True, timeout=60)
    check("tree", out.returncode == 0 and out.stdout.startswith('title "Over HTTP"') and '#text "there"' in out.stdout,
          out.stdout + out.stderr)

    server.shutdown()
    for failure in FAILURES:
        print(failure)
    print("%d failures" % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    try:
        status = main()
    finally:
        shutil.rmtree(SCRATCH, ignore_errors=True)
    sys.exit(status)
