#!/usr/bin/env bash
# The Windows build, tested under Wine: installs the cross-compiler and Wine,
# builds libjpeg for Windows from Debian's own source package (once, cached in
# build-windows/), cross-builds the core libraries and lcdpic.exe into
# build-windows/, and runs the Windows tests under Wine in a private prefix
# that is made for the run and removed after it:
#   - the picture, platform and Windows-service tests (ctest);
#   - lcdpic.exe against the Linux board emulator on a pseudo-terminal mapped
#     to a COM port: ports, test, send of a BMP and a JPEG, a silent board,
#     Ctrl-C during a send and a board killed in the middle of a picture;
#   - info --json and convert of every test picture, byte-identical to Linux;
#   - on a Chinese Windows (ANSI code page 936): info and convert of a file
#     in a Chinese-named folder, given on the command line as a Windows user
#     writes it, paths that start with '/' or a drive letter, and the
#     program's Chinese output on a console.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$SECONDS

# -- packages -----------------------------------------------------------------
bash scripts/setup.sh g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev googletest \
  libcli11-dev nlohmann-json3-dev locales
# Wine takes a process's ANSI code page from its locale: zh_CN gives 936
# (GBK), as on a Chinese Windows.
chinese=zh_CN.UTF-8
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf-\?8'; then
  localedef -i zh_CN -f UTF-8 "$chinese"
fi

