#!/usr/bin/env bash
# The Windows build, tested under Wine: installs the cross-compiler and Wine,
# builds libjpeg, zlib and libpng for Windows from Debian's own source
# packages (once, cached in build-windows/), cross-builds the core libraries and lcdpic.exe into
# build-windows/, and runs the Windows tests under Wine in a private prefix
# that is made for the run and removed after it:
#   - the picture, platform and Windows-service tests (ctest);
#   - lcdpic.exe against the Linux board emulator on a pseudo-terminal mapped
#     to a COM port: ports, test, send of a BMP, a JPEG and a PNG, a silent board,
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

# -- libraries for Windows, from the sources of the Linux ones -----------------
# The same versions as the Linux libraries, so both decode every picture
# alike: libjpeg, zlib and libpng, static, each cached by its Debian version
# (a new zlib rebuilds libpng).
# The Linux library's version first; when the archive no longer holds it (a
# security fix since), the later Debian revisions of the same upstream
# version, newest first.
source_versions() {  # source_versions PACKAGE VERSION
  echo "$2"
  apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | grep -F "${2%-*}-" | sort -rV | grep -vxF "$2"
}
source_tree() {  # source_tree PACKAGE VERSION FOLDER: Debian's patched source in FOLDER/tree
  if ! apt-cache showsrc "$1" 2>/dev/null | grep -q '^Version:'; then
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
  local version
  for version in $(source_versions "$1" "$2"); do
    rm -rf "$3"
    mkdir -p "$3"
    if (cd "$3" && apt-get source -qq --download-only "$1=$version" >/dev/null 2>&1 &&
          dpkg-source -x ./*.dsc tree >/dev/null 2>&1); then
      [ "$version" = "$2" ] || echo "   ($1 $2 is no longer in the archive: built from $version)"
      return 0
    fi
  done
  echo "FAIL: no source of $1 $2 could be fetched" >&2
  return 1
}
jpeg_version=$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo-dev)
jpeg=$win/libjpeg-turbo
jpeg_stamp=$jpeg/install/.version
if [ "$(cat "$jpeg_stamp" 2>/dev/null)" != "$jpeg_version" ]; then
  echo "== libjpeg-turbo $jpeg_version for Windows"
  source_tree libjpeg-turbo "$jpeg_version" "$jpeg/source"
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

zlib_version=$(dpkg-query -W -f='${source:Version}' zlib1g-dev)
zlib=$win/zlib
if [ "$(cat "$zlib/install/.version" 2>/dev/null)" != "$zlib_version" ]; then
  echo "== zlib $zlib_version for Windows"
  source_tree zlib "$zlib_version" "$zlib/source"
  cmake -S "$zlib/source/tree" -B "$zlib/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "${launcher[@]}" >/dev/null
  nice -n 10 cmake --build "$zlib/build" -j2 --target zlibstatic >/dev/null
  mkdir -p "$zlib/install/include" "$zlib/install/lib"
  cp "$zlib/source/tree/zlib.h" "$zlib/build/zconf.h" "$zlib/install/include/"
  cp "$zlib/build/libzlibstatic.a" "$zlib/install/lib/libz.a"
  echo "$zlib_version" > "$zlib/install/.version"
fi
png_version=$(dpkg-query -W -f='${source:Version}' libpng-dev)
png=$win/libpng
if [ "$(cat "$png/install/.version" 2>/dev/null)" != "$png_version+$zlib_version" ]; then
  echo "== libpng $png_version for Windows"
  source_tree libpng1.6 "$png_version" "$png/source"
  cmake -S "$png/source/tree" -B "$png/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "${launcher[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_INCLUDE_DIR="$zlib/install/include" -DZLIB_LIBRARY="$zlib/install/lib/libz.a" >/dev/null
  nice -n 10 cmake --build "$png/build" -j2 --target png_static >/dev/null
  mkdir -p "$png/install/include" "$png/install/lib"
  cp "$png/source/tree"/{png.h,pngconf.h} "$png/build/pnglibconf.h" "$png/install/include/"
  cp "$png/build/libpng.a" "$png/install/lib/" 2>/dev/null || cp "$png/build"/libpng16*.a "$png/install/lib/libpng.a"
  echo "$png_version+$zlib_version" > "$png/install/.version"
fi

# -- a private Wine prefix, with one COM port mapped to the emulator -----------------
source scripts/wine-run.sh
new_wine_run lcdpic-wine
unset DISPLAY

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
  -DJPEG_INCLUDE_DIR="$jpeg/install/include" -DJPEG_LIBRARY="$jpeg/install/lib/libjpeg.a" \
  -DZLIB_INCLUDE_DIR="$zlib/install/include" -DZLIB_LIBRARY="$zlib/install/lib/libz.a" \
  -DPNG_PNG_INCLUDE_DIR="$png/install/include" -DPNG_LIBRARY="$png/install/lib/libpng.a" >/dev/null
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
start_wine_server

echo "== Windows tests under Wine (ctest)"
check "ctest under Wine" env LCDPIC_TEST_PORT=$com ctest --test-dir "$win" --output-on-failure --timeout 120 -j2

# -- pictures: the same answers on both systems ---------------------------------------
echo "== info --json and convert, Linux against Windows"
pictures=()
while IFS= read -r -d '' f; do pictures+=("$f"); done < <(find tests/data -type f \( -iname '*.bmp' -o -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.png' \) -print0 | sort -z)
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

# A list record of the older tool: the path in the ANSI code page (GBK here),
# a length byte before it, zeros after it, the number in two bytes.
gbk_record() {  # gbk_record PATH NUMBER
  local name=$run/record-name size
  printf '%s' "$1" | iconv -f UTF-8 -t GBK > "$name"
  size=$(stat -c %s "$name")
  printf "\\$(printf '%03o' "$size")"
  cat "$name"
  head -c $((255 - size)) /dev/zero
  printf "\\$(printf '%03o' $(($2 & 255)))\\$(printf '%03o' $(($2 >> 8)))"
}
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# list --make writes exactly the path's GBK bytes, list reads them back as
# UTF-8, and a path GBK cannot hold is refused before anything is written.
chinese_lists() {
  local out=$run/chinese picture made status=0
  picture=$(windows_path "$out/用户/图片/样图 1.bmp")
  made=$(windows_path "$out/用户/列表.pls")
  LANG=$chinese wine "$exe" list --make "$made" "$picture:7" >"$out/make.out" 2>&1 ||
    { echo "list --make: $(cat "$out/make.out")"; return 1; }
  gbk_record "$picture" 7 > "$out/expected.pls"
  cmp "$out/expected.pls" "$out/用户/列表.pls" || return 1
  LANG=$chinese wine "$exe" list --json "$made" 2>&1 | tr -d '\r' > "$out/list.json"
  grep -qF '"file":"Z:' "$out/list.json" && grep -qF '样图 1.bmp","exists":true' "$out/list.json" ||
    { echo "list --json: $(cat "$out/list.json")"; return 1; }
  # Hangul is not in GBK.
  cp "$bmp" "$out/용.bmp"
  LANG=$chinese wine "$exe" list --make "$(windows_path "$out/refused.pls")" "$(windows_path "$out/용.bmp")" \
    >"$out/refused.out" 2>&1 || status=$?
  [ "$status" != 0 ] && [ ! -e "$out/refused.pls" ] &&
    tr -d '\r' < "$out/refused.out" | grep -qF "the system's code page 936 cannot hold \"용\" (U+C6A9)" ||
    { echo "exit $status: $(cat "$out/refused.out")"; return 1; }
}
check "list files in GBK on a Chinese Windows" chinese_lists

# Paths over 260 characters, for reading and for writing.
long_paths() {
  local deep=$run/long i
  for i in 1 2 3 4 5 6; do deep=$deep/folder-with-a-long-name-to-pass-the-old-limit-$i; done
  mkdir -p "$deep"
  cp "$bmp" "$deep/picture.bmp"
  local path
  path=$(windows_path "$deep/picture.bmp")
  [ "${#path}" -gt 260 ] || { echo "only ${#path} characters"; return 1; }
  wine "$exe" convert "$path" -o "$(windows_path "$deep/picture.bin")" >"$run/long.out" 2>&1 ||
    { echo "${#path} characters: $(cat "$run/long.out")"; return 1; }
  "$lcdpic" convert "$bmp" -o "$run/long.payload" >/dev/null && cmp "$run/long.payload" "$deep/picture.bin"
}
check "a path over 260 characters" long_paths

# Wildcards, which the Windows shell leaves to the program, expanded as the
# Linux shell expands them; one that matches nothing is refused by name.
wildcards() {
  local status=0
  (cd "$root" && wine "$exe" info 'samples\*.bmp' 'samples/*.JPG') 2>&1 | tr -d '\r' | tr '\\' / > "$run/glob.windows"
  (cd "$root" && "$lcdpic" info samples/*.bmp samples/*.jpg) > "$run/glob.linux" 2>&1
  cmp -s "$run/glob.linux" "$run/glob.windows" || { diff "$run/glob.linux" "$run/glob.windows"; return 1; }
  (cd "$root" && wine "$exe" info 'samples\*.gif') >"$run/glob.none" 2>&1 || status=$?
  [ "$status" = 2 ] && tr -d '\r' < "$run/glob.none" | grep -qF 'no file matches "samples\*.gif"' ||
    { echo "exit $status: $(cat "$run/glob.none")"; return 1; }
}
check "wildcards expanded as the Linux shell does" wildcards

# The version information and the manifest are in the program; started
# alone in a console (a double-click), it shows the usage until a key.
windows_program() {
  strings -el "$exe" | grep -qx 'FileVersion' && grep -qF '<longPathAware' "$exe" &&
    grep -qF 'supportedOS Id=' "$exe" || { echo "no version information or manifest"; return 1; }
  (sleep 3; printf x) | script -qec "wine '$exe'" "$run/double-click.log" >/dev/null 2>&1 || true
  local shown
  shown=$(tr -d '\r' < "$run/double-click.log")
  grep -q 'send' <<<"$shown" && grep -q 'Press any key to close this window.' <<<"$shown" ||
    { echo "the console showed:"; echo "$shown"; return 1; }
}
check "version information, manifest and a double-click's pause" windows_program

# -- end to end against the Linux emulator ----------------------------------------------
# A new emulator counts as started once its port's link leads to its
# terminal: Wine opens whatever the link leads to, and a link left by an
# emulator that was killed leads nowhere ("Invalid function (GetFileType);
# not a serial port").
start_board() {  # start_board OUTDIR [FAULT...]: a new emulator behind the link
  local out=$1; shift
  mkdir -p "$out"
  "$board" --panel 320x240 --out "$out" --log "$out/board.log" "$@" > "$out/stdout" 2>&1 &
  pids+=($!)
  board_pid=$!
  for _ in $(seq 200); do [ -s "$out/stdout" ] && [ -c "$link" ] && return 0; sleep 0.05; done
  echo "the emulator did not start: $(cat "$out/stdout")" >&2
  return 1
}
stop_board() { kill "$board_pid" 2>/dev/null || true; wait "$board_pid" 2>/dev/null || true; }
# Waits until the emulator has the picture's header: the send is under way.
# Its log starts with a line of its own at start-up, so a line there says
# nothing of the send; a fault injected before the header (under load Wine
# can take seconds to start the program) would meet a program still opening
# the port, not one in the middle of a picture.
picture_started() {  # picture_started OUTDIR
  for _ in $(seq 600); do
    grep -q '"frame":"picture_header"' "$1/board.log" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "no picture reached the emulator: $(cat "$1/board.log")"
  return 1
}

# The emulator writes what it received once the picture is whole: waited
# for, with a generous deadline.
arrived() {  # arrived RECEIVED EXPECTED
  for _ in $(seq 200); do cmp -s "$1" "$2" && return 0; sleep 0.05; done
  cmp "$1" "$2"
}
lists_port() { wine "$exe" ports 2>/dev/null | tr -d '\r' | grep -q "^$com"; }
link_test() { wine "$exe" test --port "$com" --size 320x240 >"$e2e/test.out" 2>&1; }
send_exact() {
  local out=$e2e/board-send png=$run/gradient.png
  # A panel-sized PNG: the Linux program's preview of the BMP, turned over.
  "$lcdpic" convert "$bmp" --rotate 180 -o "$run/turned.payload" --preview "$png" >/dev/null
  wine "$exe" send --port "$com" --size 320x240 "$bmp" "$jpg" "$png" >"$e2e/send.out" 2>&1 ||
    { cat "$e2e/send.out"; return 1; }
  local kind=0 f
  for f in "$bmp" "$jpg" "$png"; do
    kind=$((kind + 1))
    "$lcdpic" convert "$f" -o "$run/$kind.payload" && arrived "$out/00$kind.rgb565" "$run/$kind.payload" || return 1
  done
}
# A list the older tool wrote on a Chinese Windows: its Chinese-named
# picture goes under the list's number.
send_gbk_list() {
  local out=$e2e/board-send list=$run/chinese/older.pls
  gbk_record "$(windows_path "$run/chinese/用户/图片/样图 1.bmp")" 9 > "$list"
  LANG=$chinese wine "$exe" send --port "$com" --size 320x240 --list "$(windows_path "$list")" \
    >"$e2e/send-list.out" 2>&1 || { cat "$e2e/send-list.out"; return 1; }
  arrived "$out/009.rgb565" "$run/1.payload"
}
silent_board() {
  local status=0
  wine "$exe" test --port "$com" --size 320x240 >"$e2e/silent.out" 2>&1 || status=$?
  tr -d '\r' < "$e2e/silent.out" | grep -q "link test for 320x240 failed: no reply" && [ "$status" = 3 ] ||
    { echo "exit $status: $(cat "$e2e/silent.out")"; return 1; }
}
killed_board() {
  local status=0
  wine "$exe" send --port "$com" --size 320x240 "$bmp" >"$e2e/killed.out" 2>&1 &
  local sender=$!
  # Killed once the picture has started to arrive.
  picture_started "$e2e/board-killed" || { kill "$sender"; wait "$sender"; cat "$e2e/killed.out"; return 1; }
  sleep 0.5
  { kill -9 "$board_pid"; wait "$board_pid"; } 2>/dev/null || true
  wait "$sender" || status=$?
  tr -d '\r' < "$e2e/killed.out" | grep -Eq "the port was lost \(.+: .+\)" && [ "$status" = 3 ] ||
    { echo "exit $status: $(cat "$e2e/killed.out")"; return 1; }
}

interrupted_send() {
  # Wine hands the signal to the console's control handler as Ctrl-C.
  local status=0
  wine "$exe" send --port "$com" --size 320x240 "$bmp" >"$e2e/interrupted.out" 2>&1 &
  local sender=$!
  picture_started "$e2e/board-interrupted" || { kill "$sender"; wait "$sender"; cat "$e2e/interrupted.out"; return 1; }
  sleep 0.5
  kill -INT "$sender"
  wait "$sender" || status=$?
  tr -d '\r' < "$e2e/interrupted.out" | grep -q "interrupted" && [ "$status" = 130 ] ||
    { echo "exit $status: $(cat "$e2e/interrupted.out")"; return 1; }
}

# LCDPIC_WINDOWS_ROUNDS=N runs these checks N times in a row, each round
# with emulators and outputs of its own.
rounds=${LCDPIC_WINDOWS_ROUNDS:-1}
for round in $(seq "$rounds"); do
  e2e=$run/round-$round
  echo "== lcdpic.exe against the emulator on $com$([ "$rounds" = 1 ] || echo ", round $round of $rounds")"
  start_board "$e2e/board-send"
  check "ports lists $com" lists_port
  check "test passes" link_test
  check "send of a BMP, a JPEG and a PNG arrives byte-exact" send_exact
  check "send --list of a GBK list of the older tool arrives byte-exact" send_gbk_list
  stop_board
  start_board "$e2e/board-silent" --silent
  check "a silent board fails the link test, saying so, with exit 3" silent_board
  stop_board
  start_board "$e2e/board-interrupted" --pace-baud 115200
  check "Ctrl-C stops a send with exit 130" interrupted_send
  stop_board
  start_board "$e2e/board-killed" --pace-baud 115200
  check "a board killed mid-picture: port lost with the system's reason, exit 3" killed_board
  stop_board
done


echo "== Windows phase: $failures failure(s), $((SECONDS - started)) s"
[ "$failures" = 0 ]
