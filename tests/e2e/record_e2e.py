#!/usr/bin/env python3
"""End-to-end tests of records: a record made on the test host, replayed on each display,
shows there what the test host showed; a game played live on each display through its real
input with --record (the page: its link), then replayed on the test host, shows what the
live run showed.

usage: WORMFIELD=... RECORD_TOOL=... record_e2e.py [RecordEndToEnd.test_NAME]
       WORMFIELD_PAGE=... RECORD_TOOL=... record_e2e.py [RecordEndToEnd.test_page_NAME]"""

import base64
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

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


def shows_text_screen(shot, expected):
    """The text screen's pixels as the test host drew them, but the cursor's cell, on a grid
    of every third pixel."""
    pixels, (column, row) = expected["pixels"], expected["cursor"]
    for y in range(0, 400, 3):
        for x in range(0, 640, 3):
            if x // 8 == column - 1 and y // 16 == row - 1:
                continue
            if shot.text(x, y) != window_e2e.PALETTE[pixels[y * 640 + x]]:
                return False
    return True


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

    def shows_listing(self, expected):
        return self.game.wait_shot("the listing", lambda s: shows_text_screen(s, expected), 30)

    def listing(self):
        self.game.wait_shot("the listing", lambda s: window_e2e.GREY in s.cell_colours(2, 1))
        time.sleep(0.3)
        self.shot = self.game.shot()
        return self.shot

    def kill(self):
        os.kill(self.game.proc.pid, signal.SIGKILL)

    def status(self):
        return self.game.exit_status(20)


class Page:
    """The page in a headless chromium: a record opened with its control, keys by
    WebDriver's key events, the screen by screenshots; the live run's record is the one its
    link holds."""

    def __init__(self, test, args):
        import web_e2e  # selenium: only the browser build's tests have it
        self.web = web_e2e
        self.browser = web_e2e.Browser()
        test.addCleanup(self.browser.close)
        self.keys = {"right": web_e2e.Keys.ARROW_RIGHT, "up": web_e2e.Keys.ARROW_UP, "stop": "s",
                     "esc": web_e2e.Keys.ESCAPE, "x": "x", "1": "1"}
        self.browser.open_page()
        option, _, path = (args[0] if args else "").partition("=")
        self.record = path
        if option == "--replay":
            opener = self.browser.driver.find_element(web_e2e.By.ID, "open-file")
            opener.send_keys(path)  # the page loads again with the record in its address
            wait_for(lambda: "#record=" in self.browser.driver.current_url, 10)
        self.browser.wait_shot("the playfield", window_e2e.in_graphics)

    def key(self, name):
        self.browser.key(self.keys[name])

    def shows_listing(self, expected):
        return self.browser.wait_shot("the listing", lambda s: shows_text_screen(s, expected), 30)

    def listing(self):
        self.browser.wait_shot("the listing", lambda s: window_e2e.GREY in s.cell_colours(2, 1))
        time.sleep(0.3)
        return self.browser.shot()

    def kill(self):
        """Takes the run's record from the link the page offers, into the record's file."""
        self.browser.driver.find_element(self.web.By.ID, "copy-link").click()
        link = wait_for(lambda: self.browser.js("return wormfieldPage.link"), 10)
        encoded = link.split("#record=", 1)[1]
        data = zlib.decompress(base64url_decode(encoded), -15)
        with open(self.record, "wb") as f:
            f.write(data)
        self.link = link

    def status(self):
        wait_for(lambda: self.browser.ended() is not None, 20)
        return self.browser.ended()


def base64url_decode(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def deflated_base64url(data):
    """The bytes as the page's links hold them: raw deflate, in URL-safe base64."""
    deflate = zlib.compressobj(wbits=-15)
    return base64.urlsafe_b64encode(deflate.compress(data) + deflate.flush()).decode().rstrip("=")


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
            self.assertTrue(shows_text_screen(live, expected), "the listing the display showed")

    def test_terminal_replays_a_test_host_record(self):
        self.replays_a_test_host_record(Terminal)

    def test_terminal_records_a_live_game(self):
        self.records_a_live_game(Terminal)

    def test_window_replays_a_test_host_record(self):
        self.replays_a_test_host_record(Window)

    def test_window_records_a_live_game(self):
        self.records_a_live_game(Window)

    def test_page_replays_a_test_host_record(self):
        self.replays_a_test_host_record(Page)

    def test_page_records_a_live_game(self):
        self.records_a_live_game(Page)

    def test_page_refuses_a_bad_record_and_plays_live(self):
        page = Page(self, ())
        browser = page.browser
        for fragment, message in [
                (deflated_base64url(b"GIF89a"), "Cannot replay the record in the address: not a wormfield record"),
                (deflated_base64url(b"WORMREC\x1a\x01\x05"),
                 "Cannot replay the record in the address: truncated record: it ends inside an entry, at byte 10"),
                ("not*base64", "Cannot replay the record in the address: it is not URL-safe base64"),
                ("AAAA", "Cannot replay the record in the address: damaged: it does not decompress")]:
            browser.driver.get("file://" + browser.page + "#record=" + fragment)
            browser.driver.refresh()
            shown = wait_for(lambda: browser.js(
                "const r = document.getElementById('refused');"
                "return getComputedStyle(r).display === 'flex' ? r.textContent : null"), 10)
            self.assertEqual(shown, message)
            self.assertEqual(browser.js("return document.getElementById('picture').style.visibility"), "hidden")
            page.key("right")  # live: the key shows the picture and starts the worm
            browser.wait_shot("the worm running", lambda s: window_e2e.box_of(
                s, window_e2e.BLACK, 151, 151, 399, 399) is not None)


if __name__ == "__main__":
    unittest.main()
