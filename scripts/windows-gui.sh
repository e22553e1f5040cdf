#!/usr/bin/env bash
# The window on Windows and the packages a Windows user installs, tested
# under Wine; the last step of scripts/windows.sh, after the command line's
# Windows tests (it reuses that build's libjpeg and libpng):
#   - the toolkit for Windows, built once per version into a cache of the
#     machine (scripts/windows-qt.sh: about an hour of processor time);
#   - lcdpic-gui.exe and the window's tests, cross-built into
#     build-windows/window;
#   - the zip and the installer (scripts/windows-package.sh);
#   - under Wine, in a new prefix with the Chinese code page (936): the
#     window's tests on the offscreen platform; every DLL of the unpacked
#     zip either in it or Windows' own; from the unpacked zip, not the build
#     tree, lcdpic.exe against the Linux lcdpic-board on a COM port, and
#     lcdpic-gui.exe on a display, its main window up with its title and
#     the port listed; the installer run silently, the installed programs
#     started, and its uninstaller removing them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$SECONDS
source scripts/windows-imports.sh

bash scripts/setup.sh nsis zip unzip xvfb xauth x11-apps x11-utils xdotool
bash scripts/windows-qt.sh
qt=$(bash scripts/windows-qt.sh --print-prefix)

# -- the window, cross-built ------------------------------------------------------
win=$root/build-windows
gui=$win/window
echo "== lcdpic-gui.exe (mingw-w64, the toolkit in $qt)"
# The main cross-build's libraries for pictures (libjpeg, libpng), as it
# found them.
mkdir -p "$gui"
sed -n 's/^\(\(JPEG\|PNG\|ZLIB\)_[A-Za-z_]*\):\(FILEPATH\|PATH\|STRING\)=\(.*\)$/set(\1 "\4" CACHE \3 "")/p' \
  "$win/CMakeCache.txt" > "$gui/pictures.cmake"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$gui" -G Ninja -C "$gui/pictures.cmake" -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON \
  -DLCDPIC_BUILD_TESTING=ON -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "${launcher[@]}" \
  -DLCDPIC_WINDOWS_QT="$qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >/dev/null
nice -n 10 cmake --build "$gui" -j2 --target lcdpic lcdpic-gui lcdpic_window_tests
bash scripts/windows-package.sh "$gui" "$qt"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$gui/CMakeCache.txt")
zip=$win/lcdpic-$version-windows-x64.zip
setup=$win/lcdpic-$version-setup.exe
lcdpic=$root/build/apps/lcdpic/lcdpic
board=$root/build/apps/lcdpic-board/lcdpic-board

# -- a new Wine prefix, as a Chinese Windows (code page 936) ---------------------------
source scripts/wine-run.sh
new_wine_run lcdpic-wine-gui
export LANG=zh_CN.UTF-8
# A display of the run's own, there before Wine starts its desktop: the
# window is shown on it; everything else runs as without one.
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
echo "== a new Wine prefix with code page 936 and $com -> the emulator's port"
wineboot -i >/dev/null 2>&1
wineserver -w
wine reg add 'HKLM\Software\Wine\Ports' /v "$com" /t REG_SZ /d "$link" /f >/dev/null 2>&1
wineserver -w
start_wine_server
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# The tests find the toolkit's DLLs and plugins in its cache, the
# compiler's runtime where Debian put it.
window_tests() {
  local runtime
  runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
  WINEPATH="$(windows_path "$qt/bin");$(windows_path "$runtime");$(windows_path /usr/x86_64-w64-mingw32/lib)" \
    QT_PLUGIN_PATH="$(windows_path "$qt/plugins")" \
    ctest --test-dir "$gui" -L window --output-on-failure --timeout 120 -j2
}
echo "== the window's tests under Wine (offscreen)"
check "the window's tests" window_tests

unpacked=$run/unpacked
unzip -q "$zip" -d "$unpacked"
app=$unpacked/lcdpic-$version-windows-x64
imports_shipped() {
  local module dll bad=0
  while IFS= read -r -d '' module; do
    for dll in $(dll_imports "$module"); do
      is_system_dll "$dll" || [ -n "$(find "$app" -maxdepth 1 -iname "$dll" -print -quit)" ] ||
        { echo "$(basename "$module") loads $dll, which is not in the zip"; bad=1; }
    done
  done < <(find "$app" -iname '*.exe' -print0 -o -iname '*.dll' -print0)
  return $bad
}
check "every DLL the zip's programs load is in it or Windows' own" imports_shipped

# -- from the unpacked zip, against the emulator -----------------------------------------
start_board() {  # start_board OUTDIR: a new emulator behind the link
  local out=$1
  mkdir -p "$out"
  "$board" --panel 320x240 --out "$out" --log "$out/board.log" > "$out/stdout" 2>&1 &
  pids+=($!)
  board_pid=$!
  for _ in $(seq 100); do [ -L "$link" ] && [ -s "$out/stdout" ] && return 0; sleep 0.05; done
  echo "the emulator did not start: $(cat "$out/stdout")" >&2
  return 1
}
stop_board() { kill "$board_pid" 2>/dev/null || true; wait "$board_pid" 2>/dev/null || true; }