win=$root/build-windows
mkdir -p "$win"
# The compiler cache, where the machine has one.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# -- libjpeg for Windows, from the source of the Linux one ---------------------
# The same version as the Linux library, so both decode every JPEG alike.
jpeg_version=$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo-dev)
jpeg=$win/libjpeg-turbo
jpeg_stamp=$jpeg/install/.version
if [ "$(cat "$jpeg_stamp" 2>/dev/null)" != "$jpeg_version" ]; then
  echo "== libjpeg-turbo $jpeg_version for Windows"
  if ! apt-get source --print-uris "libjpeg-turbo=$jpeg_version" >/dev/null 2>&1; then
    # Source entries mirroring the binary ones the machine already uses.
    list=/etc/apt/sources.list.d/lcdpic-deb-src.sources
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed -n 's/^Types: deb$/Types: deb-src/;p' /etc/apt/sources.list.d/debian.sources > "$list"
    fi
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list > /etc/apt/sources.list.d/lcdpic-deb-src.list
    fi
    apt-get update -qq
  fi
  rm -rf "$jpeg"
  mkdir -p "$jpeg/source"
  # Debian's patches applied, as in the Linux library.
  (cd "$jpeg/source" && apt-get source -qq --download-only "libjpeg-turbo=$jpeg_version" >/dev/null 2>&1 &&
     dpkg-source -x ./*.dsc tree >/dev/null 2>&1)
  cmake -S "$jpeg/source/tree" -B "$jpeg/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    "${launcher[@]}" -DCMAKE_INSTALL_PREFIX="$jpeg/install" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JPEG8=OFF \
    >/dev/null
  nice -n 10 cmake --build "$jpeg/build" -j2 --target jpeg-static >/dev/null
  mkdir -p "$jpeg/install/include" "$jpeg/install/lib"
  cp "$jpeg/source/tree"/{jpeglib.h,jmorecfg.h,jerror.h} "$jpeg/build/jconfig.h" "$jpeg/install/include/"
  cp "$jpeg/build/libjpeg.a" "$jpeg/install/lib/"
  echo "$jpeg_version" > "$jpeg_stamp"
fi

# -- a private Wine prefix, with one COM port mapped to the emulator -----------------
run=$(mktemp -d "${TMPDIR:-/tmp}/lcdpic-wine.XXXXXX")
export WINEPREFIX=$run/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# The emulator registers its port in a folder of this run only, so the link
# Wine follows is stable across emulators: each new one re-points it.
export XDG_RUNTIME_DIR=$run/runtime
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
link=$XDG_RUNTIME_DIR/lcdpic/ports/lcdpic-board
com=COM5
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT

# Wine makes its prefix while the Windows build compiles: it mostly waits
# on the disk and on its own start-up.
prepare_prefix() {
  wineboot -i >/dev/null 2>&1
  wineserver -w
  # Mapped in the registry: Wine's mount manager replaces hand-made links at
  # every start. Unmapped numbers stay whatever Wine finds (never opened here:
  # on a virtual machine the first serial device is the console).
  wine reg add 'HKLM\Software\Wine\Ports' /v "$com" /t REG_SZ /d "$link" /f >/dev/null 2>&1
  wineserver -w
}
echo "== Wine prefix with $com -> the emulator's port (made beside the build)"
prepare_prefix &
prefix_pid=$!
pids+=("$prefix_pid")

# -- the Windows build ------------------------------------------------------------
# Each target compiles in batches (a unity build), as the test builds do:
# the command line's sources, which each carry the option parser's and the
# JSON library's inline code, then take half the time. Ninja for a new
# folder when it is there; a folder made before keeps its generator.
echo "== cross-build (mingw-w64)"
generator=()
if [ ! -f "$win/CMakeCache.txt" ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S . -B "$win" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON -DLCDPIC_BUILD_TESTING=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  "${launcher[@]}" \
  -DJPEG_INCLUDE_DIR="$jpeg/install/include" -DJPEG_LIBRARY="$jpeg/install/lib/libjpeg.a" >/dev/null
nice -n 10 cmake --build "$win" -j2
exe=$win/apps/lcdpic/lcdpic.exe

# -- the Linux programs the run compares with and talks to -------------------------
echo "== Linux lcdpic and lcdpic-board"
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLCDPIC_BUILD_TESTING=OFF "${launcher[@]}" >/dev/null
fi
nice -n 10 cmake --build build -j2 --target lcdpic lcdpic-board
lcdpic=$root/build/apps/lcdpic/lcdpic
board=$root/build/apps/lcdpic-board/lcdpic-board

if ! wait "$prefix_pid"; then
  echo "FAIL: Wine could not make its prefix" >&2
  exit 1
fi
# One server for the whole run, warmed up just before the tests, its chatter
# (a hang-up makes it dump its objects) kept out of the logs.
wineserver -p </dev/null >/dev/null 2>"$run/wineserver.log"
wine wineboot </dev/null >/dev/null 2>&1
mapped=$(readlink "$WINEPREFIX/dosdevices/${com,,}" || true)
if [ "$mapped" != "$link" ]; then
  echo "FAIL: $com is mapped to '$mapped', not to the emulator's port" >&2
  exit 1
fi

failures=0
check() {  # check NAME COMMAND...: runs COMMAND, counts a failure
  local name=$1; shift
  if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}

echo "== Windows tests under Wine (ctest)"
check "ctest under Wine" env LCDPIC_TEST_PORT=$com ctest --test-dir "$win" --output-on-failure --timeout 120 -j2

# -- pictures: the same answers on both systems ---------------------------------------
echo "== info --json and convert, Linux against Windows"
pictures=()
while IFS= read -r -d '' f; do pictures+=("$f"); done < <(find tests/data -type f \( -iname '*.bmp' -o -iname '*.jpg' -o -iname '*.jpeg' \) -print0 | sort -z)
same_pictures() {
  local out=$run/pictures bad=0 i=0 f
  mkdir -p "$out"
  "$lcdpic" info --json "${pictures[@]}" > "$out/linux.json" 2>/dev/null || true
  (cd "$root" && wine "$exe" info --json "${pictures[@]}") 2>/dev/null | tr -d '\r' > "$out/windows.json" || true
  if ! cmp -s "$out/linux.json" "$out/windows.json"; then
    echo "info --json differs:"; diff "$out/linux.json" "$out/windows.json" | head -20; bad=1
  fi
  for f in "${pictures[@]}"; do
    i=$((i + 1))
    local lin_status=0 win_status=0
    "$lcdpic" convert "$f" -o "$out/$i.linux" >/dev/null 2>&1 || lin_status=$?
    (cd "$root" && wine "$exe" convert "$f" -o "$out/$i.windows") >/dev/null 2>&1 || win_status=$?
    if [ "$lin_status" != "$win_status" ]; then
      echo "convert $f: exit $lin_status on Linux, $win_status under Wine"; bad=1
    elif [ "$lin_status" = 0 ] && ! cmp -s "$out/$i.linux" "$out/$i.windows"; then
      echo "convert $f: payloads differ"; bad=1
    fi
  done
  echo "   ${#pictures[@]} pictures compared"
  return $bad
}
check "info --json and convert byte-identical" same_pictures

bmp=samples/gradient-320x240-24.bmp
jpg=samples/gradient-320x240.jpg

# -- a Chinese Windows: names that the ANSI code page holds only as GBK -----------
chinese_names() {
  local out=$run/chinese folder='用户\图片' name='样图 1.bmp' bad=0
  mkdir -p "$out/用户/图片"
  cp "$bmp" "$out/用户/图片/$name"
  # The JSON names the file in UTF-8, as written on the command line.
  (cd "$out" && LANG=$chinese wine "$exe" info --json "$folder\\$name") 2>&1 | tr -d '\r' |
    sed 's|\\\\|/|g' > "$out/windows.json" || true
  (cd "$out" && "$lcdpic" info --json "用户/图片/$name") > "$out/linux.json" 2>&1 || true
  if ! cmp -s "$out/linux.json" "$out/windows.json"; then
    echo "info --json of a Chinese name differs:"; diff "$out/linux.json" "$out/windows.json"; bad=1
  fi
  # Output under a Chinese folder, an absolute path in both Windows spellings.
  (cd "$out" && LANG=$chinese wine "$exe" convert "$folder\\$name" -o "$folder\\画面.bin") >"$out/convert.out" 2>&1 ||
    { echo "convert: $(cat "$out/convert.out")"; bad=1; }
  "$lcdpic" convert "$bmp" -o "$out/linux.bin" >/dev/null
  cmp -s "$out/linux.bin" "$out/用户/图片/画面.bin" || { echo "convert of a Chinese name: payload differs"; bad=1; }
  local path
  for path in "$out/用户/图片/$name" "Z:$(printf '%s' "$out/用户/图片/$name" | tr / '\\')"; do
    LANG=$chinese wine "$exe" info "$path" 2>&1 | tr -d '\r' | grep -qF "$path	24" ||
      { echo "info $path: $(LANG=$chinese wine "$exe" info "$path" 2>&1)"; bad=1; }
  done
  return $bad
}
check "Chinese file names on a Chinese Windows (code page 936)" chinese_names

# On a terminal, Wine gives the program a console (code page 936 here) and
# shows what reaches it: Chinese must show as Chinese, and every line after
# the first Chinese character must still come.
chinese_console() {
  local out=$run/chinese name='用户/图片/样图 1.bmp' shown
  (cd "$out" && LANG=$chinese script -qec "wine '$exe' info '$name' 没有.bmp '$name'" "$out/console.log") \
    </dev/null >/dev/null 2>&1 || true
  shown=$(sed 's/\x1b\[[?0-9;]*[A-Za-z]//g' "$out/console.log" | tr -d '\r')
  [ "$(grep -c "^$name.*153600$" <<<"$shown")" = 2 ] &&
    grep -q '^没有.bmp.*Cannot open file "没有.bmp"' <<<"$shown" &&
    [ "$(grep -n 153600 <<<"$shown" | tail -1 | cut -d: -f1)" -gt "$(grep -n '没有' <<<"$shown" | tail -1 | cut -d: -f1)" ] ||
    { echo "the console showed:"; echo "$shown"; return 1; }
}
check "Chinese shown whole on a console with code page 936" chinese_console

# -- end to end against the Linux emulator ----------------------------------------------
start_board() {  # start_board OUTDIR [FAULT...]: a new emulator behind the link
  local out=$1; shift
  mkdir -p "$out"
  "$board" --panel 320x240 --out "$out" --log "$out/board.log" "$@" > "$out/stdout" 2>&1 &
  pids+=($!)
  board_pid=$!
  for _ in $(seq 100); do [ -L "$link" ] && [ -s "$out/stdout" ] && return 0; sleep 0.05; done
  echo "the emulator did not start: $(cat "$out/stdout")" >&2
  return 1
}
stop_board() { kill "$board_pid" 2>/dev/null || true; wait "$board_pid" 2>/dev/null || true; }

lists_port() { wine "$exe" ports 2>/dev/null | tr -d '\r' | grep -q "^$com"; }
link_test() { wine "$exe" test --port "$com" --size 320x240 >"$run/test.out" 2>&1; }
send_exact() {
  local out=$run/board-send
  wine "$exe" send --port "$com" --size 320x240 "$bmp" "$jpg" >"$run/send.out" 2>&1 || { cat "$run/send.out"; return 1; }
  sleep 0.3
  "$lcdpic" convert "$bmp" -o "$run/bmp.payload" && "$lcdpic" convert "$jpg" -o "$run/jpg.payload" &&
    cmp "$out/001.rgb565" "$run/bmp.payload" && cmp "$out/002.rgb565" "$run/jpg.payload"
}
silent_board() {
  local status=0
  wine "$exe" test --port "$com" --size 320x240 >"$run/silent.out" 2>&1 || status=$?
  tr -d '\r' < "$run/silent.out" | grep -q "link test for 320x240 failed: no reply" && [ "$status" = 3 ] ||
    { echo "exit $status: $(cat "$run/silent.out")"; return 1; }
}
killed_board() {
  local status=0
  wine "$exe" send --port "$com" --size 320x240 "$bmp" >"$run/killed.out" 2>&1 &
  local sender=$!
  # Killed once the picture has started to arrive.
  for _ in $(seq 200); do grep -q . "$run/board-killed/board.log" 2>/dev/null && break; sleep 0.05; done
  sleep 0.5
  { kill -9 "$board_pid"; wait "$board_pid"; } 2>/dev/null || true
  wait "$sender" || status=$?
  tr -d '\r' < "$run/killed.out" | grep -Eq "the port was lost \(.+: .+\)" && [ "$status" = 3 ] ||
    { echo "exit $status: $(cat "$run/killed.out")"; return 1; }
}

interrupted_send() {
  # Wine hands the signal to the console's control handler as Ctrl-C.
  local status=0
  wine "$exe" send --port "$com" --size 320x240 "$bmp" >"$run/interrupted.out" 2>&1 &
  local sender=$!
  for _ in $(seq 200); do grep -q . "$run/board-interrupted/board.log" 2>/dev/null && break; sleep 0.05; done
  sleep 0.5
  kill -INT "$sender"
  wait "$sender" || status=$?
  tr -d '\r' < "$run/interrupted.out" | grep -q "interrupted" && [ "$status" = 130 ] ||
    { echo "exit $status: $(cat "$run/interrupted.out")"; return 1; }
}

echo "== lcdpic.exe against the emulator on $com"
start_board "$run/board-send"
check "ports lists $com" lists_port
check "test passes" link_test
check "send of a BMP and a JPEG arrives byte-exact" send_exact
stop_board
start_board "$run/board-silent" --silent
check "a silent board fails the link test, saying so, with exit 3" silent_board
stop_board
start_board "$run/board-interrupted" --pace-baud 115200
check "Ctrl-C stops a send with exit 130" interrupted_send
stop_board
start_board "$run/board-killed" --pace-baud 115200
check "a board killed mid-picture: port lost with the system's reason, exit 3" killed_board

check "the window on Windows, the zip and the installer (scripts/windows-gui.sh)" bash scripts/windows-gui.sh

echo "== Windows phase: $failures failure(s), $((SECONDS - started)) s"
[ "$failures" = 0 ]
