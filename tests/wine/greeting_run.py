#!/usr/bin/python3
"""Runs splash.exe under Wine on an X screen of its own and checks what a user would
see and hear: the exit code, the screen while the picture is up (black backdrop, the
framed picture window, the picture stretched pixel for pixel) and the sound as played.
A crisp build's picture (its table in res_dir/splash_pictures.h) must show 1:1 where
one fits the window; a shrunk one is judged by the caller from the saved shot.
Usage: greeting_run.py splash.exe res_dir build_dir --screen WxH [--sound record|refuse]
       [--save-shot OUT.ppm]"""
import argparse
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source folder clean of __pycache__
import picture_rule
import winetest

FRAME = 0x9E9E9E  # COLOR_WINDOWFRAME, the one-pixel WS_BORDER line
BLACK = 0x000000
WIDTH_FACTOR = 0.3628571428322612
REFUSED_ATTEMPTS = 61  # each followed by a pause of one second
POLL_SECONDS = 0.02


def window_geometry(screen_w, screen_h):
    cy = screen_h - screen_h // 10
    cx = int(cy * WIDTH_FACTOR)
    return (screen_w - cx) // 2, (screen_h - cy) // 2, cx, cy


def expected_picture(res_dir, cx, cy, combine_and):
    """The picture as the paint draws it into a cx x cy window, rows of 0xRRGGBB; None
    when a crisp build shrinks it with HALFTONE, which this rule does not model."""
    table, crisp = picture_rule.read_picture_table(res_dir)
    _, want_w, want_h, name = picture_rule.choose_picture(table, cy)
    width, height, rows = picture_rule.read_bmp(os.path.join(res_dir, name))
    if (width, height) != (want_w, want_h):
        raise SystemExit(f"{name} is {width} x {height}, the paint code draws {want_w} x {want_h}")
    if crisp:
        return rows if (width, height) == (cx, cy) else None
    # Drawn with the window's outer size from the client origin: the last two columns
    # and rows fall outside the client area and are clipped.
    return picture_rule.stretched(rows, width, height, cx, cy, combine_and)


def expected_screen(res_dir, screen_w, screen_h, combine_and=True):
    """The whole screen as it must look while the sound plays, rows of 0xRRGGBB; the
    client area None where the rule does not say."""
    x0, y0, cx, cy = window_geometry(screen_w, screen_h)
    picture = expected_picture(res_dir, cx, cy, combine_and)
    screen = [[BLACK] * screen_w for _ in range(screen_h)]
    for x in range(x0, x0 + cx):
        screen[y0][x] = screen[y0 + cy - 1][x] = FRAME
    for y in range(y0, y0 + cy):
        screen[y][x0] = screen[y][x0 + cx - 1] = FRAME
    for dy in range(cy - 2):
        screen[y0 + 1 + dy][x0 + 1:x0 + cx - 1] = picture[dy][:cx - 2] if picture else [None] * (cx - 2)
    return screen


