#!/usr/bin/env bash
# Makes host/windows/quenvo_auth.ico, the executable's icon, from tools/logo/logo.svg: one
# 32-bit image (with alpha) for each of 16, 24, 32, 48, 64, 128 and 256 pixels. Needs
# rsvg-convert (librsvg2-bin) and icotool (icoutils); the output is committed, the build does
# not run this.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out="$here/../../host/windows/quenvo_auth.ico"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

images=()
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --format png \
    --output "$work/$size.png" "$here/../logo/logo.svg"
  images+=("$work/$size.png")
done
icotool --create --bit-depth=32 --output="$out" "${images[@]}"
echo "wrote $out"
