"""What a person checks when they play: each scenario starts the real game
in its own window and folder and fails loudly when the screen, the sound,
the settings file or the exit status is not what it must be."""

import ctypes.util
import glob
import os
import signal
import subprocess
import time

from harness import (BLACK, CURSOR, LABEL_GREY, MENU_TEXT, NAME_GREEN, VALUE, Game, MappedWindows, Skip,
                     blue_ramp, close, free_port, join_address, rgb8, segments, settings_file,
                     yellow_ramp)

SCENARIOS = []


def scenario(fn):
    SCENARIOS.append(fn)
    return fn


def main_menu_shown(font):
    def shown(frame):
        return (frame.is_color(10, 3, blue_ramp(44))
                and font.text_matches(frame, 18, 7, "Start Game", MENU_TEXT))
    return shown


def cursor_row(font, frame, rows):
    on = [r for r in rows if font.text_matches(frame, r, 6, ">", CURSOR)]
    return on[0] if len(on) == 1 else None


def start_to_menu(ctx, settings=None, **kw):
    game = ctx.game(settings if settings is not None else settings_file(), **kw).start()
    game.wait_window()
    frame = game.wait_for(main_menu_shown(ctx.font), timeout=25, what="the main menu")
    return game, frame


@scenario
def start_up_shows_the_main_menu(ctx):
    game, frame = start_to_menu(ctx)
    font = ctx.font
    assert frame.is_color(10, 14, blue_ramp(42)), "second blue band"
    assert frame.is_color(10, 87, blue_ramp(30)), "the last band is black"
    r, g, b = frame.at(2, 150)
    assert abs(r - g) < 12 and abs(g - b) < 12 and r > 8, "grey stripes outside the inner view"
    assert frame.is_color(250, 125, BLACK), "the black box"
    for row, text in ((18, "Start Game"), (19, "Change Setup"), (20, "Info Screen"),
                      (21, "Quit to DOS")):
        assert font.text_matches(frame, row, 7, text, MENU_TEXT), text
    assert font.text_matches(frame, 1, 11, "Quillmark Presents", blue_ramp(45))
    assert font.text_matches(frame, 12, 34, "ver 1.0", LABEL_GREY)
    assert cursor_row(font, frame, range(18, 22)) == 18
    # The logo's speed lines glow in blue and keep changing.
    levels = set()
    for _ in range(6):
        r, g, b = game.capture().at(5, 42)
        assert r < 16 and g < 16, "speed line is pure blue"
        levels.add(b // 8)
        time.sleep(0.15)
    assert len(levels) > 1, "the glow pulses"
    ctx.screenshot(game, "main-menu")


TICK = 1 / 18.2


def intro_runs(game):
    """Samples the intro until the main menu shows: runs of [state, time of
    the first capture, time of the last]."""
    background, emblem, streak, menu = (600, 100), (300, 106), (30, 225), (20, 30)

    def state(colours):
        bg, em, st, mn = colours
        if max(bg + em + st + mn) <= 3:
            return "black"
        if max(bg) <= 3 and close(em, (255, 0, 0), 3):
            return "emblem"
        if max(bg) <= 3 and close(st, (0, 0, 255), 3):
            return "title"
        return "other"
    runs = []
    deadline = time.time() + 20
    while time.time() < deadline:
        before = time.time()
        shown = state(game.sample((background, emblem, streak, menu), 640, 480))
        at = (before + time.time()) / 2
        if runs and runs[-1][0] == shown:
            runs[-1][2] = at
        else:
            runs.append([shown, at, at])
        seen = [r[0] for r in runs]
        if "title" in seen and seen[-1] == "other" and "black" in seen[seen.index("title"):]:
            return runs
    raise AssertionError("the intro did not reach the main menu: %r" % (runs,))


@scenario
def intro_holds_and_gaps_keep_their_length(ctx):
    game = ctx.game(settings_file()).start()
    game.wait_window()
    runs = intro_runs(game)
    first = [r[0] for r in runs].index("emblem")
    assert first > 0, "the captures began after the emblem was lit: %r" % (runs,)
    measured = []
    for k in range(first, len(runs) - 1):
        name, first_at, last_at = runs[k]
        if name == "other":
            continue        # a flash or a fade
        # Each edge lies between the captures either side of it.
        start, end = (runs[k - 1][2] + first_at) / 2, (last_at + runs[k + 1][1]) / 2
        doubt = (first_at - runs[k - 1][2] + runs[k + 1][1] - last_at) / 2
        measured.append((name, (end - start) / TICK, doubt / TICK))
    assert [m[0] for m in measured] == ["emblem", "black", "title", "black"], runs
    if not ctx.timed:
        return
    for (name, ticks, doubt), want in zip(measured, (35, 25, 20, 25)):
        assert abs(ticks - want) <= 1 + doubt, "%s shown %.1f ticks, not %d: %r" % (
            name, ticks, want, measured)


@scenario
def arrows_move_the_cursor_within_its_limits(ctx):
    game, frame = start_to_menu(ctx)
    font = ctx.font
    game.keys("Up")
    game.keys("H", "P")        # plain letters move nothing
    game.keys("Down", "Down")
    frame = game.wait_for(lambda f: cursor_row(font, f, range(18, 22)) == 20,
                          what="the cursor on Info Screen")
    game.keys("Down", "Down", "Down")
    game.wait_for(lambda f: cursor_row(font, f, range(18, 22)) == 21,
                  what="the cursor stopping on Quit to DOS")


def setup_shown(font):
    return lambda f: (f.is_color(0, 0, yellow_ramp(215))
                      and font.text_matches(f, 5, 7, "Cycle 1 is :", MENU_TEXT))


@scenario
def setup_change_save_and_load(ctx):
    original = settings_file(speed=100, rounds=5)
    game, _ = start_to_menu(ctx, original)
    font = ctx.font
    game.keys("Down", "Return")
    game.wait_for(setup_shown(font), what="the setup menu")
    game.keys("Down", "Down", "Down", "Down", "Right")     # speed delay 100 -> 110
    game.wait_for(lambda f: font.text_matches(f, 9, 20, " 110    ", VALUE),
                  what="the speed delay 110")
    game.keys(*["Down"] * 9, "Return")                      # Save Config
    expected = settings_file(speed=110, rounds=5)
    deadline = time.time() + 5
    while time.time() < deadline and open(game.settings_path, "rb").read() != expected:
        time.sleep(0.1)
    assert open(game.settings_path, "rb").read() == expected, "saved file bytes"
    assert not [n for n in os.listdir(game.folder) if n.startswith("STRANDOR.CFG.")], \
        "no temporary file left beside the settings"
    # Another program changes the file; Load Config shows its values.
    with open(game.settings_path, "wb") as f:
        f.write(settings_file(speed=250, rounds=7))
    game.keys("Down", "Return")                             # Load Config
    game.wait_for(lambda f: font.text_matches(f, 9, 20, " 250    ", VALUE)
                  and font.text_matches(f, 10, 15, " 7 ", VALUE),
                  what="the loaded values")
    game.keys("Down", "Return")                             # Quit Main Menu
    game.wait_for(lambda f: main_menu_shown(font)(f) and cursor_row(font, f, range(18, 22)) == 19,
                  what="the main menu on Change Setup")


@scenario
def alt_ctrl_and_super_letters_leave_the_colour_menu_alone(ctx):
    colors = [(30, 20, 20), (20, 63, 20), (20, 40, 63), (63, 63, 20),
              (10, 10, 25), (40, 40, 50), (50, 30, 10), (63, 63, 63)]
    game, _ = start_to_menu(ctx, settings_file(colors=colors))
    font = ctx.font
    game.keys("Down", "Return")
    game.wait_for(setup_shown(font), what="the setup menu")
    game.keys(*["Down"] * 11, "Return")                     # Configure Colors
    game.wait_for(lambda f: font.text_matches(f, 9, 7, "Cycle 1 Color", MENU_TEXT)
                  and font.text_matches(f, 4, 20, " 30 ", VALUE), what="the colour menu at red 30")
    # On the PC these are extended keys or nothing at all, never R (raise) or r.
    game.keys("alt+shift+r", "super+shift+r", "ctrl+shift+r", "ctrl+r")
    time.sleep(0.5)
    assert font.text_matches(game.capture(), 4, 20, " 30 ", VALUE), "red unchanged"
    game.keys("R")
    game.wait_for(lambda f: font.text_matches(f, 4, 20, " 31 ", VALUE), what="R raising red to 31")


MATCH = dict(modes=(1, 1, 0, 0), speed=1000, rounds=2, sound=1, walls=0, self_hit=1,
             marker=1, grid=0, tracks=(1,) + (0,) * 11)


def countdown_digit_showing(frame):
    # The digits stand in the border colour at row 12, column 18.
    border = rgb8(40, 40, 50)
    return any(frame.is_color(136 + x, 88 + y, border, 40) for x in range(8) for y in range(8))


def play_round_cycle_one_turns_back(game):
    """Waits for the countdown to end, then cycle 1 turns back into its own
    trail: with self-hit on it explodes and cycle 2 scores."""
    game.wait_for(countdown_digit_showing, timeout=20, what="the countdown")
    game.wait_for(lambda f: not countdown_digit_showing(f), timeout=10,
                  what="the end of the countdown")
    game.keys("q", "q", delay=0.01)
    time.sleep(2.0)          # the explosion and its fading trail
    game.keys("space")       # the key the end of a round waits for


def final_title_shown(font, frame):
    # The title pulses in violet: match it in the colour its first letter
    # shows now, once that is bright enough to tell from black.
    r, g, b = max((frame.at(104 + x, 8 + y) for x in range(8) for y in range(8)), key=sum)
    return (r > 120 and g < 24 and abs(r - b) < 24
            and font.text_matches(frame, 2, 14, "Final Standings", (r, g, b), 40))


def standings_shown(font, final):
    if final:
        return lambda f: final_title_shown(font, f) \
            and font.text_matches(f, 9, 14, "(Cycle 1) =", LABEL_GREY)
    return lambda f: font.text_matches(f, 9, 14, "(Cycle 1) =", LABEL_GREY) \
        and f.is_color(0, 100, BLACK) and f.is_color(30, 100, rgb8(63, 60, 0), 60)


@scenario
def two_player_match_to_a_known_end(ctx):
    game, _ = start_to_menu(ctx, settings_file(**MATCH))
    font = ctx.font
    game.keys("Return")
    game.wait_for(lambda f: font.text_matches(f, 4, 7, "Cycle 1", rgb8(63, 20, 20)),
                  what="the name prompt of cycle 1")
    game.type("Ann")
    game.keys("Return")
    game.wait_for(lambda f: font.text_matches(f, 4, 7, "Cycle 2", rgb8(20, 63, 20)),
                  what="the name prompt of cycle 2")
    game.type("Bob")
    game.keys("Return")
    play_round_cycle_one_turns_back(game)
    frame = game.wait_for(standings_shown(font, False), what="the round standings")
    assert font.text_matches(frame, 8, 14, "Ann", rgb8(63, 20, 20))
    assert font.text_matches(frame, 11, 14, "Bob", rgb8(20, 63, 20))
    assert font.text_matches(frame, 9, 25, " 0 ", MENU_TEXT), "cycle 1 has no point"
    assert font.text_matches(frame, 12, 25, " 1 ", MENU_TEXT), "cycle 2 has one point"
    # Silent here, the speaker rests; the next countdown opens it again.
    game.wait_speaker_rest()
    game.keys("space")
    play_round_cycle_one_turns_back(game)
    frame = game.wait_for(standings_shown(font, True), what="the final standings")
    assert font.text_matches(frame, 9, 25, " 0 ", MENU_TEXT)
    assert font.text_matches(frame, 12, 25, " 2 ", MENU_TEXT), "cycle 2 won both rounds"
    game.keys("space")
    game.wait_for(lambda f: main_menu_shown(font)(f) and cursor_row(font, f, range(18, 22)) == 18,
                  what="the main menu on Start Game")
    # Each round's countdown: three 440 Hz notes about a second apart, then
    # 880 Hz; the second one whole after the rest, the first still there.
    notes = [s for s in segments(game.audio()) if s[1] > 0.2 and s[2] > 300]
    assert len(notes) == 8, "countdown notes heard: %r" % (notes,)
    for countdown in (notes[:4], notes[4:]):
        for start, length, freq in countdown[:3]:
            assert abs(freq - 440) < 20, "440 Hz note: %r" % (countdown,)
            assert 0.38 < length < 0.5, "note sounds 7/8 of half a second: %r" % (countdown,)
        assert abs(countdown[3][2] - 880) < 30 and 0.8 < countdown[3][1] < 0.95, \
            "880 Hz note: %r" % (countdown,)
        gaps = [b[0] - a[0] for a, b in zip(countdown, countdown[1:])]
        assert all(0.85 < g < 1.1 for g in gaps), "notes about a second apart: %r" % (gaps,)


@scenario
def esc_at_the_round_standings_ends_the_match(ctx):
    game, _ = start_to_menu(ctx, settings_file(**dict(MATCH, rounds=3)))
    font = ctx.font
    game.keys("Return")
    for n in (1, 2):
        game.wait_for(lambda f: font.text_matches(f, 4, 7, "Cycle %d" % n,
                                                  [rgb8(63, 20, 20), rgb8(20, 63, 20)][n - 1]),
                      what="name prompt %d" % n)
        game.keys("Return")
    play_round_cycle_one_turns_back(game)
    game.wait_for(standings_shown(font, False), what="the round standings")
    ctx.screenshot(game, "standings")
    game.keys("Escape")
    game.wait_for(lambda f: main_menu_shown(font)(f) and cursor_row(font, f, range(18, 22)) == 18,
                  what="the main menu straight after Esc")


@scenario
def a_round_in_play(ctx):
    settings = settings_file(modes=(2, 2, 2, 2), speed=100, rounds=1, walls=0,
                             tracks=(0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0))
    game, _ = start_to_menu(ctx, settings)
    game.keys("Return")
    game.wait_for(countdown_digit_showing, timeout=20, what="the countdown")
    game.wait_for(lambda f: not countdown_digit_showing(f), timeout=10, what="play")

    def trails(frame):
        return sum(1 for y in range(1, 152) for x in range(1, 312)
                   if any(frame.is_color(x, y, c, 30)
                          for c in (rgb8(63, 20, 20), rgb8(20, 63, 20), rgb8(20, 40, 63),
                                    rgb8(63, 63, 20))))
    # A loaded machine draws them later, not fewer: wait for them.
    game.wait_for(lambda f: trails(f) > 100, timeout=15, what="four computer cycles drawing their trails")
    ctx.screenshot(game, "round")


# What a GL driver brings into the process (Mesa's software rasteriser alone
# is tens of megabytes).
GL_LIBRARIES = ("libGL.so", "libGLX", "libEGL", "/dri/", "libLLVM")


def gl_loaded(game):
    return sorted(p for p in game.mapped_libraries() if any(g in p for g in GL_LIBRARIES))


def machine_has_gpu():
    return bool(glob.glob("/dev/dri/renderD*") + glob.glob("/dev/dri/card*") + glob.glob("/dev/nvidia[0-9]*"))


@scenario
def without_a_gpu_no_gl_driver_is_loaded(ctx):
    asked = [{"SDL_RENDER_DRIVER": "software"}]
    if not machine_has_gpu():
        asked.append(None)
    for env in asked:
        game, _ = start_to_menu(ctx, env=env)
        assert not gl_loaded(game), "%s: %s" % (env, gl_loaded(game))
        game.close()


@scenario
def a_renderer_asked_for_shows_the_same_menu(ctx):
    if not ctypes.util.find_library("GL"):
        raise Skip("no OpenGL library to render with")
    # Mesa's driver leaks at exit from a library already unloaded, which a
    # sanitized game's leak check cannot name; its other checks stay.
    asan = ":".join(filter(None, (os.environ.get("ASAN_OPTIONS"), "detect_leaks=0")))
    game = ctx.game(settings_file(), env={"SDL_RENDER_DRIVER": "opengl", "ASAN_OPTIONS": asan})
    mapped = MappedWindows(game.env["DISPLAY"])
    try:
        game.start()
        game.wait_window()
        frame = game.wait_for(main_menu_shown(ctx.font), timeout=25, what="the main menu")
        # SDL puts a window of its own in place of one it cannot draw in
        # with GL: a first window shown and gone flashes on a desktop.
        shown = mapped.windows()
    finally:
        mapped.close()
    assert shown == [int(game.window)], "one window shown, the one drawn in (%s, then %s)" \
        % (shown, game.window)
    assert gl_loaded(game), "the menu came through the GL renderer"
    assert cursor_row(ctx.font, frame, range(18, 22)) == 18
    game.keys("Down")
    game.wait_for(lambda f: cursor_row(ctx.font, f, range(18, 22)) == 19, what="the cursor on row 19")


@scenario
def presents_of_changed_rows_add_up_to_the_whole_picture(ctx):
    game, _ = start_to_menu(ctx)
    game.keys("Down", "Return")
    game.wait_for(setup_shown(ctx.font), what="the setup menu")
    # Values and the cursor change a few rows at a time.
    game.keys("Down", "Down", "Down", "Down", "Right", "Right", "Down", "Left", "Up", "Up")
    time.sleep(0.5)
    width, height, changed = game.capture_raw()
    # A new size is written whole; back at the old size, so is the picture.
    game.resize(width - 100, height - 100)
    time.sleep(0.5)
    game.resize(width, height)
    time.sleep(0.5)
    again_w, again_h, whole = game.capture_raw()
    assert (again_w, again_h) == (width, height), "back at %dx%d, not %dx%d" % (width, height, again_w, again_h)
    differing = sum(1 for i in range(0, len(whole), 3) if whole[i:i + 3] != changed[i:i + 3])
    assert differing == 0, "%d pixels differ from the picture written whole" % differing


@scenario
def quit_to_dos_leaves_cleanly(ctx):
    original = settings_file()
    game, _ = start_to_menu(ctx, original)
    game.keys("Down", "Down", "Down", "Return")
    assert game.wait_exit() == 0, "exit status of Quit to DOS"
    assert open(game.settings_path, "rb").read() == original, "settings untouched"


@scenario
def closing_the_window_ends_the_game(ctx):
    original = settings_file()
    game, _ = start_to_menu(ctx, original)
    game.keys("Down", "Return")         # from any screen: here the setup menu
    game.wait_for(setup_shown(ctx.font), what="the setup menu")
    game.keys("Down", "Down", "Down", "Down", "Right")  # a change that is not saved
    game.close_window(ctx.close_tool)
    assert game.wait_exit() == 0, "exit status after closing the window"
    assert open(game.settings_path, "rb").read() == original, "nothing saved"


WHITE = rgb8(63, 63, 63)
PROMPT = "Hit any key to return to system"


def report_shown(font, first_line):
    return lambda f: (font.text_matches(f, 1, 1, first_line, WHITE)
                      and any(font.text_matches(f, r, 1, PROMPT, WHITE) for r in range(3, 8)))


def start_to_report(ctx, settings=None):
    """A start-up that fails with no terminal on standard error, as from a
    desktop: the report shows in the window."""
    game = ctx.game(settings).start()
    game.wait_window()
    game.wait_for(report_shown(ctx.font, "File not found" if settings is None else "Bad number"),
                  what="the report in the window")
    return game


@scenario
def a_start_up_failure_without_a_terminal_shows_the_report_in_the_window(ctx):
    font = ctx.font
    game = start_to_report(ctx)
    time.sleep(0.5)
    assert game.proc.poll() is None, "the report waits for a key"
    game.keys("space")
    assert game.wait_exit() == 1, "a key ends the report with status 1"
    err = game.stderr_text()
    assert "File not found" in err and PROMPT in err, "the report also goes to standard error: " + err
    assert "start the game as: strandor --user-data" in err, "how to play from the own folder"
    damaged = settings_file().replace(b"1,2,2,0", b"1,2,x,0")
    game = start_to_report(ctx, damaged)
    # Broken between words, not inside one.
    frame = game.capture()
    assert font.text_matches(frame, 1, 1, 'Bad number "x" in line 1 of STRANDOR.CFG', WHITE)
    assert font.text_matches(frame, 2, 1, "in load_settings (settings_file.cpp, ", WHITE)
    assert font.text_matches(frame, 3, 1, "line ", WHITE), "the place goes on with a whole word"
    assert font.text_matches(frame, 4, 1, PROMPT, WHITE)


@scenario
def every_way_out_of_the_report_ends_non_zero(ctx):
    for way in ("the close button", signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        game = start_to_report(ctx)
        if way == "the close button":
            game.close_window(ctx.close_tool)
        else:
            game.signal(way)
        assert game.wait_exit() == 1, "status after %s" % (way,)


@scenario
def a_start_up_failure_on_a_terminal_stays_there(ctx):
    for way in ("a key", signal.SIGTERM):
        game = ctx.game(None).start(terminal=True)
        out = game.terminal_output(PROMPT)
        assert "File not found" in out and PROMPT in out, out
        time.sleep(0.5)
        assert game.proc.poll() is None, "the report waits for a key on the terminal"
        windows = subprocess.run(["xdotool", "search", "--name", "^Strandor$"], env=game.env,
                                 capture_output=True, text=True).stdout.split()
        assert not windows, "no window for a report that a terminal shows"
        if way == "a key":
            os.write(game.terminal, b" ")
        else:
            game.signal(way)
        assert game.wait_exit() == 1, "status after %s" % (way,)


@scenario
def a_start_up_failure_without_a_display_is_only_the_report(ctx):
    game = ctx.game(None, display=False).start()
    assert game.wait_exit() == 1
    err = game.stderr_text().splitlines()
    assert err[0] == "File not found" and err[-1] == PROMPT, err
    assert not [line for line in err if "display" in line], "only the report: %r" % (err,)


@scenario
def stop_signals_end_the_game_cleanly(ctx):
    original = settings_file()
    game, _ = start_to_menu(ctx, original)
    game.keys("Down", "Return")
    game.wait_for(setup_shown(ctx.font), what="the setup menu")
    game.keys("Down", "Down", "Down", "Down", "Right")  # a change that is not saved
    games = [(game, signal.SIGTERM)]
    for number in (signal.SIGINT, signal.SIGHUP):   # these in the intro
        g = ctx.game(original).start()
        g.wait_window()
        games.append((g, number))
    for g, number in games:
        g.signal(number)
        assert g.wait_exit() == 0, "status after signal %d" % number
        assert open(g.settings_path, "rb").read() == original, "settings untouched"
        assert sorted(os.listdir(g.folder)) == ["STRANDOR.CFG", "audio.raw"], \
            os.listdir(g.folder)


@scenario
def a_huge_window_keeps_the_game_running(ctx):
    # In the sanitized build any allocation over 32 MB fails for this game,
    # as it would on a machine short of memory.
    options = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS", ""),
                                     "allocator_may_return_null=1", "max_allocation_size_mb=32"]))
    game, _ = start_to_menu(ctx, env={"ASAN_OPTIONS": options})
    # 32000 x 32000 overflows the size of the surface SDL makes for a window;
    # a 5000 x 3750 window needs pictures of 70 MB.
    for width, height in ((32000, 32000), (16000, 12000), (5000, 3750)):
        game.resize(width, height)
        time.sleep(1.5)
        assert game.proc.poll() is None, "the game runs on at %d x %d" % (width, height)
        w, h = game.window_size()
        assert w <= 8192 and h <= 8192, "the window is back within its maximum: %d x %d" % (w, h)
    game.resize(960, 720)   # all of it on the screen again, for the capture
    game.wait_for(main_menu_shown(ctx.font), what="the main menu after the resizes")
    game.keys("Down", "Down", "Down", "Return")
    assert game.wait_exit() == 0


