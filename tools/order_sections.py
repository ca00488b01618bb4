#!/usr/bin/env python3
"""Writes tools/hot_sections.ld: the code and read-only data that the usual
commands of lorvasil-headless touch, gathered in one place each: the code
in front of the rest of the code, the tables at the end of the read-only
pages (out of the executable ones, and with no cold neighbour after them).

The kernel maps a program's pages 64 KB at a time around each page it
touches, so code and tables that run once, scattered through a 3 MB program,
cost most of the program in memory and in page faults at every start.  The
build compiles every function and table into a section of its own, and the
script made here asks the linker to place the touched ones together; everything
it does not name stays where it was, so a stale script only costs memory.

Run it after a Release build of a checkout whose code changed much:

    cmake -S . -B build-order -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build build-order --target lorvasil-headless
    tools/order_sections.py build-order

It links lorvasil-headless once more with a link map, runs the commands below
under valgrind's lackey (every instruction and data address), maps each
address to the input section holding it, and writes the sections in the
order the commands first touch them.  The result is committed; read the
diff before committing it.
"""

import bisect
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
OUT = os.path.join(HERE, "hot_sections.ld")

# What the usual starts do, most common first: the sections of the first
# command come first.
PAGES = [
    "/usr/share/doc/libxi-dev/inputlib.html",
    "/usr/share/doc/libpocketsphinx-dev/html/pocketsphinx_8c_source.html",
]
TINY = os.path.join(SOURCE, "tests", "fixtures", "tree", "implied_ends.html")

# Valgrind places a position-independent program at this address.
VALGRIND_BASE = 0x108000


def commands(program):
    pages = [p for p in PAGES if os.path.exists(p)]
    first = [TINY] if os.path.exists(TINY) else []
    out = []
    for page in first + pages:
        out.append([program, "tree", "--count", page])
    # Laying out a real page takes too long under lackey; a small one shows
    # the code all the same.
    for page in first:
        out.append([program, "tree", page])
        out.append([program, "layout", "--width", "240", page])
    return out


def link_with_map(build, program, map_path):
    """Relinks the program as the build does, with a link map beside it."""
    link = subprocess.run(["ninja", "-C", build, "-t", "commands", "lorvasil-headless"],
                          check=True, capture_output=True, text=True).stdout
    line = link.strip().splitlines()[-1]
    output = "-o lorvasil-headless "
    if output not in line:
        sys.exit("order_sections: the link command of lorvasil-headless does not name its "
                 "output as expected:\n" + line)
    line = line.replace(output, "-o %s -Wl,-Map,%s " % (shlex.quote(program), shlex.quote(map_path)))
    subprocess.run(line, shell=True, check=True, cwd=build)


