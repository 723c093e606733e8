#!/usr/bin/env python3
"""The window program on an X server (Xvfb) and on Wayland compositors
(headless weston, and GNOME's own, mutter, headless on a bus of its own).

Usage: gtk_test.py CELLORA_GTK CELLORA_SIM [unittest arguments, e.g. X11Test,
       WaylandTest or MutterTest]
       gtk_test.py CELLORA_GTK CELLORA_SIM --screenshots DOCS
The second form takes the pictures of the window for the documentation, in
DOCS: gtk-phone.png (a phone's 360 x 720 at twice the pixels, on X),
gtk-desktop.png and gtk-desktop-dark.png (as it opens on a desktop, on
Wayland, light and dark), gtk-large-text.png (with a font of 15 points) and
gtk-no-battery.png (with no battery to read, on X).

What the window shows is read from the text the program writes after each
frame it draws when CELLORA_DRAWN_TEXT names a file; xdotool clicks, types
and finds windows on X.  Each test gets its own battery folder, runtime
folder (so no other copy is ever found) and display server, which it ends;
the folders are made in $TMPDIR, which the build points into the build tree,
but for a compositor's runtime folder, made short in /tmp and removed with it.
No session bus is reached (its address is set to a socket that does not
exist, so GLib starts none) and accessibility is off (GTK_A11Y=none).
"""

import ctypes
import os
import resource
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "desktop", "tests"))
from world import wait_for, write_battery  # noqa: E402

CELLORA_GTK = None
CELLORA_SIM = None
WAIT_S = 20  # generous: the machine may be busy, and nothing here is timed
TITLE = "Cellora 0.8"
APP_ID = "io.github.cellora.Cellora"


def handset_report(script):
    """The words of the last report the scripted handset shows."""
    out = subprocess.run([CELLORA_SIM, "-"], input=script, capture_output=True,
                         text=True, check=True).stdout
    reports = [r for r in out.split("\n\n") if r.strip()]
    return reports[-1].split()


