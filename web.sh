#!/usr/bin/env bash
# Builds the game as a web page into build/web/site (index.html, strandor.js,
# strandor.wasm and the shipped STRANDOR.CFG, each with a .gz beside it for
# any static server). "./web.sh serve [port]" then serves that folder on
# localhost, compressed.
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
    port=${2:-8000}
    echo "open http://localhost:$port/ (Ctrl+C stops serving)"
    exec python3 tools/serve_site.py "$build/site" "$port"
fi
