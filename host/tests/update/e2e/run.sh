#!/usr/bin/env bash
# The update flow end to end in the real program: Tovik 0.1.0, installed from its Debian package
# into a private root (never into this machine's own packages), finds 0.2.0 published by
# scripts/publish-update.sh on the reference service, refuses a tampered package, then installs the
# genuine one and starts again as the new version. Runs under Xvfb with a private keyring.
# Usage: run.sh   (builds the two packages with `make package`, trusting a key pair made for the
# test, when build/update-e2e does not hold them yet)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
scratch=$(mktemp -d /tmp/tovik-update-e2e.XXXXXX)
packages=$root/build/package

cleanup() {
  [ -n "${xvfb:-}" ] && { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Neither the package target nor the publishing script runs without a key given by whoever
# builds: there is no default key.
if env -u TOVIK_UPDATE_PUBLIC_KEY make -C "$root" --no-print-directory package VERSION=0.1.0 > "$scratch/no-key.log" 2>&1 ||
  ! grep -q "make package needs the publisher's update key" "$scratch/no-key.log"; then
  echo "make package ran without TOVIK_UPDATE_PUBLIC_KEY:"; cat "$scratch/no-key.log"; exit 1
fi
if "$root/scripts/publish-update.sh" 0.2.0 --updates "$scratch/no-key-updates" --package /dev/null > "$scratch/no-key.log" 2>&1 ||
  ! grep -q -- "--key SECRET_KEY is required" "$scratch/no-key.log" || [ -e "$scratch/no-key-updates" ]; then
  echo "publish-update.sh ran without --key:"; cat "$scratch/no-key.log"; exit 1
fi

# A key pair of the test's own, without a password, and the packages built to trust it, kept
# together in the build tree so that a later run reuses both: 0.1.0 to start from and 0.2.0 as
# the update. (The development key would not do: a program trusting it installs nothing.)
kept=$root/build/update-e2e
mkdir -p "$kept"
if [ ! -f "$kept/update.key" ] || [ ! -f "$kept/update.pub" ]; then
  rm -f "$kept"/*.deb
  minisign -G -W -f -p "$kept/update.pub" -s "$kept/update.key" > /dev/null
fi
export TOVIK_UPDATE_PUBLIC_KEY
TOVIK_UPDATE_PUBLIC_KEY=$(base64 -w0 "$kept/update.pub")
for version in 0.1.0 0.2.0; do
  if ! ls "$kept"/tovik_"$version"_*.deb > /dev/null 2>&1; then
    make -C "$root" --no-print-directory package VERSION="$version" > "$scratch/package-$version.log" 2>&1 ||
      { cat "$scratch/package-$version.log"; exit 1; }
    cp "$(ls -t "$packages"/tovik_"$version"_*.deb | head -n1)" "$kept/"
  fi
done
old=$(ls "$kept"/tovik_0.1.0_*.deb | head -n1)
port=$(sed -n 's|^TOVIK_SERVICE_ORIGIN:STRING=http://127.0.0.1:||p' "$root/build/wasm/CMakeCache.txt")
mkdir -p "$scratch/updates"
"$root/scripts/publish-update.sh" 0.2.0 --key "$kept/update.key" --updates "$scratch/updates" --origin "http://127.0.0.1:$port" \
  --package "$(ls "$kept"/tovik_0.2.0_*.deb | head -n1)" > /dev/null

# A private root with an empty package database, and a dpkg on PATH that installs only there.
install_root=$scratch/root
mkdir -p "$install_root/var/lib/dpkg/info" "$install_root/var/lib/dpkg/updates" "$scratch/bin"
touch "$install_root/var/lib/dpkg/status" "$install_root/var/lib/dpkg/available"
cat > "$scratch/bin/dpkg" <<SHIM
#!/bin/sh
# The machine's own packages stay untouched: everything goes into the private root. Its libraries
# come from the machine, so the database there does not list them.
exec /usr/bin/dpkg --root="$install_root" --force-depends --force-not-root --log=/dev/null "\$@"
SHIM
chmod +x "$scratch/bin/dpkg"
PATH="$scratch/bin:$PATH" dpkg -i "$old" > /dev/null

# -noreset: programs start and stop one after another here; without it the server resets when
# the last one leaves, and a program starting meanwhile cannot connect.
Xvfb -displayfd 3 -noreset -screen 0 1600x1000x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done

"$root/host/tests/with-keyring.sh" env DISPLAY=":$(head -n1 "$scratch/display")" PATH="$scratch/bin:$PATH" \
  TOVIK_INSTALL_ROOT="$install_root" TOVIK_UPDATES="$scratch/updates" TOVIK_SERVICE_PORT="$port" \
  TOVIK_ROOT="$root" TOVIK_SCREENSHOTS="${TOVIK_SCREENSHOTS:-$root/build/screenshots}" NODE_PATH="$root/node_modules" \
  node --experimental-websocket --test --test-concurrency=1 "$here/update.test.js"
