#!/usr/bin/env python3
"""Runs the window scenarios against a built game and prints one line per
scenario and a closing count."""

import os
import shutil
import subprocess
import sys
import time
import traceback

from harness import Font, Game, Skip
from scenarios import SCENARIOS


def sanitized(binary):
    """Built with AddressSanitizer: its pass looks for memory faults, and on a
    loaded machine it runs too slowly for checks against the clock."""
    with open(binary, "rb") as f:
        return b"__asan_init" in f.read()


class Context:
    def __init__(self, binary, build_dir, shots, timed):
        self.binary = binary
        # Whether checks against the wall clock run (speed goals are the benchmarks').
        self.timed = timed
        self.font = Font(os.path.join(build_dir, "tests", "e2e", "e2e_glyphs"))
        self.close_tool = os.path.join(build_dir, "tests", "e2e", "e2e_close_window")
        self.pads_tool = os.path.join(build_dir, "tests", "e2e", "e2e_pads")
        self.shots = shots
        self.games = []

    def game(self, settings, **kw):
        g = Game(self.binary, settings, **kw)
        self.games.append(g)
        return g

    def screenshot(self, game, name):
        if not self.shots:
            return
        os.makedirs(self.shots, exist_ok=True)
        raw = os.path.join(game.folder, name + ".ppm")
        game.capture().save_ppm(raw)
        subprocess.run(["convert", raw, "-filter", "point", "-resize", "640x480!",
                        os.path.join(self.shots, name + ".png")], check=True)

    def cleanup(self, keep):
        for g in self.games:
            g.close()
            if g.stalls:
                print("  folder kept (a capture stalled): " + g.folder)
            elif not keep:
                shutil.rmtree(g.folder, ignore_errors=True)
        self.games = []


def main():
    binary = os.path.abspath(sys.argv[1])
    only = sys.argv[2:]
    build_dir = os.path.dirname(binary)
    shots = os.environ.get("E2E_SCREENSHOTS")
    # A skipped scenario checked nothing: it fails the run unless asked for.
    allow_skips = os.environ.get("E2E_ALLOW_SKIPS") == "1"
    missing = [t for t in ("Xvfb", "xdotool", "import") if not shutil.which(t)]
    timed = not sanitized(binary)
    if not timed:
        print("e2e: a sanitized build: the checks against the clock are left to the plain build's pass")
    passed = failed = skipped = 0
    for fn in SCENARIOS:
        if only and fn.__name__ not in only:
            continue
        if missing:
            print("SKIP %s: %s not installed" % (fn.__name__, ", ".join(missing)))
            skipped += 1
            continue
        ctx = Context(binary, build_dir, shots, timed)
        started = time.time()
        ok = False
        try:
            fn(ctx)
            # A sanitized build reports at exit, so every game ends first.
            for g in ctx.games:
                g.close()
                report = g.sanitizer_report()
                if report:
                    raise AssertionError("sanitizer report:\n" + report)
            ok = True
            passed += 1
            print("PASS %s (%.1f s)" % (fn.__name__, time.time() - started))
        except Skip as e:
            skipped += 1
            ok = True
            print("SKIP %s: %s" % (fn.__name__, e))
        except Exception as e:
            failed += 1
            print("FAIL %s (%.1f s): %s" % (fn.__name__, time.time() - started, e))
            traceback.print_exc(limit=3)
            for g in ctx.games:
                err = g.stderr_text() if g.proc and g.proc.poll() is not None else ""
                if err:
                    print("  game stderr: " + err.strip().replace("\n", "\n  "))
                print("  folder kept: " + g.folder)
        finally:
            ctx.cleanup(keep=not ok)
        sys.stdout.flush()
    print("e2e: %d passed, %d failed, %d skipped" % (passed, failed, skipped))
    if skipped and not allow_skips:
        print("e2e: skips fail the run; E2E_ALLOW_SKIPS=1 allows them")
    return 1 if failed or (skipped and not allow_skips) else 0


if __name__ == "__main__":
    sys.exit(main())