def frame_visible(fb, raw, geometry):
    x0, y0, cx, cy = geometry
    corners = [(x0, y0), (x0 + cx - 1, y0), (x0, y0 + cy - 1), (x0 + cx - 1, y0 + cy - 1),
               (x0 + cx // 2, y0), (x0, y0 + cy // 2)]
    return all(fb.pixel(raw, x, y) == FRAME for x, y in corners) and fb.pixel(raw, 0, 0) == BLACK


def watch_run(args, prefix, display, fb_path, alsa_conf, timeout):
    """Runs the program and polls the screen. Returns (exit code, screenshot taken
    once the picture window was up and its pixels had settled, seconds the window was
    up, seconds the whole run took)."""
    env = prefix.env(display, alsa_conf)
    if args.sound == "refuse":
        # Wine's winmm trace writes one MULTIMEDIA_PlaySound line for every call, so the
        # attempts can be counted rather than inferred from the time they take.
        env["WINEDEBUG"] = "-all,trace+winmm"
    # Output goes to a file: Wine's own processes inherit the descriptors and outlive
    # the program, so a pipe would stay open after it ended.
    log_path = os.path.join(os.path.dirname(alsa_conf), "output.txt")
    recording = os.path.join(os.path.dirname(alsa_conf), "played.raw")

    def sound_reached():
        """The program shows the picture whole before it plays the sound: its first
        bytes reach the recording, or, on a refusing device, the first attempt is traced."""
        if args.sound == "record":
            return os.path.exists(recording) and os.path.getsize(recording) > 0
        with open(log_path, "rb") as log:
            return b"MULTIMEDIA_PlaySound" in log.read()
    started = time.monotonic()
    with open(log_path, "wb") as log:
        proc = subprocess.Popen(["wine", args.exe], env=env, stdout=log, stderr=subprocess.STDOUT)
    fb = winetest.FrameBuffer(fb_path)
    geometry = window_geometry(fb.width, fb.height)
    shot, previous, shown_at, hidden_at = None, None, None, None
    while proc.poll() is None:
        if time.monotonic() - started > timeout:
            proc.kill()
            proc.wait()
            raise SystemExit(f"the greeting did not end within {timeout} s")
        raw = fb.raw()
        up = frame_visible(fb, raw, geometry)
        if up and shown_at is None:
            shown_at = time.monotonic()
        if not up and shown_at is not None and hidden_at is None:
            hidden_at = time.monotonic()
        # The screenshot is of the picture while the sound plays: once the sound is
        # reached, two equal polls in a row mean the paint has reached the screen.
        if up and shot is None and raw == previous and sound_reached():
            shot = raw
        previous = raw if up else None
        time.sleep(POLL_SECONDS)
    ended = time.monotonic()
    with open(log_path, "rb") as log:
        output = log.read().decode(errors="replace")
    if output.strip():
        print("program output:\n" + output)
    on_screen = (hidden_at or ended) - shown_at if shown_at else 0.0
    return proc.returncode, (fb, shot), on_screen, ended - started


def compare_screen(fb, raw, args, screen_w, screen_h):
    """Pixel-for-pixel comparison; prints the first differences and what they look like."""
    got = fb.to_rgb(raw)
    want = expected_screen(args.res_dir, screen_w, screen_h)
    x0, y0, cx, cy = window_geometry(screen_w, screen_h)
    diffs = [(x, y) for y in range(screen_h) if got[y] != want[y] for x in range(screen_w)
             if want[y][x] is not None and got[y][x] != want[y][x]]
    if not diffs:
        shown = "picture exact" if want[y0 + 1][x0 + 1] is not None else "picture shrunk, not compared"
        print(f"screen {screen_w} x {screen_h}: black backdrop, frame at ({x0}, {y0}) {cx} x {cy}, "
              f"{shown} ({cx - 2} x {cy - 2} client pixels)")
        return True
    print(f"screen {screen_w} x {screen_h}: {len(diffs)} pixels differ")
    for x, y in diffs[:12]:
        print(f"  ({x}, {y}): got {got[y][x]:06x}, expected {want[y][x]:06x}")
    inside = [(x, y) for x, y in diffs if x0 < x < x0 + cx - 1 and y0 < y < y0 + cy - 1]
    if inside and len(inside) == len(diffs):
        plain = expected_screen(args.res_dir, screen_w, screen_h, combine_and=False)
        if all(got[y][x] == plain[y][x] for x, y in inside):
            print("  the picture matches a plain nearest-pixel stretch without AND-combining")
    return False


def save_ppm(fb, raw, path):
    """The screen as a binary PPM, for judging it with other tools."""
    rows = fb.to_rgb(raw)
    with open(path, "wb") as f:
        f.write(f"P6\n{fb.width} {fb.height}\n255\n".encode())
        for row in rows:
            f.write(b"".join(p.to_bytes(3, "big") for p in row))


def check_sound(args, recording):
    with open(os.path.join(args.res_dir, "sound.wav"), "rb") as f:
        wav = f.read()
    samples = riff_chunk(wav, b"data")
    try:
        with open(recording, "rb") as f:
            played = f.read()
    except FileNotFoundError:
        print("nothing was recorded: the sound did not play")
        return False
    # The device is opened as unsigned 8-bit mono at 8000 Hz, the clip's own format, and
    # the file PCM writes the raw frames it is given: no header and no conversion.
    if played == samples:
        print(f"sound: {len(played)} bytes recorded, equal to the data chunk of sound.wav")
        return True
    common = next((i for i, (a, b) in enumerate(zip(played, samples)) if a != b), min(len(played), len(samples)))
    print(f"sound: recorded {len(played)} bytes, the data chunk has {len(samples)}; "
          f"they agree on the first {common} bytes")
    return False


def riff_chunk(wav, chunk_id):
    pos = 12
    while pos + 8 <= len(wav):
        size = int.from_bytes(wav[pos + 4:pos + 8], "little")
        if wav[pos:pos + 4] == chunk_id:
            return wav[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    raise SystemExit(f"sound.wav has no {chunk_id!r} chunk")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("exe")
    parser.add_argument("res_dir")
    parser.add_argument("build_dir")
    parser.add_argument("--screen", default="1024x768")
    parser.add_argument("--sound", choices=["record", "refuse"], default="record")
    parser.add_argument("--save-shot", help="write the screen while the picture was up as a PPM file")
    args = parser.parse_args()
    args.exe = os.path.abspath(args.exe)
    screen_w, screen_h = (int(v) for v in args.screen.split("x"))

    work = os.path.join(os.path.abspath(args.build_dir), "wine-e2e", f"{args.screen}-{args.sound}")
    os.makedirs(work, exist_ok=True)
    recording = os.path.join(work, "played.raw")
    alsa_conf = os.path.join(work, "asound.conf")
    with open(alsa_conf, "w") as f:
        if args.sound == "record":
            f.write(winetest.RECORDING_ALSA_CONF.format(path=recording))
        else:
            f.write(winetest.REFUSING_ALSA_CONF)
    if os.path.exists(recording):
        os.remove(recording)

    prefix = winetest.WinePrefix(args.build_dir)
    ok = True
    with winetest.xvfb_screen(screen_w, screen_h) as (display, fb_path):
        prefix.ensure(display)
        prefix.end_session(display)  # a wineserver of another screen must not serve this run
        timeout = 60 + (REFUSED_ATTEMPTS * 1.5 if args.sound == "refuse" else 60)
        try:
            code, (fb, shot), on_screen, total = watch_run(args, prefix, display, fb_path, alsa_conf, timeout)
        finally:
            prefix.end_session(display)
        print(f"run took {total:.2f} s; the picture window was up for {on_screen:.2f} s")
        if code != 0:
            print(f"exit code {code}, expected 0")
            ok = False
        if shot is None:
            print("the picture window never appeared on the screen")
            ok = False
        else:
            if args.save_shot:
                save_ppm(fb, shot, args.save_shot)
            if not compare_screen(fb, shot, args, screen_w, screen_h):
                ok = False
    if args.sound == "record":
        ok = check_sound(args, recording) and ok
    else:
        with open(os.path.join(work, "output.txt"), "rb") as log:
            attempts = log.read().count(b"MULTIMEDIA_PlaySound")
        print(f"PlaySoundA was called {attempts} times")
        if attempts != REFUSED_ATTEMPTS:
            print(f"expected {REFUSED_ATTEMPTS} refused attempts")
            ok = False
        if os.path.exists(recording):
            print("a sound was recorded although the device refuses")
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
