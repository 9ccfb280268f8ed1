#!/usr/bin/env python3
"""End-to-end tests of records in the terminal (tmux), the window (Xvfb) and the image
terminals (sixel and kitty, scripted on a pty): a record made on the test host replayed
there shows what the test host showed; a game played live in the terminal or the window
through its real input with --record, killed, then replayed on the test host, shows what
the live run showed.

usage: WORMFIELD=... RECORD_TOOL=... record_e2e.py [RecordEndToEnd.test_NAME]"""

import codecs
import functools
import os
import re
import signal
import sys
import time
import unittest

import pyte

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from harness.pane import Pane  # noqa: E402
from harness.pty_run import ImageTerminal  # noqa: E402
from harness.records import RecordTestCase, report, shows_report, shows_text_screen  # noqa: E402
from harness.waits import wait_for  # noqa: E402
from harness.window import Wormfield  # noqa: E402
from harness.xserver import Xvfb  # noqa: E402

KEYS = {"right": "Right", "up": "Up", "stop": "s", "esc": "Escape", "x": "x", "1": "1", "2": "2"}


class Terminal:
    """The terminal display in tmux: keys by send-keys, the screen by capture-pane."""

    def __init__(self, test, args):
        self.pane = Pane(args=("--display=terminal", *args))
        test.addCleanup(self.pane.close)

    def key(self, name):
        self.pane.keys(KEYS[name])

    def shows(self, expected):
        want = report(expected["rows"])
        return wait_for("the report", lambda: report(self.pane.lines()) == want)

    def capture(self, which):
        wait_for("the " + which, lambda: shows_report_rows(self.pane.lines(), which))
        time.sleep(0.3)
        return report(self.pane.lines())

    def kill(self):
        os.kill(self.pane.pid(), signal.SIGKILL)

    def status(self):
        return self.pane.status()


def shows_report_rows(rows, which):
    """Whether the text rows show the listing or the count."""
    shown = report(rows)
    return bool(shown) and ("FX1 = " in shown[0]) == (which == "listing")


# What the image terminals send for the keys; an Esc alone is the Esc key once the next
# byte is late enough.
BYTES = {"right": b"\x1b[C", "up": b"\x1b[A", "stop": b"s", "esc": b"\x1b", "x": b"x",
         "1": b"1", "2": b"2"}
IMAGES = {"sixel": b"\x1bP", "kitty": b"\x1b_G"}
# A sixel image (DCS) or a kitty graphics command (APC), up to its string terminator.
IMAGE_STRING = re.compile(rb"\x1b[P_].*?\x1b\\", re.S)


class ImageTerminalScreen:
    """A terminal that shows images (sixel or kitty), scripted on a pty: keys typed into it,
    its text read by an emulator (pyte) with the images taken out of its output."""

    def __init__(self, protocol, test, args):
        self.protocol = protocol
        self.run = ImageTerminal(protocol, 100, 32, (8, 16), args=("--display=terminal", *args))
        test.addCleanup(self.run.close)
        self.screen = pyte.Screen(100, 32)
        self.stream = pyte.Stream(self.screen)
        self.decoder = codecs.getincrementaldecoder("utf-8")()
        self.fed, self.held, self.images = 0, b"", False

    def pump(self):
        """Reads what came, and feeds the emulator all of it but an image or an escape not
        yet ended."""
        self.run.pump(0.05)
        data = self.held + self.run.output(self.fed)
        self.fed = len(self.run.chunks)
        cut = len(data) - 1 if data.endswith(b"\x1b") else len(data)
        for start in (b"\x1bP", b"\x1b_"):
            at = data.rfind(start)
            if at >= 0 and data.find(b"\x1b\\", at) < 0:
                cut = min(cut, at)
        self.held = data[cut:]
        self.images = self.images or IMAGES[self.protocol] in data[:cut]
        self.stream.feed(self.decoder.decode(IMAGE_STRING.sub(b"", data[:cut])))

    def key(self, name):
        self.run.send(BYTES[name])
        self.run.pump(0.3 if name == "esc" else 0.05)

    def shows(self, expected):
        """The report the test host showed, after a game the terminal drew in images."""
        want = report(expected["rows"])
        return wait_for("the report", lambda: self.pump() or (
            self.images and report(self.screen.display) == want), 60, interval=0,
            detail=lambda: "images %s; screen:\n%s" % (self.images, "\n".join(self.screen.display)))

    def status(self):
        return self.run.wait_end()


class Window:
    """The window under a private Xvfb: keys by xdotool, the screen by screenshots."""

    def __init__(self, test, args):
        self.x = Xvfb()
        self.x.__enter__()
        test.addCleanup(self.x.__exit__)
        self.game = Wormfield(self.x, args=("--display=window", *args))
        test.addCleanup(self.game.kill)

    def key(self, name):
        self.game.key(KEYS[name])

    def shows(self, expected):
        return self.game.wait_shot("the report", lambda s: shows_text_screen(s, expected), 30)

    def capture(self, which):
        self.game.wait_shot("the " + which, lambda s: shows_report(s, which))
        time.sleep(0.3)
        return self.game.shot()

    def kill(self):
        os.kill(self.game.proc.pid, signal.SIGKILL)

    def status(self):
        return self.game.exit_status(20)


class RecordEndToEnd(RecordTestCase):
    def test_terminal_replays_a_test_host_record(self):
        self.replays_a_test_host_record(Terminal)

    def test_terminal_records_a_live_game(self):
        self.records_a_live_game(Terminal)

    def test_window_replays_a_test_host_record(self):
        self.replays_a_test_host_record(Window)

    def test_window_records_a_live_game(self):
        self.records_a_live_game(Window)

    def test_sixel_terminal_replays_a_test_host_record(self):
        self.replays_a_test_host_record(functools.partial(ImageTerminalScreen, "sixel"))

    def test_kitty_terminal_replays_a_test_host_record(self):
        self.replays_a_test_host_record(functools.partial(ImageTerminalScreen, "kitty"))


if __name__ == "__main__":
    unittest.main()
