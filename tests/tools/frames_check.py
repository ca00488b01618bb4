#!/usr/bin/env python3
"""Checks of frame pages through `lorvasil-headless tree` and `js`.

  frames_check.py TOOL FOLDER [--rebaseline]
      FOLDER is tests/fixtures/frames.  For each NAME.expected the tree of
      file://FOLDER/NAME.html must equal it, with the folder's path written
      as FOLDER.  Self-framing pages must stay within 100 frame documents and
      10 levels and end quickly; a quarantined frame must see itself as the
      top window; a page served over HTTP by Python's http.server on
      127.0.0.1 may frame HTTP pages but not file: or local: ones.
      --rebaseline rewrites the expected files instead of comparing.
"""
import http.server
import os
import re
import subprocess
import sys
import threading
import time


def run(tool, args):
    started = time.monotonic()
    result = subprocess.run([tool] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    elapsed = time.monotonic() - started
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (args, result.stderr.decode("utf-8", "replace")))
    return result.stdout.decode("utf-8"), elapsed


def document_depths(tree):
    """The frame depth of every `document` line (1 for the top's frames)."""
    depths = []
    for line in tree.splitlines():
        match = re.match(r'( *)document "', line)
        if match:
            depths.append(len(match.group(1)))
    # Each level of frames adds at least 6 spaces of indent (FRAME, document,
    # BODY, FRAMESET ...): rank the distinct indents instead.
    ranks = {indent: rank + 1 for rank, indent in enumerate(sorted(set(depths)))}
    return [ranks[d] for d in depths]


def check_fixtures(tool, folder, rebaseline, failures):
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".expected"):
            continue
        page = name[:-len(".expected")] + ".html"
        tree, _ = run(tool, ["tree", "file://" + os.path.join(folder, page)])
        tree = tree.replace(folder, "FOLDER")
        path = os.path.join(folder, name)
        if rebaseline:
            with open(path, "w", encoding="utf-8") as out:
                out.write(tree)
            continue
        with open(path, encoding="utf-8") as expected_file:
            expected = expected_file.read()
        if tree != expected:
            failures.append("%s: the tree differs from %s:\n%s" % (page, name, tree))


def check_bounded(tool, folder, failures):
    # page -> the frame documents expected (None: at most the cap).
    cases = {"self1.html": 9, "ping.html": 9, "self2.html": None, "self4.html": None}
    for page, expected in cases.items():
        tree, elapsed = run(tool, ["tree", "file://" + os.path.join(folder, page)])
        depths = document_depths(tree)
        if expected is not None and len(depths) != expected:
            failures.append("%s: %d frame documents, expected %d" % (page, len(depths), expected))
        if len(depths) > 100:
            failures.append("%s: %d frame documents, more than 100" % (page, len(depths)))
        if depths and max(depths) > 9:
            failures.append("%s: frames %d levels below the top" % (page, max(depths)))
        if elapsed > 10:
            failures.append("%s: took %.1f s" % (page, elapsed))


def check_quarantine(tool, folder, failures):
    out, _ = run(tool, ["js", "file://" + os.path.join(folder, "quarantine.html")])
    errors = [line for line in out.splitlines() if line.startswith("error ")]
    seen = sorted(re.search(r"Error: (.*)\"$", line).group(1) for line in errors)
    expected = sorted(["top false parent false frameElement set", "top true parent true frameElement none"])
    if seen != expected:
        failures.append("quarantine: the frames saw %s, expected %s" % (seen, expected))


class RemotePages(http.server.BaseHTTPRequestHandler):
    folder = ""

    def do_GET(self):
        if self.path == "/remote.html":
            body = ('<title>Remote</title><frameset cols="*,*,*">'
                    '<frame src="/served.html" name="served">'
                    '<frame src="file://%s/right.html" name="file">'
                    '<frame src="local://home.html" name="chrome"></frameset>' % self.folder)
        elif self.path == "/served.html":
            body = "<title>Served</title><p>from the server"
        else:
            self.send_error(404)
            return
        data = body.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


def check_remote(tool, folder, failures):
    RemotePages.folder = folder
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), RemotePages)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        address = "http://127.0.0.1:%d/remote.html" % server.server_address[1]
        tree, _ = run(tool, ["tree", address])
    finally:
        server.shutdown()
        server.server_close()
    documents = re.findall(r'document "([^"]*)"', tree)
    if documents != ["http://127.0.0.1:%d/served.html" % server.server_address[1]]:
        failures.append("remote: frame documents %s, expected only the served one:\n%s" % (documents, tree))


def main():
    tool, folder = sys.argv[1], os.path.abspath(sys.argv[2])
    rebaseline = "--rebaseline" in sys.argv[3:]
    failures = []
    check_fixtures(tool, folder, rebaseline, failures)
    if not rebaseline:
        check_bounded(tool, folder, failures)
        check_quarantine(tool, folder, failures)
        check_remote(tool, folder, failures)
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
