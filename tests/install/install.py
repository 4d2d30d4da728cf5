#!/usr/bin/env python3
"""What a player meets who installs the game: cmake --install into a scratch
prefix and the Debian package, checked file by file, by the validators, and
by playing both to the main menu in a real window. One line per check and a
closing count."""

import configparser
import gzip
import os
import re
import shlex
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import xml.etree.ElementTree as ET
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from harness import VALUE, Font, Game, Skip  # noqa: E402
from scenarios import cursor_row, main_menu_shown, setup_shown  # noqa: E402

ICON_SIDES = (16, 32, 48, 64, 128, 256)
# The web page as ./web.sh builds it, each file with its .gz in the package.
SITE_FILES = ("index.html", "page.js", "page.css", "strandor.js", "strandor.wasm", "STRANDOR.CFG")
CHECKS = []


def check(fn):
    CHECKS.append(fn)
    return fn


def run(*cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            assert (depth, color) == (8, 2), "8-bit RGB: %s" % path
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 3 * width
    rows = []
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        assert line[0] == 0, "unfiltered rows"
        rows.append([tuple(line[1 + 3 * x:4 + 3 * x]) for x in range(width)])
    return width, height, rows


def desktop_entry(path):
    parser = configparser.RawConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(path)
    return parser["Desktop Entry"]


class Tree:
    """An installed game: the prefix and where its parts are."""

    def __init__(self, prefix, bindir):
        self.prefix = prefix
        self.bindir = os.path.join(prefix, bindir)
        share = os.path.join(prefix, "share")
        desktops = os.listdir(os.path.join(share, "applications"))
        assert len(desktops) == 1, desktops
        self.app_id = desktops[0][:-len(".desktop")]
        self.desktop = os.path.join(share, "applications", desktops[0])
        self.metainfo = os.path.join(share, "metainfo", self.app_id + ".metainfo.xml")
        self.man = os.path.join(share, "man", "man6", "strandor.6.gz")
        self.shipped = os.path.join(share, "strandor", "STRANDOR.CFG")
        self.icons = os.path.join(share, "icons", "hicolor")
        self.program = os.path.join(self.bindir, "strandor")
        self.rooms = os.path.join(self.bindir, "strandor-rooms")
        self.rooms_man = os.path.join(share, "man", "man6", "strandor-rooms.6.gz")
        self.site = os.path.join(share, "strandor", "web")

    def launcher(self):
        """The desktop entry's command, as the desktop would run it."""
        argv = shlex.split(desktop_entry(self.desktop)["Exec"])
        env = {"PATH": self.bindir + os.pathsep + os.environ.get("PATH", "")}
        return argv, env


def check_layout(tree, version):
    """The files are where the desktop entry, the metainfo and the manual say."""
    entry = desktop_entry(tree.desktop)
    categories = entry["Categories"].split(";")
    assert "Game" in categories and "ArcadeGame" in categories, categories
    for key in ("TryExec", "Exec"):
        command = shlex.split(entry[key])[0]
        assert os.access(os.path.join(tree.bindir, command), os.X_OK), "%s=%s" % (key, entry[key])
    assert entry["Icon"] == tree.app_id
    for side in ICON_SIDES:
        path = os.path.join(tree.icons, "%dx%d" % (side, side), "apps", entry["Icon"] + ".png")
        w, h, _ = png(path)
        assert (w, h) == (side, side), "%s is %dx%d" % (path, w, h)

    meta = ET.parse(tree.metainfo).getroot()
    assert meta.findtext("id") == tree.app_id
    assert meta.findtext("launchable") == os.path.basename(tree.desktop)
    assert os.access(os.path.join(tree.bindir, meta.findtext("provides/binary")), os.X_OK)
    assert [r.get("version") for r in meta.iter("release")] == [version]
    shots = [os.path.basename(i.text) for i in meta.iter("image")]
    readme = open(os.path.join(ROOT, "README.md")).read()
    assert shots and all("](docs/%s)" % s in readme for s in shots), \
        "the screenshots are the README's: %s" % shots
    description = ET.tostring(meta.find("description"), encoding="unicode")
    for key in ("Q turns left", "W turns right", "B turns left", "N turns right", "Down arrow"):
        assert key in description, key

    page = gzip.open(tree.man, "rt").read()
    assert re.search(r'^\.TH STRANDOR 6 "[^"]+" "strandor %s"' % re.escape(version), page, re.M), \
        page.splitlines()[0]
    assert tree.shipped in page, "the manual names the shipped file where it is"
    shipped = open(tree.shipped, "rb").read()
    assert shipped == open(os.path.join(ROOT, "STRANDOR.CFG"), "rb").read()
    assert not os.stat(tree.shipped).st_mode & 0o022, "read-only to everyone but its owner"


def check_validators(tree):
    r = run("desktop-file-validate", tree.desktop)
    assert r.returncode == 0 and not r.stdout.strip(), r.stdout + r.stderr
    r = run("appstreamcli", "validate", "--no-net", "--pedantic", tree.metainfo)
    assert r.returncode == 0, r.stdout + r.stderr
    for man, title in ((tree.man, "STRANDOR(6)"), (tree.rooms_man, "STRANDOR-ROOMS(6)")):
        source = gzip.open(man, "rb").read()
        r = subprocess.run(["groff", "-ww", "-z", "-man"], input=source, capture_output=True)
        assert r.returncode == 0 and not r.stderr, "%s: %s" % (man, r.stderr.decode())
        r = run("man", "--warnings", "-l", man, env=dict(os.environ, MANWIDTH="80"))
        assert r.returncode == 0 and not r.stderr.strip() and title in r.stdout, "%s: %s" % (man, r.stderr)


def start_player(ctx, tree, folder, xdg):
    argv, path = tree.launcher()
    env = dict(path, XDG_DATA_HOME=xdg)
    game = ctx.game(folder, argv[0], argv[1:], env)
    game.start()
    game.wait_window()
    game.wait_for(main_menu_shown(ctx.font), timeout=25, what="the main menu")
    return game


def quit_game(game, font, row):
    game.keys(*["Down"] * (21 - row), "Return")
    assert game.wait_exit() == 0, "Quit to DOS ends with status 0"


def window_icon(game):
    """The window's _NET_WM_ICON as rows of (r, g, b), and its size."""
    r = run("xprop", "-id", game.window, "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+",
            "_NET_WM_ICON", env=game.env)
    values = [int(v) for v in re.findall(r"\d+", r.stdout.split("=", 1)[1])] if "=" in r.stdout else []
    assert len(values) > 2, "the window has an icon: " + r.stdout + r.stderr
    w, h = values[0], values[1]
    pixels = values[2:2 + w * h]
    rows = [[((p >> 16) & 255, (p >> 8) & 255, p & 255) for p in pixels[y * w:(y + 1) * w]]
            for y in range(h)]
    return w, h, rows


class Context:
    def __init__(self, build):
        self.font = Font(os.path.join(build, "tests", "e2e", "e2e_glyphs"))
        self.games = []
        self.scratch = tempfile.mkdtemp(prefix="strandor-install-")

    def game(self, folder, binary, args, env):
        os.makedirs(folder, exist_ok=True)
        g = Game(binary, None, env=env, folder=folder, args=args)
        self.games.append(g)
        return g

    def close(self, keep):
        for g in self.games:
            g.close()
        if not keep:
            shutil.rmtree(self.scratch, ignore_errors=True)


def main():
    build, deb = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    ctx = Context(build)
    version = run(os.path.join(build, "strandor"), "--version").stdout.split()[-1]
    prefix = os.path.join(ctx.scratch, "prefix")
    r = run("cmake", "--install", build, "--prefix", prefix)
    installed = None
    if r.returncode == 0:
        installed = Tree(prefix, "bin")
    else:
        print(r.stdout + r.stderr)
    results = {"passed": 0, "failed": 0, "skipped": 0}

    def report(name, fn):
        started = time.time()
        try:
            fn()
            results["passed"] += 1
            print("PASS %s (%.1f s)" % (name, time.time() - started))
        except Skip as e:
            results["skipped"] += 1
            print("SKIP %s: %s" % (name, e))
        except Exception as e:
            results["failed"] += 1
            print("FAIL %s (%.1f s): %s" % (name, time.time() - started, e))
            traceback.print_exc(limit=3)
            for g in ctx.games:
                err = g.stderr_text() if g.proc and g.proc.poll() is not None else ""
                if err:
                    print("  game stderr: " + err.strip().replace("\n", "\n  "))
        finally:
            for g in ctx.games:
                g.close()
            ctx.games = []
        sys.stdout.flush()

    def needs_install():
        assert installed, "cmake --install failed"

    report("install_puts_every_file_where_the_others_say",
           lambda: (needs_install(), check_layout(installed, version)))
    report("installed_files_pass_their_validators",
           lambda: (needs_install(), check_validators(installed)))
    report("command_line_help_version_and_an_unknown_option",
           lambda: (needs_install(), check_command_line(installed, version)))
    report("launcher_makes_the_players_folder_and_keeps_a_saved_change",
           lambda: (needs_install(), check_launcher(ctx, installed)))
    report("package_has_the_fields_and_files_of_a_debian_package",
           lambda: check_package(deb, version))
    report("package_extracted_to_a_scratch_root_plays",
           lambda: check_extracted_package(ctx, deb))
    report("packaged_rooms_server_serves_the_packaged_page_on_loopback",
           lambda: check_package_rooms_server(ctx, deb))
    report("packaged_game_hosting_serves_the_packaged_page",
           lambda: check_packaged_game_hosts_with_the_packaged_page(ctx, deb))
    ctx.close(keep=results["failed"] > 0)
    if results["failed"]:
        print("  scratch kept: " + ctx.scratch)
    print("install: %(passed)d passed, %(failed)d failed, %(skipped)d skipped" % results)
    # A skipped check proved nothing: as in the window tests, it fails the run unless asked for.
    allow_skips = os.environ.get("E2E_ALLOW_SKIPS") == "1"
    if results["skipped"] and not allow_skips:
        print("install: skips fail the run; E2E_ALLOW_SKIPS=1 allows them")
    return 1 if results["failed"] or (results["skipped"] and not allow_skips) else 0


def check_command_line(tree, version):
    r = run(tree.program, "--help")
    assert r.returncode == 0 and r.stdout.startswith("Usage: strandor"), r
    for text in ("--user-data", "--version", "Q W", "STRANDOR.CFG"):
        assert text in r.stdout, text
    r = run(tree.program, "--version")
    assert (r.returncode, r.stdout) == (0, "strandor %s\n" % version), r
    r = run(tree.program, "--frobnicate")
    assert r.returncode == 2 and not r.stdout, r
    assert r.stderr.startswith("strandor: unknown option '--frobnicate'\n") and "--help" in r.stderr, r.stderr


def check_launcher(ctx, tree):
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        raise Skip("Xvfb or xdotool is not installed")
    font = ctx.font
    xdg = os.path.join(ctx.scratch, "launcher", "data")
    cwd = os.path.join(ctx.scratch, "launcher", "home")       # no STRANDOR.CFG here
    game = start_player(ctx, tree, cwd, xdg)
    own = os.path.join(xdg, "strandor", "STRANDOR.CFG")
    assert open(own, "rb").read() == open(tree.shipped, "rb").read(), "the shipped file, copied"
    for made in (xdg, os.path.dirname(own)):
        assert stat.S_IMODE(os.stat(made).st_mode) == 0o700, "%s is private" % made
    assert not os.path.exists(os.path.join(cwd, "STRANDOR.CFG"))

    w, h, rows = window_icon(game)
    _, _, desktop = png(os.path.join(tree.icons, "%dx%d" % (w, h), "apps", tree.app_id + ".png"))
    assert rows == desktop, "the window's icon is the desktop's %dx%d picture" % (w, h)
    wm_class = run("xprop", "-id", game.window, "WM_CLASS", env=game.env).stdout
    wanted = desktop_entry(tree.desktop)["StartupWMClass"]
    assert '"%s"' % wanted in wm_class, "the launcher finds its window: " + wm_class

    game.keys("Down", "Return")
    game.wait_for(setup_shown(font), what="the setup menu")
    game.keys("Down", "Down", "Down", "Down", "Right")      # speed delay 100 -> 110
    game.wait_for(lambda f: font.text_matches(f, 9, 20, " 110    ", VALUE), what="the speed 110")
    game.keys(*["Down"] * 9, "Return")                      # Save Config
    deadline = time.time() + 5
    while time.time() < deadline and b"110," not in open(own, "rb").read():
        time.sleep(0.1)
    saved = open(own, "rb").read()
    assert saved.split(b"\r\n")[1].startswith(b"110,"), saved
    game.keys("Down", "Down", "Return")                     # Quit Main Menu
    game.wait_for(lambda f: cursor_row(font, f, range(18, 22)) == 19, what="the main menu")
    quit_game(game, font, 19)

    game = start_player(ctx, tree, cwd, xdg)
    assert open(own, "rb").read() == saved, "the second start keeps the saved file"
    game.keys("Down", "Return")
    game.wait_for(lambda f: setup_shown(font)(f) and font.text_matches(f, 9, 20, " 110    ", VALUE),
                  what="the saved speed in the setup menu")
    game.keys(*["Down"] * 15, "Return")                     # Quit Main Menu
    game.wait_for(lambda f: cursor_row(font, f, range(18, 22)) == 19, what="the main menu")
    quit_game(game, font, 19)


def check_package(deb, version):
    r = run("dpkg-deb", "--info", deb)
    assert r.returncode == 0, r.stderr
    fields = dict(re.findall(r"^ ([A-Z][\w-]*): (.*)$", r.stdout, re.M))
    assert fields.get("Package") == "strandor" and fields.get("Version") == version, fields
    assert fields.get("Section") == "games" and fields.get("Priority") == "optional", fields
    assert re.match(r".+ <[^@ ]+@[^@ ]+>$", fields.get("Maintainer", "")), fields
    depends = [d.split()[0] for d in fields.get("Depends", "").split(", ")]
    for needed in ("libsdl2-2.0-0", "libstdc++6", "libc6"):
        assert needed in depends, "Depends: %s" % fields.get("Depends")
    assert "libsdl2-dev" not in depends
    assert re.search(r"^ Description: .+\n  \S", r.stdout, re.M), "a summary and a long description"

    r = run("dpkg-deb", "--contents", deb)
    listed = set(line.split()[-1] for line in r.stdout.splitlines())
    for path in ("./usr/games/strandor", "./usr/share/strandor/STRANDOR.CFG",
                 "./usr/share/man/man6/strandor.6.gz", "./usr/share/doc/strandor/copyright",
                 "./usr/share/doc/strandor/changelog.gz", "./usr/games/strandor-rooms",
                 "./usr/share/man/man6/strandor-rooms.6.gz"):
        assert path in listed, path
    for name in SITE_FILES:
        for path in ("./usr/share/strandor/web/" + name, "./usr/share/strandor/web/%s.gz" % name):
            assert path in listed, path
    assert any(p.startswith("./usr/share/applications/") and p.endswith(".desktop") for p in listed)
    assert any(p.startswith("./usr/share/metainfo/") for p in listed)
    for side in ICON_SIDES:
        assert any(p.startswith("./usr/share/icons/hicolor/%dx%d/apps/" % (side, side)) for p in listed)
    owners = set(line.split()[1] for line in r.stdout.splitlines())
    assert owners == {"root/root"}, owners

    if not shutil.which("lintian"):
        raise Skip("lintian is not installed")
    r = run("lintian", "--pedantic", "--display-info", deb)
    tags = [line for line in r.stdout.splitlines() if re.match(r"^[EWIPX]: ", line)]
    for line in tags:
        print("  lintian: " + line)
    assert r.returncode == 0 and not [t for t in tags if t.startswith(("E:", "W:"))], \
        "lintian: %s %s" % (r.stdout, r.stderr)


def extracted(ctx, deb):
    """The package unpacked into a scratch root (once), and its tree."""
    root = os.path.join(ctx.scratch, "root")
    if not os.path.isdir(root):
        r = run("dpkg-deb", "-x", deb, root)
        assert r.returncode == 0, r.stderr
    return root, Tree(os.path.join(root, "usr"), "games")


def check_extracted_package(ctx, deb):
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        raise Skip("Xvfb or xdotool is not installed")
    root, tree = extracted(ctx, deb)
    check_layout_of_package(tree, root)
    # A mark in the extracted file shows that the copy came from beside the
    # program, not from wherever else a shipped file might be.
    shipped = open(tree.shipped, "rb").read().replace(b"100,5,", b"120,5,", 1)
    assert b"120,5," in shipped
    with open(tree.shipped, "wb") as f:
        f.write(shipped)
    xdg = os.path.join(ctx.scratch, "package", "data")
    game = start_player(ctx, tree, os.path.join(ctx.scratch, "package", "home"), xdg)
    assert open(os.path.join(xdg, "strandor", "STRANDOR.CFG"), "rb").read() == shipped
    quit_game(game, ctx.font, 18)


def check_layout_of_package(tree, root):
    entry = desktop_entry(tree.desktop)
    assert shlex.split(entry["Exec"])[0] == "strandor" and os.access(tree.program, os.X_OK)
    assert "/" + os.path.relpath(tree.shipped, root) in gzip.open(tree.man, "rt").read()
    assert "/" + os.path.relpath(tree.site, root) in gzip.open(tree.rooms_man, "rt").read()


def http_get(port, path, headers=()):
    """(status, headers in lower case, body) of one GET on loopback."""
    import http.client
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
    try:
        c.request("GET", path, headers=dict(headers))
        r = c.getresponse()
        return r.status, {k.lower(): v for k, v in r.getheaders()}, r.read()
    finally:
        c.close()


def check_packaged_game_hosts_with_the_packaged_page(ctx, deb):
    """The packaged game's own rooms server (--host with no address) finds
    the packaged page: in a network namespace of this test's own, so that
    its port 8000 is nobody else's."""
    if os.geteuid() != 0 or not shutil.which("ip"):
        raise Skip("needs root and ip, for a network namespace")
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        raise Skip("Xvfb or xdotool is not installed")
    root, tree = extracted(ctx, deb)
    ns = "strandor-install-%d" % os.getpid()
    r = run("ip", "netns", "add", ns)
    assert r.returncode == 0, r.stderr
    try:
        run("ip", "netns", "exec", ns, "ip", "link", "set", "lo", "up")
        xdg = os.path.join(ctx.scratch, "host", "data")
        game = ctx.game(os.path.join(ctx.scratch, "host", "home"), "ip",
                        ["netns", "exec", ns, tree.program, "--host"], dict(XDG_DATA_HOME=xdg))
        game.start()
        deadline, address = time.time() + 25, ""
        while time.time() < deadline and not address and game.proc.poll() is None:
            with open(game.stdout_path) as f:
                address = next((line for line in f if line.startswith("ws://")), "")
            time.sleep(0.1)
        assert address, "the game printed no join address: " + game.stderr_text()
        fetch = ("import sys, urllib.request; "
                 "sys.stdout.buffer.write(urllib.request.urlopen('http://127.0.0.1:8000/', timeout=5).read())")
        r = subprocess.run(["ip", "netns", "exec", ns, sys.executable, "-c", fetch], capture_output=True, timeout=20)
        index = open(os.path.join(tree.site, "index.html"), "rb").read()
        assert r.returncode == 0 and r.stdout == index, \
            "the game's server gave %d bytes, not the packaged index.html: %s" % (len(r.stdout), r.stderr.decode())
    finally:
        for g in ctx.games:
            g.close()
        ctx.games = []
        run("ip", "netns", "del", ns)


def check_package_rooms_server(ctx, deb):
    """The packaged server answers --help and, with no --site, serves the
    packaged page over loopback, gzipped to a browser that takes it."""
    root, tree = extracted(ctx, deb)
    r = run(tree.rooms, "--help")
    assert r.returncode == 0 and r.stdout.startswith("Usage: strandor-rooms"), r
    for name in SITE_FILES:
        data = open(os.path.join(tree.site, name), "rb").read()
        assert gzip.decompress(open(os.path.join(tree.site, name + ".gz"), "rb").read()) == data, name
        assert not os.stat(os.path.join(tree.site, name)).st_mode & 0o022, name
    server = subprocess.Popen([tree.rooms, "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, cwd=ctx.scratch)
    try:
        line = server.stdout.readline()      # the one line; the server flushes it at once
        found = re.match(r"strandor-rooms listening on 127\.0\.0\.1:(\d+)$", line.strip())
        assert found, "its line: %r" % line
        port = int(found.group(1))
        index = open(os.path.join(tree.site, "index.html"), "rb").read()
        for path in ("/", "/KOBARI"):
            status, _, body = http_get(port, path)
            assert (status, body) == (200, index), "%s: %d, %d bytes" % (path, status, len(body))
        status, headers, body = http_get(port, "/strandor.wasm", [("Accept-Encoding", "gzip")])
        assert status == 200 and headers.get("content-encoding") == "gzip", (status, headers)
        assert headers.get("content-type") == "application/wasm", headers
        assert body == open(os.path.join(tree.site, "strandor.wasm.gz"), "rb").read()
        server.terminate()
        assert server.wait(timeout=5) == 0, "SIGTERM ends it with status 0"
    finally:
        if server.poll() is None:
            server.kill()
            server.wait()


if __name__ == "__main__":
    sys.exit(main())
