#!/usr/bin/env bash
# Sets up, builds, and runs the main job on the built-in board: lcdpic-board
# plays the LCD controller board on a pseudo-terminal and writes every
# picture it receives as PNG and raw RGB565.
# - On a desktop (DISPLAY or WAYLAND_DISPLAY set) the board shows its panel
#   (lcdpic-board --show) and the window lcdpic-gui opens beside it: choose
#   the board's port, open it and run the link test; what is sent appears on
#   the panel.
# - Without a display, lcdpic tests the link and sends the sample pictures
#   to it, as the window's download run would.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

lcdpic=build/apps/lcdpic/lcdpic
board=build/apps/lcdpic-board/lcdpic-board
gui=build/apps/lcdpic-gui/lcdpic-gui
received=out/received
mkdir -p out
rm -rf "$received"

# Starts the board emulator in the background under the virtual port name
# $1 and sets board_pid and port (the path it prints on its first line).
# Further arguments go to the board (--show).
start_board() {
  echo "== starting the board emulator (panel $2), pictures go to $received"
  "$board" --name "$1" --panel "$2" --out "$received" --log out/board.log "${@:3}" >out/board.out 2>&1 &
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
}

stop_board() {
  kill -TERM "$board_pid" 2>/dev/null || true
  wait "$board_pid" || true
  trap - EXIT
}

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  cmake --build build -j "$(nproc)" --target lcdpic-board lcdpic-gui
  start_board lcdpic-board 800x480 --show
  echo
  echo "== lcdpic-gui: choose 液晶分辨率, then the port ending in /lcdpic-board (the one"
  echo "   board port above), press 打开端口 and 通信测试. The board's panel window shows"
  echo "   what it receives; close the main window to stop both."
  "$gui" || true
  stop_board
  echo
  echo "The board's log of every frame is $(pwd)/out/board.log."
  exit 0
fi

echo "== no display (DISPLAY and WAYLAND_DISPLAY are unset): the window cannot open here,"
echo "   so this runs the command-line demo against the emulator instead"
cmake --build build -j "$(nproc)" --target lcdpic lcdpic-board
start_board lcdpic-demo 320x240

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

stop_board

echo
echo "== what the board received"
tail -n +2 out/board.out
echo
echo "The received pictures are in $(pwd)/$received (NNN.png to look at, NNN.rgb565 as sent);"
echo "the board's log of every frame is $(pwd)/out/board.log."
