#!/usr/bin/env bash
# Installs what the fitting benchmark (lcdpic_fit_bench) compares lcdpic
# with: ImageMagick's convert, from Debian's imagemagick package.
set -euo pipefail

bash "$(dirname "$0")/../scripts/setup.sh" imagemagick
