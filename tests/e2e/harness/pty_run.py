"""The real program on a pseudo-terminal of its own: what it writes, kept with the time it
came; keys typed into it; its size, its end and its exit status."""

import fcntl
import os
import pty
import random
import select
import signal
import struct
import termios
import time

from harness import cpu
from harness.waits import Failed, wait_for

BINARY = os.environ.get("WORMFIELD", "wormfield")
UTF8 = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}


class PtyRun:
    """wormfield on a pseudo-terminal of width x height cells; keeps what it writes.

    With `cell` (pixels of a cell) the terminal gives its size in pixels too. `environ`
    is the program's whole environment, by default this one's in UTF-8; TERM is set in it.
    `before_exec` runs in the child between fork and exec (signal dispositions, limits).
    With `stderr` the program's standard error goes to a pipe that finish() reads. `binary`
    is the program's file, by default the one under test."""

    def __init__(self, width=80, height=24, term="xterm-256color", args=("--display=terminal",),
                 environ=None, cell=(0, 0), before_exec=None, stderr=False, binary=BINARY):
        self.cell_pixels = cell
        environ = {**os.environ, **UTF8} if environ is None else environ
        err_read, err_write = os.pipe() if stderr else (None, None)
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            try:
                if stderr:
                    os.dup2(err_write, 2)
                fcntl.ioctl(0, termios.TIOCSWINSZ, self._size(width, height))
                if before_exec is not None:
                    before_exec()
                os.execve(binary, [binary, *args], {**environ, "TERM": term})
            finally:
                os._exit(127)
        if stderr:
            os.close(err_write)
        self.err = err_read
        self.chunks = []  # (time, bytes)
        self.wait_status = None

    def _size(self, width, height):
        pixels = self.cell_pixels
        return struct.pack("HHHH", height, width, width * pixels[0], height * pixels[1])

    def resize(self, width, height):
        """As a terminal window does: the new size, and SIGWINCH to the program."""
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, self._size(width, height))

    def output(self, since=0):
        """What the program wrote from chunk `since` (a len(chunks) taken before) on."""
        return b"".join(data for _, data in self.chunks[since:])

    def pump(self, seconds):
        """Reads the output for that long, or until the program has closed the terminal."""
        end = time.monotonic() + seconds
        if self.master is None:  # hung up
            time.sleep(seconds)
            return
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    data = os.read(self.master, 1 << 20)
                except OSError:  # the program has ended and closed its side
                    time.sleep(max(0.0, end - time.monotonic()))
                    return
                self.chunks.append((time.monotonic(), data))

    def wait_output(self, data, since=0, timeout=20.0):
        """Reads until the output from chunk `since` on holds the bytes; Failed if it never
        does."""
        return wait_for("%r in the output" % data,
                        lambda: self.pump(0.05) or data in self.output(since), timeout,
                        interval=0, detail=lambda: repr(self.output(since)[-300:]))

    def send(self, data, pause=0.0):
        """Types the bytes, then reads for `pause` seconds: past the escape delay the next
        key is its own."""
        os.write(self.master, data)
        if pause:
            self.pump(pause)

    def cpu_seconds(self):
        return cpu.seconds(self.pid)

    def _reap(self):
        if self.wait_status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.wait_status = status
        return self.wait_status is not None

    def exit_status(self):
        """The exit status, or minus the ending signal; None while it runs."""
        if not self._reap():
            return None
        return os.waitstatus_to_exitcode(self.wait_status)

    def wait_end(self, timeout=20.0):
        """Reads until the program ends; its exit status, or minus the ending signal."""
        wait_for("the program to end", lambda: self._reap() or self.pump(0.05), timeout,
                 interval=0)
        self.pump(0.05)
        return self.exit_status()

    def hang_up(self):
        """Closes the terminal's other side, as a dropped connection or a closed terminal
        window does."""
        os.close(self.master)
        self.master = None

    def finish(self, timeout=20.0):
        """The exit status once the program has ended (killed after the timeout: then None)
        and its standard error; the terminal's settings are kept in `settings`."""
        try:
            status = self.wait_end(timeout)
        except Failed:
            status = None
        if self.master is not None:
            self.settings = termios.tcgetattr(self.master)
        self.close()
        with os.fdopen(self.err, "rb") as f:
            return status, f.read().decode("utf-8", "replace")

    def close(self):
        if self.wait_status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                self.wait_status = os.waitpid(self.pid, 0)[1]
            except (ProcessLookupError, ChildProcessError):
                pass
        if self.master is not None:
            os.close(self.master)
            self.master = None


