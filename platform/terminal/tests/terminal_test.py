#!/usr/bin/env python3
"""The real program on a terminal and with its output redirected.

Usage: terminal_test.py CELLORA [unittest arguments, e.g. ScreenTest]

The battery is a small power-supply folder made here; every run gets its own
runtime folder, so a copy running elsewhere is never found, and the screen
tests their own tmux server, its socket in the test's folder.  The folders
are made in $TMPDIR, which the build points into the build tree.
"""

import fcntl
import os
import pty
import struct
import termios
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "desktop", "tests"))
from world import WAIT_S, wait_for, write_battery  # noqa: E402

CELLORA = None

FIRST_LINE = " battery level : 88%"
TITLE = "Cellora 0.8"
BAR = " F1 Refresh         ^C Quit          F2"  # 40 columns


SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def reverse_cells(line):
    """(column, character, drawn in reverse video) for each character of a
    row captured with its attributes (SGR sequences kept); a character is
    taken as one column."""
    cells, reverse, x, at = [], False, 0, 0
    for m in list(SGR.finditer(line)) + [None]:
        end = m.start() if m else len(line)
        for ch in line[at:end]:
            cells.append((x, ch, reverse))
            x += 1
        if not m:
            break
        at = m.end()
        params = [p.split(":")[0] for p in m.group(1).split(";")]
        i = 0
        while i < len(params):
            p = params[i]
            if p in ("", "0"):
                reverse = False
            elif p == "7":
                reverse = True
            elif p == "27":
                reverse = False
            elif p in ("38", "48", "58") and i + 1 < len(params):
                i += {"5": 2, "2": 4}.get(params[i + 1], 0)  # a colour's own numbers
            i += 1
    return cells


def make_world(root, fresh=True):
    """A battery at 88% without its charger, and a private runtime folder;
    with fresh false, the environment of the world made before in root."""
    supplies = os.path.join(root, "power_supply")
    runtime = os.path.join(root, "run")
    if not fresh:
        return make_env(supplies, runtime)
    write_battery(supplies, 88)
    os.mkdir(runtime, 0o700)
    return make_env(supplies, runtime)


def make_env(supplies, runtime):
    env = dict(os.environ)
    env.pop("TMUX", None)
    env.update(CELLORA_POWER_SUPPLY=supplies, XDG_RUNTIME_DIR=runtime,
               LANG="C.UTF-8", LC_ALL="C.UTF-8")
    return env


def no_battery_note(folder, reason=None):
    """What the program says when it finds no battery in folder."""
    return "found no battery in %s%s; the battery level is unknown (255)" % (
        folder, " (%s)" % reason if reason else "")


def read_until(stream, marker, timeout=WAIT_S):
    data = b""
    deadline = time.monotonic() + timeout
    while marker not in data:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            break
        chunk = os.read(stream.fileno(), 4096)
        if not chunk:
            break
        data += chunk
    return data


def wchan(pid):
    """Where in the kernel the process sleeps; "0" while it runs."""
    with open("/proc/%d/wchan" % pid) as f:
        return f.read()


def tmux_socket(test):
    """A tmux server's socket in the test's own folder, which goes with it,
    rather than in tmux's folder for the user.  A socket's path has room for
    about a hundred bytes: a test folder too deep for that gets a folder of
    its own just for the socket."""
    path = os.path.join(test.dir.name, "tmux")
    if len(os.fsencode(path)) > 100:
        short = tempfile.TemporaryDirectory(prefix="cellora-tmux-", dir="/tmp")
        test.addCleanup(short.cleanup)
        path = os.path.join(short.name, "tmux")
    return path