@scenario
def no_display_gives_one_clear_line(ctx):
    game = ctx.game(settings_file(), display=False).start()
    status = game.wait_exit(timeout=20)
    err = game.stderr_text().strip().splitlines()
    assert status != 0, "no display gives a non-zero status"
    assert len(err) == 1 and "display" in err[0].lower(), err


@scenario
def a_settings_failure_in_the_window_shows_the_report_and_waits(ctx):
    game, _ = start_to_menu(ctx, settings_file())
    font = ctx.font
    game.keys("Down", "Return")
    game.wait_for(setup_shown(font), what="the setup menu")
    os.remove(game.settings_path)
    game.keys(*["Down"] * 14, "Return")                     # Load Config
    white = rgb8(63, 63, 63)
    # The place takes rows 2 and 3, the hint how to start in the player's own
    # folder the next two: every line whole on the 40 columns.
    lines = ("To play from your own settings folder,", "start the game as: strandor --user-data",
             "Hit any key to return to system")
    game.wait_for(lambda f: font.text_matches(f, 1, 1, "File not found", white)
                  and all(font.text_matches(f, 4 + k, 1, line, white) for k, line in enumerate(lines)),
                  what="the report on the screen")
    time.sleep(0.5)
    assert game.proc.poll() is None, "the report waits for a key"
    game.keys("space")
    assert game.wait_exit() != 0, "a non-zero status after the report"
    assert "File not found" in game.stderr_text(), "the report also goes to standard error"


