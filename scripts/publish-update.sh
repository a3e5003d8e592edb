#!/usr/bin/env bash
# Publishes a new version: builds the Debian package at that version, signs it with minisign and
# writes the update manifest beside it in the reference service's updates folder.
#
#   scripts/publish-update.sh VERSION --key SECRET_KEY [--updates DIR] [--origin URL] [--notes TEXT]
#
# --key      the publisher's minisign secret key (required). The package is built trusting
#            TOVIK_UPDATE_PUBLIC_KEY (base64 of the matching public-key file; required unless
#            --package is given), and the signature is checked against it before anything is published
# --updates  the folder the service serves under /updates/ (default: the service's own,
#            $XDG_DATA_HOME/tovik-service/updates)
# --origin   the service origin that the manifest's installer address starts with (default: the
#            one the interface was built with)
# --package  an already built package to publish instead of building one
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

usage() { sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
[ $# -ge 1 ] || usage
version=${1#v}
shift
key=""
updates=${XDG_DATA_HOME:-$HOME/.local/share}/tovik-service/updates
origin=""
notes=""
package=""
while [ $# -gt 0 ]; do
  case "$1" in
    --key) key=$2; shift 2 ;;
    --updates) updates=$2; shift 2 ;;
    --origin) origin=$2; shift 2 ;;
    --notes) notes=$2; shift 2 ;;
    --package) package=$2; shift 2 ;;
    *) usage ;;
  esac
done
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+([-+][0-9A-Za-z.+-]*)?$ ]] || { echo "publish: $version is not a semantic version" >&2; exit 2; }
[ -n "$key" ] || { echo "publish: no signing key: --key SECRET_KEY is required (README, \"Publishing an update\")" >&2; exit 2; }
[ -f "$key" ] || { echo "publish: no secret key at $key" >&2; exit 2; }
[ -n "$package" ] || [ -n "${TOVIK_UPDATE_PUBLIC_KEY:-}" ] ||
  { echo "publish: building the package needs TOVIK_UPDATE_PUBLIC_KEY, base64 of the public key matching --key" >&2; exit 2; }
if [ -z "$origin" ]; then
  origin=$(sed -n 's/^TOVIK_SERVICE_ORIGIN:STRING=//p' build/wasm/CMakeCache.txt 2>/dev/null || true)
  [ -n "$origin" ] || origin=http://127.0.0.1:8787
fi

if [ -z "$package" ]; then
  make --no-print-directory package VERSION="$version"
  package=$(ls -t build/package/tovik_"${version}"_*.deb | head -n1)
fi
[ -f "$package" ] || { echo "publish: no package at $package" >&2; exit 1; }

mkdir -p "$updates"
name=$(basename "$package")
cp "$package" "$updates/$name.part"
# A publisher's key asks for its password on the terminal. The trusted comment names the version:
# the program installs a package only as the version its signature names.
minisign -S -s "$key" -m "$updates/$name.part" -x "$updates/$name.minisig" -t "tovik $version $name"
if [ -n "${TOVIK_UPDATE_PUBLIC_KEY:-}" ]; then
  # A package signed with a key its program does not trust would be refused by every program.
  printf '%s' "$TOVIK_UPDATE_PUBLIC_KEY" | base64 -d > "$updates/$name.pub.part"
  if ! minisign -V -q -p "$updates/$name.pub.part" -x "$updates/$name.minisig" -m "$updates/$name.part"; then
    rm -f "$updates/$name.pub.part" "$updates/$name.part" "$updates/$name.minisig"
    echo "publish: --key does not match TOVIK_UPDATE_PUBLIC_KEY" >&2
    exit 1
  fi
  rm -f "$updates/$name.pub.part"
fi
mv "$updates/$name.part" "$updates/$name"

VERSION="$version" NAME="$name" ORIGIN="${origin%/}" NOTES="$notes" SIGNATURE_FILE="$updates/$name.minisig" \
  node -e '
    const fs = require("node:fs");
    const env = process.env;
    const manifest = {
      version: env.VERSION,
      notes: env.NOTES || undefined,
      pub_date: new Date().toISOString().replace(/\.\d{3}Z$/, "Z"),
      platforms: {
        "linux-x86_64-deb": {
          url: `${env.ORIGIN}/updates/${encodeURIComponent(env.NAME)}`,
          signature: fs.readFileSync(env.SIGNATURE_FILE).toString("base64"),
        },
      },
    };
    process.stdout.write(JSON.stringify(manifest, null, 2) + "\n");
  ' > "$updates/latest.json.part"
# The manifest goes last and whole: a running program never sees it before its package.
mv "$updates/latest.json.part" "$updates/latest.json"
echo "published $version: $updates/latest.json -> $name"
