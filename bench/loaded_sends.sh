#!/usr/bin/env bash
# Loaded runs: paced sends to the emulator beside CPU-bound processes, to
# show that a busy machine costs time but never a false time-out. The board
# takes bytes no faster than a real line at the rate (--pace-baud), and
# every send runs its link test first, as a person's would.
#
#   bash bench/loaded_sends.sh [BUILD_DIR] [SENDS] [BAUD] [BURNERS]
#
# Defaults: build, 200 sends, 921600 baud, 2 CPU-bound processes. Prints one
# line per failed send and a summary; exits 1 when any send failed.
set -uo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
sends=${2:-200}
baud=${3:-921600}
burners=${4:-2}
lcdpic=$build/apps/lcdpic/lcdpic
board=$build/apps/lcdpic-board/lcdpic-board
picture=samples/gradient-320x240-24.bmp
for program in "$lcdpic" "$board"; do
  [ -x "$program" ] || { echo "no $program: build the targets lcdpic and lcdpic-board first" >&2; exit 2; }
done

work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$board" --name loaded --panel 320x240 --pace-baud "$baud" >"$work/board.out" 2>"$work/board.err" &
board_pid=$!
pids+=("$board_pid")
port=""
for _ in $(seq 1 100); do
  port=$(head -n 1 "$work/board.out" 2>/dev/null || true)
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ] || ! kill -0 "$board_pid" 2>/dev/null; then
  echo "the board emulator did not start:" >&2
  cat "$work/board.err" >&2
  exit 2
fi

for _ in $(seq 1 "$burners"); do
  sh -c 'while :; do :; done' &
  pids+=($!)
done

ok=0
failed=0
timeouts=0
start=$(date +%s)
for i in $(seq 1 "$sends"); do
  "$lcdpic" send --port "$port" --size 320x240 --baud "$baud" --pause-ms 0 "$picture" \
    >"$work/send.out" 2>"$work/send.err"
  status=$?
  if [ "$status" -eq 0 ]; then
    ok=$((ok + 1))
  else
    failed=$((failed + 1))
    grep -q "no acknowledgement\|no reply to the link test" "$work/send.err" && timeouts=$((timeouts + 1))
    echo "send $i: exit $status: $(tr '\n' ' ' <"$work/send.err")"
  fi
done
seconds=$(( $(date +%s) - start ))

echo "$sends paced sends at $baud baud beside $burners CPU-bound processes: $ok ok, $failed failed" \
  "($timeouts time-outs), $seconds s"
[ "$failed" -eq 0 ]
