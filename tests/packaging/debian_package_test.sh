#!/usr/bin/env bash
# Builds the Debian package from a build directory, unpacks it into a temporary root and
# runs the unpacked programs from there: tests/packaging/debian_package_test.sh BUILD-DIR
set -euo pipefail
build=$(cd "${1:?usage: debian_package_test.sh BUILD-DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/*.deb)

# Only the C and C++ run-time, ncurses, libcrypto (voltool's seal) and FUSE (voltool
# mount): nothing of the build or the tests.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
IFS=',' read -ra entries <<<"$depends"
for entry in "${entries[@]}"; do
    name=$(echo "$entry" | sed 's/^ *//; s/ .*//')
    case "$name" in
        libc6 | libgcc-s1 | libstdc++6 | libncursesw6 | libtinfo6 | libssl3 | libssl3t64 | libfuse3-3 | fuse3) ;;
        *) fail "unexpected dependency $name" ;;
    esac
done
grep -q 'libncursesw6' <<<"$depends" || fail "no ncurses dependency"
# voltool mount, where the build found libfuse 3.
if grep -q 'FUSE3_FOUND:INTERNAL=1' "$build/CMakeCache.txt"; then
    grep -q 'libfuse3-3' <<<"$depends" || fail "no libfuse3 dependency"
    grep -qE '(^|, )fuse3( |,|$)' <<<"$depends" || fail "no fuse3 dependency"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/util7d40 usr/bin/voltool usr/bin/langtool usr/share/man/man1/util7d40.1.gz \
    usr/share/man/man1/voltool.1.gz usr/share/man/man1/langtool.1.gz \
    usr/share/man/man5/util7d40-machine.5.gz usr/share/doc/util7d40/copyright \
    usr/share/doc/util7d40/changelog.gz usr/share/util7d40/lang/german.lng \
    usr/share/util7d40/make-demo-volume.sh usr/share/doc/util7d40/machine.md \
    usr/share/doc/util7d40/html/index.html usr/share/doc/util7d40/html/util7d40.1.html \
    usr/share/doc/util7d40/html/pictures/menu.svg \
    usr/share/bash-completion/completions/voltool usr/share/bash-completion/completions/util7d40; do
    [ -e "$root/$file" ] || fail "$file missing from the package"
done

[ -e "$root/usr/share/util7d40/lang/.gitattributes" ] && fail "a version-control file is shipped"
# The release build is hardened: relocations bound at start-up (the rest lintian checks).
for program in util7d40 voltool langtool; do
    readelf -d "$root/usr/bin/$program" | grep -q 'FLAGS.*BIND_NOW' || fail "$program without BIND_NOW"
done
# Debian's checker finds no error or warning, nor a hardening gap.
if command -v lintian >/dev/null; then
    report=$(lintian -I --tag-display-limit 0 "$deb" 2>&1 | grep -v 'root privileges' || true)
    if grep -qE '^[EW]: |hardening' <<<"$report"; then
        echo "$report"
        fail "lintian"
    fi
else
    echo "lintian is not installed (scripts/setup.sh installs it): the package is not checked by it"
fi

version=$("$root/usr/bin/util7d40" --version)
[[ "$version" == "util7d40 "* ]] || fail "util7d40 --version said '$version'"
"$root/usr/bin/util7d40" --help | grep -q 'VLIST' || fail "util7d40 --help"
"$root/usr/bin/voltool" --version | grep -q '^voltool ' || fail "voltool --version"
"$root/usr/bin/langtool" --version | grep -q '^langtool ' || fail "langtool --version"
"$root/usr/bin/langtool" check "$root/usr/share/util7d40/lang/german.lng" >/dev/null ||
    fail "langtool check of the installed German file"

# The demo volume made by the installed script with the installed voltool.
cd "$work"
PATH="$root/usr/bin:$PATH" bash "$root/usr/share/util7d40/make-demo-volume.sh" demo.img >/dev/null
listing=$(UTIL_OPTICAL_E=demo.img "$root/usr/bin/util7d40" VLIST 'E:\')
grep -q 'Volume in drive E is DEMO' <<<"$listing" || { echo "$listing"; fail "VLIST"; }
"$root/usr/bin/voltool" check demo.img || fail "voltool check"
# The seal's digest from the run-time libcrypto the package depends on.
seal=$("$root/usr/bin/voltool" seal demo.img 2>&1) || grep -q 'unavailable' <<<"$seal" ||
    fail "voltool seal: $seal"