class Drawn:
    """What the window last drew, parsed: the frame's text, then its '@' lines."""

    def __init__(self, text):
        self.view, self.keys, self.box, self.selection = [], {}, {}, []
        self.title, self.caret, self.frame, self.banner, self.origin, self.thumb = None, None, 0, None, None, None
        at = text.find("@frame ")
        self.text, pixels = text[:at], text[at:]
        for line in pixels.split("\n"):
            kind, _, rest = line[1:].partition(" ")
            if kind == "frame":
                self.frame = int(rest)
            elif kind == "title":
                self.title = rest
            elif kind == "banner":
                self.banner = rest
            elif kind == "line":
                self.view.append(rest)
            elif kind == "selection":
                self.selection.append(tuple(int(v) for v in rest.split()))
            elif kind == "caret":
                self.caret = tuple(int(v) for v in rest.split())
            elif kind == "origin":
                self.origin = tuple(int(v) for v in rest.split())
            elif kind == "thumb":
                self.thumb = tuple(int(v) for v in rest.split())
            elif kind == "key":
                side, x, y, w, h, label = (rest.split(" ", 5) + [""])[:6]
                # Its middle, its label, its height, its left edge and its width.
                self.keys[side] = (int(x) + int(w) // 2, int(y) + int(h) // 2, label, int(h), int(x), int(w))
            elif kind == "box-button":
                x, y, w, h, _ = rest.split(" ", 4)
                self.box["ok"] = (int(x) + int(w) // 2, int(y) + int(h) // 2)
        # A message box up: its caption, its text and its button, last.
        box = re.search(r"(?:^|\n)\n([^\n]*)\n(.*?)\n\[ ([^\n]*) \]\n\n$", self.text, re.S)
        if box:
            self.box.update(caption=box.group(1), text=box.group(2), button=box.group(3))

    def words(self):
        """The words of the view's whole text, as the handset shows it."""
        return self.text.split("\n\n")[0].split() if not self.box else []

class Accessible:
    """The accessible tree a screen reader is given, read over AT-SPI's bus
    with gdbus: a session bus of the test's own, whose at-spi-bus-launcher
    the bus starts as the program asks for it."""

    def __init__(self, test):
        if not (shutil.which("dbus-daemon") and shutil.which("gdbus")
                and os.path.exists("/usr/share/dbus-1/services/org.a11y.Bus.service")):
            test.skipTest("no session bus or AT-SPI bus to read the accessible tree over")
        self.test = test
        out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             env=test.env, capture_output=True, text=True, check=True, timeout=WAIT_S).stdout
        address, pid = out.split()[:2]
        test.addCleanup(os.kill, int(pid), signal.SIGTERM)
        test.env["DBUS_SESSION_BUS_ADDRESS"] = address
        del test.env["GTK_A11Y"]
        self.address = self.app_bus = None

    def call(self, address, *args):
        return subprocess.run(["gdbus", "call", "--address", address, *args], env=self.test.env,
                              capture_output=True, text=True, timeout=WAIT_S).stdout

    def nodes(self):
        """(role, name, description) of each accessible of the program's, in order."""
        if not self.address:
            out = self.call(self.test.env["DBUS_SESSION_BUS_ADDRESS"], "--dest", "org.a11y.Bus",
                            "--object-path", "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress")
            found = re.match(r"\('(.*)',\)", out.strip())
            if not found:
                return []
            self.address = found.group(1)
        found = []

        def get(bus, path, what):
            out = self.call(self.address, "--dest", bus, "--object-path", path, "--method",
                            "org.freedesktop.DBus.Properties.Get", "org.a11y.atspi.Accessible", what)
            value = re.match(r"\(<'(.*)'>,\)", out.strip())
            return value.group(1) if value else ""

        def walk(bus, path):
            role = self.call(self.address, "--dest", bus, "--object-path", path, "--method",
                             "org.a11y.atspi.Accessible.GetRoleName").strip()[2:-3]
            found.append((role, get(bus, path, "Name"), get(bus, path, "Description")))
            children = self.call(self.address, "--dest", bus, "--object-path", path, "--method",
                                 "org.a11y.atspi.Accessible.GetChildren")
            for child_bus, child in re.findall(r"\('([^']*)', (?:objectpath )?'([^']*)'\)", children):
                walk(child_bus, child)
        apps = self.call(self.address, "--dest", "org.a11y.atspi.Registry", "--object-path",
                         "/org/a11y/atspi/accessible/root", "--method", "org.a11y.atspi.Accessible.GetChildren")
        for bus, path in re.findall(r"\('([^']*)', (?:objectpath )?'([^']*)'\)", apps):
            if get(bus, path, "Name") == "Cellora":
                self.app_bus = bus
            walk(bus, path)
        return found

    def said(self):
        """What the program sends a reader from now on, as gdbus monitor
        shows its signals: read() gives all of it so far."""
        monitor = subprocess.Popen(["gdbus", "monitor", "--address", self.address, "--dest", self.app_bus],
                                   env=self.test.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.test.addCleanup(monitor.wait)
        self.test.addCleanup(monitor.kill)
        fd = monitor.stdout.fileno()
        os.set_blocking(fd, False)
        heard = []

        def read():
            try:
                while chunk := os.read(fd, 65536):
                    heard.append(chunk)
            except BlockingIOError:
                pass
            return b"".join(heard).decode(errors="replace")
        time.sleep(0.5)  # the monitor's match rule in place
        return read

    def wait(self, check, what):
        last = [[]]

        def ok():
            last[0] = self.nodes()
            return check(last[0])
        if not wait_for(ok):
            self.test.fail("the accessible tree never had %s; it had:\n%s" % (what, "\n".join(map(str, last[0]))))
        return last[0]


def summary(script):
    """What a screen reader is to hear first of the report the handset shows:
    its first line and the first after it with a time left."""
    out = subprocess.run([CELLORA_SIM, "-"], input=script, capture_output=True, text=True, check=True).stdout
    lines = [line.strip() for line in [r for r in out.split("\n\n") if r.strip()][-1].split("\n") if line.strip()]
    return "%s; %s" % (lines[0], next(line for line in lines[1:] if "left" in line))



class Display:
    """A display server of its own for one test."""

    def __init__(self, root, kind, screen="640x480x24"):
        self.kind = kind
        self.env = {}
        self.runtime = None
        if kind == "x11":
            read, write = os.pipe()
            self.server = subprocess.Popen(
                # Reached by its abstract socket only: no /tmp/.X11-unix.
                ["Xvfb", "-displayfd", str(write), "-screen", "0", screen,
                 "-nolisten", "tcp", "-nolisten", "unix", "-noreset"],
                pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write)
            with os.fdopen(read) as f:
                number = f.readline().strip()
            if not number:
                raise RuntimeError("Xvfb did not start")
            self.env = {"DISPLAY": ":" + number, "GDK_BACKEND": "x11"}
        elif kind == "mutter":
            # GNOME's compositor, headless, on a session bus of its own.
            runtime = self.short_runtime()
            env = dict(os.environ, XDG_RUNTIME_DIR=runtime, HOME=root)
            env.pop("DBUS_SESSION_BUS_ADDRESS", None)
            self.log = open(os.path.join(root, "mutter.log"), "w")
            self.server = subprocess.Popen(
                ["dbus-run-session", "--", "mutter", "--headless", "--wayland", "--no-x11",
                 "--wayland-display=wl-test", "--virtual-monitor", "640x480"],
                env=env, stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
            if not wait_for(lambda: os.path.exists(os.path.join(runtime, "wl-test"))):
                self.stop()
                raise RuntimeError("mutter did not start")
            self.env = {"WAYLAND_DISPLAY": os.path.join(runtime, "wl-test"), "GDK_BACKEND": "wayland"}
        else:
            runtime = self.short_runtime()
            env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
            self.log = open(os.path.join(root, "weston.log"), "w")
            self.server = subprocess.Popen(
                ["weston", "--backend=headless-backend.so", "--use-pixman", "--debug",
                 "--socket=wl-test", "--width=640", "--height=480", "--idle-time=0"],
                env=env, stdout=self.log, stderr=subprocess.STDOUT)
            if not wait_for(lambda: os.path.exists(os.path.join(runtime, "wl-test"))):
                self.stop()
                raise RuntimeError("weston did not start")
            self.env = {"WAYLAND_DISPLAY": os.path.join(runtime, "wl-test"), "GDK_BACKEND": "wayland"}

    def short_runtime(self):
        """A compositor's runtime folder of its own, private, in /tmp: its
        socket's path must fit a socket address (108 bytes) however deep
        the build tree is.  Clients are given the socket's whole path."""
        self.runtime = tempfile.mkdtemp(prefix="cellora-wl-", dir="/tmp")
        return self.runtime

    def stop(self):
        if self.server.poll() is None:
            if self.kind == "mutter":
                # The compositor and its bus with it.
                os.killpg(self.server.pid, signal.SIGTERM)
            else:
                self.server.terminate()
            try:
                self.server.wait(10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
        if self.kind != "x11":
            self.log.close()
        if self.runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)
            self.runtime = None


class WindowTest:
    """The checks both kinds of display share; DISPLAY_KIND says which."""

    DISPLAY_KIND = None
    SCREEN = "640x480x24"

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="cellora-gtk-test-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.supplies = os.path.join(self.root, "power_supply")
        write_battery(self.supplies, 88)
        runtime = os.path.join(self.root, "run")
        os.mkdir(runtime, 0o700)
        self.drawn_path = os.path.join(self.root, "drawn")
        self.display = Display(self.root, self.DISPLAY_KIND, self.SCREEN)
        self.addCleanup(self.display.stop)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "GDK_BACKEND", "GSK_RENDERER")}
        env.update(CELLORA_POWER_SUPPLY=self.supplies, XDG_RUNTIME_DIR=runtime,
                   CELLORA_DRAWN_TEXT=self.drawn_path, GTK_A11Y="none",
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(runtime, "no-bus"),
                   GSETTINGS_BACKEND="memory", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                   # Whatever the toolkit caches or keeps stays in the test's folder.
                   HOME=self.root, XDG_CACHE_HOME=os.path.join(self.root, "cache"),
                   XDG_CONFIG_HOME=os.path.join(self.root, "config"),
                   XDG_DATA_HOME=os.path.join(self.root, "data"))
        env.update(self.display.env)
        self.env = env
        self.procs = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()

    def start(self, *args):
        p = subprocess.Popen([CELLORA_GTK, *args], env=self.env, cwd=self.root, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.procs.append(p)
        return p

    def drawn(self):
        try:
            with open(self.drawn_path) as f:
                return Drawn(f.read())
        except FileNotFoundError:
            return None

    def wait_drawn(self, check, what):
        last = [None]

        def ok():
            last[0] = self.drawn()
            return last[0] is not None and check(last[0])
        if not wait_for(ok):
            self.fail("window never showed %s; last drawn:\n%s" % (
                what, "\n".join(last[0].view) if last[0] else "(nothing)"))
        return last[0]

    def wait_report(self, level):
        return self.wait_drawn(lambda d: ("%d%%" % level) in d.words()[:4], "a report at %d%%" % level)

    def ends_with(self, p, status=0):
        try:
            out, err = p.communicate(timeout=WAIT_S)
        except subprocess.TimeoutExpired:
            p.kill()
            out, err = p.communicate()
            self.fail("still running; stderr:\n" + err)
        self.assertEqual(p.returncode, status, "stderr:\n" + err)
        return err

    # -- The loop's ends: signals, and the display's end. --

    def ends_by_the_toolkit(self, p, or_closes=False):
        """p ended as GTK ends a program whose display went away: a status
        of its own, not a signal (no crash, no core).  or_closes: or it
        closed first, through its own close path (0)."""
        try:
            out, err = p.communicate(timeout=WAIT_S)
        except subprocess.TimeoutExpired:
            p.kill()
            out, err = p.communicate()
            self.fail("still running; stderr:\n" + err)
        self.assertGreaterEqual(p.returncode, 0 if or_closes else 1, "stderr:\n" + err)
        return err

    def ends_soon_after(self, p, sig):
        """sig ends p with 0 within a bound well past the exit guard's
        second, even while the display holds it; a regression fails here
        rather than hanging."""
        p.send_signal(sig)
        try:
            out, err = p.communicate(timeout=5)
        except subprocess.TimeoutExpired:
            p.kill()
            out, err = p.communicate()
            self.fail("still running 5 s after %s; stderr:\n%s" % (sig.name, err))
        self.assertEqual(p.returncode, 0, "stderr:\n" + err)
        return err

    def new_display(self):
        """The test's display server, gone, replaced by a new one."""
        self.display.stop()
        self.display = Display(self.root, self.DISPLAY_KIND, self.SCREEN)
        self.addCleanup(self.display.stop)
        self.env.update(self.display.env)

    def next_copy_starts_normally(self):
        """A copy started now takes over the single-copy socket and lock the
        last one left, and runs as the only one."""
        if os.path.exists(self.drawn_path):
            os.remove(self.drawn_path)
        p = self.start()
        self.wait_report(88)
        p.terminate()
        err = self.ends_with(p)
        self.assertNotIn("does not answer", err)
        self.assertNotIn("already running", err)

    def test_report_as_the_handset_shows_it(self):
        p = self.start()
        drawn = self.wait_report(88)
        self.assertEqual(drawn.title, TITLE)
        self.assertEqual(drawn.words(), handset_report("power 0 88\nshow\n"))
        self.assertEqual(drawn.keys["left"][2], "Refresh")
        p.terminate()
        self.ends_with(p)

    def test_signals_close_it(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal=sig.name):
                if os.path.exists(self.drawn_path):
                    os.remove(self.drawn_path)
                p = self.start()
                self.wait_report(88)
                p.send_signal(sig)
                self.ends_with(p)

    def test_display_going_away_ends_it_and_the_next_copy_starts(self):
        p = self.start()
        self.wait_report(88)
        self.new_display()
        self.ends_by_the_toolkit(p)
        self.next_copy_starts_normally()


class X11Test(WindowTest, unittest.TestCase):
    DISPLAY_KIND = "x11"

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=WAIT_S).stdout.split()

    def windows(self, name):
        return self.xdotool("search", "--onlyvisible", "--name", "^%s$" % re.escape(name))

    def window(self, name):
        found = wait_for(lambda: self.windows(name))
        self.assertTrue(found, "no window named %r" % name)
        return found[0]

    def start_focused(self):
        """The program started, its first report shown, its window given the keyboard."""
        return self.start_focused_at(88)

    def start_focused_at(self, level):
        p = self.start()
        self.wait_report(level)
        window = self.window(TITLE)
        self.xdotool("windowfocus", "--sync", window)
        return p, window

    def click(self, window, x, y):
        self.xdotool("mousemove", "--window", window, str(x), str(y), "click", "1")

    def close_window(self, window):
        """What a window manager does for the close button: WM_DELETE_WINDOW."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                        ("pad", ctypes.c_long * 12)]

        dpy = x11.XOpenDisplay(self.env["DISPLAY"].encode())
        self.assertTrue(dpy)
        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.window = int(window)
        event.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(dpy, int(window), 0, 0, ctypes.byref(event))
        x11.XFlush(dpy)
        x11.XCloseDisplay(dpy)

    def x_property(self, window, name):
        """The first item of a window's CARDINAL property and how many it has;
        (None, 0) while unset."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                           ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                           ctypes.POINTER(ctypes.c_void_p)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        dpy = x11.XOpenDisplay(self.env["DISPLAY"].encode())
        self.assertTrue(dpy)
        kind, size = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        atom = x11.XInternAtom(dpy, name.encode(), 0)
        x11.XGetWindowProperty(dpy, int(window), atom, 0, 1 << 20, 0, 0, ctypes.byref(kind), ctypes.byref(size),
                               ctypes.byref(count), ctypes.byref(after), ctypes.byref(data))
        first = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if count.value else None
        if data:
            x11.XFree(data)
        x11.XCloseDisplay(dpy)
        return first, count.value

    def test_second_launch_hands_its_launchers_token_to_the_first(self):
        first = self.start()
        self.wait_report(88)
        window = self.window(TITLE)
        # A launcher's startup id, which on X carries the time of the click.
        self.env["DESKTOP_STARTUP_ID"] = "launcher-1_TIME4242"
        self.assertIn("; brought it to the front\n", self.ends_with(self.start()))
        self.assertEqual(wait_for(lambda: self.x_property(window, "_NET_WM_USER_TIME")[0] == 4242), True)
        first.terminate()
        self.ends_with(first)

    def test_icon_found_from_the_build_tree(self):
        # Not installed, its icon is the one the build drew beside it.
        icons = os.path.join(os.path.dirname(os.path.dirname(CELLORA_GTK)), "icons", "hicolor")
        if not os.path.isdir(icons):
            self.skipTest("the build drew no icons (no Python at configure time)")
        p = self.start()
        window = self.window(TITLE)
        self.assertTrue(wait_for(lambda: self.x_property(window, "_NET_WM_ICON")[1] > 2))
        p.terminate()
        self.ends_with(p)

    def test_title_and_class(self):
        p = self.start()
        window = self.window(TITLE)
        self.assertEqual(self.xdotool("getwindowname", window), TITLE.split())
        # The launcher's entry matches the window by its class.
        desktop = os.path.join(os.path.dirname(__file__), "..", "..", "..", "packaging", APP_ID + ".desktop")
        with open(desktop) as f:
            wm_class = re.search(r"^StartupWMClass=(.*)$", f.read(), re.M).group(1)
        self.assertIn(window, self.xdotool("search", "--onlyvisible", "--class", "^%s$" % wm_class))
        p.terminate()
        self.ends_with(p)

    def test_refresh_key_and_f1_each_refresh(self):
        p = self.start()
        drawn = self.wait_report(88)
        window = self.window(TITLE)
        write_battery(self.supplies, 80)
        x, y = drawn.keys["left"][:2]
        self.click(window, x, y)
        drawn = self.wait_report(80)
        self.assertEqual(drawn.words(), handset_report("power 0 88\nshow\npower 0 80\nkey left\nshow\n"))
        write_battery(self.supplies, 70)
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "F1")
        self.wait_report(70)
        p.terminate()
        self.ends_with(p)

    def test_no_battery_said_once_on_standard_error(self):
        folder = os.path.join(self.root, "none")
        self.env["CELLORA_POWER_SUPPLY"] = folder
        p = self.start()
        drawn = self.wait_report(255)
        # Said in the window too: where it looked, why, and what is unknown.
        self.assertEqual(drawn.banner, "Found no battery in %s (No such file or directory); the battery level "
                                       "is unknown (255), and so are the times left." % folder)
        window = self.window(TITLE)
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "F1")  # a second reading, which says nothing more
        write_battery(folder, 70)
        self.xdotool("key", "F1")  # a third, shown: the ones before it were read
        self.assertIsNone(self.wait_report(70).banner)
        p.terminate()
        err = self.ends_with(p)
        self.assertEqual(err, "cellora-gtk: found no battery in %s (No such file or directory); "
                              "the battery level is unknown (255)\n" % folder)

    def test_help_and_version_answer_before_anything_starts(self):
        for arg, first in (("--help", "usage: cellora-gtk [--help | --version]"), ("--version", "cellora-gtk 0.8\n")):
            with self.subTest(arg=arg):
                run = subprocess.run([CELLORA_GTK, "--fail=view", arg], env=self.env, capture_output=True,
                                     text=True, timeout=WAIT_S)
                self.assertEqual((run.returncode, run.stderr), (0, ""))
                self.assertTrue(run.stdout.startswith(first), run.stdout)
                with open("/dev/full", "w") as full:
                    run = subprocess.run([CELLORA_GTK, arg], env=self.env, stdout=full, stderr=subprocess.PIPE,
                                         text=True, timeout=WAIT_S)
                self.assertEqual((run.returncode, run.stderr),
                                 (1, "cellora-gtk: can't write to standard output: No space left on device\n"))
        usage = subprocess.run([CELLORA_GTK, "--help"], env=self.env, capture_output=True, text=True).stdout
        for line in ("  Esc ", "\n  --fail=menubar ", "\n  --fail=view ", "\n  CELLORA_POWER_SUPPLY ",
                     "\n  XDG_RUNTIME_DIR ", "\n  GSK_RENDERER "):
            self.assertIn(line, usage)
        # Nothing was drawn, and no copy was registered.
        self.assertIsNone(self.drawn())
        self.assertEqual(os.listdir(self.env["XDG_RUNTIME_DIR"]), [])

    def test_too_few_descriptors_is_said_not_a_crash(self):
        # The toolkit traps when it can't make its own descriptors.
        def few():
            resource.setrlimit(resource.RLIMIT_NOFILE, (8, 8))
        run = subprocess.run([CELLORA_GTK], env=self.env, capture_output=True, text=True, timeout=WAIT_S,
                             preexec_fn=few)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertIn("cellora-gtk: too few file descriptors left to open a window (the limit is 8", run.stderr)

    def test_soft_keys_are_touch_sized_and_a_blank_one_is_blank(self):
        p = self.start()
        drawn = self.wait_report(88)
        window = self.window(TITLE)
        width = self.geometry(window)[0]
        # The left key at the left end, as wide as its label needs; the
        # blank right one not there at all.
        label, height, x, key_width = drawn.keys["left"][2:]
        self.assertEqual(label, "Refresh")
        self.assertGreaterEqual(height, 44)
        self.assertLess(x, 16)
        self.assertLess(key_width, width // 3)
        self.assertNotIn("right", drawn.keys)
        # A click where a right key would be does nothing.
        write_battery(self.supplies, 80)
        self.click(window, width - 30, drawn.keys["left"][1])
        time.sleep(1)
        self.assertIn("88%", self.drawn().words()[:4])
        p.terminate()
        self.ends_with(p)

    def geometry(self, window):
        """The window's width and height on the X server."""
        out = " ".join(self.xdotool("getwindowgeometry", window))
        return tuple(int(v) for v in re.search(r"Geometry: (\d+)x(\d+)", out).groups())

    def test_size_the_user_gave_kept_for_the_next_start(self):
        state = os.path.join(self.root, ".local", "state", "cellora", "window")

        def opened():
            p = self.start()
            self.wait_report(88)
            window = self.window(TITLE)
            self.assertTrue(wait_for(lambda: self.geometry(window)[1] > 100))
            return p, window

        def closed(p, window):
            self.close_window(window)
            self.ends_with(p)
        p, window = opened()
        fitted = self.geometry(window)
        closed(p, window)
        # Left at its fitted size, it keeps nothing.
        self.assertFalse(os.path.exists(state))
        p, window = opened()
        self.xdotool("windowsize", "--sync", window, "500", "400")
        self.assertTrue(wait_for(lambda: self.geometry(window) == (500, 400)))
        time.sleep(0.5)  # the toolkit takes the new size in
        closed(p, window)
        with open(state) as f:
            self.assertEqual(f.read(), "500 400\n")
        for name, text, size in (("kept", None, (500, 400)), ("garbled", "500 x\n", fitted),
                                 ("too large", "99999 400\n", fitted), ("too long", "500 400\n" * 20, fitted),
                                 ("a folder", "", fitted)):
            with self.subTest(file=name):
                if name == "a folder":
                    if os.path.exists(state):
                        os.remove(state)
                    os.mkdir(state)
                elif text is not None:
                    with open(state, "w") as f:
                        f.write(text)
                if os.path.exists(self.drawn_path):
                    os.remove(self.drawn_path)
                p, window = opened()
                self.assertEqual(self.geometry(window), size)
                p.terminate()
                self.ends_with(p)

    def test_never_smaller_than_the_reports_first_lines(self):
        p = self.start()
        whole = self.wait_report(88)
        window = self.window(TITLE)
        hints = subprocess.run(["xprop", "-id", window, "WM_NORMAL_HINTS"], env=self.env, capture_output=True,
                               text=True, timeout=WAIT_S).stdout
        width, height = (int(v) for v in re.search(r"minimum size: (\d+) by (\d+)", hints).groups())
        self.assertGreaterEqual(width, 300)
        # Forced smaller all the same, the view keeps three lines, its top ones.
        self.xdotool("windowsize", "--sync", window, "242", "150")
        low = self.wait_drawn(lambda d: d.view != whole.view, "fewer lines in sight")
        self.assertGreaterEqual(len(low.view), 3)
        p.terminate()
        self.ends_with(p)

    def test_screen_reader_hears_the_level_and_the_time_left_first(self):
        tree = Accessible(self)
        p, window = self.start_focused()
        report = ("text box", "Report", summary("power 0 88\nshow\n"))
        # The one soft key with a label, said with its keyboard key; the
        # blank one is not there at all.
        key = ("button", "Refresh", "Refresh (F1)")
        nodes = tree.wait(lambda n: report in n and key in n, "the report described by its level and time left")
        self.assertEqual([n for n in nodes if n[0] == "button" and not n[1].strip()], [])
        self.assertEqual([n[1] for n in nodes if n[0] == "button"].count("Refresh"), 1)
        # A refresh asked for with the report focused: its new level said,
        # announced (GTK 4.14 and later) or as the report's new description.
        heard = tree.said()
        write_battery(self.supplies, 80)
        self.xdotool("key", "F1")
        self.wait_report(80)
        told = summary("power 0 88\nshow\npower 0 80\nkey left\nshow\n")
        self.assertTrue(wait_for(lambda: told in heard()), "never said %r; said:\n%s" % (told, heard()))
        p.terminate()
        self.ends_with(p)

    def test_no_battery_banner_is_an_alert(self):
        tree = Accessible(self)
        self.env["CELLORA_POWER_SUPPLY"] = os.path.join(self.root, "none")
        p = self.start()
        banner = self.wait_report(255).banner
        nodes = tree.wait(lambda n: any(role == "alert" for role, _, _ in n), "an alert")
        at = next(i for i, n in enumerate(nodes) if n[0] == "alert")
        self.assertIn(("label", banner, ""), nodes[at + 1:at + 3])
        p.terminate()
        self.ends_with(p)

    def test_selection_is_the_primary_selection(self):
        p, window = self.start_focused()
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XInternAtom.restype = x11.XGetSelectionOwner.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        def primary_owned():
            dpy = x11.XOpenDisplay(self.env["DISPLAY"].encode())
            owner = x11.XGetSelectionOwner(dpy, x11.XInternAtom(dpy, b"PRIMARY", 0))
            x11.XCloseDisplay(dpy)
            return owner != 0
        self.assertFalse(primary_owned())
        self.xdotool("key", "ctrl+a")
        self.assertTrue(wait_for(primary_owned), "the selection was not made the primary selection")
        p.terminate()
        self.ends_with(p)

    def test_battery_gone_while_running_is_said_as_at_start(self):
        write_battery(self.supplies, 31)
        p, window = self.start_focused_at(31)
        shutil.rmtree(self.supplies)
        self.xdotool("key", "F1")
        drawn = self.wait_drawn(lambda d: d.banner, "the banner")
        self.assertEqual(drawn.banner, "The battery is gone; the level shown is the last one read.")
        write_battery(self.supplies, 30)
        self.xdotool("key", "F1")
        self.assertIsNone(self.wait_report(30).banner)
        p.terminate()
        self.ends_with(p)

    def test_gnome_keys_refresh_and_close(self):
        for keys in (["F5"], ["ctrl+r"]):
            with self.subTest(keys=keys):
                write_battery(self.supplies, 88)
                p = self.start()
                self.wait_report(88)
                window = self.window(TITLE)
                self.xdotool("windowfocus", "--sync", window)
                write_battery(self.supplies, 61)
                self.xdotool("key", *keys)
                self.wait_report(61)
                p.terminate()
                self.ends_with(p)
        for key in ("ctrl+q", "ctrl+w"):
            with self.subTest(key=key):
                p = self.start()
                self.wait_report(61)
                window = self.window(TITLE)
                self.xdotool("windowfocus", "--sync", window)
                self.xdotool("key", key)
                self.ends_with(p)

    def test_select_with_keys_pointer_and_all(self):
        p, window = self.start_focused()
        drawn = self.drawn()
        x, y, line = drawn.origin
        cases = (
            # The first line's first word, dragged over with the pointer.
            ("drag", lambda: self.xdotool("mousemove", "--window", window, str(x + 1), str(y + line // 2),
                                          "mousedown", "1", "mousemove", "--window", window, str(x + 60),
                                          str(y + line // 2), "mouseup", "1"),
             lambda d: d.selection and d.selection[0][0] == 0 and d.selection[0][1] == 0),
            # Shift with Down from the start of the text: the first line.
            ("shift", lambda: self.xdotool("key", "ctrl+Home", "Home", "shift+Down"),
             lambda d: d.selection and d.selection[0][:2] == (0, 0)),
            ("all", lambda: self.xdotool("key", "ctrl+a"),
             lambda d: len(d.selection) == len(d.view)),
        )
        for name, do, selected in cases:
            with self.subTest(how=name):
                self.xdotool("key", "Right")  # no selection to start from
                self.wait_drawn(lambda d: not d.selection, "no selection")
                do()
                self.wait_drawn(selected, "the selection")
        if shutil.which("xclip"):
            self.xdotool("key", "ctrl+c")
            copied = wait_for(lambda: subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env,
                                                     capture_output=True, text=True, timeout=WAIT_S).stdout)
            self.assertEqual(copied.split(), handset_report("power 0 88\nshow\n"))
        p.terminate()
        self.ends_with(p)

    def test_tab_reaches_the_soft_keys(self):
        p, window = self.start_focused()
        write_battery(self.supplies, 57)
        # From the view to Refresh, which Return then presses.
        self.xdotool("key", "Tab", "Return")
        self.wait_report(57)
        p.terminate()
        self.ends_with(p)

    def test_context_menu_selects_all(self):
        p, window = self.start_focused()
        drawn = self.drawn()
        x, y, line = drawn.origin
        self.xdotool("mousemove", "--window", window, str(x + 10), str(y + line), "click", "3")
        # The menu's own window: Copy (greyed, nothing is selected) above
        # Select All.
        menus = wait_for(lambda: [w for w in self.xdotool("search", "--onlyvisible", "--class", "^Cellora$")
                                  if w != window])
        self.assertTrue(menus, "no menu")
        geometry = dict(re.findall(r"(\w+)=(\d+)", " ".join(self.xdotool("getwindowgeometry", "--shell",
                                                                          menus[0]))))
        self.xdotool("mousemove", str(int(geometry["X"]) + int(geometry["WIDTH"]) // 2),
                     str(int(geometry["Y"]) + int(geometry["HEIGHT"]) * 3 // 4), "click", "1")
        self.wait_drawn(lambda d: d.selection and len(d.selection) == len(d.view), "the whole text selected")
        p.terminate()
        self.ends_with(p)

    def test_whole_report_in_sight_at_large_text(self):
        # A font of 15 points, the desktop's setting as GTK reads it.
        settings = os.path.join(self.env["XDG_CONFIG_HOME"], "gtk-4.0")
        os.makedirs(settings)
        with open(os.path.join(settings, "settings.ini"), "w") as f:
            f.write("[Settings]\ngtk-font-name=Sans 15\n")
        p = self.start()
        drawn = self.wait_report(88)
        self.assertGreater(drawn.origin[2], 20, "the font was not taken")
        self.assertEqual(" ".join(drawn.view).split(), drawn.words())
        p.terminate()
        self.ends_with(p)

    def test_typed_text_shows_until_the_next_refresh(self):
        p, window = self.start_focused()
        self.xdotool("type", "--delay", "20", "Zebra")
        self.wait_drawn(lambda d: "Zebra" in " ".join(d.view), "the typed text")
        self.xdotool("key", "F1")
        drawn = self.wait_drawn(lambda d: "Zebra" not in " ".join(d.view) and d.view, "the text wiped")
        self.assertEqual(drawn.words(), handset_report("power 0 88\nshow\n"))
        p.terminate()
        self.ends_with(p)

    def test_click_places_the_caret_and_the_wheel_scrolls(self):
        p, window = self.start_focused()
        # At the start of the second line.
        first_line = self.drawn().view[0]
        x, y, line = self.drawn().origin
        self.click(window, x + 1, y + line + line // 2)
        drawn = self.wait_drawn(lambda d: d.caret == (1, 0), "the caret at the second line's start")
        self.xdotool("key", "End", *["Return"] * 12)
        # The caret went down past the view's last row: the view followed.
        drawn = self.wait_drawn(lambda d: d.caret and d.caret[0] == len(d.view) - 1 and d.view[0] != first_line,
                                "the new lines")
        last = drawn.view[0]
        self.xdotool("mousemove", "--window", window, "100", "100", "click", "4", "click", "4")
        self.wait_drawn(lambda d: d.view and d.view[0] != last, "the view scrolled up")
        self.xdotool("mousemove", "--window", window, "100", "100", "click", "5", "click", "5")
        self.wait_drawn(lambda d: d.view and d.view[0] == last, "the view scrolled back")
        p.terminate()
        self.ends_with(p)

    def start_lowered(self):
        """The program started, its window then made lower than the report:
        the process, the window, what it drew first and what it drew then."""
        p = self.start()
        whole = self.wait_report(88)
        window = self.window(TITLE)
        self.xdotool("windowsize", "--sync", window, "360", "200")
        low = self.wait_drawn(lambda d: 0 < len(d.view) < len(whole.view), "fewer lines in sight")
        return p, window, whole, low

    def test_scroll_bar_dragged_scrolls_the_view(self):
        # The report's last lines in sight, the bar shown as the pointer
        # comes over the view.
        p, window, whole, low = self.start_lowered()
        self.assertNotEqual(low.view, whole.view[:len(low.view)])
        self.xdotool("mousemove", "--window", window, "100", "100")
        x, y, width, height = self.wait_drawn(lambda d: d.thumb, "the scroll bar").thumb
        # The thumb pulled past each end of the track: the view follows to
        # the report's first lines, and back to its last.
        for name, by, lines in (("up", -300, whole.view[:len(low.view)]), ("down", 300, low.view)):
            with self.subTest(drag=name):
                self.xdotool("mousemove", "--window", window, str(x + width // 2), str(y + height // 2),
                             "mousedown", "1", "mousemove", "--window", window, str(x + width // 2),
                             str(y + height // 2 + by // 2), "mousemove", "--window", window,
                             str(x + width // 2), str(y + height // 2 + by), "mouseup", "1")
                self.wait_drawn(lambda d: d.view == lines, "the view at its %s end" % name)
                x, y, width, height = self.wait_drawn(lambda d: d.thumb, "the scroll bar").thumb
        p.terminate()
        self.ends_with(p)

    def test_ctrl_question_lists_the_keys(self):
        p, window = self.start_focused()

        def listed():
            return [w for w in self.xdotool("search", "--onlyvisible", "--class", "^Cellora$") if w != window]
        # Shown, closed with Esc, and shown again.
        for _ in range(2):
            self.xdotool("key", "ctrl+question")
            shown = wait_for(listed)
            self.assertTrue(shown, "no list of the keys")
            # As narrow as a phone, so that its close button is on the screen.
            self.assertTrue(wait_for(lambda: self.geometry(shown[0])[0] > 1))
            self.assertLessEqual(self.geometry(shown[0])[0], 360)
            self.xdotool("windowfocus", "--sync", shown[0])
            self.xdotool("key", "Escape")
            self.assertTrue(wait_for(lambda: not listed()), "the list stayed")
            self.xdotool("windowfocus", "--sync", window)
        self.assertIsNone(p.poll())
        p.terminate()
        self.ends_with(p)

    def test_primary_menu_opens_the_about_box_and_the_keys(self):
        p, window = self.start_focused()
        # F10 opens the header bar's menu: Keyboard Shortcuts above About Cellora.
        for name, at in (("About Cellora", 3), ("Keyboard Shortcuts", 1)):
            with self.subTest(item=name):
                self.xdotool("windowfocus", "--sync", window)
                self.xdotool("key", "F10")
                menus = wait_for(lambda: [w for w in self.xdotool("search", "--onlyvisible", "--class", "^Cellora$")
                                          if w != window])
                self.assertTrue(menus, "no menu")
                geometry = dict(re.findall(r"(\w+)=(\d+)", " ".join(self.xdotool("getwindowgeometry", "--shell",
                                                                                  menus[0]))))
                self.xdotool("mousemove", str(int(geometry["X"]) + int(geometry["WIDTH"]) // 2),
                             str(int(geometry["Y"]) + int(geometry["HEIGHT"]) * at // 4), "click", "1")
                shown = wait_for(lambda: self.windows(name))
                self.assertTrue(shown, "no %s window" % name)
                self.xdotool("windowfocus", "--sync", shown[0])
                self.xdotool("key", "Escape")
                self.assertTrue(wait_for(lambda: not self.windows(name)), "the %s window stayed" % name)
        self.assertIsNone(p.poll())
        p.terminate()
        self.ends_with(p)

    def test_close_button_ends_it_with_0(self):
        p = self.start()
        self.wait_report(88)
        self.close_window(self.window(TITLE))
        self.ends_with(p)

    def test_another_client_destroying_its_window_ends_it_and_the_next_copy_starts(self):
        # The window itself, at rest and while it draws (its caret blinking),
        # and the toolkit's hidden leader window, named after the program:
        # the program closes, unless the toolkit, finding its window gone,
        # ends it first; it never aborts.
        for which, keys in (("at rest", []), ("drawing", ["Down", "Up"]), ("leader", None)):
            with self.subTest(which=which):
                p = self.start()
                self.wait_report(88)
                window = self.window(TITLE)
                if keys:
                    self.xdotool("windowfocus", "--sync", window)
                    self.xdotool("key", *keys)
                if keys is None:
                    window = self.xdotool("search", "--name", "^Cellora$")[0]
                self.xdotool("windowclose", window)
                err = self.ends_by_the_toolkit(p, or_closes=True)
                if p.returncode == 0:
                    self.assertIn("the window was destroyed by another program; closing", err)
                self.next_copy_starts_normally()

    def test_second_launch_raises_the_first(self):
        first = self.start()
        self.wait_report(88)
        second = self.start()
        err = self.ends_with(second)
        self.assertRegex(err, r"Cellora 0\.8 is already running in a window \(process %d\)" % first.pid)
        self.assertEqual(len(self.windows(TITLE)), 1)
        self.assertIsNone(first.poll())
        first.terminate()
        self.ends_with(first)

    def test_resized_window_gives_the_view_its_new_size(self):
        # Lower than the report: fewer lines in sight, the caret's (the
        # report's last) among them, as the view keeps the caret in sight.
        p, window, whole, low = self.start_lowered()
        self.assertEqual(low.view, whole.view[-len(low.view):])
        # Wider and taller: the whole report again, its column centred.
        self.xdotool("windowsize", "--sync", window, "900", "600")
        grown = self.wait_drawn(lambda d: d.view[:len(whole.view)] == whole.view and d.origin[0] > whole.origin[0],
                                "the whole report again, centred")
        self.assertEqual(grown.words(), whole.words())
        p.terminate()
        self.ends_with(p)

    def test_quiet_without_a_session_bus(self):
        # No bus at all, and accessibility left to the program.
        for name in ("DBUS_SESSION_BUS_ADDRESS", "GTK_A11Y"):
            del self.env[name]
        first = self.start()
        self.wait_report(88)
        err = self.ends_with(self.start())
        # With no launcher's token the desktop may leave it behind: what was
        # done is said, not what was hoped for.
        self.assertEqual(err, "cellora-gtk: Cellora 0.8 is already running in a window (process %d); "
                              "asked it to come to the front (the desktop may show it as ready instead)\n"
                         % first.pid)
        first.terminate()
        self.assertEqual(self.ends_with(first), "")

    def test_a_terminal_copy_and_a_window_copy_find_each_other(self):
        cellora = os.path.join(os.path.dirname(CELLORA_SIM), "cellora")
        log = open(os.path.join(self.root, "log"), "w")
        self.addCleanup(log.close)

        def terminal_copy():
            p = subprocess.Popen([cellora], env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                 stderr=subprocess.PIPE, text=True)
            self.procs.append(p)
            return p
        window = self.start()
        self.wait_report(88)
        err = self.ends_with(terminal_copy())
        self.assertIn("Cellora 0.8 is already running in a window (process %d)" % window.pid, err)
        window.terminate()
        self.ends_with(window)

        terminal = terminal_copy()
        self.assertTrue(wait_for(lambda: os.path.getsize(log.name) > 0), "the terminal copy wrote no report")
        err = self.ends_with(self.start())
        self.assertIn("Cellora 0.8 is already running and writing its reports to %s (process %d)"
                      % (log.name, terminal.pid), err)
        terminal.terminate()
        self.ends_with(terminal)

    def test_failure_box_ok_closes_the_program(self):
        for fault in ("--fail=menubar", "--fail=view"):
            with self.subTest(fault=fault):
                if os.path.exists(self.drawn_path):
                    os.remove(self.drawn_path)
                p = self.start(fault)
                drawn = self.wait_drawn(lambda d: d.box.get("ok", (0, 0)) != (0, 0), "the failure box")
                self.assertIn("could not set up its window", drawn.box["text"])
                dialog = self.window(drawn.box["caption"])
                # A click that comes before the dialog has taken its place
                # on the server is lost: clicked again until it ends.
                for _ in range(10):
                    self.click(dialog, *drawn.box["ok"])
                    if wait_for(lambda: p.poll() is not None, 1):
                        break
                self.ends_with(p)

    # -- Signals while the display holds the toolkit. --

    def test_signal_ends_it_while_the_display_does_not_answer(self):
        # A server that takes the connection and never says a word, as X
        # display :N (its abstract socket, on a number no server has) and as
        # a Wayland socket: the toolkit waits in its first round trip for ever.
        folder = tempfile.mkdtemp(prefix="cellora-mute-", dir="/tmp")  # a socket's path is short
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        x_server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(x_server.close)
        for number in range(5000 + os.getpid() % 1000, 7000):
            try:
                x_server.bind("\0/tmp/.X11-unix/X%d" % number)
                break
            except OSError:
                continue
        wayland_server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(wayland_server.close)
        wayland_server.bind(os.path.join(folder, "mute"))
        env = {k: v for k, v in self.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "GDK_BACKEND")}
        for variable, value, backend, server in (
                ("DISPLAY", ":%d" % number, "x11", x_server),
                ("WAYLAND_DISPLAY", os.path.join(folder, "mute"), "wayland", wayland_server)):
            with self.subTest(display=variable):
                server.listen(8)
                server.settimeout(WAIT_S)
                self.env = dict(env, **{variable: value, "GDK_BACKEND": backend})
                p = self.start()
                try:
                    connection, _ = server.accept()
                except socket.timeout:
                    p.kill()
                    self.fail("never connected; stderr:\n" + p.communicate()[1])
                self.addCleanup(connection.close)
                # Held: it neither started nor gave up.
                self.assertFalse(wait_for(lambda: p.poll() is not None, 1), "it gave up")
                self.ends_soon_after(p, signal.SIGTERM)

    def test_signal_ends_it_while_the_x_server_is_stopped(self):
        p = self.start()
        self.wait_report(88)
        self.display.server.send_signal(signal.SIGSTOP)
        try:
            self.ends_soon_after(p, signal.SIGTERM)
        finally:
            self.display.server.send_signal(signal.SIGCONT)


class WaylandTest(WindowTest, unittest.TestCase):
    DISPLAY_KIND = "wayland"

    def test_text_scale_changes_reach_the_report(self):
        # The desktop's text scale, as GTK reads it on Wayland, changed
        # while the program runs.
        schemas = os.environ.get("XDG_DATA_DIRS", "/usr/local/share:/usr/share").split(":")
        if not any(os.path.exists(os.path.join(d, "glib-2.0", "schemas", "org.gnome.desktop.interface.gschema.xml"))
                   for d in schemas):
            self.skipTest("the desktop's settings schemas (gsettings-desktop-schemas) are not installed")
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
        os.makedirs(folder)
        keyfile = os.path.join(folder, "keyfile")

        def scale(factor):
            with open(keyfile + ".new", "w") as f:
                f.write("[org/gnome/desktop/interface]\ntext-scaling-factor=%s\n" % factor)
            os.rename(keyfile + ".new", keyfile)
        scale(1.0)
        self.env["GSETTINGS_BACKEND"] = "keyfile"
        p = self.start()
        drawn = self.wait_report(88)
        words, height = drawn.words(), drawn.origin[2]
        # Larger text: taller lines, and the window fitted to them again,
        # the whole report in sight.
        scale(1.25)
        drawn = self.wait_drawn(lambda d: d.origin[2] > height and " ".join(d.view).split() == words,
                                "the whole report laid out anew")
        # Larger than the screen allows: the report's top stays in sight.
        height = drawn.origin[2]
        scale(3.0)
        drawn = self.wait_drawn(lambda d: d.origin[2] > height and 0 < len(d.view) < len(words), "fewer lines")
        self.assertEqual(drawn.view[0].split(), words[:len(drawn.view[0].split())])
        p.terminate()
        self.ends_with(p)

    def test_known_to_the_desktop_by_its_id(self):
        # The compositor matches the window to the launcher's entry by its app id.
        self.env["WAYLAND_DEBUG"] = "client"
        p = self.start()
        self.wait_report(88)
        p.terminate()
        ids = re.findall(r'xdg_toplevel[@#]\d+\.set_app_id\("([^"]*)"\)', self.ends_with(p))
        self.assertTrue(ids)
        self.assertEqual(ids[-1], APP_ID)


class MutterTest(WindowTest, unittest.TestCase):
    """Under GNOME's own compositor, which grants focus only with a valid
    activation token."""

    DISPLAY_KIND = "mutter"

    def test_first_copy_presents_its_window_with_the_second_launchs_token(self):
        # Without a seat, no window of a headless compositor ever has the
        # keyboard: what is checked is the request that asks for it.
        self.env["WAYLAND_DEBUG"] = "client"
        first = self.start()
        self.wait_report(88)
        del self.env["WAYLAND_DEBUG"]
        self.env["XDG_ACTIVATION_TOKEN"] = "launcher-token-7"
        self.ends_with(self.start())
        first.terminate()
        err = self.ends_with(first)
        self.assertRegex(err, r'xdg_activation_v1[@#]\d+\.activate\("launcher-token-7", wl_surface[@#]\d+\)')


def take_screenshots(docs):
    """The pictures, taken with the tests' displays and helpers."""

    class Shots(X11Test):
        def runTest(self):
            pass

    def on(kind, screen, take, settings="", desktop=""):
        shots = Shots()
        shots.DISPLAY_KIND, shots.SCREEN = kind, screen
        shots.setUp()
        try:
            if settings:
                folder = os.path.join(shots.env["XDG_CONFIG_HOME"], "gtk-4.0")
                os.makedirs(folder)
                with open(os.path.join(folder, "settings.ini"), "w") as f:
                    f.write("[Settings]\n" + settings)
            if desktop:
                # The desktop's own settings, which GTK reads on Wayland.
                folder = os.path.join(shots.env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
                os.makedirs(folder)
                with open(os.path.join(folder, "keyfile"), "w") as f:
                    f.write("[org/gnome/desktop/interface]\n" + desktop)
                shots.env["GSETTINGS_BACKEND"] = "keyfile"
            take(shots)
        finally:
            shots.tearDown()
            shots.doCleanups()

    def x_shot(self, window, name):
        xwd = subprocess.run(["xwd", "-id", window, "-silent"], env=self.env, capture_output=True, check=True)
        pnm = subprocess.run(["xwdtopnm"], input=xwd.stdout, capture_output=True, check=True)
        with open(os.path.join(docs, name), "wb") as f:
            f.write(subprocess.run(["pnmtopng"], input=pnm.stdout, capture_output=True, check=True).stdout)

    def phone(self):
        # A phone's 360 x 720 logical pixels at twice the pixels, on X.
        self.env["GDK_SCALE"] = "2"
        p = self.start()
        self.wait_report(88)
        window = self.window(TITLE)
        self.xdotool("windowsize", window, "720", "1440")
        self.wait_drawn(lambda d: d.keys.get("left", (0, 0))[1] > 600, "the phone's size")
        self.xdotool("windowfocus", "--sync", window)
        time.sleep(1)  # the soft keys' last paint
        x_shot(self, window, "gtk-phone.png")
        p.terminate()
        self.ends_with(p)

    def desktop(name):
        def take(self):
            # The window as it opens on a desktop, with weston's own shell.
            p = self.start()
            self.wait_report(88)
            time.sleep(1)  # the compositor's last repaint
            shots = os.path.join(self.root, "shots")
            os.mkdir(shots)
            subprocess.run(["weston-screenshooter"], cwd=shots, env=self.env, check=True)
            shutil.move(os.path.join(shots, os.listdir(shots)[0]), os.path.join(docs, name))
            p.terminate()
            self.ends_with(p)
        return take

    def no_battery(self):
        # As it opens where there is no battery (a desktop, a VM), on X; the
        # folder named as the program's folder of its own, with a charger only.
        supplies = os.path.join("sys", "class", "power_supply")
        for name, text in (("AC/type", "Mains\n"), ("AC/online", "1\n")):
            os.makedirs(os.path.dirname(os.path.join(self.root, supplies, name)), exist_ok=True)
            with open(os.path.join(self.root, supplies, name), "w") as f:
                f.write(text)
        self.env["CELLORA_POWER_SUPPLY"] = supplies
        p = self.start()
        self.wait_report(255)
        window = self.window(TITLE)
        time.sleep(1)
        x_shot(self, window, "gtk-no-battery.png")
        p.terminate()
        self.ends_with(p)

    on("x11", "800x1600x24", phone)
    on("wayland", None, desktop("gtk-desktop.png"))
    on("wayland", None, desktop("gtk-desktop-dark.png"), "gtk-application-prefer-dark-theme=1\n")
    on("wayland", None, desktop("gtk-large-text.png"), desktop="text-scaling-factor=1.5\n")
    on("x11", "640x480x24", no_battery)


def main():
    global CELLORA_GTK, CELLORA_SIM
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    CELLORA_GTK, CELLORA_SIM = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if sys.argv[3:4] == ["--screenshots"] and len(sys.argv) == 5:
        take_screenshots(os.path.abspath(sys.argv[4]))
        return
    needed = {"X11Test": ["Xvfb", "xdotool"], "WaylandTest": ["weston"],
              "MutterTest": ["mutter", "dbus-run-session"]}
    wanted = sys.argv[3:] or list(needed)
    missing = [tool for suite in wanted for tool in needed.get(suite.split(".")[0], [])
               if not shutil.which(tool)]
    if missing:
        print("not installed: " + " ".join(missing))
        sys.exit(77)
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]])


if __name__ == "__main__":
    main()
