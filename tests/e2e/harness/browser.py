"""The page in a headless chromium of its own, driven through chromedriver: for the page's
end-to-end tests and its benchmark. WORMFIELD_PAGE names the page; CHROMIUM and
CHROMEDRIVER are paths or names on the PATH (chromium and chromedriver unless given)."""

import os
import shutil
import tempfile
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

from harness.pictures import BLACK, in_graphics, in_menu, wait_shot, wait_still
from harness.shots import PageShot
from harness.waits import check, wait_for


def program(variable, name):
    """The program an environment variable names, by its path or by a name on the PATH."""
    given = os.environ.get(variable, name)
    return shutil.which(given) or given


PAGE = os.environ.get("WORMFIELD_PAGE")
CHROMIUM, CHROMEDRIVER = program("CHROMIUM", "chromium"), program("CHROMEDRIVER", "chromedriver")
WINDOW = (1400, 1200)  # the page is then about 1400x1050: the picture 2x, 1280x960


class Browser:
    """A headless chromium of its own (a fresh profile, nothing fetched in the background)
    driven through chromedriver."""

    def __init__(self, touch=False):
        self.profile = tempfile.mkdtemp(prefix="wormfield-web-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for arg in ("--headless=new", "--window-size=%d,%d" % WINDOW,
                    "--user-data-dir=" + self.profile, "--no-first-run",
                    "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", "--disable-gpu"):
            options.add_argument(arg)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # chromium's sandbox refuses to run as root
        # A container's /dev/shm is often too small for the browser's shared memory.
        options.add_argument("--disable-dev-shm-usage")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.service = Service(CHROMEDRIVER, port=0)
        try:
            self.driver = webdriver.Chrome(service=self.service, options=options)
        except Exception:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        # Offline, and the page alone in a directory of its own: it must carry everything.
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions",
                                    {"offline": True, "latency": 0, "downloadThroughput": -1,
                                     "uploadThroughput": -1})
        self.page = os.path.join(self.profile, "alone", "wormfield.html")
        os.mkdir(os.path.dirname(self.page))
        shutil.copyfile(PAGE, self.page)
        if touch:
            self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                        {"enabled": True, "maxTouchPoints": 5})

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def open_page(self):
        self.driver.get("file://" + self.page)

    def key(self, *keys):
        """Presses and releases each key in turn; a tuple is a chord (Ctrl+Pause)."""
        actions = ActionChains(self.driver)
        for key in keys:
            if isinstance(key, tuple):
                *held, last = key
                for k in held:
                    actions.key_down(k)
                actions.send_keys(last)
                for k in reversed(held):
                    actions.key_up(k)
            else:
                actions.send_keys(key)
        actions.perform()

    def tap(self, label):
        """Taps the on-screen key with that label."""
        buttons = [b for b in self.driver.find_elements(By.CSS_SELECTOR, "#touch button")
                   if b.text == label]
        check(len(buttons) == 1 and buttons[0].is_displayed(), "no on-screen key " + label)
        buttons[0].click()

    def console_errors(self):
        return [e["message"] for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]

    def shot(self):
        rect = self.js("return document.getElementById('picture').getBoundingClientRect().toJSON()")
        ratio = self.js("return window.devicePixelRatio")
        check(ratio == 1, "device pixel ratio %s" % ratio)
        return PageShot(self.driver.get_screenshot_as_png(), rect)

    def wait_shot(self, what, predicate, timeout=20.0):
        return wait_shot(what, self.shot, predicate, timeout)

    def wait_still(self):
        return wait_still(self.shot)

    def record_draws(self):
        """From now on, the page notes the time of each picture put on the canvas, in
        window.draws."""
        self.js("""
            window.draws = [];
            const draw = wormfieldPage.draw;
            wormfieldPage.draw = function (...args) {
                draws.push(performance.now());
                return draw.apply(this, args);
            };""")

    def ended(self):
        """The exit status the page says the program ended with; None while it runs."""
        return self.js("""
            const box = document.getElementById('ended');
            return getComputedStyle(box).display === 'none' ? null : wormfieldPage.forTests.exitStatus;""")


# --- what the page shows and does ----------------------------------------------------

def check_ended(browser, status):
    """The page says, where the picture was, that the program ended with the status."""
    wait_for("the page to say the program ended", lambda: browser.ended() is not None)
    check(browser.ended() == status, "ended with %s, not %d" % (browser.ended(), status))
    box = browser.driver.find_element(By.ID, "ended")
    check("exit status %d" % status in box.text, "the page says %r" % box.text)
    canvas = browser.js("return document.getElementById('picture').getBoundingClientRect().toJSON()")
    check(box.rect["x"] == canvas["x"] and box.rect["width"] == canvas["width"],
          "the message is not in the picture's place")
    shot = browser.shot()
    check(not in_menu(shot) and not in_graphics(shot), "the picture still shows")
    lit = [shot.window_pixel(x, y) for x in range(shot.left, shot.left + int(canvas["width"]), 3)
           for y in range(shot.top, shot.top + int(canvas["height"]), 3)]
    check(any(p != BLACK for p in lit), "nothing written in the picture's place")


def check_waiting_draws_nothing(browser, what, reading_pads=False):
    """While the program waits and nothing changes, for a second: no timer is set, no
    frame is drawn and nothing is put on the canvas; no animation frame is asked for either,
    unless `reading_pads` (the page reads a connected pad once a frame)."""
    done = browser.js("""
        const wait = setTimeout, kept = {};
        const counted = {setTimeout: 0, setInterval: 0, requestAnimationFrame: 0, putImageData: 0};
        const count = (owner, name) => {
            kept[name] = [owner, owner[name]];
            owner[name] = function (...args) { counted[name]++; return kept[name][1].apply(this, args); };
        };
        for (const name of ["setTimeout", "setInterval", "requestAnimationFrame"]) count(window, name);
        count(CanvasRenderingContext2D.prototype, "putImageData");
        const frames = wormfieldPage.forTests.frames;
        return new Promise((resolve) => wait(() => {
            for (const [name, [owner, original]] of Object.entries(kept)) owner[name] = original;
            resolve({...counted, frames: wormfieldPage.forTests.frames - frames});
        }, 1000));""")
    if reading_pads:
        del done["requestAnimationFrame"]
    check(set(done.values()) == {0}, "%s: while waiting %s" % (what, done))


class PageTests(unittest.TestCase):
    """Each test opens the page in a browser of its own, closed when it ends."""

    def run_in(self, scenario, touch=False):
        with Browser(touch=touch) as browser:
            scenario(browser)
