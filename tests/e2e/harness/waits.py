"""The one wait of the end-to-end tests, and their failure."""

import time


class Failed(AssertionError):
    """A check of an end-to-end test that did not hold; unittest reports it as a failure."""


def check(condition, message):
    if not condition:
        raise Failed(message)


def wait_for(what, predicate, timeout=20.0, interval=0.05, detail=None):
    """Calls predicate until it gives a true value, and gives that value; after `timeout`
    seconds raises Failed naming `what` (and what detail() gives, if given). The timeouts
    are generous: a busy machine only makes a test slower."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            message = "timed out after %g s waiting for %s" % (timeout, what)
            raise Failed(message if detail is None else "%s: %s" % (message, detail()))
        time.sleep(interval)
