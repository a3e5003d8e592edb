#!/usr/bin/env bash
# Tries the README's set-up on a plain Debian 12 where Node.js is not installed: makes a minimal
# root with debootstrap from Debian's archive, copies the committed tree into it, and inside it runs
# the set-up script and one quick test group (the reference service's suites, which need Node.js 20
# and the native better-sqlite3 built for it). Needs root (chroot and mounts). Takes a while: the
# set-up installs the whole toolchain into the new root.
#
#   scripts/check-plain-debian.sh [folder]     (default build/plain-debian; removed afterwards)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
work=$(realpath -m "${1:-build/plain-debian}")
target=$work/root
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

[ "$(id -u)" -eq 0 ] || { echo "check-plain-debian: run as root (debootstrap, chroot and mounts need it)" >&2; exit 2; }
command -v debootstrap > /dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
  -o DPkg::Lock::Timeout=900 --no-install-recommends debootstrap

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
  [ -n "${KEEP_ROOT:-}" ] || rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mount_in() { mkdir -p "$target$2"; mount "${@:3}" "$1" "$target$2"; mounted+=("$target$2"); }

rm -rf --one-file-system "$work"
mkdir -p "$work"
# The logs outlive the removed root: $work.logs/.
logs=$work.logs
rm -rf "$logs"; mkdir -p "$logs"
started=$(date +%s)
echo "== debootstrap bookworm (minbase) into $target"
# The downloaded packages are kept beside the folder, so a second run does not fetch them again.
mkdir -p "$work.cache"
debootstrap --variant=minbase --cache-dir="$work.cache" --include=ca-certificates,sudo,git bookworm "$target" "$mirror" > "$logs/debootstrap.log" \
  || { tail -20 "$logs/debootstrap.log"; exit 1; }
echo "   $(($(date +%s) - started)) s"
chroot "$target" sh -c 'command -v node' && { echo "check-plain-debian: the new root already has node" >&2; exit 1; }

# Debian's security and update suites, as a real installation has them.
cat > "$target/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb ${mirror%/debian}/debian-security bookworm-security main
EOF
cp /etc/resolv.conf "$target/etc/resolv.conf"
# This machine reaches the registries through its own certificate authorities; the new root trusts
# the same ones, apt through the system bundle and the official Node.js build (which carries its own
# list) through NODE_EXTRA_CA_CERTS. A plain machine elsewhere needs neither.
cp /etc/ssl/certs/ca-certificates.crt "$target/etc/ssl/certs/ca-certificates.crt"
cp /etc/ssl/certs/ca-certificates.crt "$target/etc/ssl/host-authorities.pem"
inside=(/usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8
  NODE_EXTRA_CA_CERTS=/etc/ssl/host-authorities.pem)

mount_in proc /proc -t proc
mount_in /dev /dev --bind
mount_in devpts /dev/pts -t devpts
mount_in tmpfs /dev/shm -t tmpfs
mount_in tmpfs /tmp -t tmpfs

# The committed tree only, as a clean clone sees it.
git -C "$ROOT" archive --format=tar --prefix=tovik/ HEAD | tar -x -C "$target/opt"

echo "== set-up inside the new root"
setup_started=$(date +%s)
chroot "$target" "${inside[@]}" bash -c 'cd /opt/tovik && scripts/setup.sh' 2>&1 | tee "$logs/setup.log" | grep -E '^setup:|^added|npm (error|ERR)' || true
[ "${PIPESTATUS[0]}" -eq 0 ] || { echo "check-plain-debian: set-up failed"; tail -30 "$logs/setup.log"; exit 1; }
echo "   set-up took $(($(date +%s) - setup_started)) s"

echo "== which Node.js the make targets use, and the reference service's suites"
chroot "$target" "${inside[@]}" bash -c '
  set -e
  cd /opt/tovik
  echo "Debian nodejs: $(/usr/bin/node --version)"
  make -s --no-print-directory test-service' 2>&1 | tee "$logs/test.log" | grep -E 'nodejs|^node v|^# (tests|pass|fail)'
status=${PIPESTATUS[0]}
packages=$(chroot "$target" dpkg-query -W -f='.\n' | wc -l)
echo "== $(($(date +%s) - started)) s in all; the new root holds $packages Debian packages"
exit "$status"
