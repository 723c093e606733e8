#!/usr/bin/env python3
"""The window program in the phone shell: the shell and its compositor run
headless in a Debian 13 root (make_root.sh makes it once and keeps it), at a
phone's 360 x 720 logical pixels at scale 2; the program runs there from
this machine's build.

Usage: phosh_test.py ROOT CELLORA_GTK CELLORA_SIM [unittest arguments]
       phosh_test.py ROOT CELLORA_GTK CELLORA_SIM --screenshots DOCS
The second form takes the pictures for the documentation: DOCS/gtk-phosh.png
and DOCS/gtk-phosh-dark.png (the window, light and dark), and
DOCS/gtk-phosh-calculator.png and DOCS/gtk-phosh-calculator-dark.png (a
stock application in the same shell, to set beside it).

Each command runs in the root in a mount namespace of its own
(scripts/debian-root.sh); they meet through a session folder bound into each
at /mnt/session, which holds the display's and the bus's sockets, the home,
the battery folder and what the window drew.  The session runs in a process
namespace of its own, which the programs join, so that nothing it started
outlives it.  Keys are typed with wtype, the screen is taken with grim; the
compositor's headless output takes no pointer.  Exits 77 (skipped), saying
why, where no root can be made or run.
"""

import contextlib
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.join(SOURCE, "platform", "gtk", "tests"))
import gtk_test  # noqa: E402  the window tests' helpers
from gtk_test import TITLE, WAIT_S, handset_report, wait_for, write_battery  # noqa: E402

ROOT = CELLORA_GTK = None
DEBIAN_ROOT = os.path.join(SOURCE, "scripts", "debian-root.sh")
SESSION = "/mnt/session"  # the session folder, inside the root
PROGRAM = "/mnt/program"  # the folder of the program from this machine's build
# The phone's screen in logical pixels, as the compositor's settings for its
# headless output give it (720 x 1440 pixels at scale 2).
PHONE = (360, 720)


