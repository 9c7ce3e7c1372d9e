#!/usr/bin/env bash
# Builds the Debian package from a build folder, looks into it, unpacks it into a scratch root
# and runs the installed programs; checks the desktop entry and the AppStream metadata with
# their validators, and has lintian judge it by Debian's rules.
#   package_test.sh <build dir> <project version> <release date YYYY-MM-DD>
set -euo pipefail
build=$1
version=$2
release_date=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/out/*.deb)
[ "$(echo "$deb" | wc -l)" -eq 1 ] || fail "one package expected, found: $deb"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
app=example.quilmark.Rallyconf
for f in /usr/bin/rallyconf /usr/bin/rallyconf-cli /usr/bin/tavlink-sim \
         /usr/share/man/man1/rallyconf.1.gz /usr/share/man/man1/rallyconf-cli.1.gz \
         /usr/share/man/man1/tavlink-sim.1.gz \
         /usr/share/doc/rallyconf/copyright /usr/share/doc/rallyconf/changelog.gz \
         /usr/share/applications/$app.desktop /usr/share/metainfo/$app.metainfo.xml \
         /usr/share/icons/hicolor/16x16/apps/$app.png /usr/share/icons/hicolor/32x32/apps/$app.png \
         /usr/share/icons/hicolor/64x64/apps/$app.png \
         /usr/share/icons/hicolor/scalable/apps/$app.svg /usr/share/doc/rallyconf/README.md; do
    grep -qx "$f" "$work/files" || fail "the package lacks $f"
done

field() { dpkg-deb -f "$deb" "$1"; }
# Takes the whole text first: `cmd | grep -q` under pipefail fails when grep leaves early and
# the writer gets SIGPIPE, which a loaded machine turns into a false failure.
holds() { local text; text=$("${@:2}"); [[ "$text" == *"$1"* ]]; }
[ "$(field Package)" = rallyconf ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "package version $(field Version), not $version"
holds 'libqt6widgets6' field Depends || fail "Depends lacks Qt Widgets: $(field Depends)"
holds 'qt6-qpa-plugins' field Depends || fail "Depends lacks the platform plugins"
holds 'fonts-nanum-coding' field Recommends || fail "Recommends lacks the Korean face"
holds 'fonts-liberation' field Recommends || fail "Recommends lacks the Courier New twin"
holds 'qt6-wayland' field Recommends || fail "Recommends lacks Qt's Wayland platform plugin"
holds 'dialout' field Description || fail "the description does not mention the dialout group"

root=$work/root
dpkg -x "$deb" "$root"
out=$("$root/usr/bin/rallyconf-cli" --version) || fail "rallyconf-cli --version"
[[ "$out" == *"$version"* ]] || fail "rallyconf-cli --version said: $out"
out=$("$root/usr/bin/tavlink-sim" --version) || fail "tavlink-sim --version"
[[ "$out" == *"$version"* ]] || fail "tavlink-sim --version said: $out"
holds '--dialect' "$root/usr/bin/tavlink-sim" --help || fail "tavlink-sim --help"

desktop-file-validate "$root/usr/share/applications/$app.desktop" || fail "desktop entry"
# A desktop shell ties the window to its entry (icon, name) by the window's class, which Qt
# takes from the program's file name.
entry="$root/usr/share/applications/$app.desktop"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
grep -qx "StartupWMClass=$(basename "$exec_name")" "$entry" ||
    fail "StartupWMClass is not the window class $(basename "$exec_name")"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml" ||
    fail "AppStream metadata"
# The newest release the metadata names is the one being packaged.
release=$(grep -m1 -o '<release [^>]*>' "$root/usr/share/metainfo/$app.metainfo.xml")
[[ "$release" == *"version=\"$version\""* && "$release" == *"date=\"$release_date\""* ]] ||
    fail "the metadata's release is $release, not $version of $release_date"
changelog=$(gzip -dc "$root/usr/share/doc/rallyconf/changelog.gz" | sed -n 1p)
[[ "$changelog" == "rallyconf ($version) "* ]] || fail "the changelog starts: $changelog"

# Debian's rules: no error and no warning. The package carries no overrides; should one ever
# be needed, it goes in the package with a comment saying why.
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian"; }
grep -E '^[EW]: ' "$work/lintian.log" >&2 && fail "lintian reported the above"
echo "package $(basename "$deb"): $(wc -l <"$work/files") entries, all checks passed"
