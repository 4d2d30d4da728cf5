"""Drives the real game in a real X window: an Xvfb display, keys by xdotool,
captures by ImageMagick's import, audio through SDL's disk driver."""

import ctypes
import ctypes.util
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


class Skip(Exception):
    pass


def rgb8(r, g, b):
    """A 6-bit palette colour as the window shows it."""
    return tuple((v << 2) | (v >> 4) for v in (r, g, b))


# The palette plan of the menus, as the window must show it.
MENU_TEXT = rgb8(30, 0, 50)      # 15
CURSOR = rgb8(60, 0, 40)         # 16
VALUE = rgb8(63, 0, 0)           # 18
NAME_GREEN = rgb8(0, 63, 0)      # 19
LABEL_GREY = rgb8(17, 17, 17)    # 20
BLACK = (0, 0, 0)


def blue_ramp(i):                # entries 30..45
    return rgb8(0, 0, 4 * (i - 30))


def yellow_ramp(i):              # entries 200..215
    return rgb8(4 * (i - 200), 4 * (i - 200), 0)


def close(a, b, tolerance=48):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def letterbox(width, height):
    """The 4:3 picture inside a capture: left, top, width, height."""
    if width * 3 > height * 4:
        out_h = height
        out_w = height * 4 // 3
    else:
        out_w = width
        out_h = width * 3 // 4
    return (width - out_w) // 2, (height - out_h) // 2, out_w, out_h


class Frame:
    """A capture scaled back to the game's own pixels by sampling the centre
    of each game pixel inside the letterboxed 4:3 picture."""

    def __init__(self, width, height, data, game_w=320, game_h=200):
        left, top, out_w, out_h = letterbox(width, height)
        self.w, self.h = game_w, game_h
        self.pixels = []
        for y in range(game_h):
            sy = top + int((y + 0.5) * out_h / game_h)
            row = []
            for x in range(game_w):
                sx = left + int((x + 0.5) * out_w / game_w)
                i = 3 * (sy * width + sx)
                row.append(tuple(data[i:i + 3]))
            self.pixels.append(row)

    def at(self, x, y):
        return self.pixels[y][x]

    def is_color(self, x, y, color, tolerance=48):
        return close(self.at(x, y), color, tolerance)

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (self.w, self.h))
            for row in self.pixels:
                for p in row:
                    f.write(bytes(p))


class Font:
    def __init__(self, glyph_tool):
        out = subprocess.run([glyph_tool], check=True, capture_output=True, text=True).stdout
        self.rows = {}
        for line in out.splitlines():
            parts = line.split()
            self.rows[int(parts[0])] = [int(v, 16) for v in parts[1:]]

    def text_matches(self, frame, row, column, text, color, tolerance=60):
        """True when the cells from (row, column) show `text` in `color` on
        black: at least 90 % of each cell's pixels as the glyph says."""
        for k, ch in enumerate(text.encode("cp437")):
            x0 = (column - 1 + k) * 8
            y0 = (row - 1) * 8
            good = 0
            for r in range(8):
                bits = self.rows[ch][r]
                for c in range(8):
                    want = color if bits & (0x80 >> c) else BLACK
                    good += frame.is_color(x0 + c, y0 + r, want, tolerance)
            if good < 58:
                return False
        return True


class SoundCapture:
    """Every sample the game plays, through SDL's disk driver. The driver
    empties its file whenever the game opens its device again after a rest,
    so it writes into a pipe instead, and what comes out is kept in `path`."""

    def __init__(self, path):
        self.path = path
        self.pipe_folder = tempfile.mkdtemp(prefix="strandor-sound-")
        self.pipe = os.path.join(self.pipe_folder, "device")
        os.mkfifo(self.pipe)
        # Open for writing too: the device opens at once, and one closed to
        # rest is no end of file.
        self.fd = os.open(self.pipe, os.O_RDWR | os.O_NONBLOCK)
        self.out = open(path, "wb")
        self.lock = threading.Lock()
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.done.is_set():
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                self.drain()

    def drain(self):
        with self.lock:
            if self.fd < 0:
                return
            while True:
                try:
                    chunk = os.read(self.fd, 1 << 16)
                except BlockingIOError:
                    break
                if not chunk:
                    break
                self.out.write(chunk)
            self.out.flush()

    def close(self):
        self.done.set()
        self.thread.join(timeout=5)
        self.drain()
        with self.lock:
            os.close(self.fd)
            self.fd = -1
            self.out.close()
        shutil.rmtree(self.pipe_folder, ignore_errors=True)


