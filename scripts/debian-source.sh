# Sourced by the Windows scripts: unpacks a Debian source package with
# Debian's patches applied, as the Linux library of the same version is built.
#   debian_source PACKAGE VERSION FOLDER  -> the patched tree in FOLDER/tree

debian_source() {
  local package=$1 version=$2 folder=$3
  if ! apt-get source --print-uris "$package=$version" >/dev/null 2>&1; then
    # Source entries mirroring the binary ones the machine already uses.
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed -n 's/^Types: deb$/Types: deb-src/;p' /etc/apt/sources.list.d/debian.sources \
        > /etc/apt/sources.list.d/lcdpic-deb-src.sources
    fi
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list > /etc/apt/sources.list.d/lcdpic-deb-src.list
    fi
    apt-get update -qq
  fi
  rm -rf "$folder"
  mkdir -p "$folder"
  (cd "$folder" && apt-get source -qq --download-only "$package=$version" >/dev/null &&
     dpkg-source -x ./*.dsc tree >/dev/null)
}
