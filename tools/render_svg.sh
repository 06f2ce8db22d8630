#!/usr/bin/env bash
# Renders an SVG picture to PNG with headless Chromium (Debian's chromium package), to
# see it as a browser shows it.   tools/render_svg.sh picture.svg picture.png [width height]
set -euo pipefail
svg=$(realpath "$1")
png=$(realpath -m "$2")
width=${3:-1160}
height=${4:-760}
chrome=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$chrome" ]; then
  echo "render_svg.sh: needs Chromium (apt-get install chromium)" >&2
  exit 1
fi
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
"$chrome" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --hide-scrollbars --user-data-dir="$profile" --window-size="$width,$height" \
  --screenshot="$png" "file://$svg" >/dev/null 2>&1
test -s "$png"
echo "$png"
