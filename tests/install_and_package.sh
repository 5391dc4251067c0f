#!/usr/bin/env bash
# Installs this build into a temporary prefix and checks the layout, its desktop files and
# manual pages, then makes the Debian package from the same build and checks that it holds
# that layout with its copyright file and changelog, depends on the libraries the program
# links, recommends what the eject, the help text and Qt's Japanese dialogs need, that lintian
# finds nothing in it, and that it installs and removes cleanly (into a private root, so the
# machine's own packages are untouched), `man` finding its pages there.
# Usage: install_and_package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
id=io.github.brindlemar.Brindlemar
work=$(mktemp -d)

# Installing writes a manifest into the build folder: put back the one that was there.
manifest=$build/install_manifest.txt
[ -e "$manifest" ] && cp -p "$manifest" "$work/manifest.saved"
cleanup() {
  if [ -e "$work/manifest.saved" ]; then cp -p "$work/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { printf 'FAIL: %b\n' "$*" >&2; exit 1; }

sizes=(16 24 32 48 64 128 256)
expected=(
  bin/brindlemar
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/doc/brindlemar/Brindlemar.TXT
  share/doc/brindlemar/copyright
  share/doc/brindlemar/changelog.gz
  share/man/man1/brindlemar.1.gz
  share/man/ja/man1/brindlemar.1.gz
)
for s in "${sizes[@]}"; do expected+=("share/icons/hicolor/${s}x${s}/apps/$id.png"); done
want=$(printf '%s\n' "${expected[@]}" | sort)

# --- cmake --install into a prefix ---
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$(cd "$prefix" && find . -type f -printf '%P\n' | sort)
[ "$installed" = "$want" ] || fail "installed files differ from the layout:\n$(diff <(echo "$want") <(echo "$installed") || true)"
[ -x "$prefix/bin/brindlemar" ] || fail "the program is not executable"
cmp -s "$prefix/share/doc/brindlemar/Brindlemar.TXT" "$source/Brindlemar.TXT" || fail "help text differs"
for s in "${sizes[@]}"; do
  file "$prefix/share/icons/hicolor/${s}x${s}/apps/$id.png" | grep -q "PNG image data, $s x $s," \
    || fail "icon of ${s}x${s} is no PNG of that size"
done

desktop=$prefix/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
for line in "Name=Brindlemar" "Exec=brindlemar" "Icon=$id"; do
  grep -qx "$line" "$desktop" || fail "desktop entry lacks $line"
done
for key in "Name\[ja\]" Comment Categories; do
  grep -q "^$key=." "$desktop" || fail "desktop entry lacks $key"
done
[ -x "$prefix/bin/$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")" ] || fail "Exec names no installed program"

# AppStream finds no error, warning or remark (an info) in the metainfo, nor in how it meets
# the menu entry and the icons of the installed tree; its pedantic hints are left (the
# reverse-DNS id keeps the capital of the desktop file's name).
metainfo=$prefix/share/metainfo/$id.metainfo.xml
appstream_clean() {
  appstreamcli "$1" --no-net --explain "$2" >"$work/appstream.log" 2>&1 \
    && ! grep -q '^ *[EWI]: ' "$work/appstream.log" \
    || fail "appstreamcli $1 $2:\n$(cat "$work/appstream.log")"
}
appstream_clean validate "$metainfo"
appstream_clean validate-tree "$prefix"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo launchable"

# The manual pages: compressed as Debian keeps them (no name, no time stamp), with a NAME line
# that whatis reads, and formatted without a warning (the Japanese one as man does it in a
# Japanese locale, with the line breaking of ja.tmac).
for page in "$prefix"/share/man/man1/brindlemar.1.gz "$prefix"/share/man/ja/man1/brindlemar.1.gz; do
  file "$page" | grep -q 'gzip compressed data, max compression, from Unix' || fail "$page: $(file "$page")"
  file "$page" | grep -q -e 'was "' -e 'last modified' && fail "$page keeps a name or time stamp"
  lexgrog "$page" | grep -q ': "brindlemar - .' || fail "$page: no whatis line: $(lexgrog "$page")"
  zcat "$page" | groff -k -mja -man -Tutf8 -ww -z 2>"$work/groff.log" || fail "$page does not format"
  [ ! -s "$work/groff.log" ] || fail "$page formats with warnings:\n$(cat "$work/groff.log")"
done
zcat "$prefix/share/man/man1/brindlemar.1.gz" | grep -q '^\.SH "\?EXIT STATUS' || fail "the manual page tells no exit status"
zcat "$prefix/share/man/ja/man1/brindlemar.1.gz" | grep -q '^\.SH 終了ステータス' || fail "the Japanese manual page tells no exit status"

# The copyright file (machine-readable, licence Expat: the text of LICENSE) and the changelog
# of this version.
copyright=$prefix/share/doc/brindlemar/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "copyright: no machine-readable format line"
grep -qx 'Files: \*' "$copyright" || fail "copyright: no Files: * paragraph"
grep -qx 'License: Expat' "$copyright" || fail "copyright: the licence is not Expat"
licence_text=$(awk '/^License: Expat$/ {n++} n == 2 && /^ / {sub(/^ /, ""); sub(/^\.$/, ""); print}' "$copyright")
[ "$licence_text" = "$(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE")" ] \
  || fail "copyright: the Expat text is not that of LICENSE"
zcat "$prefix/share/doc/brindlemar/changelog.gz" >"$work/changelog"
changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>"$work/changelog.log") \
  || fail "changelog.gz is no Debian changelog:\n$(cat "$work/changelog.log")"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "metainfo licence is not MIT"
