#!/usr/bin/env python3
"""From joining a room to the round's countdown, with real game windows on
loopback: bench/online_join.py BUILD

Two computer cycles, so that no name is asked for. First a plain game, for
what the game itself takes: from its start through the intro to the main
menu, Enter, and the countdown. Then online: a host on a rooms server of
this run's own, and a guest started with --join; the host presses Enter
1 s after the guest's window shows (the room measures round trips while it
fills), and Start Game when the guest shows the main menu. What online play
adds is the guest's time from its start to its countdown, less that 1 s and
less the plain game's time; its goal is 2 s. Three runs; the median counts."""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import Font, Game, free_port, join_address, settings_file  # noqa: E402
from scenarios import countdown_digit_showing, main_menu_shown  # noqa: E402

RUNS = 3
WAIT_IN_ROOM = 1.0
SETTINGS = settings_file(modes=(2, 2, 0, 0), rounds=1)


def plain(strandor, font):
    game = Game(strandor, SETTINGS)
    try:
        began = time.time()
        game.start()
        game.wait_window()
        game.wait_for(main_menu_shown(font), timeout=40, what="the main menu")
        game.keys("Return")
        game.wait_for(countdown_digit_showing, timeout=20, what="the countdown")
        return time.time() - began
    finally:
        game.close()


def online(strandor, rooms, font):
    port = free_port()
    server = subprocess.Popen([rooms, "--listen", "127.0.0.1:%d" % port],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    host = guest = None
    try:
        time.sleep(0.2)
        host = Game(strandor, SETTINGS, args=("--host", "ws://127.0.0.1:%d" % port)).start()
        address = join_address(host, poll=0.02)
        host.wait_window()
        guest = Game(strandor, None, args=("--join", address))
        began = time.time()
        guest.start()
        guest.wait_window()
        time.sleep(WAIT_IN_ROOM)
        host.keys("Return")
        guest.wait_for(main_menu_shown(font), timeout=40, what="the main menu on the guest")
        host.keys("Return")
        guest.wait_for(countdown_digit_showing, timeout=20, what="the countdown on the guest")
        return time.time() - began - WAIT_IN_ROOM
    finally:
        for g in (host, guest):
            if g:
                g.close()
        server.terminate()
        server.wait(timeout=10)


def main():
    build = os.path.abspath(sys.argv[1])
    strandor, rooms = os.path.join(build, "strandor"), os.path.join(build, "strandor-rooms")
    font = Font(os.path.join(build, "tests", "e2e", "e2e_glyphs"))
    try:
        alone = statistics.median(plain(strandor, font) for _ in range(RUNS))
        joined = statistics.median(online(strandor, rooms, font) for _ in range(RUNS))
    except AssertionError as e:
        print("online_join: %s" % e)
        print("goal join to the countdown on loopback within 2 s plus the game's own start: NOT MET")
        return 1
    print("online_join_plain_start_to_countdown: %.2f s (a plain game: start, intro, Enter)" % alone)
    print("online_join_to_countdown: %.2f s (the guest from its start, less the %.0f s in the room)"
          % (joined, WAIT_IN_ROOM))
    print("online_join_added: %.2f s (what online play adds to the plain game)" % (joined - alone))
    print("goal join to the countdown on loopback within 2 s plus the game's own start: %s"
          % ("met" if joined - alone <= 2.0 else "NOT MET"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