def read_map(map_path):
    """(address, size, section, file) of every input section in the map."""
    entries = []
    lines = open(map_path, errors="replace").read().splitlines()
    one_line = re.compile(r"^ (\.\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
    second_line = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
    i = 0
    while i < len(lines):
        m = one_line.match(lines[i])
        if m:
            entries.append((int(m.group(2), 16), int(m.group(3), 16), m.group(1), m.group(4)))
        else:
            m = re.match(r"^ (\.\S+)\s*$", lines[i])
            if m and i + 1 < len(lines):
                m2 = second_line.match(lines[i + 1])
                if m2:
                    entries.append((int(m2.group(1), 16), int(m2.group(2), 16), m.group(1),
                                    m2.group(3)))
                    i += 1
        i += 1
    return sorted(e for e in entries if e[1] > 0 and e[0] > 0)


def touched(argv):
    """Addresses of instructions and data the command touches, in first-touch order."""
    seen = {}
    script = "exec valgrind --tool=lackey --trace-mem=yes --log-fd=3 %s 3>&1 >/dev/null 2>&1" % (
        " ".join(shlex.quote(a) for a in argv))
    proc = subprocess.Popen(["bash", "-c", script], stdout=subprocess.PIPE)
    for raw in proc.stdout:
        parts = raw.split()
        if len(parts) != 2 or parts[0] not in (b"I", b"L", b"S", b"M"):
            continue
        address = int(parts[1].split(b",")[0], 16) - VALGRIND_BASE
        if address not in seen:
            seen[address] = len(seen)
    if proc.wait() != 0:
        sys.exit("%s failed under valgrind" % " ".join(argv))
    return sorted(seen, key=seen.get)


def pattern(section, source):
    """The linker script's name for one input section."""
    m = re.match(r"^(.*?)\((.*)\)$", source)
    if m:  # archive member
        archive = os.path.basename(m.group(1))
        return "*%s:%s(%s)" % (archive, m.group(2), section)
    return "*%s(%s)" % (os.path.basename(source), section)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: tools/order_sections.py BUILD-FOLDER\n")
        return 2
    build = os.path.abspath(sys.argv[1])
    for needed in ("valgrind", "ninja"):
        if not shutil.which(needed):
            sys.stderr.write("order_sections: %s is needed (apt-get install %s)\n" %
                             (needed, "ninja-build" if needed == "ninja" else needed))
            return 2
    if not os.path.isfile(os.path.join(build, "build.ninja")):
        sys.stderr.write("order_sections: %s is not a Ninja build folder\n" % build)
        return 2
    with tempfile.TemporaryDirectory() as scratch:
        # The program must sit in the build folder: it finds its data there.
        program = os.path.join(build, "lorvasil-headless-order")
        map_path = os.path.join(scratch, "link.map")
        link_with_map(build, program, map_path)
        try:
            entries = read_map(map_path)
            starts = [e[0] for e in entries]
            order = []
            chosen = set()
            for argv in commands(program):
                for address in touched(argv):
                    j = bisect.bisect_right(starts, address) - 1
                    if j < 0 or j in chosen:
                        continue
                    start, size, section, source = entries[j]
                    if address >= start + size:
                        continue
                    chosen.add(j)
                    order.append(j)
        finally:
            if os.path.exists(program):
                os.remove(program)
    # Valgrind places the program at VALGRIND_BASE; should it ever place it
    # elsewhere, hardly any address would fall in a section.
    if len(order) < 100:
        sys.exit("order_sections: only %d sections were touched: did valgrind load the program "
                 "at 0x%x?" % (len(order), VALGRIND_BASE))
    text, rodata = [], []
    for j in order:
        _, _, section, source = entries[j]
        if section.startswith(".text"):
            text.append(pattern(section, source))
        elif section.startswith(".rodata") and ".str" not in section and ".cst" not in section:
            rodata.append(pattern(section, source))
    # Strings and constants are merged across objects after the map is made,
    # so their addresses say little: all of our own, and the C++ library's,
    # go with the touched data (some tens of kilobytes).
    merged = "(.rodata.str* .rodata.*.str* .rodata.cst*)"
    rodata += ["*liblorvasil_*:*" + merged, "*lorvasil_headless*" + merged,
               "*lorvasil-headless.dir*" + merged, "*libstdc++.a:*" + merged]
    with open(OUT, "w") as out:
        out.write("/* Made by tools/order_sections.py: the code and read-only data that\n"
                  "   the usual commands of lorvasil-headless touch, each kind in one place,\n"
                  "   in the order first touched.  Sections it does not name stay where\n"
                  "   the linker puts them. */\n")
        out.write("SECTIONS\n{\n  .text.touched :\n  {\n")
        out.writelines("    %s\n" % p for p in text)
        out.write("  }\n}\nINSERT BEFORE .text;\n\n")
        out.write("SECTIONS\n{\n  .rodata.touched :\n  {\n")
        out.writelines("    %s\n" % p for p in rodata)
        out.write("  }\n}\nINSERT AFTER .gcc_except_table;\n")
    print("%s: %d code and %d data sections" % (OUT, len(text), len(rodata)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
