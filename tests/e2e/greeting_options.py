#!/usr/bin/python3
"""The settings of a greeting of one's own that change how it behaves, end to end on both
targets: SPLASH_MONITOR=cursor (with SPLASH_BACKDROP=monitor and all), SPLASH_DISMISS=both
and SPLASH_FADE=500, each built natively and for Windows in folders of their own (the
shipped sound and picture). They run on an X server of two monitors side by side,
1280x800 and 1920x1080 (Xephyr with Xinerama on an Xvfb of its own), natively through SDL
and under Wine in the Windows build's prefix; the screen is read with xshot.
- cursor (and SPLASH_MONITOR=2: always the second): the pointer on the second monitor, the greeting is centred there at nine tenths
  of its height; on the first, there. The backdrop covers its monitor only, or both.
  Natively headless too, on WINLAYER_SCREEN=1280x800,1920x1080 with WINLAYER_CURSOR.
- click (on one monitor, an Xvfb of 1280x800; under Wine with a window manager, openbox): a click with xdotool on the
  picture while the sound plays, or a key, takes the picture down and ends the program with 0, each within 100 ms
  of the press (the times are printed); the shipped greeting keeps its picture up after the same click.
- fade (on one monitor): shots taken while the picture fades in are the whole picture blended over black
  (every pixel within a tenth of one brightness), the brightness rising with the time
  the shots were taken at the fade's rate, each within a tenth of that line; the picture
  is whole once the fade is over, and up about as long as the sound plays.
Usage: greeting_options.py source_dir work_dir wine_build_dir shipped_native_splash [--parts cursor,click,fade]
       [--save-shots DIR] (the README's pictures: docs/images)"""
import argparse
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import wave
import struct
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine"))
import winetest  # noqa: E402

MONITORS = [(0, 0, 1280, 800), (1280, 0, 1920, 1080)]
FRAME = (0x9E, 0x9E, 0x9E)
WIDTH_FACTOR = 0.3628571428322612
FADE_MS = 500
JOBS = os.environ.get("SPLASH_JOBS", "4")
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message, flush=True)
    return condition


def run(*command, cwd=None):
    print("+", " ".join(command), flush=True)
    subprocess.run(command, check=True, cwd=cwd, stdout=subprocess.DEVNULL)


def write_png(path, width, height, rows):
    """rows: bytes of RGB triples, top row first."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def save_shot(shot, path, step=1):
    """A shot as a PNG, every step-th pixel each way."""
    rows = []
    for y in range(0, shot.height, step):
        line = shot.pixels[3 * y * shot.width:3 * (y + 1) * shot.width]
        rows.append(b"".join(line[3 * x:3 * x + 3] for x in range(0, shot.width, step)))
    write_png(path, len(rows[0]) // 3, len(rows), rows)
    print(f"saved {path}", flush=True)


def save_strip(shots, path):
    """Shots of one size side by side, eight pixels of black between them."""
    gap = b"\0" * 24
    rows = []
    for y in range(shots[0].height):
        rows.append(gap.join(s.pixels[3 * y * s.width:3 * (y + 1) * s.width] for s in shots))
    write_png(path, len(rows[0]) // 3, len(rows), rows)
    print(f"saved {path}", flush=True)


def window_on(monitor):
    """The picture window's outer rectangle centred on a monitor (x, y, w, h)."""
    mx, my, mw, mh = monitor
    cy = mh - mh // 10
    cx = int(cy * WIDTH_FACTOR)
    return mx + (mw - cx) // 2, my + (mh - cy) // 2, cx, cy


class Shot:
    """A part of the X screen read by xshot, with the moment it was taken."""

    def __init__(self, xshot, display, region, path):
        x, y, w, h = region
        start = time.monotonic()
        subprocess.run([xshot, path, str(x), str(y), str(w), str(h)], check=True, env=dict(os.environ, DISPLAY=display))
        self.taken = (start + time.monotonic()) / 2
        with open(path, "rb") as f:
            data = f.read()
        os.remove(path)
        # "P6\n<w> <h>\n255\n"
        head = data.split(b"\n", 3)
        self.width, self.height = (int(v) for v in head[1].split())
        self.pixels = head[3]
        self.x, self.y = x, y

    def pixel(self, x, y):
        i = 3 * ((y - self.y) * self.width + (x - self.x))
        return tuple(self.pixels[i:i + 3])


