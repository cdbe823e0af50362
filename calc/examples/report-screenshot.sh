#!/usr/bin/env bash
# Makes report-two-designs.png, the README's picture of the HTML report: orvanto-calc's report
# of the two example designs (qtc-0.707.toml and qtc-1.0.toml), taken by headless Chromium at
# 1280 px wide, the top of the page (the tables and the first charts), in the tests' fonts.
# Runs in a folder of its own, with the browser's profile and home there, so that the page's
# footer shows the command with the designs' own names.
# Usage: calc/examples/report-screenshot.sh [ORVANTO-CALC]   (default: build/default's)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
calc=$(realpath "${1:-$here/../../build/default/calc/orvanto-calc}")
height=${REPORT_SCREENSHOT_HEIGHT:-3400}  # CSS pixels of the page's top

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/qtc-0.707.toml" "$here/qtc-1.0.toml" "$work"
cd "$work"
PATH=$(dirname "$calc"):$PATH orvanto-calc --design qtc-0.707.toml --design qtc-1.0.toml \
  --report report.html >/dev/null

browser=/usr/lib/chromium/chromium
[ -x "$browser" ] || browser=chromium
flags=()
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)  # Chromium refuses root otherwise
mkdir -p home runtime
chmod 700 runtime
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
  XDG_RUNTIME_DIR=$work/runtime FONTCONFIG_FILE=$here/../../tests/fontconfig/dejavu-sans.conf \
  "$browser" "${flags[@]}" --headless --disable-gpu --hide-scrollbars --no-first-run \
  --disable-extensions --disable-background-networking --disable-component-update \
  --disable-sync --user-data-dir="$work/profile" --force-device-scale-factor=1 \
  --force-color-profile=srgb --host-resolver-rules='MAP * ~NOTFOUND' \
  --window-size=1280,"$height" --screenshot="$work/shot.png" "file://$work/report.html" \
  >"$work/browser.log" 2>&1 || {
  cat "$work/browser.log" >&2
  exit 1
}
cp "$work/shot.png" "$here/report-two-designs.png"
echo "$here/report-two-designs.png: $(stat -c %s "$here/report-two-designs.png") bytes"
