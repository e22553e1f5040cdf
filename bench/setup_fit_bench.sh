#!/usr/bin/env bash
# Installs what the fitting benchmark (lcdpic_fit_bench) compares lcdpic
# with: ImageMagick's convert, from Debian's imagemagick package.
set -euo pipefail

if ! dpkg-query -W -f='${Status}' imagemagick 2>/dev/null | grep -q "install ok installed"; then
  echo "Installing: imagemagick"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends imagemagick
fi
