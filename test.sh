#!/usr/bin/env bash
# Builds and runs every test: the unit tests and the regression replays of
# tests/replays/, the unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, a short fuzz run of the settings and replay
# readers, the end-to-end tests of the real window under Xvfb (against the
# game as built and against the game built with the two sanitizers), online
# play over a delayed link between network namespaces, the tests of an install
# and of the Debian package, and the web build's tests in headless chromium.
set -uo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
install_missing cmake g++ make libsdl2-dev libgtest-dev libboost-dev clang libclang-rt-14-dev \
    xvfb xauth xdotool imagemagick x11-utils x11-xkb-utils xkb-data \
    dpkg-dev desktop-file-utils appstream lintian man-db groff-base emscripten chromium \
    iproute2 iputils-ping nftables vde2 ||
    { echo "could not install the build tools"; exit 1; }
# The browser tests' driver runs on node and comes from the npm registry.
command -v npm >/dev/null || install_missing nodejs npm || { echo "could not install node"; exit 1; }

jobs=$(nproc)
passed=0 failed=0 skipped=0
status=0

# Runs ctest in a build folder and adds its counts to the totals.
run_ctest() {
    local dir=$1 log
    log=$(mktemp)
    (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 300) 2>&1 | tee "$log"
    local total fail skip
    total=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
    fail=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -n 1)
    skip=$(grep -c -E '\*\*\*Skipped|\*\*\*Not Run' "$log" || true)
    rm -f "$log"
    if [ -z "$total" ]; then echo "ctest in $dir ran no test"; status=1; return; fi
    passed=$((passed + total - fail - skip))
    failed=$((failed + fail))
    skipped=$((skipped + skip))
    [ "$fail" -eq 0 ] || status=1
}

build() {  # folder, cmake options... [-- targets...]
    local dir=$1; shift
    local options=() targets=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
    if [ $# -gt 0 ]; then shift; targets=(--target "$@"); fi
    cmake -S . -B "$dir" "${options[@]}" >/dev/null && cmake --build "$dir" -j"$jobs" "${targets[@]}" 2>&1 | grep -E "error|warning|Error" ; return "${PIPESTATUS[0]}"
}

# A stage whose script is missing or not executable fails the run; it never
# just drops out of it.
stage_ready() {
    [ -x "$1" ] && return 0
    echo "$1 is missing or not executable"
    status=1; failed=$((failed + 1))
    return 1
}

# The builds of this script alone treat warnings as errors.
echo "== unit tests"
if build build/ci -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRANDOR_BENCH=OFF -DSTRANDOR_WERROR=ON; then
    run_ctest build/ci
else
    echo "build failed"; status=1; failed=$((failed + 1))
fi

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
if build build/asan -DCMAKE_BUILD_TYPE=Debug -DSTRANDOR_SANITIZE=ON -DSTRANDOR_WINDOW=OFF -DSTRANDOR_BENCH=OFF \
        -DSTRANDOR_WERROR=ON; then
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build/asan
else
    echo "sanitizer build failed"; status=1; failed=$((failed + 1))
fi

if stage_ready tests/fuzz/run; then
    echo "== fuzzing the settings reader and the replay reader"
    if tests/fuzz/run 20; then passed=$((passed + 2)); else failed=$((failed + 1)); status=1; fi
fi

# Runs a suite that ends with "NAME: N passed, N failed, N skipped" and adds
# its counts to the totals; a suite that ends without that line counts as failed.
run_counted() {
    local name=$1 log code p f s; shift
    log=$(mktemp)
    "$@" 2>&1 | tee "$log"
    code=${PIPESTATUS[0]}
    [ "$code" -eq 0 ] || status=1
    read -r p f s < <(sed -n "s/^$name: \([0-9]*\) passed, \([0-9]*\) failed, \([0-9]*\) skipped$/\1 \2 \3/p" "$log" | tail -n 1)
    # A suite that fails with no failed test (skips it does not allow) counts one.
    [ "$code" -eq 0 ] || [ "${f:-0}" -gt 0 ] || f=1
    passed=$((passed + ${p:-0})); failed=$((failed + ${f:-1})); skipped=$((skipped + ${s:-0}))
    rm -f "$log"
}

if stage_ready tests/e2e/run; then
    echo "== end-to-end tests in a real window"
    run_counted e2e tests/e2e/run build/ci/strandor

    echo "== the same with the game built with AddressSanitizer and UndefinedBehaviorSanitizer"
    if build build/asan-window -DCMAKE_BUILD_TYPE=Debug -DSTRANDOR_SANITIZE=ON -DSTRANDOR_WINDOW=ON \
            -DSTRANDOR_BENCH=OFF -DSTRANDOR_WERROR=ON -- strandor strandor-rooms e2e_glyphs e2e_close_window e2e_pads; then
        # Mesa's GL driver leaks at exit from a library already unloaded, which
        # LSan cannot name: this run keeps to the window surface, where no GL
        # driver loads, also on a machine with a GPU.
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
            LSAN_OPTIONS=suppressions=$PWD/tests/e2e/lsan.supp:print_suppressions=0 \
            SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
            run_counted e2e tests/e2e/run build/asan-window/strandor
    else
        echo "sanitized game build failed"; status=1; failed=$((failed + 1))
    fi
fi

if stage_ready tests/net/run; then
    echo "== online play over a delayed, lossy link between network namespaces"
    run_counted net tests/net/run build/ci
fi

echo "== install, desktop files and the Debian package"
if deb=$(packaging/build-deb build/deb | tail -n 1) && [ -f "$deb" ]; then
    run_counted install tests/install/run build/ci "$deb"
else
    echo "package build failed"; status=1; failed=$((failed + 1))
fi

if stage_ready tests/web/run; then
    echo "== the web build in headless chromium"
    if JOBS=$jobs STRANDOR_WERROR=ON ./web.sh; then
        run_counted web tests/web/run build/web/site build/ci/tests/web/web_twin
    else
        echo "web build failed"; status=1; failed=$((failed + 1))
    fi
fi

echo "all: $passed passed, $failed failed, $skipped skipped"
exit $status