def _output(cmd, env=None, timeout=20):
    try:
        r = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=timeout)
        return r.stdout + r.stderr
    except (OSError, subprocess.TimeoutExpired) as e:
        return "%s\n" % e


def _process_state(proc):
    """A running process's state, the kernel's stack and wait channel of
    each of its threads, and its threads' stacks by gdb where there is one."""
    if proc is None or proc.poll() is not None:
        return "not running (status %s)\n" % (proc and proc.returncode)
    pid = proc.pid
    lines = ["pid %d" % pid]
    try:
        tids = sorted(os.listdir("/proc/%d/task" % pid), key=int)
    except OSError as e:
        return "pid %d: %s\n" % (pid, e.strerror)
    for tid in tids:
        base = "/proc/%d/task/%s/" % (pid, tid)
        parts = []
        for name in ("comm", "wchan", "stat", "stack"):
            try:
                with open(base + name) as f:
                    parts.append("%s: %s" % (name, f.read().strip()))
            except OSError as e:
                parts.append("%s: %s" % (name, e.strerror))
        lines.append("thread %s\n  " % tid + "\n  ".join(parts))
    text = "\n".join(lines) + "\n"
    if shutil.which("gdb"):
        text += _output(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt"])
    return text


class MappedWindows:
    """The windows mapped on a display from now on, in order, as the test's
    own X connection hears of them: xdotool only finds those still there."""

    MAP_NOTIFY = 19
    SUBSTRUCTURE_NOTIFY = 1 << 19

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise AssertionError("cannot open display " + display)
        self.x.XSelectInput(self.display, self.x.XDefaultRootWindow(self.display), self.SUBSTRUCTURE_NOTIFY)
        # Listening before anything else maps.
        self.x.XSync(self.display, 0)
        self.mapped = []

    def windows(self):
        self.x.XSync(self.display, 0)
        # An XEvent is 24 longs; a MapNotify's window is its sixth.
        event = (ctypes.c_long * 24)()
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, event)
            if event[0] & 0xFFFFFFFF == self.MAP_NOTIFY:
                self.mapped.append(event[5])
        return self.mapped

    def close(self):
        if self.display:
            self.x.XCloseDisplay(self.display)
            self.display = None


