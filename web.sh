#!/usr/bin/env bash
# Builds the game as a web page into build/web/site (index.html, strandor.js,
# strandor.wasm and the shipped STRANDOR.CFG, each with a .gz beside it for
# any static server). "./web.sh serve [PORT [ADDRESS]]" then serves the page
# and the rooms of online play: strandor-rooms, built natively, with that
# folder as its site (compressed), on 127.0.0.1:8000 unless told otherwise.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
install_missing cmake make python3 emscripten
# Debian's emscripten tools load node modules (acorn and others) from the
# folder Debian's node packages install into, which a node from elsewhere on
# the PATH does not search by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
build=${WEB_BUILD:-build/web}
# STRANDOR_WERROR=ON (./test.sh sets it) treats warnings as errors; given each
# time, so that the test run's choice does not stay in the build folder.
emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSTRANDOR_WINDOW=OFF -DSTRANDOR_TESTS=OFF \
    -DSTRANDOR_BENCH=OFF -DSTRANDOR_WERROR="${STRANDOR_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" >/dev/null
echo "built $build/site"
if [ "${1:-}" = serve ]; then
    port=${2:-8000} address=${3:-127.0.0.1}
    install_missing g++ libboost-dev
    rooms=${ROOMS_BUILD:-build/rooms}
    cmake -S . -B "$rooms" -DCMAKE_BUILD_TYPE=Release -DSTRANDOR_WINDOW=OFF -DSTRANDOR_TESTS=OFF \
        -DSTRANDOR_BENCH=OFF >/dev/null
    cmake --build "$rooms" --target strandor-rooms -j"${JOBS:-$(nproc)}" >/dev/null
    shown=$address
    [ "$address" = 0.0.0.0 ] || [ "$address" = 127.0.0.1 ] && shown=localhost
    echo "open http://$shown:$port/ (Ctrl+C stops serving)"
    exec "$rooms/strandor-rooms" --listen "$address:$port" --site "$build/site"
fi
