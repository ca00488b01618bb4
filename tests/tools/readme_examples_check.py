#!/usr/bin/env python3
"""Runs every command example of the README and compares what it prints.

  readme_examples_check.py README TOOL

An example is a line `$ COMMAND` indented inside a list item; a command
ending in a here-document (`<<'END'`) takes the lines up to END with it.
The lines after it at the same indentation (and deeper), up to the next `$`
line or the end of the indented block, are what it prints on stdout; a line
`...` there stands for any number of lines.  The commands
run one after the other with bash, from the folder of the README (the top of
the checkout), as a reader types them; each must exit 0 and print exactly
what is shown.  So that runs of the check never meet each other, the check
gives the examples a private folder for `/tmp/` and a free port for 7000,
in the commands and in what they print alike, and runs `build/lorvasil-headless`
as TOOL.
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile

EXAMPLE = re.compile(r"^( +)\$ (.*)$")
HERE_DOCUMENT = re.compile(r"<<-?'?(\w+)'?\s*$")


def examples(lines):
    """(line number, command, expected lines) for every example."""
    found = []
    i = 0
    while i < len(lines):
        m = EXAMPLE.match(lines[i])
        if not m:
            i += 1
            continue
        indent, command = m.group(1), m.group(2)
        start = i + 1
        i += 1
        here = HERE_DOCUMENT.search(command)
        if here:
            while i < len(lines) and lines[i].startswith(indent):
                body = lines[i][len(indent):]
                command += "\n" + body
                i += 1
                if body == here.group(1):
                    break
        output = []
        while i < len(lines) and lines[i].startswith(indent) and not EXAMPLE.match(lines[i]):
            output.append(lines[i][len(indent):])
            i += 1
        found.append((start, command, output))
    return found


def matches(printed, shown):
    """Whether the printed text is the shown one, a `...` line standing for
    any number of lines."""
    pattern = "\n".join(".*?" if line == "..." else re.escape(line)
                         for line in shown.split("\n"))
    return re.fullmatch(pattern.replace("\n.*?\n", "(?:\n.*?)?\n"), printed, re.S) is not None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    readme, tool = sys.argv[1], os.path.abspath(sys.argv[2])
    with open(readme, encoding="utf-8") as f:
        lines = f.read().splitlines()
    top = os.path.dirname(os.path.abspath(readme))
    private = tempfile.mkdtemp(prefix="lorvasil-readme-")
    port = str(free_port())

    def localise(text):
        text = text.replace("/tmp/", private + "/")
        return re.sub(r"\b7000\b", port, text)

    failures = 0
    found = examples(lines)
    try:
        for number, command, output in found:
            run = localise(command).replace("build/lorvasil-headless", "'%s'" % tool)
            expected = localise("\n".join(output))
            # Files rather than pipes: a server an example starts in the
            # background keeps its output open after the command returns.
            with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
                code = subprocess.run(["bash", "-c", run], cwd=top, stdout=out, stderr=err,
                                      timeout=300).returncode
                out.seek(0)
                err.seek(0)
                got = out.read().decode("utf-8", "replace").rstrip("\n")
                message = err.read().decode("utf-8", "replace")[-400:]
            if code != 0 or not matches(got, expected):
                failures += 1
                print("FAIL README.md line %d: %s\n  exit %d, stderr %r\n--- shown\n%s\n--- printed\n%s"
                      % (number, command, code, message, expected, got))
    finally:
        shutil.rmtree(private, ignore_errors=True)
    print("%d examples, %d failures" % (len(found), failures))
    return 1 if failures or not found else 0


if __name__ == "__main__":
    sys.exit(main())
