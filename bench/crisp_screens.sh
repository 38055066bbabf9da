#!/usr/bin/env bash
# A greeting build's picture on the ten screens of the crisp study: for each screen the
# program's headless screenshot judged by crisp_judge against the user's image (PSNR and
# brightness of the picture window against a Lanczos resample straight to its size, and
# the PSNR a picture made for that window reaches at 1:1). One line per screen.
# Usage: bench/crisp_screens.sh BUILD IMAGE [JUDGE]   (JUDGE: build/native/tests/tools/crisp_judge)
set -eu
build=$1 image=$2
judge=${3:-build/native/tests/tools/crisp_judge}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for screen in 640x480 800x600 1024x768 1600x900 1920x1080 1920x1200 2560x1440 2560x1600 3840x2160 5120x2880; do
    rm -rf "${work:?}"/*
    WINLAYER_HEADLESS=1 WINLAYER_SCREEN=$screen WINLAYER_CAPTURE=$work "$build/shell/splash" > /dev/null
    "$judge" "$image" "$work/screen.png" --own-dir "$work" || true
done
