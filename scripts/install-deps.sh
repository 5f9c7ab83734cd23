#!/usr/bin/env bash
# Installs what building, testing and running Corvexa needs (Debian packages).
# Idempotent; runs as root without prompts.
#   install-deps.sh                the build, the tests and the demo
#   install-deps.sh --screenshots  also what screenshots of the real program need
#   install-deps.sh --list         prints the packages of the first line and exits
# scripts/check-packages.sh checks after each test build that this list covers
# every package the build used.
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config clang ccache
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-charts-dev libqt6opengl6-dev
    qt6-translations-l10n qt6-l10n-tools
    libsqlite3-dev sqlite3
    libsodium-dev
    libpq-dev postgresql
    fonts-noto-cjk
    libxlsxwriter-dev liborcus-dev libfreexl-dev zlib1g-dev poppler-utils
    openssl
    file dpkg-dev lintian systemd adduser qt6-qpa-plugins
    haproxy
)
# The real program under a virtual X server with a window manager.
screenshot_packages=(xvfb xdotool imagemagick openbox x11-utils)
case "${1:-}" in
--list) printf '%s\n' "${packages[@]}"; exit 0 ;;
--screenshots) packages+=("${screenshot_packages[@]}") ;;
"") ;;
*) echo "usage: $0 [--list|--screenshots]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