def two_monitors(extra=()):
    """Xephyr with two Xinerama screens on an Xvfb of its own; yields the display."""
    return winetest.xephyr_desktop("1280x800,1920x1080", extra)


@contextlib.contextmanager
def one_monitor(window_manager=False):
    """An Xvfb of the first monitor's size. Wine on the Xephyr desktop above is given no
    clicks (Xvfb's are), so the dismissal and the fade, which need one monitor, run here.
    With window_manager, openbox manages it, as a user's desktop is managed: Wine hides a
    full-screen window by asking the window manager and waits for its answer."""
    with winetest.xvfb_screen(MONITORS[0][2], MONITORS[0][3]) as (display, _):
        if not window_manager:
            yield display
            return
        if shutil.which("openbox") is None:
            raise SystemExit("openbox is not installed (scripts/ensure-packages --wine installs it)")
        ready = tempfile.mkdtemp(prefix="splash-wm-")
        marker = os.path.join(ready, "up")
        manager = subprocess.Popen(["openbox", "--sm-disable", "--startup", f"touch {marker}"],
                                   env=dict(os.environ, DISPLAY=display), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 30
            while not os.path.exists(marker):
                if time.monotonic() > deadline or manager.poll() is not None:
                    raise SystemExit("openbox did not start")
                time.sleep(0.05)
            yield display
        finally:
            manager.terminate()
            manager.wait()
            shutil.rmtree(ready, ignore_errors=True)


class Target:
    """How one built greeting is started on a display: natively through SDL, or under Wine."""

    def __init__(self, name, program, work, wine_build=None):
        self.name, self.program, self.work = name, program, work
        self.prefix = winetest.WinePrefix(wine_build) if wine_build else None
        self.alsa_conf = os.path.join(work, "alsa.conf")
        with open(self.alsa_conf, "w") as f:
            f.write(winetest.RECORDING_ALSA_CONF.format(path=os.path.join(work, "sound.raw")))

    def start(self, display, extra_env=None):
        if self.prefix:
            self.prefix.ensure(display)
            # Wine's desktop puts the pointer at the primary monitor's centre when it
            # starts: a server kept up for the run starts it before the pointer is moved.
            env = self.prefix.env(display, self.alsa_conf)
            subprocess.run(["wineserver", "-p"], env=env, check=False)
            subprocess.run(["wine", "cmd", "/c", "exit"], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
            command = ["wine", self.program]
        else:
            env = dict(os.environ, DISPLAY=display, WINLAYER_HOST="display=sdl,audio=headless")
            command = [self.program]
        env.update(extra_env or {})
        self.env = env
        self.command = command

    def launch(self):
        self.log_path = os.path.join(self.work, "output.txt")
        log = open(self.log_path, "w")
        process = subprocess.Popen(self.command, env=self.env, stdout=log, stderr=subprocess.STDOUT)
        process.started = time.monotonic()

        # The moment it ends, taken by a thread of its own while the test polls the screen.
        def note_end():
            process.wait()
            process.ended = time.monotonic()

        process.watcher = threading.Thread(target=note_end, daemon=True)
        process.watcher.start()
        return process

    def finish(self, display):
        if self.prefix:
            self.prefix.end_session(display)


def pointer(display, x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=dict(os.environ, DISPLAY=display), check=True)


def click(display, x, y):
    """Moves the pointer there, and once it is there, clicks; the moment of the click."""
    env = dict(os.environ, DISPLAY=display)
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], env=env, check=True)
    time.sleep(0.2)
    # Press and release apart: "xdotool click" itself takes some 100 ms between them.
    clicked = time.monotonic()
    subprocess.run(["xdotool", "mousedown", "1"], env=env, check=True)
    subprocess.run(["xdotool", "mouseup", "1"], env=env, check=True)
    return clicked


