#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang in build-fuzz/ and runs each one
# for SECONDS, starting from its committed corpus.  Prints one line per
# harness: NAME RUNS, and exits non-zero when any harness finds a crash, a
# leak, a hang or a sanitizer report (the reproducer is left in build-fuzz/findings/).
set -euo pipefail
seconds="${1:?usage: run-fuzzers.sh SECONDS}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLORVASIL_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzzers
mkdir -p build-fuzz/findings build-fuzz/work
status=0
for harness in build-fuzz/fuzz/fuzz_*; do
  [ -x "$harness" ] || continue
  name="${harness##*/fuzz_}"
  corpus="tests/fuzz/corpus/$name"
  work="build-fuzz/work/$name"
  mkdir -p "$work"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
        -artifact_prefix="build-fuzz/findings/$name-" -print_final_stats=1)
  [ -f "tests/fuzz/$name.dict" ] && args+=(-dict="tests/fuzz/$name.dict")
  log="build-fuzz/work/$name.log"
  if ASAN_OPTIONS=detect_leaks=1 "$harness" "${args[@]}" "$work" "$corpus" >"$log" 2>&1; then
    result=ok
  else
    result=FOUND
    status=1
  fi
  runs="$(grep -E '^stat::number_of_executed_units:' "$log" | awk '{print $2}' | tail -1)"
  echo "$name ${runs:-0} $result"
  if [ "$result" = FOUND ]; then
    grep -E 'ERROR|SUMMARY|runtime error' "$log" | head -5 | sed 's/^/  /'
  fi
done
exit "$status"
