#!/usr/bin/env bash
# cmake --install into a fresh prefix: the nine programs, castrun and bspbuild
# in bin/, the castle map, the README and the web site (when built) in share/;
# the installed castrun runs bspcast with the installed castle from any
# folder, and an empty world beside an empty map; a build made in part is
# refused before anything is copied.
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
for exe in blockcast vectorcast sectorcast bspcast objectcast polycast voxelgrid voxelmouse voxelcave \
    castrun bspbuild; do
    [ -x "$prefix/bin/$exe" ] || fail "bin/$exe was not installed"
done
[ -f "$prefix/share/raycasting/bigcastl.txt" ] || fail "the castle map was not installed"
[ -f "$prefix/share/doc/raycasting/README.md" ] || fail "the README was not installed"
grep -q "share/raycasting" "$prefix/share/doc/raycasting/README.md" ||
    fail "the installed README does not say where the map is"

"$prefix/bin/bspbuild" --check "$prefix/share/raycasting/bigcastl.txt" >/dev/null ||
    fail "the installed map does not pass bspbuild --check"
# bspcast finds the installed castle from any folder; an empty map in the
# working directory comes first and shows an empty world.
# The installed castle is turned (its fourth value is the start heading), so
# that a picture of it cannot come from the castle of the source tree.
sed -i '4s/^[^ ]*/90/' "$prefix/share/raycasting/bigcastl.txt"
mkdir "$prefix/elsewhere" "$prefix/own_map"
: >"$prefix/own_map/bigcastl.txt"
(cd "$prefix/share/raycasting" && "$prefix/bin/castrun" bspcast --frames 2 --png "$prefix/castle.png") ||
    fail "castrun bspcast in the share folder"
(cd "$prefix/elsewhere" && "$prefix/bin/castrun" bspcast --frames 2 --png "$prefix/elsewhere.png") ||
    fail "castrun bspcast elsewhere"
(cd "$prefix/own_map" && "$prefix/bin/castrun" bspcast --frames 2 --png "$prefix/empty.png") ||
    fail "castrun bspcast beside an empty map"
cmp -s "$prefix/castle.png" "$prefix/elsewhere.png" ||
    fail "bspcast started elsewhere does not show the installed castle"
if cmp -s "$prefix/castle.png" "$prefix/empty.png"; then
    fail "bspcast shows the castle though an empty map lies in its working directory"
fi
# The installed programs answer --help.
"$prefix/bin/bspcast" --help | grep -q "RAYCASTING PRIN BSP" || fail "the installed bspcast --help"
# The web version, when the build has it: the whole static site.
if [ -f "$build/web-build/web/site/castweb.wasm" ]; then
    for file in index.html js/main.js js/run.js site.css programs.js castweb.js castweb.wasm pictures/bspcast.png; do
        [ -f "$prefix/share/raycasting/web/$file" ] || fail "web/$file was not installed"
    done
fi

# A build made in part (./run.sh PROGRAM builds one program and castrun) is
# refused before anything is copied, naming what is missing and the command
# that builds it. The part-build is a shadow of this one: links to its files
# and its install scripts pointed at the shadow, vectorcast left out.
build=$(cd "$build" && pwd -P)
shadow=$(mktemp -d)
partial=$(mktemp -d)
trap 'rm -rf "$prefix" "$shadow" "$partial"' EXIT
cp -rs "$build/." "$shadow/"
while IFS= read -r -d '' script; do
    rm "$script"
    sed "s|$build|$shadow|g" "$build/${script#"$shadow"/}" >"$script"
done < <(find "$shadow" \( -name cmake_install.cmake -o -name install_needs.txt \) -print0)
rm "$shadow/vectorcast/vectorcast"
if out=$(cmake --install "$shadow" --prefix "$partial" 2>&1); then
    fail "cmake --install of a build without vectorcast succeeded"
fi
[ -z "$(ls -A "$partial")" ] || fail "a refused install left files: $(cd "$partial" && find . -type f | head -3)"
grep -q "$shadow/vectorcast/vectorcast" <<<"$out" && grep -q "cmake --build $shadow" <<<"$out" ||
    fail "the refusal does not name vectorcast and the command that builds it: $out"

[ "$failures" -eq 0 ] && echo "PASSED: installation"
[ "$failures" -eq 0 ]
