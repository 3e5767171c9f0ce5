#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop
# expects of it: both programs run from there with nothing of the source
# tree, the launcher entry and the metadata pass their validators, and the
# icons and the manual page are where launchers and man look for them.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
data="$(mktemp -d)"
trap 'rm -rf "$prefix" "$data"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > /dev/null
id=org.tessary.Tessary

for f in bin/tessary bin/tessary-cli \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg \
         share/icons/hicolor/48x48/apps/$id.png share/icons/hicolor/128x128/apps/$id.png \
         share/icons/hicolor/256x256/apps/$id.png share/man/man1/tessary-cli.1; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
# Errors fail; warnings and pedantic notes may stay.
report="$(appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" 2>&1 || true)"
echo "$report"
grep -q '^E:' <<<"$report" && fail "appstreamcli validate reports errors"
grep -q -i 'validation was successful\|validation failed: warnings\|Validation failed: pedantic' <<<"$report" ||
  fail "appstreamcli did not validate the metadata"

# The PNGs are real pictures of the size their folder names.
for size in 48 128 256; do
  head -c 24 "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" | od -An -tx1 | tr -d ' \n' |
    grep -q "^89504e470d0a1a0a0000000d49484452$(printf '%08x%08x' "$size" "$size")" ||
    fail "the ${size}px icon is not a ${size}x${size} PNG"
done

# The metadata carries the version that the programs print.
version="$("$prefix/bin/tessary-cli" --version)"
[[ "$version" =~ ^tessary-cli\ ([0-9]+\.[0-9]+\.[0-9]+)$ ]] || fail "tessary-cli --version printed '$version'"
grep -q "<release version=\"${BASH_REMATCH[1]}\"" "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metadata does not list release ${BASH_REMATCH[1]}"
[ "$("$prefix/bin/tessary" --version)" = "tessary ${BASH_REMATCH[1]}" ] || fail "tessary --version"

# The installed programs work from the prefix alone: away from the source
# and build trees, on a fresh data folder.
cd "$data"
LOCALAPPDATA="$data" "$prefix/bin/tessary-cli" --profile check add note "Installed" > /dev/null ||
  fail "the installed tessary-cli cannot add a record"
LOCALAPPDATA="$data" "$prefix/bin/tessary-cli" --profile check search Installed | grep -q $'\tInstalled' ||
  fail "the installed tessary-cli cannot find the record it added"
grep -q '^\.TH TESSARY-CLI' "$prefix/share/man/man1/tessary-cli.1" || fail "the manual page has no title line"
grep -q 'search TEXT' "$prefix/share/man/man1/tessary-cli.1" || fail "the manual page lacks the commands"
echo "install check passed"
