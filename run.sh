#!/usr/bin/env bash
# ./run.sh PROGRAM [ARGUMENTS]: installs what is missing, builds, and starts
# PROGRAM in its window, in the current directory. Without a display it
# renders a short scripted demo headless into the next free PROGRAM-NNN.png
# instead (scripts/headless.sh), or answers --help and --version. With no
# argument it lists the programs. ./run.sh web builds the web version of all
# nine and serves it on localhost.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
start_dir=$(pwd)

programs=(
    "blockcast   a random maze of textured blocks, one grid walk per column"
    "vectorcast  25 free wall segments with four generated textures"
    "sectorcast  22 convex sectors with their own floor heights, joined by portals"
    "bspcast     a castle read from a map file, drawn back to front by its BSP tree"
    "objectcast  a 30 x 30 world of height cells with moving objects; walk, climb, jump"
    "polycast    a regular polygonal room turning about you, with a plan view"
    "voxelgrid   a height-map terrain with two domes, in big pixels, on the arrow keys"
    "voxelmouse  the same terrain at full resolution, steered by the mouse alone"
    "voxelcave   a cave of a domed hall and six tunnels, with gravity and fog, in true colour"
)

if [ $# -eq 0 ]; then
    echo "usage: ./run.sh PROGRAM [ARGUMENTS]   (e.g. ./run.sh bspcast MAP, ./run.sh PROGRAM --help)"
    echo
    for line in "${programs[@]}"; do echo "  $line"; done
    echo "  web         all nine in a web browser: builds the web version, serves it on localhost"
    exit 0
fi
program=$1
if [ "$program" = web ]; then
    cd "$here"
    source scripts/setup.sh
    cast_install_missing
    cast_install_web || { echo "run.sh: Emscripten could not be installed" >&2; exit 1; }
    BUILD_TARGETS=web cast_build build -DCAST_WEB=ON >/dev/null
    # The address is printed once the server listens; a port in use is one
    # line and status 2.
    exec python3 "$here/scripts/serve.py" "$here/build/web-build/web/site" "${PORT:-8000}"
fi
known=0
for line in "${programs[@]}"; do [ "${line%% *}" = "$program" ] && known=1; done
if [ $known -eq 0 ]; then
    echo "run.sh: unknown program '$program'; ./run.sh with no argument lists them" >&2
    exit 2
fi

cd "$here"
source scripts/setup.sh
cast_install_missing
# The build's own progress, one line a step ("Built target" lines left out):
# the first build takes a minute or so.
echo "Building $program in build/ ..."
BUILD_TARGETS="$program castrun" cast_build build | awk '!/Built target/ { print; fflush() }'

# Every program runs in the directory the user ran ./run.sh from, so F12's
# pictures and F9's recordings land there; bspcast finds its castle itself.
cd "$start_dir"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec "$here/scripts/headless.sh" "$here/build" "$@"
fi
exec "$here/build/$program/$program" "${@:2}"
