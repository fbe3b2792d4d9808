#!/usr/bin/env bash
# Installs every package Reelcask needs on Debian 12. Idempotent: does nothing
# (and says nothing) when everything is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache mold pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6opengl6-dev
  # The previews decode images with Qt's image readers; this adds TIFF and
  # WebP to the formats Qt reads by itself. Playback uses Qt Multimedia's
  # FFmpeg backend (no GStreamer plugins are needed).
  qt6-image-formats-plugins
  # The symbols of the interface: Adwaita's symbolic SVGs, bundled at build
  # time and drawn by Qt SVG.
  qt6-svg-dev adwaita-icon-theme
  qcoro-qt6-dev
  libsqlite3-dev
  # The pieces of a large folder's stored structure are named by its hash.
  libxxhash-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libexiv2-dev libplist-dev libgeonames-dev
  libbenchmark-dev
  # The page 3 load benchmark reads its snapshot file beside simdjson.
  libsimdjson-dev
  ffmpeg xvfb xauth
  # The installation test checks the desktop entry and the metainfo with the
  # validators the desktop's own packages use.
  desktop-file-utils appstream
  fonts-noto-cjk
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
