#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks it: control fields, the files it
# carries, and that the programs run from the unpacked tree with the shipped LSL library and find
# the shipped demo sources.
# usage: package_test.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
deb="$(find "$work/out" -maxdepth 1 -name 'vesk_*_amd64.deb' | head -n 1)"
[ -n "$deb" ] || fail "no vesk_<version>_amd64.deb made"
version="$(dpkg-deb -f "$deb" Version)"
[ "$(basename "$deb")" = "vesk_${version}_amd64.deb" ] || fail "file name $(basename "$deb") does not carry version $version"
[ "$(dpkg-deb -f "$deb" Package)" = vesk ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "architecture"
depends="$(dpkg-deb -f "$deb" Depends)"
for dep in libqt6widgets6 libsqlcipher libsodium qt6-qpa-plugins libc6; do
  grep -q "$dep" <<<"$depends" || fail "Depends lacks $dep: $depends"
done
grep -q liblsl <<<"$depends" && fail "Depends names the shipped LSL library: $depends"

contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for path in ./usr/bin/vesk ./usr/bin/streamtap ./usr/lib/vesk/liblsl.so.2 \
            ./usr/share/applications/vesk.desktop ./usr/share/icons/hicolor/scalable/apps/vesk.svg \
            ./usr/share/doc/vesk/liblsl-licence.txt ./usr/share/doc/vesk/README.md \
            ./usr/share/vesk/demo/README.md; do
  grep -qx "$path" <<<"$contents" || fail "missing $path"
done
grep -q '^./usr/share/vesk/demo/definitions/.*\.def$' <<<"$contents" || fail "no demo definitions"

root="$work/root"
dpkg-deb -x "$deb" "$root"
file "$root/usr/bin/vesk" | grep -q "not stripped" && fail "vesk is not stripped"
readelf -d "$root/usr/bin/streamtap" | grep -q 'RUNPATH.*\$ORIGIN/../lib/vesk' || fail "streamtap has no run path to lib/vesk"
out="$(env -u LD_LIBRARY_PATH "$root/usr/bin/streamtap" --version)" || fail "streamtap does not start from the package"
[ "$out" = "streamtap $version" ] || fail "streamtap --version said: $out (the package is $version)"
out="$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/vesk" --version)" || fail "vesk does not start from the package"
[ "$out" = "vesk $version" ] || fail "vesk --version said: $out"
env -u VESK_DEMO_SOURCES QT_QPA_PLATFORM=offscreen "$root/usr/bin/vesk" --create-demo "$work/demo" >"$work/demo.log" 2>&1 \
  || { cat "$work/demo.log"; fail "the installed vesk cannot create the demo study"; }
[ -f "$work/demo/veskdb.abs" ] || fail "the demo study has no database"
desktop-file-validate "$root/usr/share/applications/vesk.desktop" 2>/dev/null || true
echo "package test: $(basename "$deb") passed"
