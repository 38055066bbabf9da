#!/usr/bin/python3
"""A greeting of one's own, end to end: makes a picture, a sound and an icon, configures
and builds both targets with them and with every version string set, each into a
folder of its own, and checks what a user gets: every version string the user's or made
from the product and company (in code page 1252), the zip named after the product with
its user readme, and a character outside the code page refused at configure time. Natively: the headless greeting on
1024x768, 1920x1080 and 640x480 screens shows the converted picture exactly as the
stretch rule puts it and plays the converted sound. For Windows: splash.exe carries the
converted resources and the version block's new strings, and under Wine on a 1024x768
screen shows and plays the same. Takes about a minute and a half (two builds from
scratch, one of the converter for the build machine, one Wine run).
Usage: custom_greeting.py source_dir work_dir wine_build_dir"""
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import zipfile

import pefile

# The settings a user gives (a German company name; a notice with quotes, a backslash and
# characters of code page 1252 from Latin-1 and beyond it) and every string the version
# block then holds: the rest is made from the product and the company.
BRAND = {
    "SPLASH_PRODUCT": "Acme Viewer",
    "SPLASH_COMPANY": "Müller Fliesen GmbH",
    "SPLASH_COPYRIGHT": 'Copyright © 2026 "Müller" Fliesen\\Acme – Œuvre',
    "SPLASH_FILE_VERSION": "2.5.0.7",
    "SPLASH_PRODUCT_VERSION": "2.5",
    "SPLASH_EMAIL": "support@acme.example",
}
VERSION = {
    "CompanyName": "Müller Fliesen GmbH",
    "FileDescription": "Acme Viewer start-up greeting",
    "FileVersion": "2.5.0.7",
    "InternalName": "Acme Viewer",
    "LegalCopyright": 'Copyright © 2026 "Müller" Fliesen\\Acme – Œuvre',
    "OriginalFilename": "acme-viewer.exe",
    "ProductName": "Acme Viewer",
    "ProductVersion": "2.5",
    "Email": "support@acme.example",
}
RELEASE = "acme-viewer-2.5-win32"
JOBS = "8"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(*command, cwd=None):
    print("+", " ".join(command), flush=True)
    subprocess.run(command, check=True, cwd=cwd)


def settings(fixtures):
    values = [f"-DSPLASH_PICTURE={fixtures}/art.png", f"-DSPLASH_SOUND={fixtures}/chime.flac",
              f"-DSPLASH_ICON={fixtures}/logo.png", "-DSPLASH_PICTURE_FIT=pad",
              "-DSPLASH_PICTURE_BACKGROUND=203040", "-DSPLASH_ICON_FIT=crop"]
    values += [f"-D{key}={value}" for key, value in BRAND.items()]
    return values


def unbranded(fixtures):
    """The settings' removal from a build folder's cache: the shipped greeting again."""
    return ["-U" + value[2:].split("=")[0] for value in settings(fixtures)]


def resources(pe):
    """{(type, name): [bytes, ...]} of the linked image."""
    found = {}
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        kind = type_entry.id if type_entry.name is None else str(type_entry.name)
        for name_entry in type_entry.directory.entries:
            name = name_entry.id if name_entry.name is None else str(name_entry.name)
            for lang in name_entry.directory.entries:
                data = pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
                found.setdefault((kind, name), []).append(data)
    return found


