#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building, running and testing Quillora.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config python3 clang-format
  libwebkit2gtk-4.1-dev libgtk-3-dev libasio-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev
  zlib1g-dev libbz2-dev liblzma-dev libzstd-dev libdeflate-dev libbrotli-dev brotli googletest libgtest-dev libbenchmark-dev
  xvfb xauth openbox xcompmgr x11-utils webkit2gtk-driver dbus dbus-x11 fonts-wqy-microhei
  nginx-light 7zip zstd unzip curl
  xdg-utils xdotool wmctrl imagemagick xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
)

# The front end's build tools need Node.js 20.19 or newer; Debian 12's own nodejs is 18.
node_needed=20.19
node_version=$(node --version 2>/dev/null | sed 's/^v//')
if ! printf '%s\n%s\n' "$node_needed" "${node_version:-0}" | sort -V -C; then
  echo "Node.js ${node_needed} or newer is needed (found: ${node_version:-none})." >&2
  echo "Install it from https://nodejs.org/ or NodeSource's Debian packages (nodejs 20 or 22), then run make setup again." >&2
  exit 2
fi
command -v npm >/dev/null || { echo "npm is missing: it comes with Node.js ${node_needed} or newer." >&2; exit 2; }

missing=()
for package in "${packages[@]}"; do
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
