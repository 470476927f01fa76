#!/bin/bash
# Installs the packages the build and the tests need, only those missing.
# Debian 12; runs unattended (as root, or through sudo otherwise).
set -euo pipefail

packages=(
  cmake ninja-build g++ googletest
  g++-mingw-w64-x86-64-posix
  wine wine64
  xvfb x11-utils x11-xkb-utils xdotool imagemagick
  locales
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [[ $status == installed ]] || missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

sudo=()
((EUID == 0)) || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
# Wine's recommended packages (fonts, X extensions) are part of what the
# tests and screenshots were made with.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
  -o APT::Install-Recommends=true "${missing[@]}"
