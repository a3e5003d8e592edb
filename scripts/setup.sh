#!/usr/bin/env bash
# Installs what building, running and testing need; skips what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  emscripten
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin qt6-qpa-plugins libgl-dev
  libbrotli-dev brotli nlohmann-json3-dev libgtest-dev googletest libsodium-dev
  libcurl4-openssl-dev libzip-dev minisign dpkg-dev
  libsecret-1-dev gnome-keyring libsecret-tools dbus-x11
  xvfb xauth x11-utils chromium imagemagick
  clang-14 libclang-rt-14-dev
)

missing=()
# The machine's Node.js may come from outside Debian (its npm then conflicts with Debian's).
command -v node > /dev/null || missing+=(nodejs npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q -o DPkg::Lock::Timeout=900
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q -o DPkg::Lock::Timeout=900 --no-install-recommends "${missing[@]}"
fi

# npm packages from the committed lock file; reinstalled only when the lock changed.
stamp=node_modules/.tovik-lock-stamp
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
