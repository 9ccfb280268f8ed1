"""Screenshots through PIL: of an X window or the whole X screen (taken with xwd), or of a
page (a PNG from the browser), with the PC's picture looked up where the host placed it."""

import io
import struct
import subprocess

from PIL import Image

from harness.waits import check

# The 16 colours of the VGA palette, to name the colour a blended text pixel is nearest.
PALETTE = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
           (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
           (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]


class Dump:
    """An xwd dump: its pixels as a PIL image, and the raw rows for a reading of its own
    (`raw`, `stride`)."""

    def __init__(self, xwd):
        header = struct.unpack(">25I", xwd[:100])
        header_size, bits_per_pixel, bytes_per_line = header[0], header[11], header[12]
        byte_order, masks, ncolors = header[7], header[14:17], header[19]
        width, height = header[4], header[5]
        check(bits_per_pixel in (24, 32), "screenshot of %d bits a pixel" % bits_per_pixel)
        # xwd sometimes labels 4-byte pixels of depth 24 as 24 bits a pixel.
        size = 4 if bits_per_pixel == 32 or bytes_per_line >= 4 * width else 3
        self.raw, self.stride = xwd[header_size + 12 * ncolors:], bytes_per_line
        # PIL's raw mode names the colour each byte of a pixel holds, in memory order.
        shifts = {(m & -m).bit_length() - 1: letter for m, letter in zip(masks, "RGB")}
        order = range(size) if byte_order == 0 else reversed(range(size))
        mode = "".join(shifts.get(8 * i, "X") for i in order)
        self.image = Image.frombuffer("RGB", (width, height), self.raw, "raw", mode,
                                      bytes_per_line, 1)

    def packed(self):
        """The rows read as packed 3-byte pixels from their left edge."""
        return Image.frombuffer("RGB", self.image.size, self.raw, "raw", "RGB", self.stride, 1)


def xwd(env, window=None):
    """A dump of the window (an id), or of the whole screen; None when none can be taken
    (the window is not mapped), with the reason in `xwd.error`."""
    command = ["xwd", "-silent"] + (["-id", window] if window else ["-root"])
    result = subprocess.run(command, env=env, capture_output=True, timeout=20)
    if result.returncode != 0 or len(result.stdout) < 100:
        xwd.error = result.stderr.decode().strip()
        return None
    return Dump(result.stdout)


class Shot:
    """A picture of the PC's screen in a screenshot: the graphics at 640x480 filling
    (left, top, fit_width, fit_height), and the 640x400 text screen inside it."""

    def __init__(self, image, left, top, fit_width, fit_height, scale):
        self.image = image
        self.pixels = image.load()
        self.width, self.height = image.size
        self.left, self.top = left, top
        self.fit_width, self.fit_height, self.scale = fit_width, fit_height, scale

    @classmethod
    def of_window(cls, image, whole=False):
        """The picture as the window host places it: the largest 4:3 area that fits,
        centred; with `whole` (--scale=whole), the largest whole multiple of 640x480 that
        fits, or below 640x480 the largest 4:3 area."""
        width, height = image.size
        scale = min(width // 640, height // 480)
        if whole and scale >= 1:
            fit_width, fit_height = 640 * scale, 480 * scale
        elif width * 3 <= height * 4:
            fit_width, fit_height = width, width * 3 // 4
        else:
            fit_width, fit_height = height * 4 // 3, height
        shot = cls(image, (width - fit_width) // 2, (height - fit_height) // 2, fit_width,
                   fit_height, scale)
        shot.whole = whole
        return shot

    @property
    def data(self):
        """The screenshot's pixels, to tell two screenshots apart."""
        return self.image.tobytes()

    def window_pixel(self, x, y):
        return self.pixels[x, y]

    # The colours the game draws its graphics in, that a blended pixel is read as.
    graphics_colours = ((0, 0, 0), (0, 170, 0), (170, 0, 0), (255, 255, 255))

    @property
    def exact(self):
        """Whether the picture is a whole multiple of 640x480, every pixel copied."""
        return self.fit_width % 640 == 0 and self.fit_height % 480 == 0

    def covering(self, x, y):
        """The screenshot's pixels that show graphics pixel (x, y), blends included."""
        def span(at, start, size, source):
            return range(start + at * size // source, start + -(-(at + 1) * size // source))
        return [(u, v) for v in span(y, self.top, self.fit_height, 480)
                for u in span(x, self.left, self.fit_width, 640)]

    def graphics_pixel(self, x, y):
        """The screenshot's pixel at the middle of graphics pixel (x, y)'s scaled square."""
        return self.window_pixel(self.left + int((x + 0.5) * self.fit_width / 640),
                                 self.top + int((y + 0.5) * self.fit_height / 480))

    def graphics(self, x, y):
        """The colour of graphics pixel (x, y), read at the middle of its scaled square: at
        a scale that is no whole multiple, the game's colour nearest to it there."""
        pixel = self.graphics_pixel(x, y)
        if self.exact:
            return pixel
        return min(self.graphics_colours, key=lambda c: sum((a - b) ** 2 for a, b in zip(c, pixel)))

    whole = False

    def text_area(self):
        """Where the 640x400 text screen is, (left, top, width, height): the 4:3 area;
        with whole multiples, inside it, whole multiples of its 640 columns and, apart, of
        its 400 rows, centred, and below 640x480 the area itself."""
        if self.scale < 1 or not self.whole:
            return self.left, self.top, self.fit_width, self.fit_height
        width, height = 640 * self.scale, 400 * (self.fit_height // 400)
        return (self.left + (self.fit_width - width) // 2,
                self.top + (self.fit_height - height) // 2, width, height)

    def text_pixel(self, x, y):
        """The screenshot's pixel at the middle of text-mode pixel (x, y) of 640x400."""
        left, top, width, height = self.text_area()
        return self.window_pixel(left + int((x + 0.5) * width / 640),
                                 top + int((y + 0.5) * height / 400))

    def text(self, x, y):
        """The colour of text-mode pixel (x, y): the palette colour nearest to the
        screenshot's pixel at the middle of its place (a shrunk picture blends)."""
        pixel = self.text_pixel(x, y)
        return min(PALETTE, key=lambda c: sum((a - b) ** 2 for a, b in zip(c, pixel)))

    def cell_colours(self, column, row, lines=range(16)):
        return {self.text((column - 1) * 8 + x, (row - 1) * 16 + line)
                for line in lines for x in range(8)}


class PageShot(Shot):
    """A screenshot of the page (PNG), with the picture where the canvas's rectangle
    `rect` is on it; the text screen fills the canvas."""

    def __init__(self, png, rect):
        image = Image.open(io.BytesIO(png)).convert("RGB")
        super().__init__(image, int(rect["x"]), int(rect["y"]), int(rect["width"]),
                         int(rect["height"]), int(rect["width"]) // 640)
        self.rect = rect

    def text_area(self):
        return self.left, self.top, self.fit_width, self.fit_height
