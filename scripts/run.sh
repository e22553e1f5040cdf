#!/usr/bin/env bash
# Sets up, builds, and runs the main job on the built-in board: lcdpic-board
# plays the LCD controller board on a pseudo-terminal and writes every
# picture it receives as PNG and raw RGB565.
# - On a desktop (DISPLAY or WAYLAND_DISPLAY set) the board shows its panel
#   (lcdpic-board --show) and the window lcdpic-gui opens beside it, in the
#   samples folder: choose the panel, add the sample pictures, choose the
#   board's port, run the link test and send; what is sent appears on the
#   panel.
# - Without a display, lcdpic makes a list file of the samples, tests the
#   link and sends the list, as the window's download run would.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# The programs alone: running the tool needs neither GoogleTest nor Google
# Benchmark (the test command switches the tests on in the same folder, and
# compiles in batches; here each source compiles alone).
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=OFF -DLCDPIC_BUILD_TESTING=OFF >/dev/null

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
  "$board" --name "$1" --panel "$2" --out "$received" --log out/board.log "${@:3}" >out/board.out 2>out/board.err &
  board_pid=$!
  trap 'kill "$board_pid" 2>/dev/null || true' EXIT

  port=""
  for _ in $(seq 1 100); do
    port=$(head -n 1 out/board.out 2>/dev/null || true)
    [ -n "$port" ] && break
    kill -0 "$board_pid" 2>/dev/null || break
    sleep 0.1
  done
  # The first line is the port only while the board lives: one that ended
  # at once (its name taken by another emulator, no pseudo-terminal) says
  # why on its standard error.
  if [ -z "$port" ] || ! kill -0 "$board_pid" 2>/dev/null; then
    echo "the board emulator did not start:" >&2
    cat out/board.err >&2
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
  start_board lcdpic-board 320x240 --show
  echo
  echo "== lcdpic-gui, beside the board's panel:"
  echo "   1. 液晶分辨率: choose 320 X 240"
  echo "   2. 添加图片: pick the samples (gradient-320x240-24.bmp, gradient-320x240.jpg)"
  echo "   3. 端口号: choose the port ending in /lcdpic-board (it opens at once)"
  echo "   4. 通信测试, then 发送文件: the pictures appear on the panel"
  echo "   Close the main window to stop both."
  (cd samples && "../$gui") || true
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
list=out/samples.pls
pictures=("$(pwd)/samples/gradient-320x240-24.bmp:1" "$(pwd)/samples/gradient-320x240.jpg:2")
echo "== lcdpic list --make $list (the samples, numbers 1 and 2)"
"$lcdpic" list --make "$list" "${pictures[@]}"
"$lcdpic" list "$list"
echo
echo "== lcdpic send --port $port --size 320x240 --list $list"
"$lcdpic" send --port "$port" --size 320x240 --no-test --list "$list"

stop_board

echo
echo "== what the board received"
tail -n +2 out/board.out
echo
echo "The received pictures are in $(pwd)/$received (NNN.png to look at, NNN.rgb565 as sent);"
echo "the board's log of every frame is $(pwd)/out/board.log."
