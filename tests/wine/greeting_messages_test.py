#!/usr/bin/python3
"""Runs greeting_messages.exe under Wine on a 1024 x 768 screen of its own, with sound
recorded rather than refused, and compares the messages the greeting's window
procedures received with the golden file (lines starting with '#' are comments).
Usage: greeting_messages_test.py greeting_messages.exe golden.txt build_dir [--update]"""
import argparse
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source folder clean of __pycache__
import winetest


def golden_lines(path):
    with open(path) as f:
        return [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]


def run(exe, build_dir, extra_args):
    work = os.path.join(os.path.abspath(build_dir), "wine-e2e", "messages")
    os.makedirs(work, exist_ok=True)
    alsa_conf = os.path.join(work, "asound.conf")
    with open(alsa_conf, "w") as f:
        f.write(winetest.RECORDING_ALSA_CONF.format(path=os.path.join(work, "played.raw")))
    prefix = winetest.WinePrefix(build_dir)
    with winetest.xvfb_screen(1024, 768) as (display, _):
        prefix.ensure(display)
        prefix.end_session(display)
        # Files, not pipes: Wine's own processes inherit the descriptors and outlive the
        # program.
        out_path, err_path = os.path.join(work, "stdout.txt"), os.path.join(work, "stderr.txt")
        try:
            with open(out_path, "w") as out, open(err_path, "w") as err:
                code = subprocess.run(["wine", os.path.abspath(exe)] + extra_args,
                                      env=prefix.env(display, alsa_conf), stdout=out,
                                      stderr=err, timeout=180).returncode
        finally:
            prefix.end_session(display)
    with open(out_path) as out, open(err_path) as err:
        return subprocess.CompletedProcess(exe, code, out.read(), err.read())


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("exe")
    parser.add_argument("golden")
    parser.add_argument("build_dir")
    parser.add_argument("--update", action="store_true", help="rewrite the golden file's lines")
    args = parser.parse_args()

    proc = run(args.exe, args.build_dir, [])
    got = [line for line in proc.stdout.splitlines() if line.strip()]
    if proc.returncode != 0:
        print(f"exit code {proc.returncode}\n{proc.stderr}")
        return 1
    if args.update:
        with open(args.golden) as f:
            header = [line for line in f if line.startswith("#")]
        with open(args.golden, "w") as f:
            f.writelines(header)
            f.write("\n".join(got) + "\n")
        print(f"wrote {len(got)} lines to {args.golden}")
        return 0

    want = golden_lines(args.golden)
    if got == want:
        print(f"{len(got)} messages, as in {os.path.basename(args.golden)}:")
        print("\n".join(got))
        return 0
    print("messages differ from the golden file")
    print("got:\n  " + "\n  ".join(got))
    print("expected:\n  " + "\n  ".join(want))
    everything = run(args.exe, args.build_dir, ["all"])
    print("every message of a second run:\n" + everything.stdout)
    return 1


if __name__ == "__main__":
    sys.exit(main())
