"""Records across the displays: a record made on the test host (by the record tool that
RECORD_TOOL names) and what the test host shows at its end, and the one test shape every
display runs: a test host's record replayed there, and a live game there replayed on the
test host. Both compare the two reports of the menu, the listing and the collected count.
A display is a class with key(name), shows(expected) (the text screen the test host
showed), capture(report) (what it shows once it shows "listing" or "count"), kill() (ends
the live run, its record kept) and status()."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness.pictures import GREY
from harness.shots import PALETTE

TOOL = os.environ.get("RECORD_TOOL")
# A short game on the test host: a run right, a turn up, a stop, then the count and the
# listing.
SCRIPT = ("right", "up@1501", "s@2501", "esc", "x", "2", "x", "1")
# Once the record has ended at the listing, the player's keys to the count.
TO_COUNT = ("x", "2")


def replayed(record, picture, *then):
    """What the test host shows at the end of a replay, and of the player's keys `then`
    after it: its status line ("waiting" or "exit N"), the mode, the cursor, the text rows,
    and the picture as 640-wide colour indices."""
    out = subprocess.run([TOOL, "replay", record, picture, *then], capture_output=True,
                         text=True, timeout=60, check=True).stdout
    lines = out.split("\n")
    column, row = (int(v) for v in lines[2].split()[1:])
    with open(picture, "rb") as f:
        data = f.read()
    return {"status": lines[0], "mode": lines[1].split()[1], "cursor": (column, row),
            "rows": lines[3:3 + 25], "pixels": data[data.index(b"\n") + 1:]}


def listing_rows(rows):
    return [r.rstrip() for r in rows if "------------FX1 = " in r]


def report(rows):
    """The rows of the report the text rows show, stripped: the listing's, or the count's
    one line; none for another screen."""
    listing = [r.strip() for r in listing_rows(rows)]
    return listing or [r.strip() for r in rows if "Összesen: " in r or "Sajnos nem" in r]


def shows_report(shot, which):
    """Whether a screenshot shows the listing (its first row), or the count (its line,
    without the menu's title above it)."""
    if which == "listing":
        return GREY in shot.cell_colours(2, 1)
    return GREY in shot.cell_colours(20, 10) and GREY not in shot.cell_colours(20, 5)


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
        showed at its end; where the record ends the player's keys reach the game, and the
        count they open again is the test host's."""
        record = self.path("test-host.rec")
        subprocess.run([TOOL, "play", record, *SCRIPT], check=True, timeout=60)
        listing = replayed(record, self.path("listing.pgm"))
        count = replayed(record, self.path("count.pgm"), *TO_COUNT)
        self.assertEqual(listing["status"], "waiting")
        self.assertEqual(len(listing_rows(listing["rows"])), 7)
        self.assertEqual(report(count["rows"]), ["Sajnos nem vettél fel egyet sem."])
        shown = display(self, ("--replay=" + record,))
        self.assertTrue(shown.shows(listing), "the listing the test host showed")
        for key in TO_COUNT:
            shown.key(key)
        self.assertTrue(shown.shows(count), "the count the test host showed")
        shown.key("esc")
        time.sleep(0.3)
        shown.key("esc")
        self.assertEqual(shown.status(), 0)

    def records_a_live_game(self, display):
        """A live game on the display through its real input, recorded through the count to
        the listing and cut off there, replayed on the test host shows the listing the
        display showed, and the count the display showed when the player opens it again."""
        record = self.path("live.rec")
        shown = display(self, ("--record=" + record,))
        time.sleep(1.0)
        for key, pause in (("right", 1.2), ("up", 1.2), ("stop", 0.8), ("esc", 0.3), ("x", 0.3),
                           ("2", 0)):
            shown.key(key)
            time.sleep(pause)
        live_count = shown.capture("count")
        shown.key("x")
        shown.key("1")
        live_listing = shown.capture("listing")
        shown.kill()
        listing = replayed(record, self.path("listing.pgm"))
        count = replayed(record, self.path("count.pgm"), *TO_COUNT)
        self.assertEqual(listing["status"], "waiting")
        self.assertGreaterEqual(len(listing_rows(listing["rows"])), 3)
        self.assertEqual(len(report(count["rows"])), 1)
        for live, expected in ((live_listing, listing), (live_count, count)):
            if isinstance(live, list):
                self.assertEqual(live, report(expected["rows"]))
            else:
                self.assertTrue(shows_text_screen(live, expected), "the screen the display showed")