def assert_replay_ok(game, name, rounds):
    status, out = game.check_replay(name)
    assert status == 0 and out.endswith("replay ok\n"), "the check: %s" % out
    assert rounds is None or out.count(", match\n") == rounds, "%s rounds checked: %s" % (rounds, out)


@scenario
def a_match_recorded_in_the_window_checks_headless(ctx):
    game = ctx.game(settings_file(**MATCH), args=("--record", "match.replay")).start()
    game.wait_window()
    font = ctx.font
    game.wait_for(main_menu_shown(font), timeout=25, what="the main menu")
    game.keys("Return")
    for n, color in ((1, rgb8(63, 20, 20)), (2, rgb8(20, 63, 20))):
        game.wait_for(lambda f: font.text_matches(f, 4, 7, "Cycle %d" % n, color), what="name prompt %d" % n)
        game.type("Ann" if n == 1 else "Bob")
        game.keys("Return")
    for final in (False, True):
        play_round_cycle_one_turns_back(game)
        game.wait_for(standings_shown(font, final), what="the standings")
        game.keys("space")
    game.wait_for(lambda f: main_menu_shown(font)(f) and cursor_row(font, f, range(18, 22)) == 18,
                  what="the main menu after the match")
    game.keys("Down", "Down", "Down", "Return")
    assert game.wait_exit() == 0
    # The window and the headless twin agree on every round and on the end.
    assert_replay_ok(game, "match.replay", 2)


