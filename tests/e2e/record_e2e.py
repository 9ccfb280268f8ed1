#!/usr/bin/env python3
"""End-to-end tests of records: a record made on the test host, replayed on each display,
shows there what the test host showed; a game played live on each display through its real
input with --record, then replayed on the test host, shows what the live run showed.

usage: WORMFIELD=... RECORD_TOOL=... record_e2e.py [RecordEndToEnd.test_NAME]"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_e2e  # noqa: E402
from terminal_harness import Pane, wait_for  # noqa: E402

TOOL = os.environ.get("RECORD_TOOL")
# A short game on the test host: a run right, a turn up, a stop, then the listing.
SCRIPT = ("right", "up@1501", "s@2501", "esc", "x", "1")


def replayed(record, picture=None):
    """What the test host shows at the end of a replay: its status line ("waiting" or
    "exit N"), the mode, the cursor, the text rows; and the picture as 640-wide colour
    indices when asked for."""
    args = [TOOL, "replay", record] + ([picture] if picture else [])
    out = subprocess.run(args, capture_output=True, text=True, timeout=60, check=True).stdout
    lines = out.split("\n")
    column, row = (int(v) for v in lines[2].split()[1:])
    shown = {"status": lines[0], "mode": lines[1].split()[1], "cursor": (column, row),
             "rows": lines[3:3 + 25]}
    if picture:
        with open(picture, "rb") as f:
            data = f.read()
        shown["pixels"] = data[data.index(b"\n") + 1:]
    return shown


def listing_rows(rows):
    return [r for r in rows if "------------FX1 = " in r]


# --- the displays ------------------------------------------------------------------------

class Terminal:
    """The terminal display in tmux: keys by tmux's send-keys, the screen by capture-pane."""
    keys = {"right": "Right", "up": "Up", "stop": "s", "esc": "Escape", "x": "x", "1": "1"}

    def __init__(self, test, args):
        self.pane = test.start_pane(args=("--display=terminal", *args))

    def key(self, name):
        self.pane.keys(self.keys[name])

    def shows_listing(self, expected):
        want = listing_rows(expected["rows"])
        return wait_for(lambda: listing_rows([l.rstrip() for l in self.pane.lines()]) == want, 20)

    def listing(self):
        wait_for(lambda: listing_rows(self.pane.lines()), 20)
        time.sleep(0.3)
        return listing_rows([l.rstrip() for l in self.pane.lines()])

    def kill(self):
        os.kill(self.pane.pid(), signal.SIGKILL)

    def status(self):
        return self.pane.status(20)


class Window:
    """The window under a private Xvfb: keys by xdotool, the screen by screenshots."""
    keys = {"right": "Right", "up": "Up", "stop": "s", "esc": "Escape", "x": "x", "1": "1"}

    def __init__(self, test, args):
        self.game = test.start_window(args=("--display=window", *args))

    def key(self, name):
        self.game.key(self.keys[name])

    def matches(self, shot, expected):
        """The text screen's pixels as the test host drew them, but the cursor's cell, on a
        grid of every third pixel."""
        pixels, (column, row) = expected["pixels"], expected["cursor"]
        for y in range(0, 400, 3):
            for x in range(0, 640, 3):
                if x // 8 == column - 1 and y // 16 == row - 1:
                    continue
                if shot.text(x, y) != window_e2e.PALETTE[pixels[y * 640 + x]]:
                    return False
        return True

    def shows_listing(self, expected):
        return self.game.wait_shot("the listing", lambda s: self.matches(s, expected), 30)

    def listing(self):
        self.game.wait_shot("the listing", lambda s: window_e2e.GREY in s.cell_colours(2, 1))
        time.sleep(0.3)
        self.shot = self.game.shot()
        return self.shot

    def kill(self):
        os.kill(self.game.proc.pid, signal.SIGKILL)

    def status(self):
        return self.game.exit_status(20)


class RecordEndToEnd(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="wormfield-record-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def start_pane(self, **kwargs):
        pane = Pane(**kwargs)
        self.addCleanup(pane.close)
        return pane

    def start_window(self, **kwargs):
        if not hasattr(self, "x"):
            self.x = window_e2e.Xvfb(window_e2e.SCREEN)
            self.x.__enter__()
            self.addCleanup(self.x.__exit__)
        game = window_e2e.Wormfield(self.x, **kwargs)
        self.addCleanup(game.kill)
        return game

    def path(self, name):
        return os.path.join(self.dir, name)

    # One shape for every display: a test-host record replayed there, then played on.
    def replays_a_test_host_record(self, display):
        record = self.path("test-host.rec")
        subprocess.run([TOOL, "play", record, *SCRIPT], check=True, timeout=60)
        expected = replayed(record, self.path("expected.pgm"))
        self.assertEqual(expected["status"], "waiting")
        self.assertEqual(len(listing_rows(expected["rows"])), 7)
        shown = display(self, ("--replay=" + record,))
        self.assertTrue(shown.shows_listing(expected), "the listing the test host showed")
        shown.key("esc")  # the record is over: the player's keys reach the game
        time.sleep(0.3)
        shown.key("esc")
        self.assertEqual(shown.status(), 0)

    # And a live game there, recorded and cut off by SIGKILL, replayed on the test host.
    def records_a_live_game(self, display):
        record = self.path("live.rec")
        shown = display(self, ("--record=" + record,))
        time.sleep(1.0)
        shown.key("right")
        time.sleep(1.2)
        shown.key("up")
        time.sleep(1.2)
        shown.key("stop")
        time.sleep(0.8)
        for key in ("esc", "x", "1"):
            shown.key(key)
            time.sleep(0.3)
        live = shown.listing()
        shown.kill()
        expected = replayed(record, self.path("expected.pgm"))
        self.assertEqual(expected["status"], "waiting")
        self.assertGreaterEqual(len(listing_rows(expected["rows"])), 3)
        if isinstance(shown, Terminal):
            self.assertEqual(live, listing_rows(expected["rows"]))
        else:
            self.assertTrue(shown.matches(live, expected), "the listing the window showed")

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