def check_windows_program(exe, assets):
    pe = pefile.PE(exe)
    found = resources(pe)
    with open(os.path.join(assets, "picture.bmp"), "rb") as f:
        check(found.get((500, 101)) == [f.read()], "resource 101 of type 500 is not the converted picture")
    with open(os.path.join(assets, "sound.wav"), "rb") as f:
        check(found.get((600, 102)) == [f.read()], "resource 102 of type 600 is not the converted sound")
    group = found.get((14, "APPICON"), [b""])[0]
    check(len(group) == 6 + 14 * 4, f"icon group is {len(group)} bytes, not four entries")
    sizes = []
    for i in range(len(group[6:]) // 14):
        width, height, _, _, planes, bits, size, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        sizes.append(width or 256)
        icon = found.get((3, ident), [b""])[0]
        check(len(icon) == size, f"icon {ident} is {len(icon)} bytes, the group says {size}")
    check(sizes == [16, 32, 48, 256], f"icon sizes {sizes}")

    pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                check(table.LangID == b"040904E4", f"string table {table.LangID!r}")
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    check(list(strings) == list(VERSION), f"version keys {list(strings)}")
    for key, value in VERSION.items():
        check(strings.get(key) == value, f"version string {key} is {strings.get(key)!r}, not {value!r}")
    # The table's bytes: code page 1252 as the block declares, read back as UTF-16.
    check("Müller".encode("cp1252").decode("cp1252") in strings.get("CompanyName", ""), "Müller did not round-trip")
    fixed = pe.VS_FIXEDFILEINFO[0]
    check((fixed.FileVersionMS, fixed.FileVersionLS) == (0x00020005, 0x00000007),
          f"fixed file version {fixed.FileVersionMS:#x} {fixed.FileVersionLS:#x}")
    check((fixed.ProductVersionMS, fixed.ProductVersionLS) == (0x00020005, 0),
          f"fixed product version {fixed.ProductVersionMS:#x} {fixed.ProductVersionLS:#x}")


def shipped_strings(source):
    """The shipped greeting's strings that a person sees: every quoted value of its
    version header (the version block's strings, the window title, the class names) but
    the bare version numbers."""
    with open(os.path.join(source, "res", "splash_version.h"), encoding="utf-8") as f:
        values = re.findall(r'^#define \w+ "([^"]+)"', f.read(), re.M)
    return [v for v in values if not re.fullmatch(r"[0-9.]+", v)]


def shipped_title(source):
    """The shipped backdrop window's title, from the version header."""
    with open(os.path.join(source, "res", "splash_version.h"), encoding="utf-8") as f:
        return re.search(r'^#define SPLASH_WINDOW_TITLE "([^"]+)"', f.read(), re.M).group(1)


def check_no_shipped_string(path, shipped):
    """None of the shipped strings in the whole file, as a string of its own in ANSI or
    UTF-16 (a symbol name that merely contains one is not a string a person sees)."""
    with open(path, "rb") as f:
        data = f.read()
    for value in shipped:
        forms = [b"\0" + value.encode("cp1252") + b"\0", b"\0\0" + value.encode("utf-16-le") + b"\0\0"]
        check(not any(form in data for form in forms), f"{os.path.basename(path)} still holds {value!r}")


def native_window(program, title):
    """The xwininfo line of the window titled `title` that `program` shows on the X
    display this test runs on; empty when none appears."""
    env = dict(os.environ, WINLAYER_HOST="display=sdl")
    env.pop("SDL_VIDEO_X11_WMCLASS", None)
    greeting = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):  # the window appears within a few seconds
            tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
            line = next((l.strip() for l in tree.splitlines() if f'"{title}":' in l), "")
            if line:
                return line
            time.sleep(0.1)
    finally:
        greeting.kill()
        greeting.wait()
    return ""


def check_native_window(program, work, title, wm_class):
    """The native program shown on the X display: its window is titled `title` and its
    WM_CLASS is `wm_class` (what the desktop entry's StartupWMClass names), both for the
    build tree's binary and for a copy under another file name (as installed, renamed)."""
    if not os.environ.get("DISPLAY") or not shutil.which("xwininfo"):
        check(False, "no X display or xwininfo to look at the native window")
        return
    renamed = os.path.join(work, "renamed-greeting")
    shutil.copy2(program, renamed)
    try:
        for shown in (program, renamed):
            line = native_window(shown, title)
            check(f'"{title}": ("{wm_class}" "{wm_class}")' in line,
                  f"{os.path.basename(shown)}'s window is not titled {title!r} of class {wm_class!r}: {line!r}")
    finally:
        os.remove(renamed)


def check_refusal(source, work):
    """Settings that stop the configure step, each named with the reason: a character
    outside code page 1252, and program file names that are not a plain name (a folder,
    "..", what a Windows file name cannot hold)."""
    cases = [
        ("SPLASH_COMPANY=Жук Ltd", '"Ж" (U+0416) is not in code page 1252'),
        ("SPLASH_ORIGINAL_FILENAME=../../evil.exe", "without a folder"),
        ("SPLASH_ORIGINAL_FILENAME=bin\\evil.exe", "without a folder"),
        ("SPLASH_ORIGINAL_FILENAME=a..exe", 'may not hold ".."'),
        ("SPLASH_ORIGINAL_FILENAME=what?.exe", "cannot hold"),
        ("SPLASH_ORIGINAL_FILENAME=c:evil.exe", "cannot hold"),
        ("SPLASH_ORIGINAL_FILENAME=evil.exe.", "end with a dot or space"),
        ("SPLASH_ORIGINAL_FILENAME=NUL.exe", "keeps for a device"),
    ]
    folder = os.path.join(work, "refused")
    for setting, reason in cases:
        shutil.rmtree(folder, ignore_errors=True)
        result = subprocess.run(["cmake", "--preset", "native", "-B", folder, "-DSPLASH_TESTS=OFF", "-D" + setting],
                                cwd=source, capture_output=True, text=True)
        check(result.returncode != 0, f"{setting} was accepted")
        # CMake wraps its messages: the words are compared, not the lines.
        words = " ".join(result.stderr.split())
        name = setting.split("=")[0]
        check(reason in words and name in words,
              f"the refusal of {setting} does not name it and why: {result.stderr[-400:]!r}")
        check(not os.path.exists(os.path.join(work, "evil.exe")), f"{setting} wrote outside the build folder")
    shutil.rmtree(folder, ignore_errors=True)