@scenario
def a_recording_cut_short_by_the_close_button_or_sigterm_still_checks(ctx):
    game = ctx.game(settings_file(), args=("--record", "closed.replay")).start()
    game.wait_window()
    game.wait_for(main_menu_shown(ctx.font), timeout=25, what="the main menu")
    game.keys("Down", "Return")
    game.wait_for(setup_shown(ctx.font), what="the setup menu")
    game.keys("Down", "Down", "Right")
    game.close_window(ctx.close_tool)
    assert game.wait_exit() == 0
    assert_replay_ok(game, "closed.replay", 0)

    game = ctx.game(settings_file(**dict(MATCH, modes=(2, 2, 0, 0))), args=("--record", "killed.replay")).start()
    game.wait_window()
    game.wait_for(main_menu_shown(ctx.font), timeout=25, what="the main menu")
    game.keys("Return")
    game.wait_for(countdown_digit_showing, timeout=20, what="the countdown")
    time.sleep(2.5)
    game.proc.send_signal(signal.SIGTERM)
    game.wait_exit()
    assert_replay_ok(game, "killed.replay", None)


@scenario
def a_start_that_fails_recorded_from_a_desktop_checks(ctx):
    """No settings file and nobody reading standard error: the window opens
    for the report, a key ends it, and the recording checks on the twin,
    which has no window to open."""
    game = ctx.game(None, args=("--record", "failed.replay")).start()
    game.wait_window()
    game.wait_for(lambda f: ctx.font.text_matches(f, 1, 1, "File not found", rgb8(63, 63, 63)),
                  what="the report in the window")
    game.keys("space")
    assert game.wait_exit() == 1
    assert_replay_ok(game, "failed.replay", 0)


