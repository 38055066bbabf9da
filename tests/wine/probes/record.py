#!/usr/bin/python3
"""Records probes under Wine: builds each with the platform's compiler, runs it in the
Wine prefix of a build folder on an X screen of its own, and writes its answer to
PROBE.txt beside it, opening with a line that names the Wine and the screen it ran on.

A probe's own comments say how it runs: "/* desktop: 1280x800,1920x1080 */" puts it on
a desktop of those monitors side by side (Xephyr with Xinerama inside Xvfb) in place of
one 1024x768 screen; "/* record: ARG... */" gives it arguments; "/* record: each 0-30 */"
runs it once per number, the answers one after the other (a case that ends its run,
or hangs it for 20 seconds, then takes no other with it). Sound goes to a file device whose file is out.raw in the
probe's working folder.

Usage: record.py [--build DIR] PROBE... | --all
(DIR: the Windows build whose Wine prefix is used, default build/windows-i686)"""
import argparse
import contextlib
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source folder clean of __pycache__
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import winetest

SCREEN = (1024, 768)
LIBRARIES = ["-lgdi32", "-lmsimg32", "-lwinmm"]


def marker(source, name):
    """The text of the probe's "/* NAME: TEXT */" comment, or None."""
    with open(source) as f:
        for line in f:
            m = re.match(r"/\* " + name + r": (.*) \*/$", line.rstrip("\n"))
            if m:
                return m.group(1)
    return None


def runs(source):
    """The argument lists of the probe's runs, and the seconds each may take."""
    record = marker(source, "record")
    if record is None:
        return [[]], 600
    each = re.fullmatch(r"each (\d+)-(\d+)", record)
    if each:
        return [[str(n)] for n in range(int(each.group(1)), int(each.group(2)) + 1)], 20
    return [record.split()], 600


def wine_version():
    return subprocess.run(["wine", "--version"], capture_output=True, text=True, check=True).stdout.strip()


def record(probe, prefix, work):
    source = os.path.join(HERE, probe + ".c")
    exe = os.path.join(work, probe + ".exe")
    subprocess.run(["i686-w64-mingw32-gcc", "-O1", source, "-o", exe] + LIBRARIES, check=True)
    alsa_conf = os.path.join(work, "asound.conf")
    with open(alsa_conf, "w") as f:
        f.write(winetest.RECORDING_ALSA_CONF.format(path=os.path.join(work, "out.raw")))
    desktop = marker(source, "desktop")
    screen = contextlib.nullcontext() if desktop else winetest.xvfb_screen(*SCREEN)
    where = f"Xephyr {desktop} with Xinerama" if desktop else f"Xvfb {SCREEN[0]}x{SCREEN[1]}x24"
    body = b""
    with (winetest.xephyr_desktop(desktop) if desktop else screen) as opened:
        display = opened if desktop else opened[0]
        prefix.ensure(display)
        prefix.end_session(display)
        each, seconds = runs(source)
        try:
            for arguments in each:
                out_path = os.path.join(work, "stdout.txt")
                # Files, not pipes: Wine's own processes inherit the descriptors.
                with open(out_path, "wb") as out, open(os.path.join(work, "stderr.txt"), "wb") as err:
                    try:
                        subprocess.run(["wine", exe] + arguments, cwd=work, env=prefix.env(display, alsa_conf),
                                       stdout=out, stderr=err, timeout=seconds)
                    except subprocess.TimeoutExpired:
                        if len(each) == 1:
                            raise SystemExit(f"{probe}: no answer in {seconds} s")
                        # A crash waits for its debugger: end it, and keep what the run printed.
                        prefix.end_session(display)
                with open(out_path, "rb") as out:
                    body += out.read()
        finally:
            prefix.end_session(display)
    if not body:
        raise SystemExit(f"{probe}: the probe printed nothing")
    end = b"\r\n" if b"\r\n" in body else b"\n"
    head = f"# {wine_version()}, {where}, recorded by record.py".encode() + end
    with open(os.path.join(HERE, probe + ".txt"), "wb") as f:
        f.write(head + body)
    print(f"{probe}.txt: {body.count(end)} lines under {wine_version()}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("probes", nargs="*")
    parser.add_argument("--all", action="store_true", help="every probe of this folder")
    parser.add_argument("--build", default=os.path.join(HERE, "..", "..", "..", "build", "windows-i686"))
    args = parser.parse_args()
    probes = args.probes
    if args.all:
        probes = sorted(os.path.splitext(os.path.basename(p))[0] for p in glob.glob(os.path.join(HERE, "*.c")))
    if not probes:
        parser.error("name the probes to record, or --all")
    for probe in probes:
        if not os.path.exists(os.path.join(HERE, probe + ".c")):
            parser.error(f"no probe {probe}.c")
    prefix = winetest.WinePrefix(args.build)
    work = tempfile.mkdtemp(prefix="splash-record-")
    try:
        for probe in probes:
            record(probe, prefix, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
