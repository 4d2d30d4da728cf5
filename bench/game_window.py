#!/usr/bin/env python3
"""Figures of the real game in a real window under Xvfb, each beside the X
server's share: CPU in the main menu (glow running), on a static menu and
while four computer cycles play; the menu again at several window sizes;
the peak memory of the running game; how soon its window is mapped after
launch; and a bare SDL window (bench/bare_window.cpp) for comparison.
Given a second build of the game, its static screen too, beside this one's.

CPU figures are medians of three windows of a few seconds, with the lowest
and highest beside them: the machine is shared, so single readings are
noisy. CPU time comes from the scheduler's count per thread, which others'
load disturbs little."""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import Font, Game, Skip, settings_file  # noqa: E402
from scenarios import main_menu_shown, setup_shown  # noqa: E402

REPEATS = 3
SCREEN = (1280, 1024)  # of the Xvfb the harness starts
# The last is fullscreen as a window manager makes it: Xvfb has none to act
# on the game's own Alt+Enter.
SIZES = [(640, 480), (960, 720), (1280, 960), SCREEN]


def thread_times(pid):
    """CPU time of each of the process's threads, by thread id: its name and
    the scheduler's nanosecond count (the tick count in /proc/PID/stat is a
    hundredth of a second, a fifth of a percent over five seconds)."""
    times = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                name = f.read()
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                times[tid] = (name, int(f.read().split()[0]))
        except (OSError, ValueError, IndexError):
            continue  # a thread that ended meanwhile
    return times


class Shares:
    """Percent of a core over repeated windows: the game, its audio thread,
    the X server. Threads come and go (SDL's audio thread with each rest of
    the sound device), so each window reads them every tenth of a second: a
    thread that ends counts up to its last reading."""

    def __init__(self, game, seconds):
        self.game, self.audio, self.x = [], [], []
        pids = (game.proc.pid, game.xvfb.pid)
        for _ in range(REPEATS):
            start = [thread_times(p) for p in pids]
            seen = [dict(t) for t in start]
            t0 = time.monotonic()
            while time.monotonic() - t0 < seconds:
                time.sleep(min(0.1, max(0, seconds - (time.monotonic() - t0))))
                for k, p in enumerate(pids):
                    seen[k].update(thread_times(p))
            wall = time.monotonic() - t0

            def used(k, prefix=""):
                return sum(ns - start[k].get(tid, (name, 0))[1] for tid, (name, ns) in seen[k].items()
                           if name.startswith(prefix)) / 1e9

            self.game.append(100.0 * used(0) / wall)
            self.audio.append(100.0 * used(0, "SDLAudio") / wall)
            self.x.append(100.0 * used(1) / wall)

    @staticmethod
    def text(values):
        return "%.2f %% of a core (median of %d, %.2f..%.2f)" % (
            statistics.median(values), len(values), min(values), max(values))

    def report(self, name):
        print("%s: %s" % (name, self.text(self.game)))
        print("%s_audio_thread: %s, SDL's audio thread, within the figure above" % (name, self.text(self.audio)))
        print("%s_x_server: %s" % (name, self.text(self.x)))
        return statistics.median(self.game), statistics.median(self.x)


def peak_memory_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def goal(what, met):
    print("goal %s: %s" % (what, "met" if met else "NOT MET"))


def mapped_after_launch_ms(binary, settings, watcher):
    """From starting the process to its window being mapped, by a watcher
    that listens on the display before the game starts."""
    game = Game(binary, settings)
    try:
        watch = subprocess.Popen([watcher, "Strandor"], env=game.env, stdout=subprocess.PIPE, text=True)
        try:
            if watch.stdout.readline().strip() != "ready":
                raise Skip("the map watcher could not listen")
            launched = time.monotonic()
            game.start()
            mapped = float(watch.stdout.readline())
        finally:
            watch.kill()
            watch.wait()
        return 1000.0 * (mapped - launched)
    finally:
        game.close()


def bare_window(program):
    bare = Game(program)
    try:
        bare.start()
        bare.wait_window(name="Bare SDL window")
        time.sleep(1)
        shares = Shares(bare, 5)
        return peak_memory_mib(bare.proc.pid), statistics.median(shares.game), statistics.median(shares.x)
    finally:
        bare.close()


def size_table(binary, font, settings):
    game = Game(binary, settings).start()
    rows = []
    try:
        game.wait_window()
        game.wait_for(main_menu_shown(font), timeout=25, what="the main menu")
        for w, h in SIZES:
            game.resize(w, h, at=(0, 0))
            time.sleep(0.5)
            shares = Shares(game, 3)
            rows.append((w, h, statistics.median(shares.game), statistics.median(shares.x)))
    finally:
        game.close()
    print("main menu CPU against window size (%% of a core, medians of %d):" % REPEATS)
    print("  %-22s %6s %9s" % ("window", "game", "X server"))
    for w, h, g, x in rows:
        label = "%dx%d%s" % (w, h, " (the whole screen)" if (w, h) == SCREEN else "")
        print("  %-22s %6.2f %9.2f" % (label, g, x))
    for w, h, g, x in rows:
        print("game_cpu_main_menu_at_%dx%d: %.2f %% of a core" % (w, h, g))
        print("game_cpu_main_menu_at_%dx%d_x_server: %.2f %% of a core" % (w, h, x))