def overlay_shown(frame):
    """The replay's line of controls, light grey on the bottom left."""
    return any(frame.is_color(x, y, (224, 224, 224), 40) for y in range(186, 200) for x in range(2, 120))


def watch(ctx, name):
    """The game watching tests/replays/NAME in a folder with no settings file:
    a replay needs none, and makes none."""
    replay = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "replays", name)
    game = ctx.game(None, args=("--replay", replay)).start()
    game.wait_window()
    return game


@scenario
def watching_a_replay_shows_it_again_and_answers_only_its_own_keys(ctx):
    game = watch(ctx, "two_players.replay")
    font = ctx.font
    game.wait_for(lambda f: font.text_matches(f, 4, 7, "Cycle 2", rgb8(20, 63, 20)), timeout=30,
                  what="the name prompt of cycle 2, reached by the replay's keys")
    game.keys("x", "y", "Return")           # the viewer's keys do not play
    frame = game.wait_for(standings_shown(font, False), timeout=30, what="the round standings")
    assert font.text_matches(frame, 8, 14, "Ann", rgb8(63, 20, 20)), "the recorded name, as typed then"
    assert font.text_matches(frame, 11, 14, "Bob", rgb8(20, 63, 20))
    assert overlay_shown(frame), "the replay's controls over the picture"
    assert font.text_matches(frame, 3, 12, "Winner's Standings", rgb8(0, 0, 0), 255)
    # Space holds the pulsing title still; Space again lets it go on.
    game.keys("space")
    time.sleep(0.5)
    held = game.capture()
    time.sleep(0.6)
    assert game.capture().pixels == held.pixels, "paused"
    game.keys("space")
    # The replay may have moved on to a countdown digit that holds for half a
    # second: going on is a change within a few seconds.
    first = game.capture().pixels
    deadline = time.time() + 3
    moved = False
    while not moved and time.time() < deadline:
        moved = game.capture().pixels != first
    assert moved, "going on"
    game.keys("Escape")
    assert game.wait_exit() == 0, "Esc ends the replay"
    assert not os.path.exists(game.settings_path), "no settings file read or written"