class Session:
    """The shell and its compositor, headless, in the root."""

    def __init__(self, color_scheme="default"):
        self.dir = tempfile.mkdtemp(prefix="cellora-phosh-")
        os.mkdir(os.path.join(self.dir, "run"), 0o700)
        os.mkdir(os.path.join(self.dir, "home"))
        self.binds = "%s:%s %s:%s %s:/mnt/scripts" % (
            self.dir, SESSION, os.path.dirname(CELLORA_GTK), PROGRAM, HERE)
        self.log = open(os.path.join(self.dir, "session.log"), "w")
        # --kill-child: the namespace, and all in it, ends with this process,
        # which ends with the test, however the test ends.
        self.server = subprocess.Popen(
            ["unshare", "--pid", "--kill-child", *self.command(
                {}, "/bin/bash", "/mnt/scripts/session.sh", color_scheme)],
            env=self.host_env(), stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
            preexec_fn=die_with_parent)
        ready = wait_for(lambda: self.server.poll() is not None or "Phosh ready" in self.log_text(), 60)
        if not ready or self.server.poll() is not None:
            log = self.log_text()
            self.stop()
            raise RuntimeError("the shell did not start; its log:\n" + log)
        # The namespace's first process, whose namespace the programs join:
        # the session's services (the settings portal, for one) answer only
        # a caller whose process they can see.
        self.init = children(self.server.pid)[0]

    def host_env(self):
        return dict(os.environ, CELLORA_ROOT_BINDS=self.binds)

    @staticmethod
    def command(env, *argv):
        """ARGV run in the root with ENV beside the session's own."""
        env = dict({"XDG_RUNTIME_DIR": SESSION + "/run", "HOME": SESSION + "/home",
                    "WAYLAND_DISPLAY": "wayland-0", "XDG_CURRENT_DESKTOP": "Phosh:GNOME",
                    "XDG_SESSION_TYPE": "wayland",
                    "DBUS_SESSION_BUS_ADDRESS": "unix:path=%s/run/bus" % SESSION}, **env)
        return ["bash", "-c", '. "$0" && debian_root_run "$@"', DEBIAN_ROOT, ROOT, "env",
                *("%s=%s" % item for item in env.items()), *argv]

    def joined(self, env, *argv):
        return ["nsenter", "--target", str(self.init), "--pid", "--", *self.command(env, *argv)]

    def start(self, env, *argv):
        return subprocess.Popen(self.joined(env, *argv), env=self.host_env(),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def run(self, *argv):
        done = subprocess.run(self.joined({}, *argv), env=self.host_env(), capture_output=True,
                              text=True, timeout=WAIT_S)
        if done.returncode != 0:
            raise RuntimeError("%s failed: %s" % (argv[0], done.stderr))

    def type(self, *presses):
        """PRESSES in wtype's words ("-k", "F5", "-M", "ctrl", ...).  The
        first key after wtype's keymap reaches a client is lost, and so is
        one typed before the client has taken the keymap in: a lone Shift
        goes first, and a pause."""
        self.run("wtype", "-k", "Shift_L", "-s", "250", *presses)

    @contextlib.contextmanager
    def keyboard(self):
        """A keyboard on the seat while the block runs.  The headless
        compositor has none but wtype's own, while it runs, and only a
        window with the keyboard's focus is active."""
        p = self.start({}, "wtype", "-s", str(WAIT_S * 3000))
        try:
            yield
        finally:
            os.kill(leaf(p.pid), signal.SIGTERM)
            p.communicate()

    def screenshot(self, name):
        """The whole screen, as a PNG in the session folder."""
        self.run("grim", "%s/%s" % (SESSION, name))
        return os.path.join(self.dir, name)

    def settled_screenshot(self, name, unlike=None):
        """The screen once the shell's animations are over (two pictures
        alike in a row) and, given UNLIKE, the picture in that file, once
        it has changed from that one."""
        if unlike:
            with open(unlike, "rb") as f:
                unlike = f.read()
        last = [None]

        def settled():
            with open(self.screenshot(name), "rb") as f:
                now = f.read()
            done, last[0] = now == last[0] and now != unlike, now
            return done
        if not wait_for(settled):
            raise RuntimeError("the screen never settled" + (" on a new picture" if unlike else ""))
        return os.path.join(self.dir, name)

    def log_text(self):
        with open(self.log.name) as f:
            return f.read()

    def stop(self):
        if self.server.poll() is None:
            self.server.kill()
            self.server.wait()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def die_with_parent():
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(child) for child in f.read().split()]
    except FileNotFoundError:
        return []


def leaf(pid):
    """The program at the end of a chain of processes each waiting for one
    child, as the root's runner starts it."""
    while children(pid):
        pid = children(pid)[0]
    return pid


