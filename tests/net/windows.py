#!/usr/bin/env python3
"""Two real game windows over the delayed link (tests/net/run starts it):
tests/net/windows.py BUILD HOST_NS GUEST_NS ROOMS_URL

The host's game, in one network namespace, makes a room on the rooms server
in another; the guest's, in a third, joins by the address the host printed.
Each window has a virtual X display of its own. They play a one-round match
to the final standings and quit; both recordings must be the same file, and
it must check. Prints the time from the host's Enter in the room to the
countdown on the guest, and exits 0 when all of it held."""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

from harness import Font, Game, join_address, rgb8, settings_file  # noqa: E402
from scenarios import (MATCH, countdown_digit_showing, cursor_row, main_menu_shown,  # noqa: E402
                       play_round_cycle_one_turns_back, room_of_two_measured, standings_shown)


def main():
    build, host_ns, guest_ns, rooms = sys.argv[1:5]
    strandor = os.path.join(build, "strandor")
    font = Font(os.path.join(build, "tests", "e2e", "e2e_glyphs"))
    games = []

    def in_namespace(ns, settings, *args):
        game = Game("ip", settings, args=("netns", "exec", ns, strandor) + args)
        games.append(game)
        return game.start()

    try:
        host = in_namespace(host_ns, settings_file(**dict(MATCH, rounds=1)),
                            "--host", rooms, "--name", "Ann", "--record", "online.replay")
        address = join_address(host, timeout=20)
        assert address.startswith(rooms + "/"), address
        guest = in_namespace(guest_ns, None, "--join", address, "--name", "Bob", "--record", "online.replay")
        host.wait_window(timeout=30)
        guest.wait_window(timeout=30)
        # The guest is in and the room has both round trips over the link,
        # for the host's Enter to start with an input delay that fits them.
        for game in (host, guest):
            game.wait_for(room_of_two_measured, timeout=30, what="the room screen with both seats measured")
        entered = time.time()
        host.keys("Return")
        for game in (host, guest):
            game.wait_for(main_menu_shown(font), timeout=40, what="the main menu")
        host.keys("Return")
        guest.wait_for(lambda f: font.text_matches(f, 4, 7, "Cycle 1", rgb8(63, 20, 20)),
                       what="the name prompt of cycle 1 on the guest")
        host.type("Ann")
        host.keys("Return")
        host.wait_for(lambda f: font.text_matches(f, 4, 7, "Cycle 2", rgb8(20, 63, 20)),
                      what="the name prompt of cycle 2 on the host")
        guest.type("Bob")
        guest.keys("Return")
        guest.wait_for(countdown_digit_showing, timeout=20, what="the countdown on the guest")
        print("windows: from the host's Enter to the countdown on the guest: %.1f s" % (time.time() - entered))
        play_round_cycle_one_turns_back(host)
        guest.wait_for(standings_shown(font, True), what="the final standings on the guest")
        guest.keys("space")
        host.wait_for(lambda f: main_menu_shown(font)(f) and cursor_row(font, f, range(18, 22)) == 18,
                      what="the main menu after the match")
        host.keys("Down", "Down", "Down", "Return")
        assert host.wait_exit(20) == 0, host.stderr_text()
        assert guest.wait_exit(20) == 0, guest.stderr_text()
        recorded = [open(os.path.join(g.folder, "online.replay"), "rb").read() for g in (host, guest)]
        assert recorded[0] == recorded[1], "the two windows recorded different sessions"
        r = subprocess.run([strandor, "--replay", os.path.join(host.folder, "online.replay"), "--check"],
                           capture_output=True, text=True, timeout=120)
        assert r.returncode == 0 and r.stdout.endswith("replay ok\n"), "the check: " + r.stdout + r.stderr
        print("windows: both recorded the same session (%d bytes), and it checks" % len(recorded[0]))
        return 0
    except AssertionError as e:
        print("windows: " + str(e))
        for g in games:
            if g.proc and g.proc.poll() is not None and g.stderr_text():
                print("  stderr: " + g.stderr_text().strip().replace("\n", "\n  "))
        return 1
    finally:
        for g in games:
            g.close()


if __name__ == "__main__":
    sys.exit(main())
