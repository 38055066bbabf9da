#!/usr/bin/python3
"""The crisp greeting, end to end: a 4096-pixel photograph-like wallpaper given as
SPLASH_PICTURE with SPLASH_PICTURE_CRISP=ON, both targets built with it in folders of
their own, and on each screen height the running program's screenshot (natively the
headless capture, under Wine the Xvfb screen) judged by crisp_judge: the window's
picture within 1.5 dB of the PSNR that a picture made for that window reaches at 1:1,
and its mean brightness within 1% of the ideal resample's. Also the crisp build's shell
tests (the paint call for call among them), splash.exe's resources and manifest (pe_check.py), and
the two builds' pictures byte for byte the same.
Usage: crisp_greeting.py source_dir work_dir wine_build_dir [--screens all|480,1080,...]"""
import argparse
import filecmp
import glob
import os
import subprocess
import sys

# The screens of the study, one per height; the others of a height behave alike.
SCREENS = {480: "640x480", 600: "800x600", 768: "1024x768", 900: "1600x900", 1080: "1920x1080",
           1200: "1920x1200", 1440: "2560x1440", 1600: "2560x1600", 2160: "3840x2160", 2880: "5120x2880"}
JOBS = "8"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message, flush=True)


def run(*command, cwd=None, env=None):
    print("+", " ".join(command), flush=True)
    subprocess.run(command, check=True, cwd=cwd, env=env)


def judge(native, picture, shot):
    """crisp_judge's line for a screenshot; its verdict is the exit code."""
    result = subprocess.run([os.path.join(native, "tests", "tools", "crisp_judge"), picture, shot,
                             "--own-dir", os.path.dirname(shot)], capture_output=True, text=True)
    print(result.stdout.strip() or result.stderr.strip(), flush=True)
    return result.returncode == 0, result.stdout.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("source")
    parser.add_argument("work")
    parser.add_argument("wine_build")
    parser.add_argument("--screens", default="all")
    args = parser.parse_args()
    source, work, wine_build = (os.path.abspath(a) for a in (args.source, args.work, args.wine_build))
    heights = sorted(SCREENS) if args.screens == "all" else [int(h) for h in args.screens.split(",")]
    native, windows, fixtures, shots = (os.path.join(work, d) for d in ("native", "windows", "fixtures", "shots"))
    for folder in (fixtures, shots):
        os.makedirs(folder, exist_ok=True)

    # The inputs come from programs of the native build, which then takes the settings.
    run("cmake", "--preset", "native", "-B", native, cwd=source)
    run("cmake", "--build", native, "-j", JOBS, "--target", "make_fixtures", "big_picture")
    picture = os.path.join(fixtures, "wallpaper.png")
    if not os.path.exists(picture):
        run(os.path.join(native, "tests", "tools", "make_fixtures"), fixtures)
        run(os.path.join(native, "tests", "tools", "big_picture"), "png", "4096", "4096", picture)
    # A short sound: the greeting stays up as long as it plays.
    settings = [f"-DSPLASH_PICTURE={picture}", "-DSPLASH_PICTURE_CRISP=ON", f"-DSPLASH_SOUND={fixtures}/chime.flac"]
    run("cmake", "-B", native, *settings, cwd=source)
    shell_tests = [f"shell_{name}_test" for name in ("greeting", "backdrop", "failures", "messages")]
    run("cmake", "--build", native, "-j", JOBS, "--target", "splash", "crisp_judge", *shell_tests)
    for test in shell_tests:
        check(subprocess.run([os.path.join(native, "tests", "shell", test)]).returncode == 0,
              f"the crisp build's {test} failed")

    run("cmake", "--preset", "windows-i686", "-B", windows, "-DSPLASH_TESTS=OFF", *settings, cwd=source)
    run("cmake", "--build", windows, "-j", JOBS, "--target", "splash")
    exe = os.path.join(windows, "shell", "splash.exe")
    assets = os.path.join(windows, "res-custom")
    pe = subprocess.run([sys.executable, os.path.join(source, "tests", "wine", "pe_check.py"), exe, assets])
    check(pe.returncode == 0, "splash.exe of the crisp build does not carry its pictures and manifest")
    for path in sorted(glob.glob(os.path.join(native, "res-custom", "picture-*.bmp"))):
        twin = os.path.join(assets, os.path.basename(path))
        check(os.path.exists(twin) and filecmp.cmp(path, twin, shallow=False),
              f"{os.path.basename(path)} differs between the two builds")
    print(f"splash.exe: {os.path.getsize(exe)} bytes", flush=True)

    for height in heights:
        screen = SCREENS[height]
        capture = os.path.join(shots, f"native-{screen}")
        os.makedirs(capture, exist_ok=True)
        env = dict(os.environ, WINLAYER_HEADLESS="1", WINLAYER_SCREEN=screen, WINLAYER_CAPTURE=capture)
        code = subprocess.run([os.path.join(native, "shell", "splash")], env=env).returncode
        check(code == 0, f"the native greeting on {screen} ended with {code}")
        ok, line = judge(native, picture, os.path.join(capture, "screen.png"))
        check(ok, f"native {screen}: {line}")

        shot = os.path.join(shots, f"wine-{screen}.ppm")
        greeting = [sys.executable, os.path.join(source, "tests", "wine", "greeting_run.py"), exe, assets, wine_build,
                    "--screen", screen, "--save-shot", shot]
        wine_ok = subprocess.run(greeting).returncode == 0
        if not wine_ok:
            # Wine's sound recording can lose a stretch to an underrun when the machine is
            # busy; a fault of the program fails the second run as well.
            print("the Wine run failed; once more, to tell a recording glitch from a fault")
            wine_ok = subprocess.run(greeting).returncode == 0
        check(wine_ok, f"splash.exe under Wine on {screen} did not show or play the crisp greeting")
        if os.path.exists(shot):
            ok, line = judge(native, picture, shot)
            check(ok, f"Wine {screen}: {line}")
            os.remove(shot)

    if failures:
        print(f"{len(failures)} failures")
        return 1
    print(f"the crisp greeting is right on {len(heights)} screen heights on both targets")
    return 0


if __name__ == "__main__":
    sys.exit(main())
