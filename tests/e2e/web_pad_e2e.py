#!/usr/bin/env python3
"""End-to-end tests of game pads in the page: navigator.getGamepads replaced, before the
page loads, by pads the test pushes, in a headless chromium; no keyboard at all.

usage: WORMFIELD_PAGE=... [CHROMIUM=...] [CHROMEDRIVER=...] web_pad_e2e.py [WebPads.test_NAME]
"""

import sys
import time
import unittest

from selenium.webdriver.common.by import By

sys.dont_write_bytecode = True  # no cache in the source tree
from harness.browser import Browser, check_ended, check_waiting_draws_nothing  # noqa: E402
from harness.pads import play_with_pads  # noqa: E402
from harness.pictures import in_graphics  # noqa: E402
from harness.waits import check, wait_for  # noqa: E402

# Pads of the standard mapping that the test connects and pushes, in place of the
# browser's; it counts the page's calls for pads and the animation frames it asks for.
FAKE_PADS = """
(() => {
  const pads = [null, null, null, null];
  window.padCalls = 0;
  window.frameCalls = 0;
  window.padListeners = 0;
  const padEvent = (type) => type === "gamepadconnected" || type === "gamepaddisconnected";
  const add = window.addEventListener, remove = window.removeEventListener;
  window.addEventListener = function (type, ...rest) {
    if (padEvent(type)) window.padListeners++;
    return add.call(this, type, ...rest);
  };
  window.removeEventListener = function (type, ...rest) {
    if (padEvent(type)) window.padListeners--;
    return remove.call(this, type, ...rest);
  };
  Object.defineProperty(navigator, "getGamepads", {
    configurable: true,
    value: () => { window.padCalls++; return pads.slice(); },
  });
  const frame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => frame((time) => {
    window.frameCalls++;
    callback(time);
  });
  const button = () => ({ pressed: false, touched: false, value: 0 });
  window.testPads = {
    connect(index) {
      pads[index] = { index: index, id: "wormfield test pad", connected: true, mapping: "standard",
                      timestamp: 0, buttons: Array.from({ length: 17 }, button), axes: [0, 0, 0, 0] };
      window.dispatchEvent(new Event("gamepadconnected"));
    },
    disconnect(index) {
      pads[index].connected = false;
      pads[index] = null;
      window.dispatchEvent(new Event("gamepaddisconnected"));
    },
    push(index, which, down) {
      pads[index].buttons[which].pressed = down;
      pads[index].buttons[which].value = down ? 1 : 0;
    },
    stick(index, x, y) { pads[index].axes[0] = x; pads[index].axes[1] = y; },
  };
})();
"""

# The standard mapping's button numbers.
BUTTONS = {"a": 0, "b": 1, "x": 2, "y": 3, "lb": 4, "rb": 5, "back": 8, "start": 9,
           "up": 12, "down": 13, "left": 14, "right": 15}


class Pads:
    """The page with the test's pads: what the shared pad scenario plays on."""

    def __init__(self, browser):
        self.browser = browser
        self.wait_shot, self.wait_still, self.shot = browser.wait_shot, browser.wait_still, browser.shot
        self.connected = 0

    def call(self, method, *args):
        self.browser.js("testPads.%s(...arguments)" % method, *args)

    def connect(self):
        """Connects a pad; its number, the browser's index of it."""
        self.call("connect", self.connected)
        self.connected += 1
        return self.connected - 1

    def disconnect(self, n):
        self.call("disconnect", n)

    def stick(self, n, x, y):
        self.call("stick", n, float(x), float(y))

    def push(self, n, button, down=True):
        self.call("push", n, BUTTONS[button], down)

    def tap(self, n, button):
        """Pushes a button and lets it go, as a person does: held for a tenth of a second."""
        self.push(n, button)
        time.sleep(0.1)
        self.push(n, button, False)

    def help(self):
        """The layout line below the picture, or None while it is hidden."""
        return self.browser.js("const line = document.getElementById('pad');"
                               "return line.hidden ? null : line.textContent")

    def counts(self):
        return self.browser.js("return [padCalls, frameCalls]")

    def listeners(self):
        return self.browser.js("return padListeners")

    def control(self):
        """Clicks the Game pads control; what it says then."""
        control = self.browser.driver.find_element(By.ID, "pads")
        control.click()
        return control.text