def check_release(windows, work):
    """The custom zip: named after the product and its version, with the user's readme."""
    out = os.path.join(work, "release")
    shutil.rmtree(out, ignore_errors=True)
    run("cpack", "--config", os.path.join(windows, "CPackConfig.cmake"), "-G", "ZIP", "-B", out)
    made = sorted(n for n in os.listdir(out) if n.endswith(".zip"))
    check(made == [RELEASE + ".zip"], f"release files {made}, not {RELEASE}.zip")
    if made != [RELEASE + ".zip"]:
        return
    with zipfile.ZipFile(os.path.join(out, made[0])) as archive:
        names = sorted(n for n in archive.namelist() if not n.endswith("/"))
        expected = sorted(f"{RELEASE}/{n}" for n in ("bin/acme-viewer.exe", "README.txt", "LICENSE"))
        check(names == expected, f"zip holds {names}, not {expected}")
        if f"{RELEASE}/README.txt" in names:
            readme = archive.read(f"{RELEASE}/README.txt").decode()
            check(readme.startswith("Acme Viewer 2.5\n"), f"the readme opens {readme[:40]!r}")
            check("bin\\acme-viewer.exe" in readme, "the readme does not say how to run the program")
            check("cmake" not in readme.lower(), "the readme speaks of building")


def fresh_if_other_generator(build):
    """--fresh for a build folder another generator made (these builds used Make before Ninja)."""
    cache = os.path.join(build, "CMakeCache.txt")
    if os.path.exists(cache) and "CMAKE_GENERATOR:INTERNAL=Ninja\n" not in open(cache).read():
        # The converter's own build inside it was made by the same generator.
        shutil.rmtree(os.path.join(build, "host-tools"), ignore_errors=True)
        return ["--fresh"]
    return []


def main():
    source, work, wine_build = (os.path.abspath(a) for a in sys.argv[1:4])
    native, windows, fixtures = (os.path.join(work, d) for d in ("native", "windows", "fixtures"))
    os.makedirs(fixtures, exist_ok=True)

    # The fixtures come from a program of the native build, which then takes the settings.
    check_refusal(source, work)
    run("cmake", "--preset", "native", "-B", native, *fresh_if_other_generator(native), *unbranded(fixtures),
        cwd=source)
    run("cmake", "--build", native, "-j", JOBS, "--target", "make_fixtures", "splash")
    # The shipped greeting's window keeps the shipped class whatever its file is called.
    check_native_window(os.path.join(native, "shell", "splash"), work, shipped_title(source), "splash")
    run(os.path.join(native, "tests", "tools", "make_fixtures"), fixtures)
    run("cmake", "-B", native, *settings(fixtures), cwd=source)
    run("cmake", "--build", native, "-j", JOBS, "--target", "splash", "e2e_splash_headless")
    shipped = shipped_strings(source)
    check(len(shipped) >= 8, f"the shipped strings were not found: {shipped}")
    check_no_shipped_string(os.path.join(native, "shell", "splash"), shipped)
    check_native_window(os.path.join(native, "shell", "splash"), work, "Acme Viewer", "acme-viewer")
    native_ok = subprocess.run(["ctest", "--test-dir", native, "-R", "SplashHeadless",
                                "--output-on-failure", "--no-tests=error"]).returncode == 0
    check(native_ok, "the native greeting did not show or play the converted assets")

    run("cmake", "--preset", "windows-i686", "-B", windows, *fresh_if_other_generator(windows), "-DSPLASH_TESTS=OFF",
        *settings(fixtures), cwd=source)
    run("cmake", "--build", windows, "-j", JOBS, "--target", "splash")
    exe = os.path.join(windows, "shell", "splash.exe")
    assets = os.path.join(windows, "res-custom")
    check_windows_program(exe, assets)
    check_no_shipped_string(exe, shipped)
    check_release(windows, work)
    greeting = [sys.executable, os.path.join(source, "tests", "wine", "greeting_run.py"), exe, assets, wine_build,
                "--screen", "1024x768", "--sound", "record"]
    wine_ok = subprocess.run(greeting).returncode == 0
    if not wine_ok:
        # Wine's sound recording can lose a stretch to an underrun when the machine is
        # busy; a fault of the program fails the second run as well.
        print("the Wine run failed; once more, to tell a recording glitch from a fault")
        wine_ok = subprocess.run(greeting).returncode == 0
    check(wine_ok, "splash.exe under Wine did not show or play the converted assets")

    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("the custom greeting is right on both targets")
    return 0


if __name__ == "__main__":
    sys.exit(main())
