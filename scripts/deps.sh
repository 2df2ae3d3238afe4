#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building, testing and running Quorrel need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins libqt6svg6
  libgl-dev libxkbcommon-dev
  libmagick++-dev
  libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev libspng-dev libdeflate-dev libwebp-dev
  libexiv2-dev liblcms2-dev libheif-dev libavif-dev libjxl-dev
  libheif-examples libavif-bin libjxl-tools exiv2 imagemagick
  desktop-file-utils appstream
  libzip-dev zlib1g-dev libsodium-dev nlohmann-json3-dev
  openssl
  libbenchmark-dev
  xvfb xauth xdotool openbox x11-utils wmctrl
  time parallel
  weston qt6-wayland
  at-spi2-core python3-pyatspi dbus
  fonts-dejavu-core
)

# The fuzz targets need clang and its libFuzzer runtime: scripts/deps.sh --fuzz.
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi
# The peers bench/peers.sh measures against (Pillow, OpenCV, libvips, cwebp): --bench.
if [ "${1:-}" = "--bench" ]; then
  packages+=(python3-pil python3-opencv libvips-tools libvips-dev webp)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
# As root apt-get runs itself (also where no sudo is installed); otherwise through sudo -n,
# which fails with a message instead of waiting for a password nobody types.
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "deps.sh: missing packages and no sudo: run this script as root" >&2
    exit 1
  fi
  if ! sudo -n true 2>/dev/null; then
    echo "deps.sh: sudo needs a password here: run 'sudo $0 $*' once, or install: ${missing[*]}" >&2
    exit 1
  fi
  sudo_cmd=(sudo -n)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
