#!/usr/bin/env bash
# Sets up, builds, and runs the main job on the built-in board: lcdpic-board
# plays the LCD controller board on a pseudo-terminal and writes every
# picture it receives as PNG and raw RGB565; lcdpic tests the link and sends
# the sample pictures to it, as the window's download run would.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target lcdpic lcdpic-board

lcdpic=build/apps/lcdpic/lcdpic
board=build/apps/lcdpic-board/lcdpic-board
received=out/received
mkdir -p out
rm -rf "$received"

echo "== starting the board emulator (panel 320x240), pictures go to $received"
"$board" --name lcdpic-demo --panel 320x240 --out "$received" --log out/board.log >out/board.out 2>&1 &
board_pid=$!
trap 'kill "$board_pid" 2>/dev/null || true' EXIT

port=""
for _ in $(seq 1 100); do
  port=$(head -n 1 out/board.out 2>/dev/null || true)
  [ -n "$port" ] && break
  kill -0 "$board_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "the board emulator did not start:" >&2
  cat out/board.out >&2
  exit 1
fi
echo "board port: $port"

echo
echo "== lcdpic ports"
"$lcdpic" ports
echo
echo "== lcdpic test --port $port --size 320x240"
"$lcdpic" test --port "$port" --size 320x240
echo
pictures=(samples/gradient-320x240-24.bmp samples/gradient-320x240.jpg)
echo "== lcdpic send --port $port --size 320x240 ${pictures[*]}"
"$lcdpic" send --port "$port" --size 320x240 --no-test "${pictures[@]}"

kill -TERM "$board_pid"
wait "$board_pid" || true
trap - EXIT

echo
echo "== what the board received"
tail -n +2 out/board.out
echo
echo "The received pictures are in $(pwd)/$received (NNN.png to look at, NNN.rgb565 as sent);"
echo "the board's log of every frame is $(pwd)/out/board.log."
