#!/usr/bin/python3
"""Installs the toolkit with cmake --install into a fresh prefix, builds the consumer
example (examples/consumer, a project outside the tree) against it, through the CMake
package or through pkg-config, and runs it as a user would: BMP files of several formats
stretched and saved, checked pixel for pixel, and inputs it must refuse.
Usage: consumer_test.py --build DIR --source DIR --work DIR --via cmake|pkg-config
       --cxx COMPILER --picture BMP [--toolchain FILE] [--run-with WRAPPER]"""
import argparse
import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source folder clean of __pycache__
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine"))
import bmpfiles
import picture_rule

# name, bits per pixel, format options, source size, destination size. Enlarged, so that
# each destination pixel shows exactly one source pixel.
CASES = [
    ("8bit", 8, {}, (5, 3), (15, 6)),
    ("4bit-odd-width", 4, {}, (7, 5), (10, 12)),
    ("1bit-same-size", 1, {}, (13, 2), (13, 2)),
    ("24bit", 24, {}, (3, 4), (7, 9)),
    ("rle8", 8, {"rle8": True}, (9, 4), (18, 8)),
    ("core-header", 8, {"core": True}, (4, 4), (8, 8)),
]


def palette(count):
    return [(i * 0x3B5A17 + 0x102030) & 0xFFFFFF for i in range(count)]


def make_case(path, bits, options, size):
    """Writes the input file; returns its pixels as rows of 0xRRGGBB."""
    width, height = size
    if bits <= 8:
        colours = palette(1 << bits)
        indices = [[(3 * x + 5 * y) % len(colours) for x in range(width)] for y in range(height)]
        bmpfiles.write_bmp(path, indices, bits, colours, **options)
        return [[colours[i] for i in row] for row in indices]
    rows = [[(x * 0x4F1BBD + y * 0x1D2C3F) & 0xFFFFFF for x in range(width)] for y in range(height)]
    bmpfiles.write_bmp(path, rows, bits)
    return rows


def run(command, **kwargs):
    print("+", " ".join(command), flush=True)
    return subprocess.run(command, **kwargs)


def install(args, prefix):
    """The toolkit alone, as the README shows it; a plain install beside it puts the
    greeting's program under bin/."""
    run(["cmake", "--install", args.build, "--prefix", prefix, "--component", "toolkit"], check=True,
        stdout=subprocess.DEVNULL)
    windows = args.toolchain is not None
    greeting = [p for p in ("bin", "share/applications", "README.md", "LICENSE", "splash.exe")
                if os.path.exists(os.path.join(prefix, p))]
    if greeting:
        raise SystemExit(f"cmake --install --component toolkit installed the greeting's {greeting}")
    plain = prefix + "-plain"
    shutil.rmtree(plain, ignore_errors=True)
    run(["cmake", "--install", args.build, "--prefix", plain], check=True, stdout=subprocess.DEVNULL)
    program = os.path.join(plain, "bin", "splash.exe" if windows else "splash")
    if not os.path.isfile(program):
        raise SystemExit(f"a plain cmake --install did not put the program at {program}")
    expected = ["include/splashdib/dib.h", "lib/libsplashdib.a", "lib/pkgconfig/splashdib.pc",
                "lib/cmake/SplashDib/SplashDibConfig.cmake", "share/doc/splashdib/LICENSE"]
    if windows:
        expected += ["lib/cmake/SplashDib/toolchain-i686-mingw.cmake"]
    else:
        expected += ["include/splashdib/winlayer/windows.h", "lib/libsplashwinlayer.a"]
    missing = [p for p in expected if not os.path.isfile(os.path.join(prefix, p))]
    if missing:
        raise SystemExit(f"cmake --install left out: {missing}")


def check_other_platform(prefix, windows):
    """The package's version check, run as find_package runs it for a consumer of the
    other platform: refused, with both platforms named in the version it reports."""
    script = os.path.join(prefix, "other-platform.cmake")
    with open(script, "w") as f:
        f.write(f"set(WIN32 {'0' if windows else '1'})\nset(CMAKE_SYSTEM_NAME {'Linux' if windows else 'Windows'})\n"
                f"set(CMAKE_SIZEOF_VOID_P {'8' if windows else '4'})\nset(PACKAGE_FIND_VERSION 1.0)\n"
                f"set(PACKAGE_FIND_VERSION_MAJOR 1)\n"
                f"include({prefix}/lib/cmake/SplashDib/SplashDibConfigVersion.cmake)\n"
                "message(\"unsuitable=${PACKAGE_VERSION_UNSUITABLE} version=${PACKAGE_VERSION}\")\n")
    result = run(["cmake", "-P", script], capture_output=True, text=True)
    os.remove(script)
    built, wanted = ("32-bit Windows", "Linux") if windows else ("Linux", "Windows")
    if "unsuitable=TRUE" not in result.stderr or f"built for {built}" not in result.stderr \
            or f"not for {wanted}" not in result.stderr:
        raise SystemExit(f"the version check does not refuse {wanted} by name: {result.stderr!r}")


def build_with_cmake(args, prefix, out):
    source = os.path.join(args.source, "examples", "consumer")
    command = ["cmake", "-S", source, "-B", out]
    if args.toolchain:
        # A cross build finds packages only under its root paths: the package is named directly.
        # The toolchain file installed with the package, as the README shows it.
        command += [f"-DCMAKE_TOOLCHAIN_FILE={prefix}/lib/cmake/SplashDib/toolchain-i686-mingw.cmake",
                    f"-DSplashDib_DIR={prefix}/lib/cmake/SplashDib"]
    else:
        command += [f"-DCMAKE_PREFIX_PATH={prefix}"]
    run(command, check=True)
    run(["cmake", "--build", out], check=True)
    return os.path.join(out, "stretchbmp.exe" if args.toolchain else "stretchbmp")


