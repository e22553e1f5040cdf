#!/usr/bin/env bash
# Installs the Debian packages the programs need, only those that are
# missing. Further packages named as arguments (a phase's own needs: the
# test stack for the test command) are installed the same way.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  ninja-build lld ccache  # faster builds: the build tool, the linker, the compiler cache
  libjpeg62-turbo-dev
  libpng-dev  # PNG pictures; the board emulator writes what the panel would show as PNG
  libstb-dev  # the stb image resizer scales pictures to a panel
  libcli11-dev nlohmann-json3-dev
  qt6-base-dev qt6-svg-dev libgl-dev
  fonts-noto-cjk
  qt6-translations-l10n  # the toolkit's file dialogs and buttons in Chinese
)

packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
