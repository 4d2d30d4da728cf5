#!/usr/bin/env bash
# Builds the game and runs it from a folder that holds its settings file.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
install_missing cmake g++ make libsdl2-dev libboost-dev
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSTRANDOR_TESTS=OFF -DSTRANDOR_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target strandor
# The game reads and saves STRANDOR.CFG in its working folder: play from a
# copy, so saved settings survive rebuilds and the shipped file stays as it is.
mkdir -p build/play
[ -f build/play/STRANDOR.CFG ] || cp STRANDOR.CFG build/play/STRANDOR.CFG
cd build/play
exec ../strandor