def framed(shot, rect):
    x, y, w, h = rect
    corners = [(x, y), (x + w - 1, y), (x, y + h - 1), (x + w - 1, y + h - 1), (x + w // 2, y), (x, y + h // 2)]
    return all(shot.pixel(px, py) == FRAME for px, py in corners)


def wait_for(xshot, display, rect, want, timeout, work):
    """Polls the window's rectangle until framed() is want; the shot, or None."""
    deadline = time.monotonic() + timeout
    path = os.path.join(work, "poll.ppm")
    while time.monotonic() < deadline:
        shot = Shot(xshot, display, rect, path)
        if framed(shot, rect) == want:
            return shot
        time.sleep(0.005)
    return None


def brightness(shot, whole, rect):
    """The one alpha that best makes the whole picture into the shot, and the largest
    difference of any channel from that blend (0 to 1)."""
    x0, y0, w, h = rect
    num = den = 0
    pairs = []
    for y in range(y0 + 1, y0 + h - 1, 4):
        for x in range(x0 + 1, x0 + w - 1, 4):
            for s, f in zip(shot.pixel(x, y), whole.pixel(x, y)):
                num += s * f
                den += f * f
                pairs.append((s, f))
    alpha = num / den if den else 0
    worst = max(abs(s - alpha * f) for s, f in pairs) / 255
    return alpha, worst


def sound_ms(source):
    with wave.open(os.path.join(source, "res", "sound.wav")) as w:
        return 1000 * w.getnframes() / w.getframerate()


def test_cursor(target, xshot, backdrop_all, shots_dir=None, fixed=None):
    """The pointer on each monitor in turn: the greeting on that one, or on the fixed one
    (the place of SPLASH_MONITOR=N from 0) wherever the pointer is."""
    with two_monitors(["-retro"]) as display:
        target.start(display)
        for index, monitor in enumerate(MONITORS):
            mx, my, mw, mh = monitor
            pointer(display, mx + mw // 2 + 17, my + mh // 3)
            process = target.launch()
            shown = index if fixed is None else fixed
            rect = window_on(MONITORS[shown])
            shot = wait_for(xshot, display, rect, True, 20, target.work)
            setting = "cursor" if fixed is None else f"SPLASH_MONITOR={fixed + 1}"
            label = f"{target.name} {setting}, pointer on monitor {index + 1}, backdrop {'all' if backdrop_all else 'monitor'}"
            if check(shot is not None, f"{label}: no picture window at {rect}"):
                full = Shot(xshot, display, (0, 0, 3200, 1080), os.path.join(target.work, "full.ppm"))
                other = window_on(MONITORS[1 - shown])
                check(not framed(full, other), f"{label}: a window at {other} too")
                x, y, w, h = rect
                check(full.pixel(x - 1, y + h // 2) == (0, 0, 0), f"{label}: no black backdrop left of the picture")
                check(full.pixel(x + w // 2, y + h // 2) not in ((0, 0, 0), FRAME), f"{label}: no picture drawn")
                # The other monitor: black under a backdrop over all, else the server's
                # own background (Xephyr's grey weave); natively the layer's window
                # covers every display and shows black there.
                ox, oy, ow, oh = MONITORS[1 - shown]
                corner = full.pixel(ox + 5, oy + 5)
                if target.prefix:
                    want_black = backdrop_all
                    check((corner == (0, 0, 0)) == want_black,
                          f"{label}: the other monitor is {corner}, {'black' if want_black else 'not black'} wanted")
                print(f"{label}: picture window at {rect}", flush=True)
                if shots_dir and index == 1 and fixed is None:
                    save_shot(full, os.path.join(shots_dir, f"monitor-cursor-{target.name.lower()}.png"), 4)
            check(process.wait(60) == 0, f"{label}: the program ended with {process.returncode}")
        target.finish(display)


def test_headless_cursor(native_splash, work):
    for cursor, monitor in (("2000,500", MONITORS[1]), ("600,400", MONITORS[0])):
        capture = os.path.join(work, "capture")
        os.makedirs(capture, exist_ok=True)
        env = dict(os.environ, WINLAYER_HEADLESS="1", WINLAYER_SCREEN="1280x800,1920x1080",
                   WINLAYER_CURSOR=cursor, WINLAYER_CAPTURE=capture)
        code = subprocess.run([native_splash], env=env).returncode
        check(code == 0, f"headless, cursor at {cursor}: ended with {code}")
        png = os.path.join(capture, "screen.png")
        ppm = os.path.join(work, "headless.ppm")
        # The capture is a PNG; the layer's own judge of screenshots reads it back.
        subprocess.run([sys.executable, "-c", PNG_TO_PPM, png, ppm], check=True)
        shot = Shot.__new__(Shot)
        with open(ppm, "rb") as f:
            data = f.read()
        head = data.split(b"\n", 3)
        shot.width, shot.height = (int(v) for v in head[1].split())
        shot.pixels, shot.x, shot.y = head[3], 0, 0
        check(framed(shot, window_on(monitor)), f"headless, cursor at {cursor}: no window at {window_on(monitor)}")
        shutil.rmtree(capture)
        os.remove(ppm)
        print(f"headless, cursor at {cursor}: picture window at {window_on(monitor)}", flush=True)


def test_headless_sound(native_splash, shipped, work, label):
    """Played asynchronously and left to its end, the sound is the shipped greeting's,
    byte for byte (the captures of both, headless)."""
    sounds = []
    for program in (native_splash, shipped):
        capture = os.path.join(work, "capture-sound")
        os.makedirs(capture, exist_ok=True)
        env = dict(os.environ, WINLAYER_HEADLESS="1", WINLAYER_CAPTURE=capture)
        code = subprocess.run([program], env=env).returncode
        check(code == 0, f"headless {label}: {program} ended with {code}")
        with open(os.path.join(capture, "sound.wav"), "rb") as f:
            sounds.append(f.read())
        shutil.rmtree(capture)
    check(sounds[0] == sounds[1], f"headless {label}: the sound played is not the shipped greeting's")
    print(f"headless {label}: the sound played, {len(sounds[0])} bytes of WAVE, is the shipped greeting's", flush=True)


# A PNG as libpng writes the captures (8-bit RGB, not interlaced) to a binary PPM.
PNG_TO_PPM = r"""
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
pos, idat, w, h = 8, b"", 0, 0
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        w, h = struct.unpack(">II", body[:8])
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
raw, stride, rows, prev = zlib.decompress(idat), 3 * w, [], bytearray(3 * w)
for y in range(h):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - 3] if i >= 3 else 0
        b = prev[i]
        c = prev[i - 3] if i >= 3 else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(bytes(line))
    prev = line
open(sys.argv[2], "wb").write(b"P6\n%d %d\n255\n" % (w, h) + b"".join(rows))
"""


def press_key(display):
    """A key pressed and released; the moment of the press."""
    env = dict(os.environ, DISPLAY=display)
    pressed = time.monotonic()
    subprocess.run(["xdotool", "keydown", "space"], env=env, check=True)
    subprocess.run(["xdotool", "keyup", "space"], env=env, check=True)
    return pressed


def test_click(target, xshot, shipped, length_ms, key=False):
    rect = window_on(MONITORS[0])
    x, y, w, h = rect
    with one_monitor(window_manager=target.prefix is not None) as display:
        target.start(display)
        pointer(display, 100, 100)
        process = target.launch()
        shot = wait_for(xshot, display, rect, True, 20, target.work)
        label = f"{target.name} {'shipped' if shipped else 'SPLASH_DISMISS=both'}, {'a key' if key else 'a click'}"
        if check(shot is not None, f"{label}: no picture window"):
            time.sleep(1.0)
            clicked = press_key(display) if key else click(display, x + w // 2, y + h // 2)
            # The sound, begun as the picture showed, has this much left to play.
            left = length_ms / 1000 - (clicked - shot.taken)
            gone = wait_for(xshot, display, rect, False, 1.0 if shipped else left, target.work)
            if shipped:
                check(gone is None, f"{label}: the picture went after a click")
            elif check(gone is not None, f"{label}: the picture stayed after the click until the sound's end"):
                after = gone.taken - clicked
                print(f"{label}: picture gone {1000 * after:.0f} ms after the press, "
                      f"{1000 * left:.0f} ms before the sound's end", flush=True)
                # The shot that saw it gone counts too. Wine runs under a window manager:
                # without one, its hide of the full-screen backdrop waits for an answer
                # that never comes (its trace: "wait_for_withdrawn_state", a second or two).
                check(after < 0.1, f"{label}: the picture went {1000 * after:.0f} ms after the press, "
                      "100 ms at most wanted")
        code = process.wait(60)
        process.watcher.join()
        check(code == 0, f"{label}: ended with {code}")
        if not shipped and shot is not None:
            print(f"{label}: the process ended {1000 * (process.ended - clicked):.0f} ms after the press", flush=True)
            check(process.ended - clicked < 0.1, f"{label}: the program ended {1000 * (process.ended - clicked):.0f} ms "
                  "after the press, 100 ms at most wanted")
        target.finish(display)


def test_fade(target, xshot, length_ms, shots_dir=None):
    rect = window_on(MONITORS[0])
    with one_monitor(window_manager=target.prefix is not None) as display:
        target.start(display)
        pointer(display, 100, 100)
        process = target.launch()
        shots = []
        label = f"{target.name} SPLASH_FADE={FADE_MS}"
        first = wait_for(xshot, display, rect, True, 20, target.work)
        if not check(first is not None, f"{label}: no picture window"):
            process.wait(60)
            return
        path = os.path.join(target.work, "fade.ppm")
        while time.monotonic() < first.taken + 1.2 * FADE_MS / 1000:
            shots.append(Shot(xshot, display, rect, path))
        time.sleep(max(0.0, first.taken + length_ms / 2000 - time.monotonic()))
        whole = Shot(xshot, display, rect, path)
        # The fade out ends in black; then the windows go.
        dark = None
        while dark is None and time.monotonic() < first.taken + length_ms / 1000 + 5:
            shot = Shot(xshot, display, rect, path)
            if brightness(shot, whole, rect)[0] < 0.02:
                dark = shot
        gone = wait_for(xshot, display, rect, False, 20, target.work)
        code = process.wait(60)
        check(code == 0, f"{label}: ended with {code}")
        target.finish(display)
    measured = [(s.taken,) + brightness(s, whole, rect) for s in [first] + shots]
    middle = [(t, a, worst) for t, a, worst in measured if 0.08 < a < 0.92]
    if not check(len(middle) >= 3, f"{label}: {len(middle)} shots caught the fade in between"):
        return
    for t, a, worst in middle:
        check(worst <= 0.10, f"{label}: a shot at brightness {a:.2f} is off the blend by {worst:.2f}")
    # The line through them: its slope is the fade's rate; each shot lies on it.
    n = len(middle)
    mt = sum(t for t, _, _ in middle) / n
    ma = sum(a for _, a, _ in middle) / n
    slope = sum((t - mt) * (a - ma) for t, a, _ in middle) / sum((t - mt) ** 2 for t, _, _ in middle)
    rate = 1000 / FADE_MS
    check(abs(slope - rate) <= 0.10 * rate, f"{label}: brightness rises {slope:.2f} a second, {rate:.2f} wanted")
    start = mt - ma / rate
    for t, a, _ in middle:
        expected = (t - start) * rate
        check(abs(a - expected) <= 0.10, f"{label}: brightness {a:.2f} where the fade gives {expected:.2f}")
    if shots_dir:
        # Four moments of the fade in, and the whole picture.
        picks = [min(shots, key=lambda s, a=a: abs(brightness(s, whole, rect)[0] - a)) for a in (0.2, 0.4, 0.6, 0.8)]
        save_strip(picks + [whole], os.path.join(shots_dir, f"fade-{target.name.lower()}.png"))
    final = brightness(whole, whole, rect)
    check(final[1] == 0, f"{label}: the picture is not whole after the fade")
    dark_ms = 1000 * (dark.taken - first.taken) if dark else float("inf")
    up_ms = 1000 * (gone.taken - first.taken) if gone else float("inf")
    print(f"{label}: {len(middle)} shots in the fade, brightness {slope:.2f}/s ({rate:.2f} wanted), "
          f"worst {max(abs(a - (t - start) * rate) for t, a, _ in middle):.3f} off the line; "
          f"faded out {dark_ms:.0f} ms and windows gone {up_ms:.0f} ms after the picture showed, "
          f"for a {length_ms:.0f} ms sound", flush=True)
    check(abs(dark_ms - length_ms) <= 600, f"{label}: faded out {dark_ms:.0f} ms in, for a sound of {length_ms:.0f} ms")
    check(abs(up_ms - length_ms) <= 600, f"{label}: up {up_ms:.0f} ms for a sound of {length_ms:.0f} ms")


def build(source, folder, preset, settings, targets):
    run("cmake", "--preset", preset, "-B", folder, "-DSPLASH_WERROR=ON", "-DSPLASH_TESTS=OFF", *settings, cwd=source)
    run("cmake", "--build", folder, "-j", JOBS, "--target", *targets)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("source")
    parser.add_argument("work")
    parser.add_argument("wine_build")
    parser.add_argument("shipped")
    parser.add_argument("--parts", default="cursor,click,fade")
    parser.add_argument("--save-shots", metavar="DIR", help="keep screenshots of the monitor and fade runs as PNGs")
    args = parser.parse_args()
    source, work, wine_build = (os.path.abspath(a) for a in (args.source, args.work, args.wine_build))
    parts = args.parts.split(",")
    os.makedirs(work, exist_ok=True)
    if args.save_shots:
        args.save_shots = os.path.abspath(args.save_shots)
        os.makedirs(args.save_shots, exist_ok=True)
    length_ms = sound_ms(source)
    # Each setting in a folder of its own, so that a second run rebuilds nothing.
    configs = {
        "cursor": ["-DSPLASH_MONITOR=cursor", "-DSPLASH_BACKDROP=monitor"],
        "cursor-all": ["-DSPLASH_MONITOR=cursor", "-DSPLASH_BACKDROP=all"],
        "cursor-number": ["-DSPLASH_MONITOR=2"],
        "click": ["-DSPLASH_DISMISS=both"],
        "fade": [f"-DSPLASH_FADE={FADE_MS}"],
    }
    wanted = [c for c in configs if c.split("-")[0] in parts]
    # The screenshot helper, built here: the X server's own tools are not installed.
    xshot = os.path.join(work, "xshot")
    run("cc", "-O2", "-o", xshot, os.path.join(source, "tests", "e2e", "xshot.c"), "-lX11")
    for name in wanted:
        native = os.path.join(work, f"native-{name}")
        windows = os.path.join(work, f"windows-{name}")
        build(source, native, "native", configs[name], ["splash"])
        build(source, windows, "windows-i686", configs[name], ["splash"])
        scratch = tempfile.mkdtemp(prefix=f"splash-options-{name}-", dir=work)
        try:
            for target in (Target("native", os.path.join(native, "shell", "splash"), scratch),
                           Target("Wine", os.path.join(windows, "shell", "splash.exe"), scratch, wine_build)):
                if name.startswith("cursor"):
                    test_cursor(target, xshot, name == "cursor-all", args.save_shots if name == "cursor" else None,
                                1 if name == "cursor-number" else None)
                elif name == "click":
                    test_click(target, xshot, False, length_ms)
                    test_click(target, xshot, False, length_ms, key=True)
                else:
                    test_fade(target, xshot, length_ms, args.save_shots)
            if name == "cursor":
                test_headless_cursor(os.path.join(native, "shell", "splash"), scratch)
            if name == "click":
                test_click(Target("native", args.shipped, scratch), xshot, True, length_ms)
            if name in ("click", "fade"):
                test_headless_sound(os.path.join(native, "shell", "splash"), args.shipped, scratch, name)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print(f"the greeting's settings behave on both targets ({', '.join(wanted)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
