#!/usr/bin/env bash
# Builds everything and runs every test: once in a plain build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; then builds the fuzz
# targets with clang and runs each for a fixed number of executions, so they
# keep building and running. At its end (also when something failed or it
# was interrupted) it prints how long each phase took and the slowest tests,
# so that every change to the build or to the tests shows its effect here.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

phases=()
seconds=()
cpus=()
junits=()
started=$EPOCHREALTIME

# cpu_now VAR: sets VAR to the processor seconds (user + system) used so far
# by the finished children. `times` must run in this shell: a subshell
# counts only its own children.
times_file=$(mktemp)
cpu_now() {
  times >"$times_file"
  printf -v "$1" '%s' "$(awk 'NR == 2 {
    t = 0
    for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
    printf "%.1f", t
  }' "$times_file")"
}

# phase NAME COMMAND...: runs the command and notes how long it took, in
# seconds and in processor seconds (on a busy machine the second, divided by
# the cores, tells what a build would take on a quiet one).
phase() {
  local name=$1; shift
  local t0=$EPOCHREALTIME c0 c1 status=0
  cpu_now c0
  "$@" || status=$?
  cpu_now c1
  phases+=("$name")
  seconds+=("$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')")
  cpus+=("$(awk -v a="$c0" -v b="$c1" 'BEGIN { printf "%.1f", b - a }')")
  return "$status"
}

# note_junit DIR NAME: the JUnit XML file of a ctest run, noted for the
# table of slowest tests (in this shell: a background run cannot note it).
note_junit() {
  junit="$PWD/$1/Testing/$2.junit.xml"
  junits+=("$1:$junit")
}

# tests DIR NAME CTEST-ARGS...: one ctest run, its results kept as JUnit XML.
tests() {
  local dir=$1 name=$2 junit; shift 2
  note_junit "$dir" "$name"
  rm -f "$junit"
  ctest --test-dir "$dir" --output-on-failure --timeout 300 --output-junit "$junit" "$@"
}

report() {
  local status=$?
  if [ -n "$waiting_pid" ]; then
    # Stopped early: the waiting tests still running go with it.
    pkill -TERM -P "$waiting_pid" 2>/dev/null || true
    kill "$waiting_pid" 2>/dev/null || true
    wait "$waiting_pid" 2>/dev/null || true
  fi
  echo
  echo "== where the time went ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
  printf '  %-40s %10s %14s\n' "phase" "seconds" "cpu seconds"
  local i
  for i in "${!phases[@]}"; do
    printf '  %-40s %10s %14s\n' "${phases[$i]}" "${seconds[$i]}" "${cpus[$i]}"
  done
  local all_cpu
  cpu_now all_cpu
  printf '  %-40s %10s %14s\n' "all" \
    "$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')" "$all_cpu"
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
  done | sort -rn | head -n 20 || true  # head leaves early: sort may get SIGPIPE
  rm -f "$times_file"
  if [ "$status" -ne 0 ]; then echo "== FAILED (status $status)"; fi
  # The command's status is the run's, never the table's.
  exit "$status"
}
trap report EXIT
# Interrupted, it still says where the time went.
trap 'exit 130' INT
trap 'exit 143' TERM

# The test stack beside the programs' own packages: GoogleTest, Google
# Benchmark (for the benchmarks built by hand), the locale sources (a test
# compiles one with a decimal comma) and, for the fuzz build, clang with its
# libFuzzer runtime.
phase "set-up" bash scripts/setup.sh libgtest-dev libgmock-dev libbenchmark-dev locales \
  clang libclang-rt-14-dev

# configure DIR CMAKE-ARGS...: Ninja for a new build folder when it is
# there; a folder made before keeps its generator.
configure() {
  local dir=$1; shift
  local generator=()
  if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
  cmake -S . -B "$dir" "${generator[@]}" "$@" >/dev/null
}

# suite DIR NAME: the tests that compute, one at a time per core; then, in
# the background while the next build compiles, those that mostly wait for
# a line, a board or a timer (label "wait"), eight at a time: they hold a
# slot while using next to no processor, and they pass beside a busy
# machine; `collect` waits for them and gives their status. When the first
# pass fails, the second runs at once and the command stops after it.
waiting_pid=
waiting_name=
waiting_log=
waiting_time=
suite() {
  local dir=$1 name=$2
  if ! phase "$name: tests" tests "$dir" "$name" -LE wait -j "$jobs"; then
    phase "$name: waiting tests" tests "$dir" "$name-wait" -L wait -j 8 || true
    return 1
  fi
  waiting_name="$name: waiting tests"
  waiting_log=$(mktemp)
  waiting_time=$(mktemp)
  local junit
  note_junit "$dir" "$name-wait"
  (
    t0=$EPOCHREALTIME
    status=0
    tests "$dir" "$name-wait" -L wait -j 8 >"$waiting_log" 2>&1 || status=$?
    awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }' >"$waiting_time"
    exit "$status"
  ) &
  waiting_pid=$!
}
collect() {
  [ -n "$waiting_pid" ] || return 0
  local status=0
  wait "$waiting_pid" || status=$?
  waiting_pid=
  cat "$waiting_log"
  # Its processor time is in the phase it ran beside.
  phases+=("$waiting_name (beside)")
  seconds+=("$(cat "$waiting_time")")
  cpus+=("-")
  rm -f "$waiting_log" "$waiting_time"
  return "$status"
}

# Neither test build makes the benchmarks (see the README for them). The
# plain build keeps a release's optimisation with line tables only for
# debug information: a quarter less to compile, and a failure's stack still
# names file and line. The sanitizer build looks for faults, not speed:
# without optimisation and with line tables only it compiles about four
# times faster than -O2 with full debug information, AddressSanitizer sees
# every access the source makes, and the reports still name file and line.
# It builds only the test programs and what they run.
# Every build here compiles each target's sources in batches (a unity
# build): the toolkit's, the option parser's and the test framework's
# inline code is then compiled once per batch instead of once per source,
# which halves the build. The programs' own build (scripts/run.sh), the one
# a developer works in, compiles each source alone, so a source that leaves
# out an include it needs fails there.
# The plain build is in the folder scripts/run.sh builds the programs in
# without the tests; both test builds switch the tests on.
plain=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON -DLCDPIC_BUILD_TESTING=ON -DLCDPIC_BUILD_BENCH=OFF
       "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
       "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
sanitize=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON -DLCDPIC_SANITIZE=ON -DLCDPIC_BUILD_TESTING=ON -DLCDPIC_BUILD_BENCH=OFF
          "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O0 -g1 -DNDEBUG"
          "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -g1 -DNDEBUG")
fuzz=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON -DLCDPIC_FUZZ=ON
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)

echo "== plain build"
phase "plain: configure" configure build "${plain[@]}"
phase "plain: build" cmake --build build -j "$jobs"
suite build plain

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
phase "sanitize: configure" configure build-sanitize "${sanitize[@]}"
phase "sanitize: build" cmake --build build-sanitize -j "$jobs" --target lcdpic_tests
collect
suite build-sanitize sanitize

echo "== fuzz targets, briefly (clang, libFuzzer, ASan + UBSan)"
phase "fuzz: configure" configure build-fuzz "${fuzz[@]}"
phase "fuzz: build" cmake --build build-fuzz -j "$jobs" --target lcdpic_fuzzers
phase "fuzz: runs" tests build-fuzz fuzz -L fuzz -j "$jobs"
collect

echo "== Windows build under Wine (mingw-w64)"
phase "windows: build and tests under Wine" bash scripts/windows.sh
