#!/usr/bin/env bash
# Renders the logo artwork to the image asset the application ships. Needs rsvg-convert
# (librsvg2-bin); the output is committed, the build does not run this.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out="$here/../../assets/images/logo.png"
mkdir -p "$(dirname "$out")"
rsvg-convert --width 512 --height 512 --format png --output "$out" "$here/logo.svg"
echo "wrote $out"
