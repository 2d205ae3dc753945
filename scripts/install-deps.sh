#!/bin/sh
# Installs the Debian packages the editor needs to build, run and test.
# Only missing packages are installed; sudo is used when not root.
set -eu

PACKAGES="build-essential cmake pkg-config clang libclang-rt-14-dev \
libsdl2-dev libgtest-dev libgmock-dev googletest libbenchmark-dev \
console-setup-linux xvfb xdotool x11-apps xauth python3 \
libcairo2-dev libpng-dev libcli11-dev libexpat1-dev librsvg2-bin poppler-utils qpdf appstream \
desktop-file-utils groff-base dpkg-dev file libglib2.0-bin shared-mime-info \
emscripten chromium python3-websocket strace nlohmann-json3-dev lintian python3-debian \
brotli"
# With --bench, also the peers the benchmarks measure against.
if [ "${1:-}" = "--bench" ]; then
    PACKAGES="fig2dev"
fi

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi

echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q || true
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
