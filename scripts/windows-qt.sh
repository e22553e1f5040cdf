#!/usr/bin/env bash
# The toolkit for the Windows window, built from Debian's own source of the
# Linux toolkit (the same version: the Linux moc, rcc and uic are its host
# tools) with the mingw-w64 cross-compiler, trimmed to what the window
# loads: Core, Gui, Widgets, Svg (the window's glyphs) and Test (its tests),
# the `windows` and `offscreen` platform plugins and the windowsvista style.
#
# It takes about an hour of processor time, so it is made once per version
# into a cache of the machine, outside any clone, that every clone and run
# on the machine reuses:
#   /var/cache/lcdpic/qt-<version>-mingw    (LCDPIC_CACHE changes the folder)
# A stamp in it says the install completed; without the stamp (a build that
# was stopped half-way) the toolkit is built again, the compiler cache
# making the second time short. With the stamp it does nothing.
#
#   bash scripts/windows-qt.sh                 builds it if needed
#   bash scripts/windows-qt.sh --print-prefix  says where it is (or will be)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
svg_version=$(dpkg-query -W -f='${source:Version}' qt6-svg-dev)
cache=${LCDPIC_CACHE:-/var/cache/lcdpic}
prefix=$cache/qt-$version-mingw
stamp=$prefix/.complete
if [ "${1:-}" = --print-prefix ]; then
  echo "$prefix"
  exit 0
fi
if [ "$(cat "$stamp" 2>/dev/null)" = "$version $svg_version" ]; then
  exit 0
fi

bash scripts/setup.sh g++-mingw-w64-x86-64-posix dpkg-dev qt6-svg-dev
mkdir -p "$cache"
# One build at a time on the machine: a second run waits for the first and
# then finds the stamp.
exec 9>"$cache/qt-$version-mingw.lock"
flock 9
if [ "$(cat "$stamp" 2>/dev/null)" = "$version $svg_version" ]; then
  exit 0
fi

started=$SECONDS
work=$cache/qt-$version-mingw.build
rm -rf "$prefix" "$work"
source scripts/debian-source.sh

launcher=()
if command -v ccache >/dev/null; then
  # The toolkit compiles with precompiled headers; the cache takes them
  # only with this sloppiness.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "${launcher[@]}"
       -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
       -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
       -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF)

echo "== the toolkit $version for Windows (about an hour of processor time, once)"
debian_source qt6-base "$version" "$work/base"
# The window never runs on the minimal platform plugin; it has no switch
# of its own.
sed -i '/add_subdirectory(minimal)/d' "$work/base/tree/src/plugins/platforms/CMakeLists.txt"
# Every library the toolkit can bring is its own bundled copy (zlib, PCRE2,
# libpng, HarfBuzz, FreeType): Debian has none of them for Windows. The
# tarball lacks the tablet header, and the window takes no tablet input.
cmake -S "$work/base/tree" -B "$work/base/build" "${cross[@]}" \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no \
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=ON \
  -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_jpeg=OFF \
  -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
  -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
  -DFEATURE_system_doubleconversion=OFF >"$work/base-configure.log"
nice -n 10 cmake --build "$work/base/build" -j2
cmake --install "$work/base/build" >/dev/null

debian_source qt6-svg "$svg_version" "$work/svg"
# Packages are found only under the cross-compiler's roots: the toolkit just
# installed becomes one.
printf 'include("%s")\nlist(APPEND CMAKE_FIND_ROOT_PATH "%s")\n' \
  "$root/cmake/mingw-w64-x86_64.cmake" "$prefix" > "$work/svg-toolchain.cmake"
cmake -S "$work/svg/tree" -B "$work/svg/build" "${cross[@]}" -DCMAKE_TOOLCHAIN_FILE="$work/svg-toolchain.cmake" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/svg-configure.log"
nice -n 10 cmake --build "$work/svg/build" -j2
cmake --install "$work/svg/build" >/dev/null

rm -rf "$work"
echo "$((SECONDS - started))" > "$prefix/.build-seconds"
echo "$version $svg_version" > "$stamp"
echo "== the toolkit for Windows is in $prefix ($((SECONDS - started)) s)"
