"""Records across the displays: a record made on the test host (by the record tool that
RECORD_TOOL names) and what the test host shows at its end, and the one test shape every
display runs: a test host's record replayed there, and a live game there replayed on the
test host. A display is a class with key(name), shows_listing(expected), listing(),
kill() (ends the live run, its record kept) and status()."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness.shots import PALETTE

TOOL = os.environ.get("RECORD_TOOL")
# A short game on the test host: a run right, a turn up, a stop, then the listing.
SCRIPT = ("right", "up@1501", "s@2501", "esc", "x", "1")


def replayed(record, picture):
    """What the test host shows at the end of a replay: its status line ("waiting" or
    "exit N"), the mode, the cursor, the text rows, and the picture as 640-wide colour
    indices."""
    out = subprocess.run([TOOL, "replay", record, picture], capture_output=True, text=True,
                         timeout=60, check=True).stdout
    lines = out.split("\n")
    column, row = (int(v) for v in lines[2].split()[1:])
    with open(picture, "rb") as f:
        data = f.read()
    return {"status": lines[0], "mode": lines[1].split()[1], "cursor": (column, row),
            "rows": lines[3:3 + 25], "pixels": data[data.index(b"\n") + 1:]}


def listing_rows(rows):
    return [r.rstrip() for r in rows if "------------FX1 = " in r]


def shows_text_screen(shot, expected):
    """The text screen's pixels as the test host drew them, but the cursor's cell, on a grid
    of every third pixel."""
    pixels, (column, row) = expected["pixels"], expected["cursor"]
    for y in range(0, 400, 3):
        for x in range(0, 640, 3):
            if x // 8 == column - 1 and y // 16 == row - 1:
                continue
            if shot.text(x, y) != PALETTE[pixels[y * 640 + x]]:
                return False
    return True


class RecordTestCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="wormfield-record-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def replays_a_test_host_record(self, display):
        """A test host's record replayed on the display shows the listing the test host
        showed; where the record ends the player's keys reach the game."""
        record = self.path("test-host.rec")
        subprocess.run([TOOL, "play", record, *SCRIPT], check=True, timeout=60)
        expected = replayed(record, self.path("expected.pgm"))
        self.assertEqual(expected["status"], "waiting")
        self.assertEqual(len(listing_rows(expected["rows"])), 7)
        shown = display(self, ("--replay=" + record,))
        self.assertTrue(shown.shows_listing(expected), "the listing the test host showed")
        shown.key("esc")
        time.sleep(0.3)
        shown.key("esc")
        self.assertEqual(shown.status(), 0)

    def records_a_live_game(self, display):
        """A live game on the display through its real input, recorded and cut off at the
        listing, replayed on the test host shows the listing the display showed."""
        record = self.path("live.rec")
        shown = display(self, ("--record=" + record,))
        time.sleep(1.0)
        for key, pause in (("right", 1.2), ("up", 1.2), ("stop", 0.8), ("esc", 0.3), ("x", 0.3),
                           ("1", 0.3)):
            shown.key(key)
            time.sleep(pause)
        live = shown.listing()
        shown.kill()
        expected = replayed(record, self.path("expected.pgm"))
        self.assertEqual(expected["status"], "waiting")
        self.assertGreaterEqual(len(listing_rows(expected["rows"])), 3)
        if isinstance(live, list):
            self.assertEqual(live, listing_rows(expected["rows"]))
        else:
            self.assertTrue(shows_text_screen(live, expected), "the listing the display showed")