def build_with_pkg_config(args, prefix, out):
    os.makedirs(out)
    env = dict(os.environ)
    if args.toolchain:
        env["PKG_CONFIG_LIBDIR"] = f"{prefix}/lib/pkgconfig"  # nothing of the Linux host
    else:
        env["PKG_CONFIG_PATH"] = f"{prefix}/lib/pkgconfig"
    flags = run(["pkg-config", "--cflags", "--libs", "splashdib"], env=env, check=True,
                capture_output=True, text=True).stdout.split()
    program = os.path.join(out, "stretchbmp.exe" if args.toolchain else "stretchbmp")
    # A Windows program that carries its C++ runtime needs no DLL beyond the system's.
    static = ["-static"] if args.toolchain else []
    run([args.cxx, os.path.join(args.source, "examples", "consumer", "stretchbmp.cpp"), "-o", program]
        + flags + static, check=True)
    return program


def stretch(args, program, source, dest, width, height):
    wrapper = [args.run_with] if args.run_with else []
    # Output goes to a file: Wine's own processes inherit the descriptors and outlive the
    # program, so waiting for a pipe to close would wait for them.
    with open(os.path.join(args.work, "output.txt"), "ab") as log:
        return run(wrapper + [program, source, dest, str(width), str(height)], stdout=log,
                   stderr=subprocess.STDOUT).returncode


def check_stretched(args, program, work):
    failures = []
    for name, bits, options, (sw, sh), (dw, dh) in CASES:
        source, dest = os.path.join(work, name + ".bmp"), os.path.join(work, name + "-out.bmp")
        rows = make_case(source, bits, options, (sw, sh))
        code = stretch(args, program, source, dest, dw, dh)
        if code != 0:
            failures.append(f"{name}: exit code {code}")
            continue
        width, height, out = bmpfiles.read_bmp24(dest)
        if (width, height) != (dw, dh):
            failures.append(f"{name}: {width} x {height}, expected {dw} x {dh}")
            continue
        expected = picture_rule.stretched(rows, sw, sh, dw, dh, combine_and=False)
        wrong = [(x, y) for y in range(dh) for x in range(dw) if out[y][x] != expected[y][x]]
        if wrong:
            x, y = wrong[0]
            failures.append(f"{name}: {len(wrong)} wrong pixels, first ({x}, {y}) "
                            f"{out[y][x]:06X} instead of {expected[y][x]:06X}")
    return failures


def check_picture(args, program, work):
    """The greeting's own picture (BI_RLE8, 192 x 560) shrunk: each destination pixel is
    one of the source's colours, never a blend."""
    dest = os.path.join(work, "picture-out.bmp")
    code = stretch(args, program, args.picture, dest, 100, 300)
    if code != 0:
        return [f"picture: exit code {code}"]
    width, height, out = bmpfiles.read_bmp24(dest)
    if (width, height) != (100, 300):
        return [f"picture: {width} x {height}, expected 100 x 300"]
    _, _, rows = picture_rule.read_bmp_rle8(args.picture)
    colours = {c for row in rows for c in row}
    foreign = {c for row in out for c in row} - colours
    return [f"picture: colours not in the source: {sorted(foreign)[:5]}"] if foreign else []


def check_refusals(args, program, work):
    """Inputs and sizes the program must refuse with exit code 1 and no output file."""
    good = os.path.join(work, "8bit.bmp")
    with open(good, "rb") as f:
        valid = f.read()
    refused = {
        "text": (b"not a picture at all\n", 4, 4),
        # Cut inside the 40-byte header. (Cut later, the toolkit loads what the file holds.)
        "cut-in-header": (valid[:30], 4, 4),
        "empty": (b"", 4, 4),
        # 65536 x 65536 at 32 bits is 16 GiB: the bitmap cannot be made.
        "huge-destination": (valid, 65536, 65536),
    }
    failures = []
    for name, (data, width, height) in refused.items():
        source, dest = os.path.join(work, f"refuse-{name}.bmp"), os.path.join(work, f"refuse-{name}-out.bmp")
        with open(source, "wb") as f:
            f.write(data)
        code = stretch(args, program, source, dest, width, height)
        if code != 1 or os.path.exists(dest):
            failures.append(f"refuse {name}: exit code {code}, output {'written' if os.path.exists(dest) else 'absent'}")
    code = stretch(args, program, os.path.join(work, "no-such-file.bmp"), os.path.join(work, "none.bmp"), 4, 4)
    if code != 1:
        failures.append(f"missing input: exit code {code}")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--via", choices=("cmake", "pkg-config"), required=True)
    parser.add_argument("--cxx", required=True)
    parser.add_argument("--picture", required=True)
    parser.add_argument("--toolchain")
    parser.add_argument("--run-with")
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    prefix, cases = os.path.join(args.work, "prefix"), os.path.join(args.work, "cases")
    os.makedirs(cases)
    install(args, prefix)
    check_other_platform(prefix, args.toolchain is not None)
    builder = build_with_cmake if args.via == "cmake" else build_with_pkg_config
    program = builder(args, prefix, os.path.join(args.work, "consumer"))

    failures = check_stretched(args, program, cases) + check_picture(args, program, cases) \
        + check_refusals(args, program, cases)
    for failure in failures:
        print("FAIL", failure)
    if failures:
        sys.exit(1)
    print("consumer built", "through " + args.via, "and ran every case")


if __name__ == "__main__":
    main()
