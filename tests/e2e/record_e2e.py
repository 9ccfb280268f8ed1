#!/usr/bin/env python3
"""End-to-end tests of records in the terminal (tmux) and the window (Xvfb): a record made
on the test host replayed there shows what the test host showed; a game played live there
through its real input with --record, killed, then replayed on the test host, shows what
the live run showed.

usage: WORMFIELD=... RECORD_TOOL=... record_e2e.py [RecordEndToEnd.test_NAME]"""

import os
import signal
import sys
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from harness.pane import Pane  # noqa: E402
from harness.pictures import GREY  # noqa: E402
from harness.records import RecordTestCase, listing_rows, shows_text_screen  # noqa: E402
from harness.waits import wait_for  # noqa: E402
from harness.window import Wormfield  # noqa: E402
from harness.xserver import Xvfb  # noqa: E402

KEYS = {"right": "Right", "up": "Up", "stop": "s", "esc": "Escape", "x": "x", "1": "1"}


class Terminal:
    """The terminal display in tmux: keys by send-keys, the screen by capture-pane."""

    def __init__(self, test, args):
        self.pane = Pane(args=("--display=terminal", *args))
        test.addCleanup(self.pane.close)

    def key(self, name):
        self.pane.keys(KEYS[name])

    def shows_listing(self, expected):
        want = listing_rows(expected["rows"])
        return wait_for("the listing", lambda: listing_rows(self.pane.lines()) == want)

    def listing(self):
        wait_for("the listing", lambda: listing_rows(self.pane.lines()))
        time.sleep(0.3)
        return listing_rows(self.pane.lines())

    def kill(self):
        os.kill(self.pane.pid(), signal.SIGKILL)

    def status(self):
        return self.pane.status()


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

    def shows_listing(self, expected):
        return self.game.wait_shot("the listing", lambda s: shows_text_screen(s, expected), 30)

    def listing(self):
        self.game.wait_shot("the listing", lambda s: GREY in s.cell_colours(2, 1))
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


if __name__ == "__main__":
    unittest.main()