class Game:
    """One run of the game on its own Xvfb display, in its own folder."""

    def __init__(self, binary, settings=None, display=True, env=None, folder=None, args=()):
        self.binary = binary
        self.args = list(args)
        self.folder = folder or tempfile.mkdtemp(prefix="strandor-e2e-")
        self.settings_path = os.path.join(self.folder, "STRANDOR.CFG")
        if settings is not None:
            with open(self.settings_path, "wb") as f:
                f.write(settings)
        self.audio_path = os.path.join(self.folder, "audio.raw")
        self.sound = SoundCapture(self.audio_path)
        self.xvfb = None
        self.proc = None
        self.window = None
        self.stalls = 0  # captures that stalled: the folder is kept
        self.env = dict(os.environ)
        for k in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
            self.env.pop(k, None)
        self.env["SDL_AUDIODRIVER"] = "disk"
        self.env["SDL_DISKAUDIOFILE"] = self.sound.pipe
        if env:
            self.env.update(env)
        if display:
            self._start_xvfb()

    def _start_xvfb(self):
        if not shutil.which("Xvfb"):
            raise Skip("Xvfb is not installed")
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_fd)
        if not number.strip():
            self.close()
            raise Skip("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def start(self, terminal=False):
        """Standard error goes to a pipe (not a terminal, as from a desktop),
        or with terminal=True all three streams to a terminal of its own."""
        self.terminal = None
        self._stderr = []
        if terminal:
            self.terminal, child = pty.openpty()
            streams = dict(stdin=child, stdout=child, stderr=child)
            self.proc = subprocess.Popen([self.binary] + self.args, cwd=self.folder, env=self.env, **streams)
        else:
            # Standard output to a file beside the folder, where a test may read it.
            fd, self.stdout_path = tempfile.mkstemp(prefix="strandor-e2e-stdout-")
            with os.fdopen(fd, "wb") as out:
                self.proc = subprocess.Popen([self.binary] + self.args, cwd=self.folder, env=self.env,
                                             stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE)
        if terminal:
            os.close(child)
            self._reader = None
        else:
            # Drained as it comes, so a long sanitizer report never blocks the game.
            self._reader = threading.Thread(target=lambda: self._stderr.extend(iter(
                lambda: self.proc.stderr.read(4096), b"")), daemon=True)
            self._reader.start()
        return self

    def terminal_output(self, until, timeout=10):
        """What the game wrote to its terminal, once `until` is in it."""
        out = b""
        deadline = time.time() + timeout
        while until.encode() not in out and time.time() < deadline:
            ready, _, _ = select.select([self.terminal], [], [], 0.1)
            if ready:
                try:
                    out += os.read(self.terminal, 4096)
                except OSError:
                    break
        return out.decode(errors="replace")

    def signal(self, number):
        self.proc.send_signal(number)

    def window_size(self):
        r = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window], env=self.env,
                           capture_output=True, text=True, timeout=10)
        values = dict(line.split("=", 1) for line in r.stdout.split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def resize(self, width, height, at=None):
        """With `at`, the window moves there first, so a large size stays on screen."""
        if at is not None:
            subprocess.run(["xdotool", "windowmove", "--sync", self.window, str(at[0]), str(at[1])],
                           env=self.env, check=True, capture_output=True, timeout=10)
        subprocess.run(["xdotool", "windowsize", self.window, str(width), str(height)], env=self.env,
                       check=True, capture_output=True, timeout=10)

    def wait_window(self, timeout=20, name="Strandor"):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise AssertionError("the game ended before its window showed: "
                                     + self.stderr_text())
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name],
                               env=self.env, capture_output=True, text=True)
            ids = r.stdout.split()
            if ids:
                self.window = ids[0]
                subprocess.run(["xdotool", "windowfocus", "--sync", self.window],
                               env=self.env, capture_output=True, timeout=10)
                return self.window
            time.sleep(0.1)
        raise AssertionError("no game window within %d s" % timeout)

    def keys(self, *names, delay=0.08):
        """xdotool key names: Down, Return, Escape, q, plus, backslash ..."""
        for name in names:
            subprocess.run(["xdotool", "key", "--clearmodifiers", name], env=self.env,
                           check=True, capture_output=True, timeout=10)
            time.sleep(delay)

    def key_codes(self):
        """The X key codes of the keyboard's places by their XKB names ("AD01"
        is where a US keyboard has Q), whatever the layout and the keycodes."""
        r = subprocess.run(["xkbcomp", "-xkb", self.env["DISPLAY"], "-"], env=self.env,
                           capture_output=True, text=True, timeout=10)
        codes = {}
        for line in r.stdout.splitlines():
            name, _, value = line.strip().rstrip(";").partition(" = ")
            if name.startswith("<") and name.endswith(">") and value.isdigit():
                codes.setdefault(name[1:-1], value)
        return codes

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "60", text], env=self.env,
                       check=True, capture_output=True, timeout=20)

    def capture(self, game_w=320, game_h=200):
        return Frame(*self._grab(), game_w, game_h)

    def sample(self, points, game_w=320, game_h=200):
        """The colours of a few game pixels from one capture, sampled as a
        Frame samples them but far quicker than a whole Frame."""
        width, height, data = self._grab()
        left, top, out_w, out_h = letterbox(width, height)
        colours = []
        for x, y in points:
            sx = left + int((x + 0.5) * out_w / game_w)
            sy = top + int((y + 0.5) * out_h / game_h)
            i = 3 * (sy * width + sx)
            colours.append(tuple(data[i:i + 3]))
        return colours

    def _grab(self):
        # A capture that stalls is taken again, and what the game, import and
        # the display were doing is written into the game's folder, which is
        # then kept.
        for attempt in range(3):
            proc = subprocess.Popen(["import", "-window", self.window, "-depth", "8", "ppm:-"],
                                    env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            try:
                out, err = proc.communicate(timeout=10)
                break
            except subprocess.TimeoutExpired:
                path = self._note_stall(proc, attempt)
                if attempt == 2:
                    raise AssertionError("the capture stalled 3 times; what each side was doing is in "
                                         + path)
        if proc.returncode != 0:
            raise AssertionError("import failed: " + err.decode(errors="replace"))
        data = out
        # P6 header: magic, width, height, maxval, each followed by blanks.
        fields = []
        i = 0
        while len(fields) < 4:
            while data[i:i + 1].isspace():
                i += 1
            j = i
            while not data[j:j + 1].isspace():
                j += 1
            fields.append(data[i:j])
            i = j
        i += 1
        return int(fields[1]), int(fields[2]), data[i:]

    def _note_stall(self, proc, attempt):
        """Writes what a stalled capture's import, the game and the display
        were doing, then ends import. Gives the file's path."""
        self.stalls += 1
        path = os.path.join(self.folder, "capture-stall-%d.txt" % (attempt + 1))
        with open(path, "w") as f:
            f.write("the capture of window %s stalled for 10 s (at %s)\n" % (self.window, time.strftime("%T")))
            # import holds the display grabbed while it waits: the display
            # answers again only once it has ended.
            for what, p in (("import", proc), ("the game", self.proc), ("Xvfb", self.xvfb)):
                f.write("\n== %s\n%s" % (what, _process_state(p)))
            proc.kill()
            _, err = proc.communicate()
            f.write("\n== import's standard error\n" + err.decode(errors="replace"))
            for what, cmd in (("the window", ["xwininfo", "-id", self.window]),
                              ("the game's windows now", ["xdotool", "search", "--name", "^Strandor$"])):
                f.write("\n== %s: %s\n%s" % (what, " ".join(cmd), _output(cmd, self.env)))
            f.write("\n== the game's standard error so far\n"
                    + b"".join(getattr(self, "_stderr", [])).decode(errors="replace"))
        print("  a capture stalled: " + path, flush=True)
        return path

    def capture_raw(self):
        """The whole window as the X server holds it: width, height, RGB bytes."""
        return self._grab()

    def mapped_libraries(self):
        with open("/proc/%d/maps" % self.proc.pid) as f:
            return {line.split()[-1] for line in f if "/" in line}

    def wait_for(self, predicate, timeout=15, what="the expected screen", game_w=320, game_h=200):
        deadline = time.time() + timeout
        frame = None
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise AssertionError("the game ended while waiting for %s: %s"
                                     % (what, self.stderr_text()))
            frame = self.capture(game_w, game_h)
            if predicate(frame):
                return frame
            time.sleep(0.1)
        if frame is not None:
            frame.save_ppm(os.path.join(self.folder, "last-capture.ppm"))
        raise AssertionError("timed out waiting for %s (last capture in %s)"
                             % (what, self.folder))

    def check_replay(self, name):
        """Checks a replay in this game's folder on the headless twin, as CI
        does: (exit status, what it printed)."""
        r = subprocess.run([self.binary, "--replay", name, "--check"], cwd=self.folder, env=self.env,
                           capture_output=True, text=True, timeout=60)
        return r.returncode, r.stdout + r.stderr

    def close_window(self, tool):
        subprocess.run([tool, self.window], env=self.env, check=True, timeout=10)

    def wait_exit(self, timeout=10):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the game did not end within %d s" % timeout)

    def stderr_text(self):
        if self.proc is None or self.proc.poll() is None or self._reader is None:
            return ""  # still running, or on a terminal
        self._reader.join(timeout=5)
        return b"".join(self._stderr).decode(errors="replace")

    def sanitizer_report(self):
        """What AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer
        said, if anything (a sanitized build only)."""
        lines = self.stderr_text().splitlines()
        found = [i for i, line in enumerate(lines)
                 if "Sanitizer" in line and "ERROR" in line or "runtime error:" in line]
        return "\n".join(lines[found[0]:found[0] + 30]) if found else ""

    def audio(self):
        """The samples the game played, as floats (mono, 48000 Hz)."""
        self.sound.drain()
        with open(self.audio_path, "rb") as f:
            raw = f.read()
        return struct.unpack("<%df" % (len(raw) // 4), raw[: len(raw) // 4 * 4])

    def speaker_open(self):
        """Whether the game's sound device is open: SDL runs a thread for
        each device it has open for playing."""
        names = []
        for tid in os.listdir("/proc/%d/task" % self.proc.pid):
            try:
                with open("/proc/%d/task/%s/comm" % (self.proc.pid, tid)) as f:
                    names.append(f.read())
            except OSError:
                pass  # a thread that ended meanwhile
        return any(name.startswith("SDLAudioP") for name in names)

    def wait_speaker_rest(self, timeout=5):
        deadline = time.time() + timeout
        while self.speaker_open():
            if time.time() > deadline:
                raise AssertionError("the speaker did not rest within %d s" % timeout)
            time.sleep(0.05)

    def close(self):
        for p in (self.proc, self.xvfb):
            if p is not None and p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        if self.sound.fd >= 0:
            self.sound.close()
        if getattr(self, "terminal", None) is not None:
            os.close(self.terminal)
            self.terminal = None
        if getattr(self, "_reader", None) is not None:
            self._reader.join(timeout=5)
            self.proc.stderr.close()
        if getattr(self, "stdout_path", None):
            os.unlink(self.stdout_path)
            self.stdout_path = None


def settings_file(modes=(1, 2, 2, 0), speed=100, rounds=5, sound=1, walls=0, self_hit=1,
                  marker=1, grid=1, colors=None, tracks=(1,) * 12):
    colors = colors or [(63, 20, 20), (20, 63, 20), (20, 40, 63), (63, 63, 20),
                        (10, 10, 25), (40, 40, 50), (50, 30, 10), (63, 63, 63)]
    lines = [list(modes), [speed, rounds, sound, walls, self_hit, marker, grid]]
    lines += [list(c) for c in colors]
    lines += [list(tracks[:6]), list(tracks[6:])]
    return b"".join(",".join(str(v) for v in line).encode() + b"\r\n" for line in lines)


def segments(samples, rate=48000, window=0.005, threshold=0.02):
    """Runs of sound: (start s, length s, frequency Hz) by RMS over short
    windows and zero crossings inside each run."""
    n = int(rate * window)
    loud = []
    for i in range(0, len(samples) - n, n):
        chunk = samples[i:i + n]
        rms = (sum(v * v for v in chunk) / n) ** 0.5
        loud.append(rms > threshold)
    runs = []
    start = None
    for k, on in enumerate(loud + [False]):
        if on and start is None:
            start = k
        elif not on and start is not None:
            a, b = start * n, k * n
            crossings = sum(1 for i in range(a + 1, b) if (samples[i - 1] < 0) != (samples[i] < 0))
            length = (b - a) / rate
            runs.append((a / rate, length, crossings / 2 / length if length else 0))
            start = None
    return runs


def free_port():
    """A loopback port free at this moment, for a rooms server of a test's own."""
    import socket
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def join_address(game, timeout=15, poll=0.1):
    """The line the host's game prints once its room has a code."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        with open(game.stdout_path) as f:
            for line in f:
                if line.startswith("ws://"):
                    return line.strip()
        if game.proc.poll() is not None:
            raise AssertionError("the host ended before its room had a code: " + game.stderr_text())
        time.sleep(poll)
    raise AssertionError("no join address within %d s" % timeout)