@scenario
def a_replay_watched_four_times_faster_ends_sooner(ctx):
    game = watch(ctx, "esc_at_the_standings.replay")
    started = time.time()
    game.keys("Right")
    # 23 s of game time, most of it at four times the speed.
    assert game.wait_exit(timeout=15 if ctx.timed else 60) == 0, "the whole session played to its end"
    if ctx.timed:
        assert time.time() - started < 12, "four times faster: %.1f s" % (time.time() - started)


def without_its_end(replay):
    """The bytes of tests/replays/REPLAY without its last record: a session
    cut off before its end."""
    path = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "replays", replay)
    data = open(path, "rb").read()
    at, last = 16, 16
    while at < len(data):
        last, at = at, at + 1
        length = shift = 0
        while True:
            byte = data[at]
            at += 1
            length |= (byte & 0x7F) << shift
            shift += 7
            if not byte & 0x80:
                break
        at += length + 4
    return data[:last]


@scenario
def leaving_a_watched_replay_ends_it_at_once(ctx):
    """The close button or a stop signal while a replay plays, or the close
    button at the note where a cut-off one stops: the viewer leaves, status 0,
    with no word of a divergence."""
    for leave in ("close", signal.SIGTERM, signal.SIGINT):
        game = watch(ctx, "two_players.replay")
        game.wait_for(overlay_shown, timeout=30, what="the replay playing")
        time.sleep(1)
        if leave == "close":
            game.close_window(ctx.close_tool)
        else:
            game.signal(leave)
        assert game.wait_exit() == 0, "left by %s" % leave
        assert "diverged" not in game.stderr_text(), game.stderr_text()

    game = ctx.game(None, args=("--replay", "cut.replay"))
    with open(os.path.join(game.folder, "cut.replay"), "wb") as f:
        f.write(without_its_end("esc_at_the_standings.replay"))
    game.start()
    game.wait_window()
    game.keys("Right")
    # It stops at the main menu, whose glow the note holds still.
    deadline = time.time() + 60
    held = False
    while not held and time.time() < deadline:
        before = game.capture()
        time.sleep(0.6)
        after = game.capture()
        held = main_menu_shown(ctx.font)(after) and after.pixels == before.pixels
    assert held, "the note, over the main menu held still"
    game.close_window(ctx.close_tool)
    assert game.wait_exit() == 0
    assert "diverged" not in game.stderr_text(), game.stderr_text()


@scenario
def pads_through_sdl_virtual_joysticks(ctx):
    if not os.path.exists(ctx.pads_tool):
        raise Skip("e2e_pads is not built")
    game = ctx.game(None)      # its display only: the test program is the game
    r = subprocess.run([ctx.pads_tool], env=game.env, cwd=game.folder, capture_output=True,
                       text=True, timeout=120)
    assert r.returncode == 0, "e2e_pads failed:\n" + r.stdout[-4000:] + r.stderr[-2000:]


TRAIL_1, TRAIL_3 = rgb8(63, 20, 20), rgb8(20, 40, 63)


MARKER = rgb8(63, 63, 63)


