#!/usr/bin/env bash
# Sets up, builds, and shows the main job as far as it exists: every sample
# picture described as the window would list it, and each picture turned
# into the exact bytes the board receives.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target lcdpic

lcdpic=build/apps/lcdpic/lcdpic
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "== lcdpic info samples/..."
"$lcdpic" info samples/*.bmp samples/*.jpg samples/*.bin
echo
echo "== lcdpic info --json samples/..."
"$lcdpic" info --json samples/*.bmp samples/*.jpg samples/*.bin
echo
echo "== lcdpic convert: payloads (RGB565, high byte first; 16-bit words as stored)"
for picture in samples/*.bmp samples/*.jpg; do
  payload="$out/$(basename "$picture").rgb565"
  "$lcdpic" convert "$picture" -o "$payload"
  printf '%-32s %8d bytes, first pixels: %s\n' "$(basename "$picture")" "$(stat -c %s "$payload")" \
    "$(od -An -tx1 -N8 "$payload" | tr -s ' ')"
done
echo
echo "== a file that is not a picture"
"$lcdpic" convert samples/settings.bin -o "$out/settings.out" || echo "(exit status $?, as expected)"