ports_alone() {
  # No device record describes a port Wine maps: its COM name alone.
  local listed
  listed=$(wine "$app/lcdpic.exe" ports 2>&1 | tr -d '\r')
  grep -qx "$com	$com" <<<"$listed" || { echo "ports said: $listed"; return 1; }
}
png_send() {
  local png=$run/gradient.png out=$run/board-zip
  # A 320 x 240 colour gradient, written with the standard library alone.
  python3 - "$png" <<'PY'
import struct, sys, zlib
w, h = 320, 240
rows = b"".join(b"\0" + bytes(v for x in range(w) for v in (x * 255 // w, y * 255 // h, (x + y) % 256))
                for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                              + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
  wine "$app/lcdpic.exe" send --port "$com" --size 320x240 "$(windows_path "$png")" >"$run/send.out" 2>&1 ||
    { cat "$run/send.out"; return 1; }
  # The emulator writes the picture once it has it whole.
  for _ in $(seq 100); do [ -s "$out/001.rgb565" ] && break; sleep 0.1; done
  "$lcdpic" convert "$png" -o "$run/png.payload" && cmp "$out/001.rgb565" "$run/png.payload"
}
echo "== the unpacked zip against the emulator on $com"
start_board "$run/board-zip"
check "lcdpic.exe --version from the zip" bash -c "wine '$app/lcdpic.exe' --version | grep -q '$version'"
check "lcdpic ports: $com with its COM name alone under Wine" ports_alone
check "lcdpic.exe send of a PNG arrives byte-exact" png_send

# The window on a display: its main window comes up with its title, in
# Chinese, and lists the COM port. A person looks at the screenshot.
window_on_display() {
  local title='lcdpic 液晶屏图片下载' id=
  (cd "$app" && wine lcdpic-gui.exe >"$run/gui.out" 2>&1) &
  local gui_pid=$!
  pids+=("$gui_pid")
  for _ in $(seq 120); do
    id=$(xdotool search --name "$title" 2>/dev/null | head -1) && [ -n "$id" ] && break
    sleep 0.5
  done
  [ -n "$id" ] || { echo "no window titled $title: $(cat "$run/gui.out")"; return 1; }
  sleep 2
  xwd -root -silent > "$win/lcdpic-gui-under-wine.xwd"
  xdotool key --window "$id" alt+F4 2>/dev/null || true
  for _ in $(seq 40); do kill -0 "$gui_pid" 2>/dev/null || return 0; sleep 0.25; done
  kill "$gui_pid" 2>/dev/null || true
}
check "lcdpic-gui.exe from the zip shows its main window on a display" window_on_display
stop_board

# -- the installer ----------------------------------------------------------------------
installed="$WINEPREFIX/drive_c/Program Files/lcdpic"
installer() {
  # Silently, it returns once it has installed.
  wine "$(windows_path "$setup")" /S || { echo "the installer failed"; return 1; }
  [ -f "$installed/lcdpic.exe" ] && [ -f "$installed/lcdpic-gui.exe" ] && [ -f "$installed/platforms/qwindows.dll" ] ||
    { echo "not installed: $(ls "$WINEPREFIX/drive_c/Program Files" "$installed" 2>&1)"; return 1; }
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\lcdpic' /v UninstallString 2>/dev/null |
    grep -q 'uninstall.exe' || { echo "no uninstaller among the installed programs"; return 1; }
  find "$WINEPREFIX/drive_c" -path '*Start Menu*' -iname '*.lnk' | grep -q 'lcdpic/' ||
    { echo "no Start-menu entries"; return 1; }
  wine "C:\\Program Files\\lcdpic\\lcdpic.exe" --version | grep -q "$version" || return 1
  # The window starts and stays up (offscreen: no display here).
  (cd "$installed" && QT_QPA_PLATFORM=offscreen wine lcdpic-gui.exe >"$run/installed-gui.out" 2>&1) &
  local gui_pid=$!
  sleep 8
  if ! kill -0 "$gui_pid" 2>/dev/null; then echo "the installed window ended: $(cat "$run/installed-gui.out")"; return 1; fi
  kill "$gui_pid" 2>/dev/null; wait "$gui_pid" 2>/dev/null || true
}
uninstaller() {
  wine "C:\\Program Files\\lcdpic\\uninstall.exe" /S
  # It copies itself away and goes on from there.
  for _ in $(seq 120); do [ ! -e "$installed" ] && break; sleep 0.5; done
  [ ! -e "$installed" ] || { echo "left behind: $(find "$installed")"; return 1; }
  ! wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\lcdpic' >/dev/null 2>&1 ||
    { echo "still listed among the installed programs"; return 1; }
}
echo "== the installer, silently"
check "the installer installs both programs, their entries and an uninstaller" installer
check "the uninstaller removes them" uninstaller

echo "== the window on Windows: $failures failure(s), $((SECONDS - started)) s"
[ "$failures" = 0 ]