class ScreenTest(unittest.TestCase):
    """cellora in a 40x16 tmux pane, started from a shell that records the
    terminal's settings before and after and the exit code.  The shell is
    bash: like an interactive shell it goes on when Ctrl-C ends its child
    normally."""

    COLS, ROWS = 40, 16

    def setUp(self):
        if not shutil.which("tmux"):
            self.skipTest("tmux is not installed")
        self.dir = tempfile.TemporaryDirectory(prefix="cellora-screen-")
        self.addCleanup(self.dir.cleanup)
        self.env = make_world(self.dir.name)
        self.socket = tmux_socket(self)
        self.rc_file = os.path.join(self.dir.name, "rc")

    def start(self, command):
        self.tmux("-f", "/dev/null", "new-session", "-d", "-s", "t",
                  "-x", str(self.COLS), "-y", str(self.ROWS), command)
        # This socket's server, even if the test goes on to another socket.
        self.addCleanup(self.kill_server, self.socket)

    def kill_server(self, socket):
        subprocess.run(["tmux", "-S", socket, "kill-server"], env=self.env, capture_output=True)

    def start_from_shell(self, term=None):
        root = self.dir.name
        script = os.path.join(root, "run.sh")
        with open(script, "w") as f:
            f.write("stty -g > %s\n" % shlex.quote(os.path.join(root, "stty-before")))
            f.write("echo before-cellora\n")
            f.write("printf '\\033]2;before-title\\007'\n")
            f.write("%s%s\n" % ("TERM=%s " % shlex.quote(term) if term else "", shlex.quote(CELLORA)))
            f.write("echo EXIT=$? > %s\n" % shlex.quote(self.rc_file))
            f.write("stty -g > %s\n" % shlex.quote(os.path.join(root, "stty-after")))
            f.write("echo after-cellora\n")
            # The pane stays as the shell left it until the test ends.
            f.write("exec sleep 600\n")
        self.start("bash " + shlex.quote(script))

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket] + list(args), env=self.env,
                              check=check, capture_output=True, text=True).stdout

    def pane_title(self):
        return self.tmux("display-message", "-p", "-t", "t", "#{pane_title}").rstrip("\n")

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "t", check=False).split("\n")[:-1]

    def wait_screen(self, condition, what):
        if not wait_for(lambda: condition(self.screen())):
            self.fail("%s; the screen shows:\n%s" % (what, "\n".join(self.screen())))

    def view_text(self, rows):
        """The text of the view's rows, without its scroll bar column."""
        return [r[:self.COLS - 1].rstrip() for r in rows[1:-1]]

    def reversed_in_view(self):
        """The view's characters drawn in reverse video, as (row, column,
        character), its scroll bar column left out."""
        rows = self.tmux("capture-pane", "-p", "-e", "-t", "t", check=False).split("\n")[:-1]
        return [(y, x, ch) for y, row in enumerate(rows[1:-1], start=1)
                for x, ch, reverse in reverse_cells(row) if reverse and x < self.COLS - 1]

    def wait_report(self):
        self.wait_screen(lambda s: FIRST_LINE in self.view_text(s), "no first report")

    def exit_code(self):
        if not wait_for(lambda: os.path.exists(self.rc_file) and os.path.getsize(self.rc_file) > 0):
            return "still running"
        with open(self.rc_file) as f:
            return f.read().strip()

    def test_report_soft_keys_typing_and_close(self):
        self.start_from_shell()
        self.wait_report()
        rows = self.screen()
        self.assertEqual(len(rows), self.ROWS)
        self.assertEqual(rows[0].rstrip(), TITLE)
        view = self.view_text(rows)
        self.assertEqual(view[0], FIRST_LINE)
        self.assertIn(" time running: 0h:0m", view)
        # The terminal's title is the window's while it runs.
        self.assertEqual(self.pane_title(), TITLE)
        # The scroll bar's track runs down the view's last column.
        self.assertTrue(all(r[self.COLS - 1:] == "\u2592" for r in rows[1:-1]), rows)
        # Each soft key with the key that presses it, and how to leave.
        self.assertEqual(rows[-1], BAR)

        # Typing goes into the view, but a C1 control typed (NEL) does not;
        # the Refresh soft key writes the report afresh, which wipes it.
        self.tmux("send-keys", "-t", "t", "-l", "hé\u0085llo")
        self.wait_screen(lambda s: any(r.endswith("héllo") for r in self.view_text(s)), "typed text not shown")
        self.tmux("send-keys", "-t", "t", "F1")
        self.wait_screen(lambda s: not any("héllo" in r for r in s) and FIRST_LINE in self.view_text(s),
                         "F1 did not refresh the report")

        # Ctrl-C closes the program through its window: exit code 0, and the
        # terminal as it was before.
        self.tmux("send-keys", "-t", "t", "C-c")
        self.assertEqual(self.exit_code(), "EXIT=0")
        self.wait_screen(lambda s: "after-cellora" in s, "the shell did not go on")
        rows = self.screen()
        self.assertIn("before-cellora", rows)
        self.assertFalse(any(TITLE in r or "Refresh" in r for r in rows), rows)
        self.assertEqual(self.pane_title(), "before-title")
        self.assert_terminal_given_back()

    def test_wide_characters_take_two_cells(self):
        # Twenty wide characters after a space: nineteen fill 38 of the
        # view's 39 text columns, the twentieth goes to the next line, and
        # the scroll bar stays in the last column.
        self.start_from_shell()
        self.wait_report()
        wide = "\u4e2d" * 20
        self.tmux("send-keys", "-t", "t", "-l", " " + wide + "x")
        self.wait_screen(lambda s: "\u4e2dx" + " " * 36 + "\u2592" in s, "wide characters not wrapped as two cells")
        rows = self.screen()
        at = rows.index("\u4e2dx" + " " * 36 + "\u2592")
        self.assertEqual(rows[at - 1], "\u4e2d" * 19 + " \u2592")
        self.assertEqual(rows[at - 2].rstrip("\u2592 "), " Cellora 0.8, free to share")
        cursor = self.tmux("display", "-p", "-t", "t", "#{cursor_x},#{cursor_y}").strip()
        self.assertEqual(cursor, "3,%d" % at)
        self.tmux("send-keys", "-t", "t", "C-c")
        self.assertEqual(self.exit_code(), "EXIT=0")

    def click(self, x, y):
        """A click of the first button at a cell, press and release, as the
        terminal reports it to a program that asked for the mouse (tmux's
        TERM: X10 form)."""
        for button in ("20", "23"):
            self.tmux("send-keys", "-t", "t", "-H", "1b", "5b", "4d", button,
                      "%x" % (33 + x), "%x" % (33 + y))

    def test_keys_and_clicks(self):
        self.start_from_shell()
        self.wait_report()
        last = lambda s: self.view_text(s)[9]
        self.tmux("send-keys", "-t", "t", "-l", "abc")
        self.wait_screen(lambda s: last(s).endswith("shareabc"), "typed text not shown")
        # Esc is Back: it deletes before the caret, as Backspace does.
        self.tmux("send-keys", "-t", "t", "Escape")
        self.wait_screen(lambda s: last(s).endswith("shareab"), "Esc did not delete")
        self.tmux("send-keys", "-t", "t", "BSpace")
        self.wait_screen(lambda s: last(s).endswith("sharea"), "Backspace did not delete")
        # Shift with an arrow selects; what is typed then takes its place.
        self.tmux("send-keys", "-t", "t", "-l", "bc")
        self.tmux("send-keys", "-t", "t", "S-Left", "S-Left")
        # The selection is drawn in reverse video, and nothing else in the view.
        at = len(" Cellora 0.8, free to sharea")
        selected = [(10, at, "b"), (10, at + 1, "c")]
        if not wait_for(lambda: self.reversed_in_view() == selected):
            self.fail("the selection is not drawn in reverse video: %r" % self.reversed_in_view())
        self.tmux("send-keys", "-t", "t", "-l", "X")
        self.wait_screen(lambda s: last(s).endswith("shareaX"), "Shift-Left did not select")
        self.tmux("send-keys", "-t", "t", "BSpace")
        self.wait_screen(lambda s: last(s).endswith("sharea"), "Backspace did not delete")
        # A click on the right soft key does nothing, nor does the wheel
        # (and neither holds up the keys); a click on the left one
        # refreshes.
        self.click(self.COLS - 2, self.ROWS - 1)
        self.tmux("send-keys", "-t", "t", "-H", "1b", "5b", "4d", "60", "25", "25")
        self.tmux("send-keys", "-t", "t", "-l", "z")
        self.wait_screen(lambda s: last(s).endswith("shareaz"), "the right soft key did something")
        # A click in the view puts the caret under it.
        self.click(3, 2)
        self.tmux("send-keys", "-t", "t", "-l", "Q")
        self.wait_screen(lambda s: self.view_text(s)[1] == " stQart level : 88%", "a click did not place the caret")
        self.click(3, self.ROWS - 1)
        self.wait_screen(lambda s: last(s) == " Cellora 0.8, free to share", "a click on F1 did not refresh")
        self.tmux("send-keys", "-t", "t", "C-c")
        self.assertEqual(self.exit_code(), "EXIT=0")

    def test_keys_it_does_not_know_are_dropped(self):
        sequences = {
            "Menu": "1b 5b 32 39 7e",           # ESC [ 2 9 ~
            "Alt-x": "1b 78",
            "a title report": "1b 5d 6c 68 69 1b 5c",  # OSC l hi ST
            "Ctrl-Shift-F3": "1b 4f 31 3b 36 52",  # SS3 with parameters
        }
        base = self.socket
        for term in (None, "vt100"):
            with self.subTest(term=term):
                self.socket = "%s-%s" % (base, term or "tmux")
                self.start_from_shell(term)
                self.wait_screen(lambda s: len(s) > 10 and "free to share" in s[10], "no first report")
                last = lambda s: s[10][:self.COLS - 1].rstrip()
                self.tmux("send-keys", "-t", "t", "-l", "abc")
                if term:
                    # Keys whose sequences this terminal type doesn't have.
                    self.tmux("send-keys", "-t", "t", "Home", "End", "PageUp", "Delete")
                else:
                    for keys in sequences.values():
                        self.tmux("send-keys", "-t", "t", "-H", *keys.split())
                    self.tmux("send-keys", "-t", "t", "F5", "F12", "IC", "M-Up")
                self.tmux("send-keys", "-t", "t", "-l", "d")
                self.wait_screen(lambda s: last(s).endswith("shareabcd"), "the keys did something")
                self.tmux("send-keys", "-t", "t", "C-c")
                self.assertEqual(self.exit_code(), "EXIT=0")
                os.remove(self.rc_file)

    def test_second_copy_leaves_and_first_stays(self):
        self.start_from_shell()
        self.wait_report()
        tty = self.tmux("display-message", "-p", "-t", "t", "#{pane_tty}").strip()
        second = subprocess.run([CELLORA], env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=WAIT_S)
        self.assertEqual(second.returncode, 0)
        self.assertEqual(second.stdout, b"")
        # Its user learns where the running copy is.
        self.assertRegex(second.stderr.decode(),
                         r"^cellora: %s is already running on the terminal %s \(process \d+\); "
                         r"brought it to the front\n$" % (re.escape(TITLE), re.escape(tty)))
        # The first copy is still there and still answers keys.
        self.tmux("send-keys", "-t", "t", "-l", "still")
        self.wait_screen(lambda s: any(r.endswith("still") for r in self.view_text(s)), "first copy gone")
        self.tmux("send-keys", "-t", "t", "C-c")
        self.assertEqual(self.exit_code(), "EXIT=0")

    def test_resize_gives_the_view_the_new_size(self):
        # (columns, rows) in turn, from 40x16: grown, shrunk below the report,
        # grown back; then sizes that change one side only (what is checked
        # is the last size of each).
        base = self.socket
        for i, sizes in enumerate(([(60, 24)], [(4, 3), (40, 16)], [(30, 8), (50, 20), (30, 20)],
                                    [(40, 24)])):
            with self.subTest(sizes=sizes):
                # A server of its own: the last one may still be on its way
                # out, with its session.
                self.socket = "%s-%d" % (base, i)
                try:
                    self.start_from_shell()
                    self.wait_report()
                    for cols, rows in sizes:
                        self.tmux("resize-window", "-t", "t", "-x", str(cols), "-y", str(rows))
                        # The bar laid out afresh across the new bottom row: out
                        # to its last columns, F2 at its end (at 4 columns only
                        # F1 fits).
                        self.wait_screen(lambda s: len(s) == rows and s[-1].startswith(" F1")
                                         and len(s[-1]) >= cols - 1 and (s[-1].endswith("F2") or cols < 10),
                                         "soft-key bar not across the new bottom row")
                    # The view fills the client area: its scroll bar in the last
                    # column, the report laid out again in the width left.
                    self.wait_screen(lambda s: FIRST_LINE in [r[:cols - 1].rstrip() for r in s[1:-1]]
                                     and all(r[cols - 1:] in ("\u2592", " ") for r in s[1:-1]),
                                     "the report and its scroll bar are not in sight at %dx%d" % (cols, rows))
                    self.assertEqual(self.screen()[0].rstrip(), TITLE)
                    self.tmux("send-keys", "-t", "t", "C-c")
                    self.assertEqual(self.exit_code(), "EXIT=0")
                finally:
                    # A failure here leaves no copy running to meet the next.
                    self.kill_server(self.socket)
                    if os.path.exists(self.rc_file):
                        os.remove(self.rc_file)

    def test_no_battery_said_before_and_after_the_screen(self):
        none = os.path.join(self.dir.name, "none")
        self.env["CELLORA_POWER_SUPPLY"] = none
        self.start_from_shell()
        self.wait_screen(lambda s: " level : 255%" in self.view_text(s), "no first report")
        self.tmux("send-keys", "-t", "t", "C-c")
        self.assertEqual(self.exit_code(), "EXIT=0")
        self.wait_screen(lambda s: "after-cellora" in s, "the shell did not go on")
        # The line said before the screen took the terminal shows again once
        # it is given back, and then the line said after.
        # From the start of the pane's history: a note naming a long folder
        # takes more rows than the pane has.
        rows = [r for r in self.tmux("capture-pane", "-p", "-J", "-S", "-", "-t", "t").split("\n") if r]
        said = "cellora: " + no_battery_note(none, "No such file or directory")
        self.assertEqual(rows[rows.index("before-cellora"):], ["before-cellora", said, said, "after-cellora"])

    def test_terminal_hang_up_ends_with_zero(self):
        # The pane's terminal goes away under the program: it learns of it by
        # SIGHUP, or, with SIGHUP ignored, by the hang-up on its input.  The
        # starter outlives the hang-up to record the exit code.
        starter = ("import signal, subprocess, sys\n"
                   "signal.signal(signal.SIGHUP, signal.SIG_IGN)\n"
                   "keep = signal.SIG_IGN if sys.argv[2] == 'ignored' else signal.SIG_DFL\n"
                   "rc = subprocess.call([sys.argv[1]], preexec_fn=lambda: signal.signal(signal.SIGHUP, keep))\n"
                   "open(sys.argv[3], 'w').write('EXIT=%d' % rc)\n")
        for sighup in ("default", "ignored"):
            with self.subTest(sighup=sighup):
                if os.path.exists(self.rc_file):
                    os.remove(self.rc_file)
                self.start(" ".join(shlex.quote(a) for a in
                                    [sys.executable, "-c", starter, CELLORA, sighup, self.rc_file]))
                self.wait_report()
                self.tmux("kill-server")
                self.assertEqual(self.exit_code(), "EXIT=0")

    def program_pid(self):
        """The process of cellora, the pane's shell's child."""
        shell = self.tmux("display-message", "-p", "-t", "t", "#{pane_pid}").strip()

        def child():
            try:
                with open("/proc/%s/task/%s/children" % (shell, shell)) as f:
                    pids = f.read().split()
            except OSError:
                return None
            for pid in pids:
                try:
                    if os.path.realpath("/proc/%s/exe" % pid) == os.path.realpath(CELLORA):
                        return int(pid)
                except OSError:
                    pass
            return None
        pid = wait_for(child)
        self.assertTrue(pid, "no cellora under the pane's shell")
        return pid

    def assert_terminal_given_back(self):
        self.assertEqual(self.exit_code(), "EXIT=0")
        # Recorded by the shell once it has gone on.
        after = os.path.join(self.dir.name, "stty-after")
        self.assertTrue(wait_for(lambda: os.path.exists(after) and os.path.getsize(after) > 0))
        with open(os.path.join(self.dir.name, "stty-before")) as before, \
                open(os.path.join(self.dir.name, "stty-after")) as after:
            self.assertEqual(before.read(), after.read())

    def test_terminal_set_larger_than_a_screen_can_be(self):
        # Any process on the terminal can set its size: the program lives
        # through sizes curses can't count (past 32767) or hold (10000 by
        # 10000 would be gigabytes), draws at most a bounded screen, and
        # draws the terminal's own size again once it is set back.
        self.start_from_shell()
        self.wait_report()
        tty = self.tmux("display-message", "-p", "-t", "t", "#{pane_tty}").strip()
        pid = self.program_pid()
        for i, (cols, rows) in enumerate(((40000, 16), (10000, 10000), (65535, 65535))):
            with self.subTest(cols=cols, rows=rows):
                subprocess.run(["stty", "-F", tty, "cols", str(cols), "rows", str(rows)], check=True)
                # Keys after the resize, read after it: typed into the view
                # laid out at the new size.
                self.tmux("send-keys", "-t", "t", "-l", "k%d" % i)
                subprocess.run(["stty", "-F", tty, "cols", str(self.COLS), "rows", str(self.ROWS)], check=True)
                self.wait_screen(lambda s: self.view_text(s)[9].endswith("share" + "".join(
                    "k%d" % k for k in range(i + 1))) and s[-1] == BAR, "not drawn again at 40x16")
                self.assert_peak_memory_bounded(pid)
        self.tmux("send-keys", "-t", "t", "C-c")
        self.assert_terminal_given_back()

        # Started on a terminal that large already.
        self.kill_server(self.socket)
        self.socket += "-started"
        os.remove(self.rc_file)
        script = os.path.join(self.dir.name, "large.sh")
        with open(script, "w") as f:
            f.write("stty cols 65535 rows 65535\n")
            f.write("%s\n" % shlex.quote(CELLORA))
            f.write("echo EXIT=$? > %s\n" % shlex.quote(self.rc_file))
            f.write("exec sleep 600\n")
        self.start("bash " + shlex.quote(script))
        pid = self.program_pid()
        tty = self.tmux("display-message", "-p", "-t", "t", "#{pane_tty}").strip()
        # Once it reads keys it has drawn its first frame, at that size.
        self.tmux("send-keys", "-t", "t", "-l", "big")
        subprocess.run(["stty", "-F", tty, "cols", str(self.COLS), "rows", str(self.ROWS)], check=True)
        self.wait_screen(lambda s: self.view_text(s)[9].endswith("sharebig") and s[-1] == BAR,
                         "not drawn again at 40x16")
        self.assert_peak_memory_bounded(pid)
        self.tmux("send-keys", "-t", "t", "C-c")
        self.assertEqual(self.exit_code(), "EXIT=0")

    def assert_peak_memory_bounded(self, pid):
        with open("/proc/%d/status" % pid) as f:
            peak = int(re.search(r"VmHWM:\s*(\d+) kB", f.read()).group(1))
        self.assertLess(peak, 256 * 1024, "peak memory in kB")

    def test_ctrl_backslash_closes_as_ctrl_c_does(self):
        self.start_from_shell()
        self.wait_report()
        self.tmux("send-keys", "-t", "t", "C-\\")
        self.assert_terminal_given_back()
        self.wait_screen(lambda s: "after-cellora" in s, "the shell did not go on")
        self.assertFalse(any(TITLE in r for r in self.screen()))

    def test_terminal_that_takes_no_output(self):
        # Output stopped with Ctrl-S (the terminal's flow control, on while
        # the screen runs): keys are still read and other copies answered,
        # the newest frame is drawn once the output goes on, and a signal
        # ends the program at once with the terminal's modes given back.
        self.start_from_shell()
        self.wait_report()
        pid = self.program_pid()
        self.tmux("send-keys", "-t", "t", "C-s")
        # A resize and keys while stopped: none of them draws.
        self.tmux("resize-window", "-t", "t", "-x", "50", "-y", "20")
        self.tmux("send-keys", "-t", "t", "-l", "one")
        self.tmux("send-keys", "-t", "t", "-l", "two")
        second = subprocess.run([CELLORA], env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=WAIT_S)
        self.assertEqual(second.returncode, 0)
        self.assertRegex(second.stderr.decode(), r"^cellora: %s is already running on the terminal " % TITLE)
        self.assertFalse(any("onetwo" in r for r in self.screen()), "drawn while the output was stopped")
        self.tmux("send-keys", "-t", "t", "C-q")
        self.wait_screen(lambda s: len(s) == 20 and s[-1].startswith(" F1") and any(
            r[:49].rstrip().endswith("shareonetwo") for r in s), "the newest frame not drawn")

        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal=sig.name):
                if sig != signal.SIGTERM:
                    os.remove(self.rc_file)
                    self.kill_server(self.socket)
                    self.socket += "-" + sig.name
                    self.start_from_shell()
                    self.wait_report()
                    pid = self.program_pid()
                self.tmux("send-keys", "-t", "t", "C-s")
                self.tmux("send-keys", "-t", "t", "-l", "x")
                # The key read and its frame held before the signal comes.
                time.sleep(0.3)
                sent = time.monotonic()
                os.kill(pid, sig)
                self.assertNotEqual(self.exit_code(), "still running")
                self.assertLess(time.monotonic() - sent, 2.0, "seconds to end")
                self.assert_terminal_given_back()

    def test_terminal_that_nobody_reads(self):
        # A terminal whose other end stops reading (a frozen remote session)
        # still says it has room while any is left: frames larger than that,
        # drawn by resizing it, must not hold up the keys, a second copy or
        # the end; the newest frame is drawn once it is read again, and a
        # signal while it is still unread ends the program at once.
        for read_again in (True, False):
            with self.subTest(read_again=read_again):
                self.run_unread_terminal(read_again)

    def run_unread_terminal(self, read_again):
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        before = termios.tcgetattr(slave)

        def size(rows, cols):
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

        def read_master(marker, timeout=WAIT_S):
            data, deadline = b"", time.monotonic() + timeout
            while marker not in data:
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([master], [], [], left)[0]:
                    break
                try:
                    data += os.read(master, 65536)
                except OSError:
                    break
            return data

        size(50, 200)
        env = dict(self.env, TERM="xterm-256color")
        program = subprocess.Popen([CELLORA], stdin=slave, stdout=slave, stderr=slave, env=env,
                                   start_new_session=True)
        try:
            self.assertIn(b"88%", read_master(b"88%"), "no first report")
            # From here nobody reads: each resize asks for the whole screen anew.
            for i in range(15):
                size(60 + 7 * i, 250 + 13 * i)
                os.kill(program.pid, signal.SIGWINCH)
                time.sleep(0.05)
            os.write(master, b"onetwo")
            second = subprocess.run([CELLORA], env=self.env, stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=WAIT_S)
            self.assertEqual(second.returncode, 0)
            self.assertRegex(second.stderr.decode(), r"^cellora: %s is already running on the terminal " % TITLE)
            if read_again:
                # The frames held are sent, then the newest, with the keys.
                self.assertIn(b"shareonetwo", read_master(b"shareonetwo"), "the newest frame not drawn")
            sent = time.monotonic()
            os.kill(program.pid, signal.SIGTERM)
            self.assertEqual(program.wait(timeout=WAIT_S), 0)
            self.assertLess(time.monotonic() - sent, 2.0, "seconds to end")
            self.assertEqual(termios.tcgetattr(slave), before, "the terminal's modes not given back")
        finally:
            if program.poll() is None:  # the next case finds no copy left over
                program.kill()
                program.wait()