def heads(frame):
    """Where the heads of cycles 1 and 3 are: a marker pixel beside the cycle's trail."""
    found = {}
    for y in range(1, 152):
        for x in range(1, 312):
            if not frame.is_color(x, y, MARKER, 30):
                continue
            for c, color in ((1, TRAIL_1), (3, TRAIL_3)):
                if any(frame.is_color(x + dx, y + dy, color, 30)
                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                    found[c] = (x, y)
    return found


def headings(game):
    """Which way cycles 1 and 3 ride, from where their heads go in a while."""
    def sign(v):
        return (v > 0) - (v < 0)
    a = heads(game.capture())
    time.sleep(0.3)
    b = heads(game.capture())
    assert 1 in a and 3 in a and 1 in b and 3 in b, "both heads on the field: %r %r" % (a, b)
    return {c: (sign(b[c][0] - a[c][0]), sign(b[c][1] - a[c][1])) for c in (1, 3)}


def left_of(heading):
    dx, dy = heading
    return (dy, -dx)


def set_keyboard(game, layout, keycodes=None):
    args = ["setxkbmap", layout] + (["-keycodes", keycodes] if keycodes else [])
    r = subprocess.run(args, env=game.env, capture_output=True, text=True)
    if r.returncode != 0:
        raise Skip("%s: %s" % (" ".join(args), r.stderr.strip()))
    codes = game.key_codes()
    # The places where a US keyboard has Q, W, "=", "\" and the ISO key left of Z.
    return {name: codes[xkb] for name, xkb in
            (("q", "AD01"), ("w", "AD02"), ("=", "AE12"), ("\\", "BKSL"), ("<", "LSGT")) if xkb in codes}


def keys_steer_by_place(ctx, layout, typed, keycodes=None, switch_to=None):
    """The player's layout is set before the game starts, as on their desktop;
    with `switch_to` (a layout and keycodes) it changes during the round."""
    settings = settings_file(modes=(1, 0, 1, 0), speed=300, rounds=1, walls=0, self_hit=0,
                             grid=0, tracks=(1,) + (0,) * 11)
    game = ctx.game(settings)
    place = set_keyboard(game, layout, keycodes)
    game.start()
    game.wait_window()
    font = ctx.font
    game.wait_for(main_menu_shown(font), timeout=25, what="the main menu")
    game.keys("Return")
    game.wait_for(lambda f: font.text_matches(f, 4, 7, "Cycle 1", TRAIL_1),
                  what="the name prompt of cycle 1")
    # At a prompt the keys type what the layout puts on them.
    game.keys(place["q"], place["w"], place["\\"])
    game.wait_for(lambda f: font.text_matches(f, 12, 15, typed, NAME_GREEN),
                  what="%r typed on the %s layout" % (typed, layout))
    game.keys("Return")
    game.wait_for(lambda f: font.text_matches(f, 4, 7, "Cycle 3", TRAIL_3),
                  what="the name prompt of cycle 3")
    game.keys("Return")
    game.wait_for(countdown_digit_showing, timeout=20, what="the countdown")
    game.wait_for(lambda f: not countdown_digit_showing(f), timeout=10, what="play")

    keyboard = [layout, keycodes]

    def turn(keys, want, how):
        game.keys(*keys, delay=0.01)
        now = headings(game)
        for c in (1, 3):
            assert now[c] == want[c], "cycle %d on %s %s: %r, not %r" % (c, keyboard, how, now[c], want[c])
        return now

    # In a round the same places turn: Q and "=" left, W and "\" right;
    # neither the ISO key left of Z nor a place with Ctrl or Alt turns.
    first = headings(game)
    turned = turn((place["q"], place["="]), {c: left_of(first[c]) for c in (1, 3)}, "turned left")
    others = (place["<"], "ctrl+" + place["q"], "alt+" + place["="])
    turn(others + (place["w"], place["\\"]), first, "turned right after %s" % " ".join(others))
    if switch_to:
        keyboard[:] = switch_to
        place = set_keyboard(game, *switch_to)
        turn((place["q"], place["="]), turned, "turned left after the switch")


# A keyboard with keycodes of its own (an SGI workstation's PC keyboard), as
# remote and unusual X servers have: SDL then makes its scan codes from the
# letters of the layout it finds at start, and keeps them.
OTHER_KEYCODES = "sgi_vndr/indy(pc105)"


@scenario
def german_keyboard_steers_by_place(ctx):
    keys_steer_by_place(ctx, "de", "qw#")


@scenario
def french_keyboard_steers_by_place_on_keycodes_sdl_does_not_know(ctx):
    keys_steer_by_place(ctx, "fr", "az*", keycodes=OTHER_KEYCODES + "+aliases(azerty)")


@scenario
def french_keyboard_steers_by_place_also_after_a_switch_to_another_keyboard(ctx):
    keys_steer_by_place(ctx, "fr", "az*", switch_to=("de", OTHER_KEYCODES + "+aliases(qwertz)"))


def shows_paused(font):
    """PAUSED at twice the font's size in white, in the middle of the picture."""
    white = rgb8(63, 63, 63)

    def shown(frame):
        good = total = 0
        for k, ch in enumerate(b"PAUSED"):
            for r in range(8):
                bits = font.rows[ch][r]
                for c in range(8):
                    ink = bits & (0x80 >> c)
                    p = frame.at(112 + 16 * k + 2 * c, 92 + 2 * r)
                    good += close(p, white, 40) if ink else max(p) < 120
                    total += 1
        return good >= 0.95 * total
    return shown


def field_lit(frame):
    """The field's pixels that are not black, outside the overlay's band."""
    return {(x, y) for y in range(1, 152) if not 84 <= y < 116 for x in range(1, 312)
            if max(frame.at(x, y)) > 12}


def focus(game, window):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=game.env, check=True,
                   timeout=10)


def silent(samples):
    return max((abs(v) for v in samples), default=0) < 0.01


