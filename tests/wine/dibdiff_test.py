#!/usr/bin/python3
"""Runs dibdiff natively (against winlayer) and under Wine over the same images and
compares the two outputs line by line. A difference passes only when a line of the
allowed table (image patterns, operation patterns, reason) covers it.
Usage: dibdiff_test.py dibdiff.exe source_dir build_dir allowed.txt corpus_dir
           [--native path/to/dibdiff] [--keep]"""
import argparse
import fnmatch
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source folder clean of __pycache__
import winetest


def native_program(source_dir, given):
    """The native dibdiff of build/native, built there when missing or stale; ./test
    configures and builds that folder before the Windows one."""
    if given:
        return given
    build = os.path.join(source_dir, "build", "native")
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        subprocess.run(["cmake", "--preset", "native"], cwd=source_dir, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "dibdiff", "-j", "4"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build, "tests", "wine", "dibdiff")


def parse(text):
    """{(image, operation): result} and the keys in order."""
    results, order = {}, []
    for line in text.splitlines():
        image, operation, result = (line.split(" ", 2) + ["", ""])[:3]
        results[(image, operation)] = result
        order.append((image, operation))
    return results, order


def allowed_table(path):
    entries = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            image, operation, reason = (line.split(None, 2) + ["", ""])[:3]
            if not reason.strip():
                raise SystemExit(f"{path}:{number}: an allowed difference needs a reason")
            entries.append({"image": image, "operation": operation, "reason": reason.strip(), "used": 0})
    return entries


def matches(name, patterns):
    """Patterns are shell-style, several of them separated by commas."""
    return any(fnmatch.fnmatchcase(name, p) for p in patterns.split(","))


def covering(entries, key):
    for entry in entries:
        if matches(key[0], entry["image"]) and matches(key[1], entry["operation"]):
            return entry
    return None


def run_native(program, work, corpus):
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, WINLAYER_HEADLESS="1")
    return subprocess.run([program, work] + corpus, env=env, check=True, capture_output=True, text=True,
                          timeout=300).stdout


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_wine(exe, build_dir, work, corpus):
    os.makedirs(work, exist_ok=True)
    prefix = winetest.WinePrefix(build_dir)
    out_path, err_path = os.path.join(work, "..", "wine-stdout.txt"), os.path.join(work, "..", "wine-stderr.txt")
    with winetest.xvfb_screen(1024, 768) as (display, _):
        prefix.ensure(display)
        prefix.end_session(display)
        try:
            # Files, not pipes: Wine's own processes inherit the descriptors.
            with open(out_path, "w") as out, open(err_path, "w") as err:
                code = subprocess.run(["wine", os.path.abspath(exe), windows_path(work)] +
                                      [windows_path(p) for p in corpus],
                                      env=prefix.env(display), stdout=out, stderr=err, timeout=400).returncode
        finally:
            prefix.end_session(display)
    with open(out_path) as out:
        text = out.read()
    if code != 0:
        with open(err_path) as err:
            sys.stderr.write(err.read())
        raise SystemExit(f"dibdiff.exe exited with {code}")
    return text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("source_dir")
    parser.add_argument("build_dir")
    parser.add_argument("allowed")
    parser.add_argument("corpus_dir")
    parser.add_argument("--native")
    args = parser.parse_args()

    corpus = sorted(os.path.join(args.corpus_dir, name) for name in os.listdir(args.corpus_dir))
    work = os.path.join(os.path.abspath(args.build_dir), "wine-e2e", "dibdiff")
    native_text = run_native(native_program(args.source_dir, args.native), os.path.join(work, "native"), corpus)
    wine_text = run_wine(args.exe, args.build_dir, os.path.join(work, "wine"), corpus)
    with open(os.path.join(work, "native.txt"), "w") as f:
        f.write(native_text)
    with open(os.path.join(work, "wine.txt"), "w") as f:
        f.write(wine_text)

    native, native_order = parse(native_text)
    wine, wine_order = parse(wine_text)
    entries = allowed_table(args.allowed)
    unlisted = []
    for key in native_order + [k for k in wine_order if k not in native]:
        a, b = native.get(key, "(no line)"), wine.get(key, "(no line)")
        if a == b:
            continue
        entry = covering(entries, key)
        if entry:
            entry["used"] += 1
        else:
            unlisted.append(f"{key[0]} {key[1]}\n    native: {a}\n    wine:   {b}")
    for entry in entries:
        print(f"allowed {entry['used']:5d}  {entry['image']} {entry['operation']}: {entry['reason']}")
        if entry["used"] == 0:
            print("  (this entry covered no difference; the table may be out of date)")
    print(f"{len(native_order)} native lines, {len(wine_order)} Wine lines, {len(unlisted)} unlisted differences")
    for text in unlisted[:200]:
        print(text)
    return 1 if unlisted else 0


if __name__ == "__main__":
    sys.exit(main())