class LogTest(unittest.TestCase):
    """cellora with its standard output not a terminal."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="cellora-log-")
        self.addCleanup(self.dir.cleanup)

    def start(self, name, args=(), **kwargs):
        root = os.path.join(self.dir.name, name)
        os.mkdir(root)
        return subprocess.Popen([CELLORA] + list(args), env=make_world(root), stdin=subprocess.DEVNULL,
                                **kwargs)

    def test_help_and_version_answer_before_anything_starts(self):
        root = os.path.join(self.dir.name, "options")
        os.mkdir(root)
        env = make_world(root)
        for args, first in ((["--help"], "usage: cellora [--help | --version]\n"),
                            (["--version"], "cellora 0.8\n"), (["extra", "--version"], "cellora 0.8\n")):
            with self.subTest(args=args):
                run = subprocess.run([CELLORA] + args, env=env, stdin=subprocess.DEVNULL,
                                     capture_output=True, timeout=WAIT_S)
                self.assertEqual(run.returncode, 0)
                self.assertEqual(run.stderr, b"")
                self.assertEqual(run.stdout.decode()[:len(first)], first)
                if args[-1] == "--version":
                    self.assertEqual(run.stdout.decode(), first)
                # No registry: the runtime folder is as it was made.
                self.assertEqual(os.listdir(os.path.join(root, "run")), [])
        usage = subprocess.run([CELLORA, "--help"], env=env, capture_output=True).stdout.decode()
        for line in ("  Esc ", "\n  CELLORA_POWER_SUPPLY ", "\n  XDG_RUNTIME_DIR ", "\n  TERM "):
            self.assertIn(line, usage)

    def test_other_arguments_go_to_the_program(self):
        proc = self.start("args", ["--frobnicate", "x"], stdout=subprocess.PIPE)
        try:
            out = read_until(proc.stdout, b"\n\n").decode()
            self.assertEqual(out.split("\n")[0], FIRST_LINE)
            proc.terminate()
            self.assertEqual(proc.wait(timeout=WAIT_S), 0)
        finally:
            proc.kill()
            proc.wait()
            proc.stdout.close()

    def test_one_report_then_closes_on_signal(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                proc = self.start(sig.name, stdout=subprocess.PIPE)
                try:
                    out = read_until(proc.stdout, b"\n\n").decode()
                    lines = out.split("\n")
                    self.assertEqual(lines[0], FIRST_LINE)
                    self.assertIn(" time running: 0h:0m", lines)
                    self.assertTrue(out.endswith("\n\n") and not out.endswith("\n\n\n"), out)
                    proc.send_signal(sig)
                    self.assertEqual(proc.wait(timeout=WAIT_S), 0)
                    self.assertEqual(proc.stdout.read(), b"", "more than one report")
                finally:
                    proc.kill()
                    proc.wait()
                    proc.stdout.close()

    def test_second_copy_names_the_running_copys_log(self):
        log = os.path.join(self.dir.name, "battery.log")
        with open(log, "wb") as out:
            first = self.start("first", stdout=out)
        try:
            self.assertTrue(wait_for(lambda: os.path.getsize(log) > 0), "no report logged")
            env = make_world(os.path.join(self.dir.name, "first"), fresh=False)
            second = subprocess.run([CELLORA], env=env, stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=WAIT_S)
            self.assertEqual(second.returncode, 0)
            self.assertEqual(second.stdout, b"")
            self.assertRegex(second.stderr.decode(),
                             r"^cellora: %s is already running and writing its reports to %s "
                             r"\(process %d\); brought it to the front\n$"
                             % (re.escape(TITLE), re.escape(os.path.realpath(log)), first.pid))
        finally:
            first.terminate()
            first.wait(timeout=WAIT_S)

    def test_no_battery_said_once_on_standard_error(self):
        # The log on standard output stays the reports alone.
        cases = {"folder missing": ("none", "No such file or directory"),
                 "folder empty": ("empty", None),
                 "a battery": ("power_supply", None)}
        for name, (folder, reason) in cases.items():
            with self.subTest(name):
                root = os.path.join(self.dir.name, name)
                env = make_world(root)
                os.mkdir(os.path.join(root, "empty"))
                env["CELLORA_POWER_SUPPLY"] = os.path.join(root, folder)
                proc = subprocess.Popen([CELLORA], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                try:
                    out = read_until(proc.stdout, b"\n\n").decode()
                    proc.terminate()
                    self.assertEqual(proc.wait(timeout=WAIT_S), 0)
                    err = proc.stderr.read().decode()
                finally:
                    proc.kill()
                    proc.wait()
                    proc.stdout.close()
                    proc.stderr.close()
                if folder == "power_supply":
                    self.assertEqual(out.split("\n")[0], FIRST_LINE)
                    self.assertEqual(err, "")
                else:
                    self.assertEqual(out.split("\n")[0], " level : 255%")
                    self.assertEqual(err, "cellora: %s\n" % no_battery_note(env["CELLORA_POWER_SUPPLY"], reason))

    def test_reader_that_leaves_ends_the_program(self):
        # cellora | head -n 3: the program notices that head has gone and
        # closes, rather than dying of SIGPIPE at its next report.
        proc = self.start("head", stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            head = subprocess.run(["head", "-n", "3"], stdin=proc.stdout, capture_output=True,
                                  timeout=WAIT_S)
            proc.stdout.close()
            self.assertEqual(head.stdout.decode().split("\n")[0], FIRST_LINE)
            self.assertEqual(len(head.stdout.decode().split("\n")), 4)
            self.assertEqual(proc.wait(timeout=WAIT_S), 0)
            self.assertEqual(proc.stderr.read(), b"", "a closed pipe is no error")
        finally:
            proc.kill()
            proc.wait()
            proc.stderr.close()

    def test_failed_write_is_reported_and_ends_with_an_error(self):
        # The program ends as for a closed pipe, but the host failed at its
        # job, and says why.  A closed standard output is not taken by a
        # descriptor the program opens later.
        def close_stdout():
            os.close(1)
        for name, output, why in (("full", "/dev/full", "No space left on device"),
                                  ("closed", None, "Bad file descriptor")):
            with self.subTest(output=name):
                if output:
                    with open(output, "wb") as out:
                        proc = self.start(name, stdout=out, stderr=subprocess.PIPE)
                else:
                    proc = self.start(name, stderr=subprocess.PIPE, preexec_fn=close_stdout)
                try:
                    self.assertEqual(proc.wait(timeout=WAIT_S), 1)
                    self.assertEqual(proc.stderr.read().decode(), "cellora: can't write the report: %s\n" % why)
                finally:
                    proc.kill()
                    proc.wait()
                    proc.stderr.close()

    def test_standard_error_that_takes_nothing(self):
        # Standard error a pipe nobody reads, and a note to say there: the
        # note waits for the close, and meanwhile a second copy is answered.
        r, w = os.pipe()
        try:
            fcntl.fcntl(w, fcntl.F_SETPIPE_SZ, 4096)
            os.set_blocking(w, False)
            filled = 0
            try:
                while True:
                    filled += os.write(w, b"-" * 4096)
            except BlockingIOError:
                pass
            os.set_blocking(w, True)
            root = os.path.join(self.dir.name, "stuck-err")
            os.mkdir(root)
            env = make_world(root)
            env["CELLORA_POWER_SUPPLY"] = os.path.join(root, "none")
            proc = subprocess.Popen([CELLORA], env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=w)
            try:
                self.assertEqual(read_until(proc.stdout, b"\n\n").decode().split("\n")[0], " level : 255%")
                second = subprocess.run([CELLORA], env=env, stdin=subprocess.DEVNULL,
                                        capture_output=True, timeout=WAIT_S)
                self.assertRegex(second.stderr.decode(),
                                 r"^cellora: %s is already running and writing its reports to a pipe "
                                 % re.escape(TITLE))
                self.assertEqual(os.read(r, filled), b"-" * filled)
                proc.terminate()
                self.assertEqual(proc.wait(timeout=WAIT_S), 0)
                os.close(w)
                w = -1
                got = b""
                while chunk := os.read(r, 65536):
                    got += chunk
                self.assertEqual(got.decode(), "cellora: %s\n" % no_battery_note(
                    env["CELLORA_POWER_SUPPLY"], "No such file or directory"))
            finally:
                proc.kill()
                proc.wait()
                proc.stdout.close()
        finally:
            os.close(r)
            if w >= 0:
                os.close(w)

    def test_reader_that_reads_nothing(self):
        # cellora | sleep infinity, once the pipe is full: a signal still ends
        # it at once and a second copy is still answered; a reader that
        # reads again gets the reports whole and in order.
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal=sig.name):
                r, w = os.pipe()
                try:
                    fcntl.fcntl(w, fcntl.F_SETPIPE_SZ, 4096)
                    os.set_blocking(w, False)
                    filled = 0
                    try:
                        while True:
                            filled += os.write(w, b"-" * 4096)
                    except BlockingIOError:
                        pass
                    os.set_blocking(w, True)
                    root = os.path.join(self.dir.name, "stuck-" + sig.name)
                    proc = self.start("stuck-" + sig.name, stdout=w, stderr=subprocess.PIPE)
                    try:
                        env = make_world(root, fresh=False)
                        # Its window published, then asleep with its first
                        # report on the way.
                        folder = os.path.join(root, "run", "cellora")
                        self.assertTrue(wait_for(lambda: os.path.isdir(folder) and any(
                            n.endswith(".sock") for n in os.listdir(folder))), "no window published")
                        wait_for(lambda: wchan(proc.pid) not in ("", "0"))
                        time.sleep(0.3)
                        second = subprocess.run([CELLORA], env=env, stdin=subprocess.DEVNULL,
                                                capture_output=True, timeout=WAIT_S)
                        self.assertEqual(second.returncode, 0)
                        self.assertRegex(second.stderr.decode(),
                                         r"^cellora: %s is already running and writing its reports to a pipe "
                                         % re.escape(TITLE))
                        if sig == signal.SIGTERM:
                            # The reader reads again: the filling, then the
                            # first report, whole.
                            os.set_blocking(r, False)
                            got = b""
                            deadline = time.monotonic() + WAIT_S
                            while b"\n\n" not in got[filled:] and time.monotonic() < deadline:
                                select.select([r], [], [], 0.1)
                                try:
                                    got += os.read(r, 65536)
                                except BlockingIOError:
                                    pass
                            self.assertEqual(got[:filled], b"-" * filled)
                            self.assertEqual(got[filled:].decode().split("\n")[0], FIRST_LINE)
                            self.assertTrue(got.endswith(b"\n\n"), got[filled:])
                        sent = time.monotonic()
                        proc.send_signal(sig)
                        self.assertEqual(proc.wait(timeout=WAIT_S), 0)
                        self.assertLess(time.monotonic() - sent, 2.0, "seconds to end")
                        self.assertEqual(proc.stderr.read(), b"")
                    finally:
                        proc.kill()
                        proc.wait()
                        proc.stderr.close()
                finally:
                    os.close(r)
                    os.close(w)

if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    CELLORA = os.path.abspath(sys.argv[1])
    if not shutil.which("tmux") and sys.argv[2:] == ["ScreenTest"]:
        print("tmux is not installed")
        sys.exit(77)
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
