#!/usr/bin/env bash
# Installs the built application where a Linux desktop finds it: the program, its desktop entry
# (which also makes it a handler of the deep-link scheme) and its icon.
#
#   tools/install.sh [BUILD_DIR]      (default: build)
#
# PREFIX (default /usr/local), DESTDIR (staging root, default none) and SETTINGS (the deployment
# under config/settings/, default sandbox) are read from the environment.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
prefix=${PREFIX:-/usr/local}
root=${DESTDIR:-}
settings=config/settings/${SETTINGS:-sandbox}.json

[[ -x $build_dir/quillora ]] || { echo "install: no program at $build_dir/quillora: build it first" >&2; exit 2; }
[[ -f $settings ]] || { echo "install: no settings file $settings" >&2; exit 2; }

setting() {
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1], encoding="utf-8"))[sys.argv[2]])' "$settings" "$1"
}
identifier=$(setting BUNDLE_IDENTIFIER)
scheme=$(setting DEEP_LINK_SCHEME)
icon=frontend/public/icon.png
icon_size=$(python3 -c 'import struct, sys; print(struct.unpack(">I", open(sys.argv[1], "rb").read()[16:20])[0])' "$icon")

# Debug information stays in the build folder; the installed program carries only what runs.
install -D -m 0755 --strip "$build_dir/quillora" "$root$prefix/bin/quillora"
install -D -m 0644 "$icon" "$root$prefix/share/icons/hicolor/${icon_size}x${icon_size}/apps/$identifier.png"
entry="$root$prefix/share/applications/$identifier.desktop"
install -d "$(dirname "$entry")"
cat > "$entry" <<ENTRY
[Desktop Entry]
Type=Application
Name=Quillora
Comment=Quillora桌面应用
Exec=$prefix/bin/quillora %u
Icon=$identifier
Terminal=false
Categories=Office;
MimeType=x-scheme-handler/$scheme;
StartupNotify=true
ENTRY
chmod 0644 "$entry"

# Refresh the desktop's caches when installing for real, not into a staging folder.
if [[ -z $root ]]; then
  if command -v update-desktop-database >/dev/null; then update-desktop-database -q "$prefix/share/applications" || true; fi
  if command -v gtk-update-icon-cache >/dev/null; then gtk-update-icon-cache -q -t "$prefix/share/icons/hicolor" || true; fi
fi
echo "installed quillora under $root$prefix"
