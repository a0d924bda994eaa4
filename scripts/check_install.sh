#!/usr/bin/env bash
# Checks what `cmake --install` and the Debian package put on a computer:
# the desktop entry and the AppStream metainfo pass their validators, the
# package holds the program, the tool, the entry, the icons, the MIME type
# and the starter songs, its dependencies were computed from the binaries,
# the program unpacked into a clean root answers --version and --help, and
# its modules find every library they need.
#
#   scripts/check_install.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
desktop-file-validate "$work/stage/usr/share/applications/de.halvyn.Halvyn.desktop"
appstreamcli validate --no-net "$work/stage/usr/share/metainfo/de.halvyn.Halvyn.metainfo.xml"

rm -f "$build"/halvyn_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/halvyn_*.deb)
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/halvyn ./usr/bin/halvyn-tool \
    ./usr/share/applications/de.halvyn.Halvyn.desktop \
    ./usr/share/metainfo/de.halvyn.Halvyn.metainfo.xml \
    ./usr/share/mime/packages/de.halvyn.Halvyn.xml \
    ./usr/share/icons/hicolor/scalable/apps/de.halvyn.Halvyn.svg \
    ./usr/share/icons/hicolor/48x48/apps/de.halvyn.Halvyn.png \
    ./usr/lib/halvyn/halvyn-video.so ./usr/lib/halvyn/halvyn-pdf.so \
    ./usr/lib/halvyn/halvyn-sword.so ./usr/lib/halvyn/halvyn-audio.so; do
  grep -q " $path\$" <<<"$contents" || { echo "missing in the package: $path" >&2; exit 1; }
done
if [[ -d data/songs ]]; then
  grep -q " ./usr/share/halvyn/songs/.*\.xml\$" <<<"$contents" || { echo "starter songs missing in the package" >&2; exit 1; }
fi
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6widgets6 libsqlite3-0 libavcodec libpoppler-qt6 libsword qt6-qpa-plugins; do
  grep -q "$library" <<<"$depends" || { echo "dependency missing: $library in: $depends" >&2; exit 1; }
done

dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/halvyn" --version | grep -q "^Halvyn "
"$work/root/usr/bin/halvyn" --help | grep -q "Bibliotheksordner"
# The modules are loaded by name at run time: every library they need must be there.
for module in "$work"/root/usr/lib/halvyn/halvyn-*.so; do
  if ldd "$module" | grep -q "not found"; then
    echo "$(basename "$module") needs libraries that are missing:" >&2
    ldd "$module" | grep "not found" >&2
    exit 1
  fi
done
echo "Package $(basename "$deb"): $(du -k "$deb" | cut -f1) KiB, installed $(dpkg-deb -f "$deb" Installed-Size) KiB; checks passed."
