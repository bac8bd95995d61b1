"""Headless runs of orvwin: an Xvfb server, the program, xdotool input and
libX11 screenshots.  Only processes started here are ended here."""

import ctypes
import ctypes.util
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ORVWIN = os.environ.get("ORVWIN", "orvwin")
# Failed runs keep their screenshots here.
ARTIFACT_DIR = os.environ.get("ORVWIN_ARTIFACTS", tempfile.gettempdir())


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


_x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_ZPIXMAP = 2
_ALL_PLANES = 0xFFFFFFFF


class Picture:
    """RGB pixels of a screen area."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def pixel(self, x, y):
        row = self.rows[y]
        return tuple(row[3 * x:3 * x + 3])

    def save_png(self, path):
        raw = b"".join(b"\0" + bytes(row) for row in self.rows)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            out.write(chunk(b"IDAT", zlib.compress(raw)))
            out.write(chunk(b"IEND", b""))

    def first(self, colour, area, last=False):
        """The first (or last) point of the colour in `area` (x, y, w, h), rows top down."""
        ax, ay, aw, ah = area
        rows = range(ay, min(ay + ah, self.height))
        for y in (reversed(rows) if last else rows):
            for x in range(ax, min(ax + aw, self.width)):
                if self.pixel(x, y) == colour:
                    return x, y
        return None

    def find(self, black_points, area):
        """The top left corner in `area` (x, y, w, h) where every point is black."""
        ax, ay, aw, ah = area
        for y in range(ay, min(ay + ah, self.height)):
            for x in range(ax, min(ax + aw, self.width)):
                if all(x + px < self.width and y + py < self.height and
                       self.pixel(x + px, y + py) == (0, 0, 0) for px, py in black_points):
                    return x, y
        return None


class Session:
    """An Xvfb server with orvwin running in it, HOME a fresh directory."""

    def __init__(self, args=(), home=None, timeout=20, env=None):
        self.deadline = time.monotonic() + timeout
        self.work = tempfile.mkdtemp(prefix="orvwin-")
        self.home = home or os.path.join(self.work, "home")
        os.makedirs(self.home, exist_ok=True)
        self.log_path = os.path.join(self.work, "log.txt")
        self.pictures = []
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            piece = os.read(read_end, 16)
            if not piece:
                raise RuntimeError("Xvfb did not start")
            number += piece
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display, HOME=self.home, ORVWIN_TEST_LOG=self.log_path,
                        **(env or {}))
        self.env.pop("GDK_BACKEND", None)
        self.program = subprocess.Popen([ORVWIN, *args], env=self.env, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, cwd=self.work)

    def remaining(self):
        return max(0.1, self.deadline - time.monotonic())

    def log(self):
        try:
            with open(self.log_path) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_for(self, predicate, what):
        while time.monotonic() < self.deadline:
            result = predicate()
            if result:
                return result
            if self.program.poll() is not None and not predicate():
                raise AssertionError(f"orvwin ended while waiting for {what}")
            time.sleep(0.1)
        raise AssertionError(f"timed out waiting for {what}; log: {self.log()}")

    def state(self):
        """The last text of status field 0, none before the first."""
        states = [l for l in self.log() if l.startswith("status 0 ")]
        return states[-1][len("status 0 "):] if states else None

    def wait_for_line(self, line):
        return self.wait_for(lambda: line in self.log(), repr(line))

    def tab_strip(self):
        """Screen position of the tab strip (the last layout)."""
        self.wait_for(lambda: any(l.startswith("tabs ") for l in self.log()), "the tab strip")
        last = [l for l in self.log() if l.startswith("tabs ")][-1]
        _, x, y = last.split()
        return int(x), int(y)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True,
                              text=True, timeout=self.remaining()).stdout

    def window(self, title):
        def found():
            try:
                out = self.xdotool("search", "--onlyvisible", "--name", f"^{re.escape(title)}$")
            except subprocess.CalledProcessError:
                return None
            return out.split()[0] if out.split() else None
        return self.wait_for(found, f"a window titled {title!r}")

    def click(self, x, y):
        self.xdotool("mousemove", str(x), str(y), "click", "1")

    def keys(self, window, *keys):
        """Focuses the window (there is no window manager) and types the keys."""
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", *keys)

    def dismiss_message(self):
        box = self.window("Message")
        self.keys(box, "Return")
        self.wait_for(lambda: not self._visible("Message"), "the message box to close")

    def _visible(self, title):
        try:
            return bool(self.xdotool("search", "--onlyvisible", "--name", f"^{re.escape(title)}$").split())
        except subprocess.CalledProcessError:
            return False

    def close_window(self, window):
        """Asks the window to close as a window manager does (WM_DELETE_WINDOW)."""
        subprocess.run([sys.executable, "-c", _CLOSE_SCRIPT, self.display, window],
                       check=True, timeout=self.remaining())

    def screenshot(self, name, area=(0, 0, 1024, 768)):
        x, y, w, h = area
        display = _x11.XOpenDisplay(self.display.encode())
        if not display:
            raise RuntimeError("cannot open " + self.display)
        try:
            image = _x11.XGetImage(display, _x11.XDefaultRootWindow(display), x, y, w, h,
                                   _ALL_PLANES, _ZPIXMAP)
            img = image.contents
            if img.bits_per_pixel != 32:
                raise RuntimeError("unexpected pixel size %d" % img.bits_per_pixel)
            rows = []
            for row in range(h):
                line = ctypes.string_at(ctypes.addressof(img.data.contents) + row * img.bytes_per_line, 4 * w)
                pixels = bytearray(3 * w)
                pixels[0::3] = line[2::4]
                pixels[1::3] = line[1::4]
                pixels[2::3] = line[0::4]
                rows.append(pixels)
            _x11.XFree(img.data)
            _x11.XFree(image)
        finally:
            _x11.XCloseDisplay(display)
        picture = Picture(w, h, rows)
        path = os.path.join(self.work, name + ".png")
        picture.save_png(path)
        self.pictures.append(path)
        return picture

    def wait_for_pixel(self, x, y, colour, name, area=(0, 0, 1024, 768)):
        """Screenshots until the pixel has the colour; the last picture."""
        pictures = []

        def shows():
            pictures.append(self.screenshot(name, area))
            return pictures[-1].pixel(x, y) == colour
        self.wait_for(shows, f"colour {colour} at {x},{y}")
        return pictures[-1]

    def wait_exit(self):
        try:
            return self.program.wait(timeout=self.remaining())
        except subprocess.TimeoutExpired:
            raise AssertionError("orvwin did not end")

    def finish(self, failed):
        for process in (self.program, self.xvfb):
            if process.poll() is None:
                process.kill()
                process.wait()
        if self.program.stdout:
            self.program.stdout.close()
        if failed:
            for path in self.pictures:
                shutil.copy(path, os.path.join(ARTIFACT_DIR, os.path.basename(self.work) + "-" +
                                               os.path.basename(path)))
        shutil.rmtree(self.work, ignore_errors=True)


# Sends WM_DELETE_WINDOW to a window (argv: display, window id).
_CLOSE_SCRIPT = r"""
import ctypes, ctypes.util, sys
x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class Event(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x.XFlush.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(sys.argv[1].encode())
window = int(sys.argv[2])
e = Event()
e.type = 33  # ClientMessage
e.window = window
e.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.format = 32
e.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
e.data[1] = 0
x.XSendEvent(d, window, 0, 0, ctypes.byref(e))
x.XFlush(d)
"""