class WindowInPhoneShellTest(unittest.TestCase):
    COLOR_SCHEME = "default"

    def setUp(self):
        self.session = Session(self.COLOR_SCHEME)
        self.addCleanup(self.session.stop)
        self.supplies = os.path.join(self.session.dir, "power_supply")
        write_battery(self.supplies, 88)
        self.drawn_path = os.path.join(self.session.dir, "drawn")
        self.procs = []
        self.addCleanup(self.kill_all)

    def kill_all(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()

    def start(self):
        p = self.session.start({"CELLORA_POWER_SUPPLY": SESSION + "/power_supply",
                                "CELLORA_DRAWN_TEXT": SESSION + "/drawn",
                                "GTK_A11Y": "none", "LANG": "C.UTF-8"},
                               PROGRAM + "/" + os.path.basename(CELLORA_GTK))
        self.procs.append(p)
        return p

    # What the window drew, read as the window tests read it.
    drawn = gtk_test.WindowTest.drawn
    wait_drawn = gtk_test.WindowTest.wait_drawn
    wait_report = gtk_test.WindowTest.wait_report
    ends_with = gtk_test.WindowTest.ends_with

    def drawn_text(self):
        with open(self.drawn_path) as f:
            return f.read()

    def end(self, p):
        """P asked to close as the session's end asks it, and ended with 0."""
        os.kill(leaf(p.pid), signal.SIGTERM)
        self.ends_with(p)

    def test_report_fills_the_phone_refreshes_and_is_pictured(self):
        home = self.session.settled_screenshot("home.png")
        p = self.start()
        drawn = self.wait_report(88)
        self.assertEqual(drawn.title, TITLE)
        self.assertEqual(drawn.words(), handset_report("power 0 88\nshow\n"))
        # The shell gives its one window the phone's whole width and the
        # height below its top bar: the soft keys sit at the bottom.
        # The left key at the bar's left end, the blank right one not shown.
        left = drawn.keys["left"]
        self.assertEqual(left[2], "Refresh")
        self.assertNotIn("right", drawn.keys)
        self.assertLess(left[0], PHONE[0] // 2)
        self.assertGreater(left[1], PHONE[1] * 3 // 4)
        script = "power 0 88\nshow\n"
        # The handset's key, and the desktop's, with a keyboard on the seat
        # throughout: the shell hands it to the window, which is active.
        with self.session.keyboard():
            for key, presses, level in (("F1", ["-k", "F1"], 80), ("F5", ["-k", "F5"], 70),
                                        ("Ctrl+R", ["-M", "ctrl", "-k", "r", "-m", "ctrl"], 60)):
                with self.subTest(key=key):
                    write_battery(self.supplies, level)
                    self.session.type(*presses)
                    drawn = self.wait_report(level)
                    script += "power 0 %d\nkey left\nshow\n" % level
                    self.assertEqual(drawn.words(), handset_report(script))
                    self.assertIn("\n@active 1\n", self.drawn_text())
        # The window is on the screen, at the phone's pixels.
        with open(self.session.settled_screenshot("window.png", unlike=home), "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual((int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")),
                         (PHONE[0] * 2, PHONE[1] * 2))
        self.end(p)


def take_screenshots(docs):
    """The window light and dark, and the calculator beside it."""

    class Shots(WindowInPhoneShellTest):
        def runTest(self):
            pass

    for name, scheme, program in (("gtk-phosh.png", "default", None),
                                  ("gtk-phosh-dark.png", "prefer-dark", None),
                                  ("gtk-phosh-calculator.png", "default", "gnome-calculator"),
                                  ("gtk-phosh-calculator-dark.png", "prefer-dark", "gnome-calculator")):
        shots = Shots()
        shots.COLOR_SCHEME = scheme
        shots.setUp()
        try:
            home = shots.session.settled_screenshot("home.png")
            if program:
                shots.procs.append(shots.session.start({"LANG": "C.UTF-8"}, program))
            else:
                p = shots.start()
                shots.wait_report(88)
            # Pictured with the keyboard's focus, as a phone with keys has it.
            with shots.session.keyboard():
                shutil.copy(shots.session.settled_screenshot("shot.png", unlike=home),
                            os.path.join(docs, name))
            if not program:
                shots.end(p)
        finally:
            shots.doCleanups()


def unavailable():
    """Why the shell's root cannot be made or run here, or None."""
    made = subprocess.run([os.path.join(HERE, "make_root.sh"), ROOT], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    if made.returncode == 77:
        return made.stdout.strip()
    if made.returncode != 0:
        # Most often the mirror out of reach: no fault of the window's.
        return "SKIPPED: the shell's root could not be made:\n" + made.stdout.strip()
    print(made.stdout.strip())
    if subprocess.run(["unshare", "--pid", "--kill-child", "true"]).returncode != 0:
        return "SKIPPED: cannot make a process namespace for the shell's session"
    return None


def main():
    global ROOT, CELLORA_GTK
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    ROOT, CELLORA_GTK = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    gtk_test.CELLORA_SIM = sys.argv[3]
    why = unavailable()
    if why:
        print(why)
        sys.exit(77)
    if sys.argv[4:5] == ["--screenshots"] and len(sys.argv) == 6:
        take_screenshots(os.path.abspath(sys.argv[5]))
        return
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[4:]])


if __name__ == "__main__":
    main()