@scenario
def losing_focus_holds_a_round_until_a_key(ctx):
    # Two human cycles that nobody steers ride straight, slowly enough that
    # they meet each other's trails across the edge only after the test.
    settings = settings_file(modes=(1, 1, 0, 0), speed=600, rounds=1, walls=0, sound=1,
                             tracks=(1,) + (0,) * 11)
    game, _ = start_to_menu(ctx, settings)
    font = ctx.font
    game.keys("Return")
    for n, color in ((1, TRAIL_1), (2, rgb8(20, 63, 20))):
        game.wait_for(lambda f: font.text_matches(f, 4, 7, "Cycle %d" % n, color),
                      what="the name prompt of cycle %d" % n)
        game.keys("Return")
    game.wait_for(countdown_digit_showing, timeout=20, what="the countdown")
    game.wait_for(lambda f: not countdown_digit_showing(f), timeout=10, what="play")
    time.sleep(0.5)
    xev = subprocess.Popen(["xev", "-name", "other", "-geometry", "200x200+0+0"], env=game.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        found = subprocess.run(["xdotool", "search", "--sync", "--name", "^other$"], env=game.env,
                               capture_output=True, text=True, timeout=10).stdout.split()
        assert found, "the other window"
        other = found[0]

        # Play held: nothing moves, and neither the focus coming back nor a
        # modifier (Alt+Tab back ends with Alt) resumes.
        focus(game, other)
        held = game.wait_for(shows_paused(font), timeout=5, what="PAUSED over the round")
        ctx.screenshot(game, "paused")
        time.sleep(2.0)
        assert game.capture().pixels == held.pixels, "nothing moves while the round is held"
        focus(game, game.window)
        game.keys("alt", "ctrl", "shift")
        time.sleep(0.5)
        assert shows_paused(font)(game.capture()), "still held with the focus back and after modifiers"
        game.keys("space")
        resumed = game.wait_for(lambda f: not shows_paused(font)(f), timeout=5, what="play resumed")
        before, after = field_lit(held), field_lit(resumed)
        assert before <= after, "the trails go on from where they were (%d pixels lost)" \
            % len(before - after)
        time.sleep(1.5)
        grown = len(field_lit(game.capture()) - after)
        assert grown > 20, "the cycles ride on (%d new pixels)" % grown

        # Held in the middle of the sounding mass kill: silent at once, and
        # what is left of it sounds after the key.
        game.keys("Escape", delay=0.01)
        focus(game, other)
        game.wait_for(shows_paused(font), timeout=5, what="PAUSED over the mass kill")
        heard = len(game.audio())
        time.sleep(1.5)
        quiet = game.audio()[heard:]
        # The device plays on, silent: over 1.5 s a second's worth at least,
        # which only the plain build's pass can hold to the clock.
        assert len(quiet) > (48000 if ctx.timed else 0), \
            "the speaker did not keep running silent (%d samples)" % len(quiet)
        assert silent(quiet), "no sound while held"
        focus(game, game.window)
        held_until = len(game.audio())
        game.keys("space")
        time.sleep(0.8)
        assert not silent(game.audio()[held_until:]), "the mass kill sounds on after the key"
    finally:
        xev.terminate()
        xev.wait(timeout=5)


def room_lines(frame):
    """The lines the room screen shows, as runs of rows with light pixels:
    (first row, rows)."""
    lit = [any(sum(frame.at(x, y)) > 400 for x in range(320)) for y in range(200)] + [False]
    lines = []
    for y in range(200):
        if lit[y] and (y == 0 or not lit[y - 1]):
            lines.append([y, 0])
        if lit[y]:
            lines[-1][1] += 1
    return lines


def room_of_two_measured(frame):
    """The room, its address, two seats and what keys do, each seat with its
    round trip: the comma before it reaches below the names Ann and Bob."""
    lines = room_lines(frame)
    return len(lines) == 5 and all(rows == 8 for _, rows in lines[2:4])


@scenario
def two_windows_play_a_round_online(ctx):
    rooms = os.path.join(os.path.dirname(ctx.binary), "strandor-rooms")
    if not os.path.exists(rooms):
        raise Skip("strandor-rooms is not built")
    port = free_port()
    server = subprocess.Popen([rooms, "--listen", "127.0.0.1:%d" % port],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        font = ctx.font
        host = ctx.game(settings_file(**dict(MATCH, rounds=1)),
                        args=("--host", "ws://127.0.0.1:%d" % port, "--name", "Ann",
                              "--record", "online.replay")).start()
        address = join_address(host)
        assert address.startswith("ws://127.0.0.1:%d/" % port), address
        # The guest has no settings of its own: the host's are the session's.
        guest = ctx.game(None, args=("--join", address, "--name", "Bob", "--record", "online.replay")).start()
        host.wait_window()
        guest.wait_window()
        # The room screen, its lines over black before anything of the game:
        # the guest is in and the room has both round trips, for the host's
        # Enter to start a session of two with its input delay.
        for game in (host, guest):
            game.wait_for(room_of_two_measured, what="the room screen with both seats measured")
        ctx.screenshot(host, "online_room")
        joined = time.time()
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
        print("e2e: from the host's Enter to the countdown: %.1f s" % (time.time() - joined))
        # The host's Q turns its own cycle, cycle 1, back into its trail.
        play_round_cycle_one_turns_back(host)
        guest.wait_for(standings_shown(font, True), what="the final standings on the guest")
        guest.keys("space")
        host.wait_for(lambda f: main_menu_shown(font)(f) and cursor_row(font, f, range(18, 22)) == 18,
                      what="the main menu after the match")
        host.keys("Down", "Down", "Down", "Return")
        assert host.wait_exit(20) == 0, host.stderr_text()
        assert guest.wait_exit(20) == 0, guest.stderr_text()
        assert not os.path.exists(guest.settings_path), "the guest's folder got a settings file"
        with open(os.path.join(host.folder, "online.replay"), "rb") as a, \
                open(os.path.join(guest.folder, "online.replay"), "rb") as b:
            assert a.read() == b.read(), "the two windows recorded different sessions"
        assert_replay_ok(host, "online.replay", 1)
    finally:
        server.terminate()
        server.wait(timeout=10)
