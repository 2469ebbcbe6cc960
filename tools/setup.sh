#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building, running and testing Quillora.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config python3
  libwebkit2gtk-4.1-dev libgtk-3-dev libasio-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev
  zlib1g-dev libbz2-dev liblzma-dev libzstd-dev libdeflate-dev libbrotli-dev brotli googletest libgtest-dev libbenchmark-dev
  nodejs npm
  xvfb xauth openbox xcompmgr x11-utils webkit2gtk-driver dbus dbus-x11 fonts-wqy-microhei
  nginx-light 7zip zstd unzip curl
  xdg-utils xdotool imagemagick xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
)

missing=()
for package in "${packages[@]}"; do
  # Node may come from elsewhere than Debian; what matters is that the commands exist.
  case "$package" in
    nodejs) command -v node >/dev/null && continue ;;
    npm) command -v npm >/dev/null && continue ;;
  esac
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ ! -d frontend/node_modules ] || [ frontend/package-lock.json -nt frontend/node_modules/.package-lock.json ]; then
  (cd frontend && npm ci --no-audit --no-fund)
fi