def static_menu_cpu(binary, font, settings):
    """The game's share on the static setup menu, as main() takes it."""
    game = Game(binary, settings).start()
    try:
        game.wait_window()
        game.wait_for(main_menu_shown(font), timeout=25, what="the main menu")
        game.keys("Down", "Return")
        game.wait_for(setup_shown(font), what="the setup menu")
        time.sleep(0.5)
        shares = Shares(game, 5)
        return statistics.median(shares.game), statistics.median(shares.audio)
    finally:
        game.close()


def main():
    binary = os.path.abspath(sys.argv[1])
    # Another build of the game (an older one, say), measured on the static
    # screen beside this one.
    other = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
    build = os.path.dirname(binary)
    font = Font(os.path.join(build, "tests", "e2e", "e2e_glyphs"))
    # Self-hit off: the computer cycles live long enough for a play figure.
    settings = settings_file(modes=(2, 2, 2, 2), speed=100, rounds=50, self_hit=0)
    try:
        watcher = os.path.join(build, "bench", "map_watch")
        if os.path.exists(watcher):
            # Launch times swing with the machine's load more than CPU figures do.
            launches = [mapped_after_launch_ms(binary, settings, watcher) for _ in range(5)]
            mapped = statistics.median(launches)
            print("game_window_mapped_after_launch: %.1f ms (median of %d, %.1f..%.1f)"
                  % (mapped, len(launches), min(launches), max(launches)))
            goal("window mapped within 50 ms of launch", mapped < 50)

        game = Game(binary, settings).start()
        try:
            game.wait_window()
            game.wait_for(main_menu_shown(font), timeout=25, what="the main menu")
            time.sleep(0.5)
            menu, menu_x = Shares(game, 5).report("game_cpu_main_menu")
            game.keys("Down", "Return")
            game.wait_for(setup_shown(font), what="the setup menu")
            time.sleep(0.5)
            static_shares = Shares(game, 5)
            static, static_x = static_shares.report("game_cpu_static_menu")
            static_audio = statistics.median(static_shares.audio)
            game.keys(*["Down"] * 15, "Return")                                # Quit Main Menu
            game.wait_for(main_menu_shown(font), what="the main menu again")
            game.keys("Up", "Return")                                          # Start Game
            time.sleep(6)                                                      # countdown, play
            playing, _ = Shares(game, 5).report("game_cpu_playing")
            # At the end of a round the field stands still, waiting for a key.
            before = game.capture_raw()
            time.sleep(0.3)
            if game.capture_raw() == before:
                print("game_cpu_playing: the round was over before the figure was taken; it is not of play")
                playing = float("inf")
            peak = peak_memory_mib(game.proc.pid)
        finally:
            game.close()
        print("game_peak_memory: %.1f MiB" % peak)

        size_table(binary, font, settings)

        if other:
            other_static, other_audio = static_menu_cpu(other, font, settings)
            again, again_audio = static_menu_cpu(binary, font, settings)
            print("game_cpu_static_menu_other_build: %.2f %% of a core (%.2f %% SDL's audio thread), %s"
                  % (other_static, other_audio, other))
            print("game_cpu_static_menu_again: %.2f %% of a core (%.2f %% SDL's audio thread), "
                  "this build right after the other" % (again, again_audio))

        bare = os.path.join(build, "bench", "bare_window")
        bare_peak, bare_cpu, bare_x = bare_window(bare) if os.path.exists(bare) else (None, None, None)
    except Skip as e:
        print("game_window: skipped (%s)" % e)
        return 0

    goal("game_peak_memory under 25 MiB", peak < 25)
    goal("game_cpu_static_menu under 0.5 % of a core", static < 0.5)
    goal("game and X server on a static screen under 1 % of a core", static + static_x < 1)
    goal("game_cpu_main_menu under 4 % of a core", menu < 4)
    goal("game_cpu_playing under 3 % of a core", playing < 3)
    if bare_peak is not None:
        print("bare_sdl_window_peak_memory: %.1f MiB" % bare_peak)
        print("bare_sdl_window_cpu_idle: %.2f %% of a core (X server %.2f %%)" % (bare_cpu, bare_x))
        print("game_beside_bare_window: %+.1f MiB, %+.2f %% of a core on a static screen "
              "(%+.2f %% without SDL's audio thread)"
              % (peak - bare_peak, static - bare_cpu, static - static_audio - bare_cpu))
        goal("game within 8 MiB and 0.5 % of a core of a bare SDL window",
             peak - bare_peak < 8 and static - bare_cpu < 0.5)
    return 0


if __name__ == "__main__":
    sys.exit(main())