class ImageTerminal(PtyRun):
    """The program on a pseudo-terminal of columns x rows cells of cell pixels that answers
    the queries of a sixel terminal (device attributes with 4, the largest sixel image) or
    of kitty; `args` are the program's."""

    def __init__(self, protocol, columns, rows, cell, args=("--display=terminal",), binary=BINARY):
        self.protocol = protocol
        super().__init__(columns, rows, cell=cell, args=args, binary=binary)

    def pump(self, seconds):
        """Reads the output for that long, answering each query as it comes."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            start = len(self.chunks)
            super().pump(min(0.005, max(0.0, end - time.monotonic())))
            for _, data in self.chunks[start:]:
                if b"\x1b_Gi=31," in data and self.protocol == "kitty":
                    self.send(b"\x1b_Gi=31;OK\x1b\\")
                if b"\x1b[?2;1;0S" in data:
                    self.send(b"\x1b[?2;0;2000;2000S")
                if b"\x1b[c" in data:
                    self.send(b"\x1b[?63;1;4c" if self.protocol == "sixel" else b"\x1b[?62;c")


class SlowLink(ImageTerminal):
    """An image terminal at the far end of a slow link: every byte each way arrives `delay`
    seconds after it was sent, plus up to `jitter` seconds more, never out of order. What the
    terminal sends is cut at random points into pieces: its answers into pieces that come
    apart by up to the jitter (a cut is never right after an Esc, which alone is the Esc
    key), a key's sequence into pieces a few milliseconds apart, as a link's packets."""

    def __init__(self, protocol, delay, jitter=0.0, seed=18, modes=False, answer_after=0.0,
                 esc_apart=0.0):
        """With `modes` the terminal has the kitty keyboard protocol and synchronized
        output, and says so; a protocol neither "sixel" nor "kitty" shows no images. The
        answers reach the program no sooner than `answer_after` seconds after its start;
        `answered_at` is when the last of them did, and `first_delivered` how many chunks
        the program had written when the first byte reached it. With `esc_apart` each answer is cut
        right after its Esc as well, its rest coming that many seconds later."""
        self.delay, self.jitter, self.modes, self.esc_apart = delay, jitter, modes, esc_apart
        self.earliest = time.monotonic() + answer_after
        self.answered_at = None
        self.first_delivered = None  # how many chunks the program had written by then
        self.random = random.Random(seed)
        self.to_program, self.to_terminal = [], []  # (due, bytes)
        self.seen = 0  # chunks of the program's output put on the link
        super().__init__(protocol, 100, 32, (8, 16))

    def _queue(self, queue, data, gap=None, earliest=0.0):
        """Puts data on the link, in pieces up to `gap` apart; None: whole."""
        due = max(queue[-1][0] if queue else 0.0, earliest,
                  time.monotonic() + self.delay + self.random.uniform(0, self.jitter))
        while data:
            cut = len(data) if gap is None else self.random.randint(1, len(data))
            while cut < len(data) and data[cut - 1] == 0x1b:
                cut += 1
            queue.append((due, data[:cut]))
            data = data[cut:]
            due += self.random.uniform(0, gap or 0)

    def send(self, data, pause=0.0):
        """A key typed at the terminal: reaches the program over the link."""
        self._queue(self.to_program, data, 0.03)
        if pause:
            self.pump(pause)

    def answer(self, data):
        if self.esc_apart:
            self._queue(self.to_program, data[:1], None, self.earliest)
            data = data[1:]
            self.to_program.append((self.to_program[-1][0] + self.esc_apart, b""))
        self._queue(self.to_program, data, self.jitter, self.earliest)

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            PtyRun.pump(self, min(0.005, max(0.0, end - time.monotonic())))
            for _, data in self.chunks[self.seen:]:
                self._queue(self.to_terminal, data)
            self.seen = len(self.chunks)
            now = time.monotonic()
            while self.to_terminal and self.to_terminal[0][0] <= now:
                data = self.to_terminal.pop(0)[1]
                if b"\x1b_Gi=31," in data and self.protocol == "kitty":
                    self.answer(b"\x1b_Gi=31;OK\x1b\\")
                if b"\x1b[?2;1;0S" in data and self.protocol == "sixel":
                    self.answer(b"\x1b[?2;0;2000;2000S")
                if self.modes and b"\x1b[?u" in data:
                    self.answer(b"\x1b[?0u")
                if self.modes and b"\x1b[?2026$p" in data:
                    self.answer(b"\x1b[?2026;2$y")
                if b"\x1b[c" in data:
                    self.answer(b"\x1b[?63;1;4c" if self.protocol == "sixel" else b"\x1b[?62;c")
                    self.attributes_due = self.to_program[-1][0]
            while self.to_program and self.to_program[0][0] <= now:
                due, data = self.to_program.pop(0)
                os.write(self.master, data)
                if self.first_delivered is None:
                    self.first_delivered = len(self.chunks)
                if due == getattr(self, "attributes_due", None) and self.answered_at is None:
                    self.answered_at = time.monotonic()


def burst_data(chunks, since, gap=0.1):
    """The output bursts after time `since` as (start, data): chunks closer than `gap`
    seconds make one."""
    found, last = [], None
    for at, data in chunks:
        if at < since:
            continue
        if last is None or at - last > gap:
            found.append((at, b""))
        found[-1] = (found[-1][0], found[-1][1] + data)
        last = at
    return found


def timed_bursts(chunks, since, gap=0.1):
    """The output bursts after time `since` as (start, bytes)."""
    return [(start, len(data)) for start, data in burst_data(chunks, since, gap)]


def bursts(chunks, since, gap=0.1):
    """The sizes of the output bursts after time `since`."""
    return [size for _, size in timed_bursts(chunks, since, gap)]
