#!/usr/bin/env bash
# Fetches Debian's source packages named into the current folder, adding a
# deb-src entry (the system's own Debian entry, as source) when there is none,
# as apt-get source needs one. Used by the scripts that build the Windows
# libraries from the same sources Debian ships.
#   scripts/debian-source.sh PACKAGE...
set -euo pipefail
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if ! grep -rqs "deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "debian-source: adding a deb-src entry for Debian's archive"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/zelk20-deb-src.sources >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/zelk20-deb-src.list >/dev/null
  fi
  "${sudo_cmd[@]}" apt-get update -qq
fi
command -v dpkg-source >/dev/null || {
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends dpkg-dev >/dev/null
}
apt-get source "$@" >source.log 2>&1 || {
  cat source.log
  echo "debian-source: could not fetch $*" >&2
  exit 1
}
