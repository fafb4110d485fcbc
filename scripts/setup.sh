#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, when it is missing
# (clang and its run-time libraries for the fuzz harnesses, libcrypto for voltool's seal;
# xorriso, genisoimage, 7zip and fuseiso, the readers that check voltool export's images;
# libfuse 3 for voltool mount, fuse3 and attr for its tests).
set -euo pipefail
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for pkg in cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev tmux dpkg-dev groff-base mandoc clang-format lintian \
    clang libclang-rt-dev libssl-dev xorriso genisoimage 7zip fuseiso pkg-config libfuse3-dev \
    fuse3 attr; do
    have "$pkg" || need+=("$pkg")
done
if ((${#need[@]})); then
    echo "setup: installing ${need[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi
# The DOS executable's build (i386 C headers) and its emulator. Without them the DOS
# executable is not built and its tests say they are skipped; nothing else depends on them.
optional=()
for pkg in dosbox libc6-dev-i386; do
    have "$pkg" || optional+=("$pkg")
done
if ((${#optional[@]})); then
    echo "setup: installing ${optional[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    { $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq \
        "${optional[@]}" >/dev/null; } ||
        echo "setup: ${optional[*]} could not be installed; the DOS executable's tests will be skipped"
fi