def check_idle(pads, what):
    """For a second, the page neither reads pads nor asks for frames."""
    before = pads.counts()
    time.sleep(1.0)
    check(pads.counts() == before, "%s, the page read pads or asked for frames: %s, then %s" %
          (what, before, pads.counts()))


def scenario_pads(browser):
    """Unasked, the page does not listen for pads, reads none and asks for no frame; asked
    by its control, it listens but reads none while none is connected; with one it reads
    it once a frame at most, and the layout line shows. A whole game and every menu entry
    with pads alone, a second pad taking over from the first, the program's end by B and
    by the break chord, a start again by a button; #pad in the address listens at once."""
    browser.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FAKE_PADS})
    pads = Pads(browser)
    browser.open_page()
    browser.wait_shot("the playfield", in_graphics)
    time.sleep(0.5)
    check_idle(pads, "unasked")
    check(pads.counts()[0] == 0 and pads.listeners() == 0, "the page listens for pads unasked")
    check(pads.help() is None, "the pad line shows unasked")

    check(pads.control() == "Game pads: on", "the control does not say it is on")
    check(pads.listeners() == 2, "asked, the page does not listen for pads")
    check("push a button" in (pads.help() or ""), "the pad line says %r" % pads.help())
    check_idle(pads, "listening with no pad")

    pads.connect()
    wait_for("the layout below the picture", lambda: "A or Start 3" in (pads.help() or ""))
    calls, frames = pads.counts()
    check_waiting_draws_nothing(browser, "the field with an idle pad", reading_pads=True)
    more_calls, more_frames = (b - a for a, b in zip((calls, frames), pads.counts()))
    check(0 < more_calls <= more_frames, "pads read %d times in %d frames" % (more_calls, more_frames))
    # Reading an idle pad changes nothing on the page, which would then be laid out anew.
    changes = browser.js("""
        const changes = [];
        const observer = new MutationObserver((records) => changes.push(...records));
        observer.observe(document.body, { subtree: true, childList: true, attributes: true,
                                          characterData: true });
        return new Promise((resolve) => setTimeout(() => {
            observer.disconnect();
            resolve(changes.length);
        }, 1000));""")
    check(changes == 0, "the page changed %d times with an idle pad" % changes)

    second = play_with_pads(pads, 0)
    pads.push(second, "b")  # Esc as soon as it is pushed
    check_ended(browser, 0)
    pads.push(second, "b", False)
    pads.tap(second, "a")
    browser.wait_shot("the field after a button", in_graphics)
    check(browser.ended() is None, "the end is still shown")

    pads.push(second, "back")
    pads.push(second, "start")
    check_ended(browser, 255)

    pads.disconnect(second)
    wait_for("the layout to go", lambda: "push a button" in (pads.help() or ""))
    time.sleep(0.2)
    check_idle(pads, "with the pad gone")
    check(pads.control() == "Game pads", "the control does not say it is off")
    check(pads.listeners() == 0 and pads.help() is None, "off, the page still listens for pads")

    browser.driver.get("about:blank")  # else only the address's fragment would change
    browser.driver.get("file://" + browser.page + "#pad")
    browser.wait_shot("the playfield", in_graphics)
    wait_for("#pad to listen for pads", lambda: pads.listeners() == 2)
    errors = browser.console_errors()
    check(not errors, "errors in the page's console: %s" % errors)


class WebPads(unittest.TestCase):
    def test_pads(self):
        with Browser() as browser:
            scenario_pads(browser)


if __name__ == "__main__":
    unittest.main()
