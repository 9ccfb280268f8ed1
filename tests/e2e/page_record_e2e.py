#!/usr/bin/env python3
"""End-to-end tests of records in the page (headless chromium): a test host's record opened
with the page's control shows what the test host showed; a live game there through the
browser's key events, taken from the link the page offers, replayed on the test host
shows what the page showed; a bad record in the address is one line in the picture's
place, and the page plays live.

usage: WORMFIELD_PAGE=... RECORD_TOOL=... page_record_e2e.py [PageRecords.test_NAME]"""

import base64
import sys
import time
import unittest
import zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

from harness.browser import Browser  # noqa: E402
from harness.pictures import BLACK, box_of, in_graphics  # noqa: E402
from harness.records import RecordTestCase, shows_report, shows_text_screen  # noqa: E402
from harness.waits import wait_for  # noqa: E402

KEYS = {"right": Keys.ARROW_RIGHT, "up": Keys.ARROW_UP, "stop": "s", "esc": Keys.ESCAPE,
        "x": "x", "1": "1", "2": "2"}


def deflated_base64url(data):
    """The bytes as the page's links hold them: raw deflate, in URL-safe base64."""
    deflate = zlib.compressobj(wbits=-15)
    return base64.urlsafe_b64encode(deflate.compress(data) + deflate.flush()).decode().rstrip("=")


class Page:
    """The page: a record opened with its control, keys by WebDriver, the screen by
    screenshots; the live run's record is the one its link holds."""

    def __init__(self, test, args):
        self.browser = Browser()
        test.addCleanup(self.browser.close)
        self.browser.open_page()
        option, _, self.record = (args[0] if args else "").partition("=")
        if option == "--replay":
            # The page loads again with the record in its address.
            self.browser.driver.find_element(By.ID, "open-file").send_keys(self.record)
            wait_for("the record in the address", lambda: "#record=" in self.browser.driver.current_url)
        self.browser.wait_shot("the playfield", in_graphics)

    def key(self, name):
        self.browser.key(KEYS[name])

    def shows(self, expected):
        return self.browser.wait_shot("the report", lambda s: shows_text_screen(s, expected), 30)

    def capture(self, which):
        self.browser.wait_shot("the " + which, lambda s: shows_report(s, which))
        time.sleep(0.3)
        return self.browser.shot()

    def kill(self):
        """Takes the run's record from the link the page offers, into the record's file."""
        self.browser.driver.find_element(By.ID, "copy-link").click()
        link = wait_for("the link", lambda: self.browser.js("return wormfieldPage.link"))
        encoded = link.split("#record=", 1)[1]
        with open(self.record, "wb") as f:
            f.write(zlib.decompress(base64.urlsafe_b64decode(encoded + "=" * (-len(encoded) % 4)), -15))

    def status(self):
        wait_for("the program's end", lambda: self.browser.ended() is not None)
        return self.browser.ended()


class PageRecords(RecordTestCase):
    def test_page_replays_a_test_host_record(self):
        self.replays_a_test_host_record(Page)

    def test_page_records_a_live_game(self):
        self.records_a_live_game(Page)

    def test_page_refuses_a_bad_record_and_plays_live(self):
        page = Page(self, ())
        browser = page.browser
        prefix = "Cannot replay the record in the address: "
        for fragment, message in [
                (deflated_base64url(b"GIF89a"), "not a wormfield record"),
                (deflated_base64url(b"WORMREC\x1a\x01\x05"),
                 "truncated record: it ends inside an entry, at byte 10"),
                ("not*base64", "it is not URL-safe base64"),
                ("AAAA", "damaged: it does not decompress")]:
            browser.driver.get("file://" + browser.page + "#record=" + fragment)
            browser.driver.refresh()
            shown = wait_for("the refusal", lambda: browser.js(
                "const r = document.getElementById('refused');"
                "return getComputedStyle(r).display === 'flex' ? r.textContent : null"))
            self.assertEqual(shown, prefix + message)
            self.assertEqual(browser.js("return document.getElementById('picture').style.visibility"),
                             "hidden")
            page.key("right")  # live: the key shows the picture and starts the worm
            browser.wait_shot("the worm running",
                              lambda s: box_of(s, BLACK, 151, 151, 399, 399) is not None)


if __name__ == "__main__":
    unittest.main()
