#!/usr/bin/env bash
# The packages a Windows user installs, from a cross-build that holds the
# window (see scripts/windows-gui.sh):
#   build-windows/lcdpic-<version>-windows-x64.zip   unpack and run
#   build-windows/lcdpic-<version>-setup.exe         installer (packaging/lcdpic.nsi)
# Both hold the two programs, every DLL they load that is not Windows' own
# (the toolkit's and the compiler's runtime, which the toolkit's DLLs
# load), the toolkit's platform and style plugins, its Chinese texts, a
# README and the licences.
#   bash scripts/windows-package.sh BUILD_FOLDER QT_PREFIX
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$1
qt=$2
source scripts/windows-imports.sh

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=lcdpic-$version-windows-x64
out=$root/build-windows
stage=$out/package/$name
rm -rf "$out/package"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations" "$stage/licenses"

cp "$build/apps/lcdpic/lcdpic.exe" "$build/apps/lcdpic-gui/lcdpic-gui.exe" "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$qt/plugins/platforms/qoffscreen.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
# The toolkit's own buttons and file dialogs in Chinese; the texts are the
# same files on every system.
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/"
# The toolkit finds its plugins and texts beside the program, wherever the
# folder is unpacked or installed.
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' > "$stage/qt.conf"

# Every DLL that a program or plugin loads, and those they load in turn,
# from the toolkit's folder or the cross-compiler's runtime.
runtime_dirs=("$qt/bin" "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
              /usr/x86_64-w64-mingw32/lib)
pending=("$stage"/*.exe "$stage"/platforms/*.dll "$stage"/styles/*.dll)
while [ ${#pending[@]} -gt 0 ]; do
  module=${pending[0]}
  pending=("${pending[@]:1}")
  for dll in $(dll_imports "$module"); do
    if is_system_dll "$dll" || [ -n "$(find "$stage" -maxdepth 1 -iname "$dll" -print -quit)" ]; then continue; fi
    found=
    for dir in "${runtime_dirs[@]}"; do
      found=$(find "$dir" -maxdepth 1 -iname "$dll" -print -quit 2>/dev/null)
      [ -n "$found" ] && break
    done
    if [ -z "$found" ]; then
      echo "FAIL: $(basename "$module") loads $dll, which is neither Windows' own nor found to ship" >&2
      exit 1
    fi
    cp "$found" "$stage/"
    pending+=("$stage/$(basename "$found")")
  done
done

# Windows' Notepad reads the README in either language.
sed "s/@VERSION@/$version/g; s/\$/\r/" packaging/README.txt > "$stage/README.txt"
cp /usr/share/common-licenses/LGPL-3 "$stage/licenses/Qt-LGPL-3.txt"
cp /usr/share/common-licenses/GPL-3 "$stage/licenses/Qt-GPL-3.txt"
cp /usr/share/doc/libqt6core6/copyright "$stage/licenses/Qt-copyright.txt"
cp /usr/share/doc/libjpeg62-turbo/copyright "$stage/licenses/libjpeg-turbo-copyright.txt"
cp /usr/share/doc/libpng16-16/copyright "$stage/licenses/libpng-copyright.txt"
cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$stage/licenses/gcc-runtime-copyright.txt" 2>/dev/null ||
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/gcc-runtime-copyright.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licenses/mingw-w64-runtime-copyright.txt"

rm -f "$out/$name.zip"
(cd "$out/package" && zip -qr -X "$out/$name.zip" "$name")

# What the uninstaller removes: exactly what was installed.
files=$out/package/files.nsh
(cd "$stage" && find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|^|Delete "$INSTDIR\\|; s|$|"|'
 cd "$stage" && find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|^|RMDir "$INSTDIR\\|; s|$|"|') > "$files"
makensis -V2 -DVERSION="$version" -DSOURCE="$stage" -DFILES="$files" \
  -DOUTFILE="$out/lcdpic-$version-setup.exe" packaging/lcdpic.nsi
echo "== $out/$name.zip, $out/lcdpic-$version-setup.exe"