grep -q '<p xml:lang="ja">' "$metainfo" || fail "metainfo has no Japanese description"
grep -q '<release version="1.40"' "$metainfo" || fail "metainfo has no release 1.40"
grep -q '<content_rating type="oars-1.1"' "$metainfo" || fail "metainfo has no content rating"
# Its screenshots are pictures of the source tree, which the README shows too.
images=$(sed -n 's|.*<image>https://[^<]*/\(desktop/screenshots/[^<]*\.png\)</image>.*|\1|p' "$metainfo")
[ "$(wc -w <<<"$images")" -ge 2 ] || fail "metainfo names no screenshots of desktop/screenshots/"
for image in $images; do
  file "$source/$image" | grep -q 'PNG image data' || fail "screenshot $image is no PNG of the source tree"
  grep -qF "]($image)" "$source/README.md" || fail "README does not show $image"
done

# --- the Debian package ---
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 \
  || fail "cpack:\n$(cat "$work/cpack.log")"
deb=$(ls "$work"/pkg/brindlemar_*.deb)
dpkg-deb -c "$deb" >"$work/contents"
packaged=$(awk '$1 !~ /^d/ {print $6}' "$work/contents" | sed 's|^\./usr/||' | sort)
[ "$packaged" = "$want" ] || fail "package contents differ from the layout:\n$(diff <(echo "$want") <(echo "$packaged") || true)"
grep -q ' \./usr/bin/brindlemar$' "$work/contents" || fail "package lacks /usr/bin/brindlemar"
awk '$2 != "root/root" {exit 1}' "$work/contents" || fail "package files not owned by root"

[ "$(dpkg-deb -f "$deb" Version)" = "$changelog_version" ] || fail "the changelog is not of version $(dpkg-deb -f "$deb" Version)"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
grep -q '^The Brindlemar developers <[^@<>]*@[^@<>]*\.[a-z]*>$' <<<"$maintainer" || fail "Maintainer: $maintainer"
grep -qi localhost <<<"$maintainer" && fail "Maintainer names localhost: $maintainer"
recommends=$(dpkg-deb -f "$deb" Recommends)
# qt6-translations-l10n: without it the Japanese window's file dialogs and buttons are English.
for package in udisks2 xdg-utils qt6-wayland qt6-translations-l10n; do
  grep -q "\b$package\b" <<<"$recommends" || fail "Recommends lacks $package: $recommends"
done

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6multimedia6 libqt6dbus6; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib (shlibdeps): $depends"
done
# Every dependency is one this machine has (scripts/install-deps installs them).
IFS=',' read -ra clauses <<<"$depends"
for clause in "${clauses[@]}"; do
  met=""
  IFS='|' read -ra alternatives <<<"$clause"
  for alternative in "${alternatives[@]}"; do
    name=$(awk '{print $1}' <<<"$alternative")
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" && met=1
  done
  [ -n "$met" ] || fail "dependency not installed here:$clause"
done

# lintian finds nothing, down to its remarks (infos): the hardening of the program among them
# (hardening-no-bindnow, hardening-no-fortify-functions, ...). Tags that do not apply to this
# package would be overridden in it (usr/share/lintian/overrides/brindlemar), each with its
# reason, not here.
lintian --fail-on error,warning,info --display-info --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 \
  || fail "lintian:\n$(cat "$work/lintian.log")"

root=$work/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
# Every file of the package, whatever path filters (such as no manual pages) this machine sets.
dpkg=(dpkg --root="$root" --force-depends --force-script-chrootless --force-not-root --path-include='/*')
"${dpkg[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i:\n$(cat "$work/dpkg.log")"
unpacked=$(cd "$root/usr" && find . -type f -printf '%P\n' | sort)
[ "$unpacked" = "$want" ] || fail "dpkg -i installed other files"
# man finds the pages where the package put them, the Japanese one for Japanese.
manpath=$root/usr/share/man
found=$(MANPATH=$manpath man -w brindlemar) || fail "man -w brindlemar finds nothing"
[ "$found" = "$manpath/man1/brindlemar.1.gz" ] || fail "man -w brindlemar: $found"
found=$(MANPATH=$manpath man -w -L ja brindlemar) || fail "man -w -L ja brindlemar finds nothing"
[ "$found" = "$manpath/ja/man1/brindlemar.1.gz" ] || fail "man -w -L ja brindlemar: $found"
MANPATH=$manpath MANWIDTH=80 man brindlemar 2>/dev/null | grep -q 'copy chosen folders onto removable media' \
  || fail "man brindlemar shows no page"
[ -s "$root/usr/share/doc/brindlemar/copyright" ] || fail "the package installs no copyright file"
"${dpkg[@]}" -r brindlemar >"$work/dpkg.log" 2>&1 || fail "dpkg -r:\n$(cat "$work/dpkg.log")"
[ ! -e "$root/usr" ] || fail "dpkg -r left files:\n$(find "$root/usr")"
echo "installed layout, desktop entry, metainfo, manual pages and package: ok"
