"""A private X server (Xvfb) for the tests, the benchmarks and the README's pictures."""

import os
import select
import subprocess
import time

from harness.waits import Failed


def stop(proc):
    """Ends a server or client a test started: asked to end, killed after 5 seconds."""
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class Xvfb:
    """A private X server. Its number comes back through -displayfd, so runs never
    collide; it is used only once a client has really connected to it, since a server
    ending on the same number at that moment can take the new one's socket with it.
    `env` is this environment with DISPLAY set to it."""

    def __init__(self, screen=(1600, 1200)):
        self.screen = screen

    def __enter__(self):
        for _ in range(5):
            if self._start() and self._takes_connections():
                return self
            self._stop()
        raise Failed("Xvfb did not start: no client could connect to it")

    def _start(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            # -noreset: the server would otherwise reset whenever its last client leaves,
            # as between two runs of the program, and refuse a client that comes meanwhile.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % self.screen,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        end = time.monotonic() + 20
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, end - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                os.close(read_end)
                return False
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)
        return True

    def _takes_connections(self):
        end = time.monotonic() + 10
        while self.proc.poll() is None and time.monotonic() < end:
            result = subprocess.run(["xdpyinfo"], env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, timeout=20)
            if result.returncode == 0:
                return True
            time.sleep(0.05)
        return False

    def _stop(self):
        stop(self.proc)

    def __exit__(self, *exc):
        self._stop()

    def run(self, *args, check_ok=True):
        """Runs an X client on this server; its output. A failure raises Failed, unless
        not check_ok."""
        result = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=20)
        if check_ok and result.returncode != 0:
            raise Failed("%s failed: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout
