#!/usr/bin/env python3
"""Figures of the real game in a real window under Xvfb: CPU use in the main
menu (glow running) and in a static menu, CPU use while four computer cycles
play, and the peak memory of the running game."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import Font, Game, Skip, settings_file  # noqa: E402
from scenarios import main_menu_shown, setup_shown  # noqa: E402


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def cpu_share(pid, seconds):
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return 100.0 * (cpu_seconds(pid) - c0) / (time.monotonic() - t0)


def peak_memory_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def main():
    binary = os.path.abspath(sys.argv[1])
    font = Font(os.path.join(os.path.dirname(binary), "tests", "e2e", "e2e_glyphs"))
    settings = settings_file(modes=(2, 2, 2, 2), speed=100, rounds=50)
    try:
        game = Game(binary, settings).start()
    except Skip as e:
        print("game_window: skipped (%s)" % e)
        return 0
    try:
        game.wait_window()
        game.wait_for(main_menu_shown(font), timeout=25, what="the main menu")
        time.sleep(0.5)
        menu = cpu_share(game.proc.pid, 5)
        game.keys("Down", "Return")
        game.wait_for(setup_shown(font), what="the setup menu")
        time.sleep(0.5)
        static = cpu_share(game.proc.pid, 5)
        game.keys("Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down",
                  "Down", "Down", "Down", "Down", "Down", "Down", "Return")   # Quit Main Menu
        game.wait_for(main_menu_shown(font), what="the main menu again")
        game.keys("Up", "Return")                                          # Start Game
        time.sleep(6)                                                      # countdown, play
        playing = cpu_share(game.proc.pid, 5)
        peak = peak_memory_mib(game.proc.pid)
    finally:
        game.close()
    print("game_cpu_main_menu: %.1f %% of a core" % menu)
    print("game_cpu_static_menu: %.1f %% of a core" % static)
    print("game_cpu_playing: %.1f %% of a core" % playing)
    print("game_peak_memory: %.1f MiB" % peak)
    print("goal game_cpu_static_menu under 5 %%: %s" % ("met" if static < 5 else "NOT MET"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
