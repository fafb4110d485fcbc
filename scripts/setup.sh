#!/usr/bin/env bash
# Installs what is missing on a Debian machine, and says what it installs:
#   scripts/setup.sh        everything the build and the tests need: the build tools and
#                           ncurses; GoogleTest and Google Benchmark; tmux for the terminal
#                           tests; groff, mandoc and lintian for the manual and the
#                           package; clang-format; clang and its run-time libraries for the
#                           fuzz harnesses; libcrypto for voltool's seal; xorriso,
#                           genisoimage, 7zip and fuseiso, the readers that check voltool
#                           export's images; libfuse 3 for voltool mount, fuse3 and attr for
#                           its tests; and, where they can be had, dosbox and the i386 C
#                           headers for the DOS executable
#   scripts/setup.sh demo   only what the demo builds and runs: cmake, ninja-build, g++ and
#                           libncurses-dev
set -euo pipefail
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
updated=
# Installs the missing ones of the packages named, saying which; fails as apt-get does.
install_missing() {
    local need=() pkg
    for pkg in "$@"; do have "$pkg" || need+=("$pkg"); done
    ((${#need[@]})) || return 0
    echo "setup: installing ${need[*]}"
    if [ -z "$updated" ]; then
        $SUDO apt-get update -qq
        updated=1
    fi
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
}

demo=(cmake ninja-build g++ libncurses-dev)
if [ "${1:-}" = demo ]; then
    install_missing "${demo[@]}"
    exit 0
fi
install_missing "${demo[@]}" libgtest-dev libgmock-dev libbenchmark-dev tmux dpkg-dev groff-base \
    mandoc clang-format lintian clang libclang-rt-dev libssl-dev xorriso genisoimage 7zip fuseiso \
    pkg-config libfuse3-dev fuse3 attr
# The DOS executable's build (i386 C headers) and its emulator. Without them the DOS
# executable is not built and its tests say they are skipped; nothing else depends on them.
install_missing dosbox libc6-dev-i386 ||
    echo "setup: dosbox libc6-dev-i386 could not be installed; the DOS executable's tests will be skipped"
