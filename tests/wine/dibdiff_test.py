#!/usr/bin/python3
"""Runs dibdiff natively (against winlayer) and under Wine over the same images and
seeded pairs of input and operation (a fixed seed list by default, fresh seeds with
--fresh) and compares the two outputs line by line. A difference passes only when a
line of the allowed table covers it; --by-class breaks the differences down by the
class each generated pair's name carries.
Usage: dibdiff_test.py dibdiff.exe source_dir build_dir allowed.txt corpus_dir
           [--native path/to/dibdiff] [--seeds S1,S2,... | --fresh N] [--pairs N]
           [--no-images] [--by-class] [--reuse]"""
import argparse
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source folder clean of __pycache__
import allowed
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


def result_only(a, b):
    """The two outputs differ in their first word (the call's result) and nowhere else."""
    return a.split(" ", 1)[1:] == b.split(" ", 1)[1:]


def covering(entries, key, a, b):
    """The first entry whose image and operation patterns match the pair's names."""
    for entry in entries:
        if entry.matches("image", key[0]) and entry.matches("operation", key[1]):
            if entry["only"] == "result" and not result_only(a, b):
                continue
            return entry
    return None


def run_native(program, work, options, corpus):
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, WINLAYER_HEADLESS="1")
    return subprocess.run([program] + options + [work] + corpus, env=env, check=True, capture_output=True, text=True,
                          timeout=300).stdout


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_wine(exe, build_dir, work, options, corpus):
    os.makedirs(work, exist_ok=True)
    prefix = winetest.WinePrefix(build_dir)
    out_path, err_path = os.path.join(work, "..", "wine-stdout.txt"), os.path.join(work, "..", "wine-stderr.txt")
    with winetest.xvfb_screen(1024, 768) as (display, _):
        prefix.ensure(display)
        prefix.end_session(display)
        try:
            # Files, not pipes: Wine's own processes inherit the descriptors.
            with open(out_path, "w") as out, open(err_path, "w") as err:
                code = subprocess.run(["wine", os.path.abspath(exe)] + options + [windows_path(work)] +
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


# The seeds of the default run: 12 x 5,000 generated pairs beside the images.
DEFAULT_SEEDS = "1,2,3,4,5,6,7,8,9,10,11,12"
DEFAULT_PAIRS = 5000

# Raster op codes (the third byte of the ternary op): whether the result depends on the
# source and on the pattern.
ROP_CODES = {"SRCCOPY": 0xCC, "SRCPAINT": 0xEE, "SRCAND": 0x88, "SRCINVERT": 0x66, "SRCERASE": 0x44,
             "NOTSRCCOPY": 0x33, "NOTSRCERASE": 0x11, "MERGECOPY": 0xC0, "MERGEPAINT": 0xBB, "PATCOPY": 0xF0,
             "PATPAINT": 0xFB, "PATINVERT": 0x5A, "DSTINVERT": 0x55, "BLACKNESS": 0x00, "WHITENESS": 0xFF}


def uses_source(rop):
    c = ROP_CODES.get(rop, 0xCC)
    return ((c >> 2) & 0x33) != (c & 0x33)


def uses_pattern(rop):
    c = ROP_CODES.get(rop, 0xCC)
    return ((c >> 4) & 0x0F) != (c & 0x0F)


# The classes of difference a generated pair can fall into, by what its name says of
# it: (tag, title, test of (source class, fields of the operation)). Numbered tags are
# the classes of issue 21, where the layer parted from Wine; T: a toolkit fault, L, P,
# Y: where the layer is right (the allowed table's tags), N: found by the generator.
def _source(image):
    return image.split(":", 1)[1] if ":" in image else image


def _own_size(extent):
    return extent in ("own", "same-same", "zoom-same-same", "clip-same-same", "odd-same-same")


def _outside_bits(src):
    """A source with pixel bits outside their colour: a 32-bit canvas with fourth bytes
    (s32a), a 32-bit DIB with them or a 5-5-5 DIB with top bits set (b32...a, b16...a)."""
    return src.startswith("s32a") or re.match(r"b(16|32)[^-]*a(-|$)", src) is not None


def _rle4_odd(src):
    return "rle4" in src and "o" in src.split("rle4", 1)[1].split("-")[0]


CLASSES = [
    ("4", "HALFTONE drawn as COLORONCOLOR",
     lambda s, f: f[0] in ("sdib", "sblt") and f[2] == "HALFTONE"),
    ("5", "a source past the image (not mirrored)",
     lambda s, f: f[0] in ("sdib", "sblt", "bitblt") and f[3].startswith("past")),
    ("6", "ties when shrinking",
     lambda s, f: f[0] in ("sdib", "sblt") and ("shrinktie" in f[3] or "shrink1" in f[3])),
    ("7", "RLE at its own size with a raster op other than SRCCOPY",
     lambda s, f: f[0] == "sdib" and "rle" in s and f[1] != "SRCCOPY" and _own_size(f[3])),
    ("8", "solid brushes on a 1-bit bitmap",
     lambda s, f: f[4] == "c1" and uses_pattern(f[1])),
    ("9", "CreateBitmap at 4, 8, 16 and 32 bits", lambda s, f: f[0] == "cbmp"),
    ("10", "DIB_PAL_COLORS indices and captures", lambda s, f: f[5] == "pal"),
    ("11a", "a combining shrink onto a 1-bit bitmap",
     lambda s, f: f[4] == "c1" and "shrink" in f[3] and f[2] in ("BLACKONWHITE", "WHITEONBLACK")),
    ("11b", "PatBlt with a raster op that needs a source", lambda s, f: f[0] == "patblt" and uses_source(f[1])),
    ("T3", "toolkit: DibFromDdb's DIB_PAL_COLORS table half uninitialised",
     lambda s, f: f[0] == "cap" and f[5] == "pal"),
    ("L1", "layer right: StretchDIBits' result for top-down DIBs with other raster ops",
     lambda s, f: f[0] == "sdib" and "td" in s and f[1] != "SRCCOPY"),
    ("L2", "layer right: a paletted DIB onto a 1-bit bitmap",
     lambda s, f: f[0] == "sdib" and f[4] == "c1" and re.match(r"b[148](?!\d)", s) is not None),
    ("L3", "layer right: a shrink to an extent of 1 in a combining stretch mode",
     lambda s, f: f[0] in ("sdib", "sblt") and "shrink1" in f[3] and f[2] in ("BLACKONWHITE", "WHITEONBLACK")),
    ("L4", "layer right: a 1-bit DIB with DIB_PAL_COLORS",
     lambda s, f: re.match(r"b1(?!\d)", s) is not None and f[5] == "pal"),
    ("L5", "RLE4 absolute runs ending on an odd column", lambda s, f: _rle4_odd(s)),
    ("T1", "toolkit: the whole-image shorthand on a top-down DIB (a negative source height)",
     lambda s, f: f[0] == "sdib" and "td" in s and f[6] == "auto"),
    ("N1", "new: pixels with bits outside their colour (32-bit fourth byte, 5-5-5 top bit) onto 1 bit",
     lambda s, f: f[4] == "c1" and _outside_bits(s)),
    ("N2", "new: StretchDIBits stretching a mirrored source rectangle inside the image",
     lambda s, f: f[0] == "sdib" and f[3].startswith("mirrorsrc-") and not f[3].endswith("-same-same")),
    ("P", "layer right: a mirrored source past the image (but in HALFTONE, which follows Wine)",
     lambda s, f: f[0] in ("sdib", "sblt") and f[3].startswith("mirrorsrcpast") and f[2] != "HALFTONE"),
    ("Y", "layer right: sy of a top-down DIB's partial source",
     lambda s, f: f[0] == "sdib" and "td" in s and f[6] == "part"),
]


def classes_of(key):
    """Tags of the classes a generated pair's name fits; None for the image lines."""
    image, operation = key
    fields = operation.split(".")
    if not image.startswith("r") or ":" not in image or len(fields) != 7:
        return None
    src = _source(image)
    return [tag for tag, _, test in CLASSES if test(src, fields)]


def by_class(differing, unlisted_keys):
    """A breakdown of the differing generated pairs by the classes their names fit: how
    many fit each class alone, how many fit it among others, how many of those the
    allowed table leaves unlisted, and the combinations."""
    alone, among, open_, combos, none, images = {}, {}, {}, {}, [], 0
    for key, a, b in differing:
        tags = classes_of(key)
        if tags is None:
            images += 1
            continue
        if not tags:
            none.append((key, a, b))
        for tag in tags:
            among[tag] = among.get(tag, 0) + 1
            if key in unlisted_keys:
                open_[tag] = open_.get(tag, 0) + 1
        if len(tags) == 1:
            alone[tags[0]] = alone.get(tags[0], 0) + 1
        combo = "+".join(tags) or "(none)"
        combos[combo] = combos.get(combo, 0) + 1
    lines = [f"differing generated pairs by class ({sum(combos.values())}; image lines: {images})",
             "  class   alone   fits unlisted  title"]
    for tag, title, _ in CLASSES:
        lines.append(f"  {tag:5s} {alone.get(tag, 0):7d} {among.get(tag, 0):6d} {open_.get(tag, 0):8d}  {title}")
    lines.append(f"  none  {len(none):7d}")
    lines.append("  combinations:")
    for combo, n in sorted(combos.items(), key=lambda item: -item[1]):
        lines.append(f"    {n:6d}  {combo}")
    return "\n".join(lines), none


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("source_dir")
    parser.add_argument("build_dir")
    parser.add_argument("allowed")
    parser.add_argument("corpus_dir")
    parser.add_argument("--native")
    parser.add_argument("--seeds", default=DEFAULT_SEEDS, help="seeds of the generated pairs, comma-separated")
    parser.add_argument("--pairs", type=int, default=DEFAULT_PAIRS, help="generated pairs per seed")
    parser.add_argument("--fresh", type=int, metavar="N",
                        help="N fresh random seeds in place of the fixed list (printed for replay)")
    parser.add_argument("--no-images", action="store_true", help="only the generated pairs")
    parser.add_argument("--by-class", action="store_true",
                        help="break the differing generated pairs down by class, and list those of no class")
    parser.add_argument("--reuse", action="store_true", help="compare the outputs the last run saved")
    args = parser.parse_args()

    seeds = args.seeds
    if args.fresh:
        seeds = ",".join(str(int.from_bytes(os.urandom(4), "little")) for _ in range(args.fresh))
    print(f"seeds {seeds}, {args.pairs} pairs each; replay one pair with: dibdiff --pair SEED.INDEX --describe "
          f"--dump WORK_DIR (natively with WINLAYER_HEADLESS=1, or under wine)")
    sys.stdout.flush()
    options = ["--seeds", seeds, "--pairs", str(args.pairs)] + (["--no-images"] if args.no_images else [])
    corpus = [] if args.no_images else sorted(os.path.join(args.corpus_dir, name)
                                              for name in os.listdir(args.corpus_dir))
    work = os.path.join(os.path.abspath(args.build_dir), "wine-e2e", "dibdiff")
    if args.reuse:
        with open(os.path.join(work, "native.txt")) as f:
            native_text = f.read()
        with open(os.path.join(work, "wine.txt")) as f:
            wine_text = f.read()
    else:
        native_text = run_native(native_program(args.source_dir, args.native), os.path.join(work, "native"),
                                 options, corpus)
        wine_text = run_wine(args.exe, args.build_dir, os.path.join(work, "wine"), options, corpus)
        with open(os.path.join(work, "native.txt"), "w") as f:
            f.write(native_text)
        with open(os.path.join(work, "wine.txt"), "w") as f:
            f.write(wine_text)

    native, native_order = parse(native_text)
    wine, wine_order = parse(wine_text)
    entries = allowed.read_dibdiff(args.allowed)
    unlisted, differing, unlisted_keys = [], [], set()
    for key in native_order + [k for k in wine_order if k not in native]:
        a, b = native.get(key, "(no line)"), wine.get(key, "(no line)")
        if a == b:
            continue
        differing.append((key, a, b))
        entry = covering(entries, key, a, b)
        if entry:
            entry.used += 1
        else:
            unlisted.append(f"{key[0]} {key[1]}\n    native: {a}\n    wine:   {b}")
            unlisted_keys.add(key)
    default_run = seeds == DEFAULT_SEEDS and args.pairs == DEFAULT_PAIRS and not args.no_images
    for entry in entries:
        print(f"allowed {entry['class']:4s} {entry.used:5d}  {entry['image']} {entry['operation']}: {entry['reason']}")
        if entry.used == 0 and not args.no_images:
            print("  (this entry covered no difference; the table may be out of date)")
        elif default_run and entry.used != int(entry["pairs"]):
            print(f"  (the table says {entry['pairs']} pairs at the default seeds)")
    print(f"{len(native_order)} native lines, {len(wine_order)} Wine lines, {len(differing)} differ, "
          f"{len(unlisted)} unlisted differences")
    if args.by_class:
        text, none = by_class(differing, unlisted_keys)
        print(text)
        for key, a, b in none[:100]:
            print(f"no class: {key[0]} {key[1]}\n    native: {a}\n    wine:   {b}")
    for text in unlisted[:200]:
        print(text)
    if unlisted and args.fresh:
        print(f"failed with seeds {seeds}")
    return 1 if unlisted else 0


if __name__ == "__main__":
    sys.exit(main())
