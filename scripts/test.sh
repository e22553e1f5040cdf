#!/usr/bin/env bash
# Builds everything and runs every test: once in a plain build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; then builds the fuzz
# targets with clang and runs each for a fixed number of executions, so they
# keep building and running. At its end (also when something failed) it
# prints how long each phase took and the slowest tests, so that every change
# to the build or to the tests shows its effect here.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

phases=()
seconds=()
junits=()
started=$EPOCHREALTIME

# phase NAME COMMAND...: runs the command and notes how long it took.
phase() {
  local name=$1; shift
  local t0=$EPOCHREALTIME status=0
  "$@" || status=$?
  phases+=("$name")
  seconds+=("$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')")
  return "$status"
}

# tests DIR NAME CTEST-ARGS...: one ctest run, its results kept as JUnit XML
# for the table of slowest tests.
tests() {
  local dir=$1 name=$2; shift 2
  local junit="$PWD/$dir/Testing/$name.junit.xml"
  rm -f "$junit"
  junits+=("$dir:$junit")
  ctest --test-dir "$dir" --output-on-failure --timeout 300 --output-junit "$junit" "$@"
}

report() {
  local status=$?
  echo
  echo "== where the time went ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
  local i
  for i in "${!phases[@]}"; do
    printf '  %-40s %8s s\n' "${phases[$i]}" "${seconds[$i]}"
  done
  printf '  %-40s %8s s\n' "all" \
    "$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')"
  echo
  echo "== the 20 slowest tests"
  local entry
  for entry in "${junits[@]}"; do
    [ -f "${entry#*:}" ] || continue
    # ctest writes one <testcase name=".." ... time=".." .../> per test.
    awk -v build="${entry%%:*}" '
      /<testcase / {
        name = $0; sub(/.*name="/, "", name); sub(/".*/, "", name)
        time = $0; sub(/.*time="/, "", time); sub(/".*/, "", time)
        printf "%8.2f s  %-16s %s\n", time, build, name
      }' "${entry#*:}"
  done | sort -rn | head -n 20
  if [ "$status" -ne 0 ]; then echo "== FAILED (status $status)"; fi
}
trap report EXIT

phase "set-up" bash scripts/setup.sh

plain=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
sanitize=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLCDPIC_SANITIZE=ON -DLCDPIC_BUILD_BENCH=OFF)
fuzz=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLCDPIC_FUZZ=ON
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)

echo "== plain build"
phase "plain: configure" cmake -S . -B build "${plain[@]}" >/dev/null
phase "plain: build" cmake --build build -j "$jobs"
phase "plain: tests" tests build plain -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
phase "sanitize: configure" cmake -S . -B build-sanitize "${sanitize[@]}" >/dev/null
phase "sanitize: build" cmake --build build-sanitize -j "$jobs"
phase "sanitize: tests" tests build-sanitize sanitize -j "$jobs"

echo "== fuzz targets, briefly (clang, libFuzzer, ASan + UBSan)"
phase "fuzz: configure" cmake -S . -B build-fuzz "${fuzz[@]}" >/dev/null
phase "fuzz: build" cmake --build build-fuzz -j "$jobs" --target lcdpic_fuzzers
phase "fuzz: runs" tests build-fuzz fuzz -L fuzz
echo "== Windows build under Wine (mingw-w64)"; phase "windows: build and tests under Wine" bash scripts/windows.sh
