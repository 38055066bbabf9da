"""What the Wine tests share: an X screen of their own (Xvfb with its frame buffer in a
file, so the test can read the screen while the program runs), a Wine prefix of the
build folder whose sound goes through ALSA, ALSA configurations that record or refuse,
and a reader for Xvfb's XWD frame-buffer file."""
import contextlib
import os
import select
import shutil
import struct
import subprocess
import tempfile
import time

WINE_ENV = {
    "WINEDEBUG": "-all",
    "WINEARCH": "win32",
    "WINEDLLOVERRIDES": "mscoree,mshtml=",
}

# The default PCM writes the raw samples it is given to a file, through the null sink.
RECORDING_ALSA_CONF = 'pcm.!default {{ type file; slave.pcm "null"; file "{path}"; format "raw" }}\n'
# The default PCM is a card that does not exist, so opening it fails.
REFUSING_ALSA_CONF = "pcm.!default { type hw; card 31 }\nctl.!default { type hw; card 31 }\n"


def alsa_config_path(conf_file):
    return f"/usr/share/alsa/alsa.conf:{conf_file}"


@contextlib.contextmanager
def xvfb_screen(width, height, depth=24):
    """Starts Xvfb on a free display with its frame buffer in a temporary folder.
    Yields (display, frame_buffer_path)."""
    if shutil.which("Xvfb") is None:
        raise SystemExit("Xvfb is not installed")
    fbdir = tempfile.mkdtemp(prefix="splash-xvfb-")
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x{depth}",
         "-fbdir", fbdir, "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    try:
        yield display_from(read_fd, "Xvfb"), os.path.join(fbdir, "Xvfb_screen0")
    finally:
        os.close(read_fd)
        server.terminate()
        server.wait()
        shutil.rmtree(fbdir, ignore_errors=True)


def display_from(read_fd, server_name):
    """The display an X server started with -displayfd names on read_fd, within 30 s."""
    number, deadline = b"", time.monotonic() + 30
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_fd], [], [], max(0.0, deadline - time.monotonic()))
        chunk = os.read(read_fd, 16) if ready else b""
        if not chunk:
            raise SystemExit(f"{server_name} did not start")
        number += chunk
    return f":{int(number)}"


@contextlib.contextmanager
def xephyr_desktop(monitors, extra=()):
    """A desktop of the given monitors ("1280x800,1920x1080") side by side: Xephyr with
    Xinerama, shown inside an Xvfb screen large enough for it. Yields the display."""
    sizes = [tuple(int(v) for v in m.split("x")) for m in monitors.split(",")]
    outer = (sum(w for w, _ in sizes) + 100, max(h for _, h in sizes) + 100)
    with xvfb_screen(*outer) as (outer_display, _):
        read_fd, write_fd = os.pipe()
        command = ["Xephyr", "-displayfd", str(write_fd), "+xinerama", "-extension", "RANDR", "-nolisten", "tcp",
                   "-noreset"]
        for w, h in sizes:
            command += ["-screen", f"{w}x{h}"]
        server = subprocess.Popen(command + list(extra), pass_fds=(write_fd,),
                                  env=dict(os.environ, DISPLAY=outer_display), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        os.close(write_fd)
        try:
            yield display_from(read_fd, "Xephyr")
        finally:
            os.close(read_fd)
            server.terminate()
            server.wait()


class WinePrefix:
    """A throw-away Wine prefix inside the build folder, made once. Its audio driver is
    pinned to ALSA so that the ALSA configuration of a run decides where sound goes."""

    def __init__(self, build_dir, name="wine-e2e-prefix"):
        self.path = os.path.join(os.path.abspath(build_dir), name)

    def env(self, display, alsa_conf=None):
        env = dict(os.environ)
        env.update(WINE_ENV)
        env["WINEPREFIX"] = self.path
        env["DISPLAY"] = display
        if alsa_conf:
            env["ALSA_CONFIG_PATH"] = alsa_config_path(alsa_conf)
        return env

    def ensure(self, display):
        if os.path.exists(os.path.join(self.path, ".splash-ready")):
            return
        os.makedirs(self.path, exist_ok=True)
        env = self.env(display)
        subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\Drivers", "/v", "Audio",
                        "/d", "alsa", "/f"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        subprocess.run(["wineserver", "-w"], env=env, check=False)
        with open(os.path.join(self.path, ".splash-ready"), "w") as f:
            f.write("made by tests/wine\n")

    def end_session(self, display):
        """Ends the prefix's wineserver, so that the next run starts on its own screen."""
        subprocess.run(["wineserver", "-k"], env=self.env(display), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        subprocess.run(["wineserver", "-w"], env=self.env(display), check=False)


class FrameBuffer:
    """Xvfb's screen file: an XWD header, a colour map, then the pixels, which Xvfb
    keeps up to date while it runs."""

    FIELDS = ("header_size file_version pixmap_format pixmap_depth width height xoffset "
              "byte_order bitmap_unit bitmap_bit_order bitmap_pad bits_per_pixel bytes_per_line "
              "visual_class red_mask green_mask blue_mask bits_per_rgb colormap_entries ncolors").split()

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            head = f.read(4 * len(self.FIELDS))
        values = struct.unpack(">" + "I" * len(self.FIELDS), head)
        self.header = dict(zip(self.FIELDS, values))
        h = self.header
        if h["bits_per_pixel"] != 32 or h["pixmap_format"] != 2:
            raise SystemExit(f"unexpected frame-buffer format: {h}")
        self.width, self.height = h["width"], h["height"]
        self.stride = h["bytes_per_line"]
        self.offset = h["header_size"] + 12 * h["ncolors"]
        self.little_endian = h["byte_order"] == 0
        self.masks = (h["red_mask"], h["green_mask"], h["blue_mask"])

    def raw(self):
        with open(self.path, "rb") as f:
            f.seek(self.offset)
            return f.read(self.stride * self.height)

    def to_rgb(self, raw):
        """Pixels of a raw snapshot as 0xRRGGBB integers, row by row."""
        order = "<" if self.little_endian else ">"
        words = struct.unpack(f"{order}{len(raw) // 4}I", raw)
        per_row = self.stride // 4
        shifts = [(mask, (mask & -mask).bit_length() - 1) for mask in self.masks]
        pixels = []
        for y in range(self.height):
            row = words[y * per_row:y * per_row + self.width]
            pixels.append([(((w & shifts[0][0]) >> shifts[0][1]) << 16)
                           | (((w & shifts[1][0]) >> shifts[1][1]) << 8)
                           | ((w & shifts[2][0]) >> shifts[2][1]) for w in row])
        return pixels

    def pixel(self, raw, x, y):
        order = "<" if self.little_endian else ">"
        (w,) = struct.unpack_from(order + "I", raw, y * self.stride + 4 * x)
        r, g, b = ((w & m) >> ((m & -m).bit_length() - 1) for m in self.masks)
        return (r << 16) | (g << 8) | b
