#!/usr/bin/python3
"""Checks the linked splash.exe as a Windows loader sees it: a 32-bit x86 GUI image
that needs only system DLLs (any of them, none that could be found beside the program
first), exports the two window procedures by their plain names
and carries exactly the program's five resources with the expected version block. A
crisp build (its picture table in res_dir) carries its pictures in place of the one,
and a well-formed application manifest that declares DPI awareness; the shipped build
has no manifest.
Usage: pe_check.py splash.exe res_dir"""
import glob
import os
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

sys.dont_write_bytecode = True  # keep the source folder clean of __pycache__
import picture_rule

RT_MANIFEST = 24
ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"

NEEDED_DLLS = ("kernel32.dll", "user32.dll", "gdi32.dll", "winmm.dll")
# Where Wine keeps the 32-bit Windows DLLs it installs into a prefix's system folder: the
# DLLs a 32-bit program finds there, as on Windows. SPLASH_WINE_DLL_DIR names another.
WINE_DLL_DIRS = ["/usr/lib/wine/i386-windows", "/usr/lib/i386-linux-gnu/wine/i386-windows",
                 "/usr/lib32/wine/i386-windows", "/usr/local/lib/wine/i386-windows",
                 "/opt/wine*/lib/wine/i386-windows"]
# Libraries of other projects that Wine 8's folder holds under their own names: a program
# that imports one needs it shipped beside it on Windows.
WINE_THIRD_PARTY = {"zlib1.dll"}
VERSION_KEYS = ["CompanyName", "FileDescription", "FileVersion", "InternalName",
                "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion", "Email"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def icon_image_size(ico_path):
    """Size of the single image in an .ico file, from its directory entry."""
    with open(ico_path, "rb") as f:
        data = f.read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind, count) != (0, 1, 1):
        raise SystemExit(f"{ico_path}: expected an icon file with one image")
    return struct.unpack_from("<I", data, 6 + 8)[0]


def resource_entries(pe):
    """(type, name, language, bytes) for every leaf of the resource directory, in order."""
    entries = []
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for type_entry in root.entries if root else []:
        kind = type_entry.id if type_entry.name is None else str(type_entry.name)
        for name_entry in type_entry.directory.entries:
            name = name_entry.id if name_entry.name is None else str(name_entry.name)
            for lang_entry in name_entry.directory.entries:
                blob = pe.get_data(lang_entry.data.struct.OffsetToData, lang_entry.data.struct.Size)
                entries.append((kind, name, lang_entry.id, blob))
    return entries


def check_header(pe):
    check(pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"],
          f"machine is {pe.FILE_HEADER.Machine:#x}, not Intel 386")
    check(pe.OPTIONAL_HEADER.Magic == pefile.OPTIONAL_HEADER_MAGIC_PE,
          f"optional header magic {pe.OPTIONAL_HEADER.Magic:#x}, not PE32")
    check(pe.OPTIONAL_HEADER.Subsystem == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"],
          f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, not the Windows GUI")


def wine_dll_dir():
    """The folder of Wine's 32-bit system DLLs, or None when there is none."""
    if os.environ.get("SPLASH_WINE_DLL_DIR"):
        return os.environ["SPLASH_WINE_DLL_DIR"]
    for pattern in WINE_DLL_DIRS:
        for folder in sorted(glob.glob(pattern)):
            if os.path.isfile(os.path.join(folder, "kernel32.dll")):
                return folder
    return None


def system_dlls(folder):
    """Lower-cased names of the DLLs in a system folder that Windows itself ships: Wine's
    own (wined3d, winex11 and the like, all named wine*) and the third-party libraries it
    carries are not."""
    names = {name.lower() for name in os.listdir(folder)}
    return {name for name in names if name.endswith(".dll") and not name.startswith("wine")} - WINE_THIRD_PARTY


def check_imports(pe, exe_dir, system):
    """Every DLL imported is a system DLL, and no file beside the program could stand in
    for one: the loader looks in the program's folder before the system's."""
    dlls = [entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    unknown = sorted(set(dlls) - system)
    check(not unknown, f"imports DLLs that are not the system's: {unknown}")
    beside = {name.lower() for name in os.listdir(exe_dir)} if os.path.isdir(exe_dir) else set()
    shadowed = sorted(set(dlls) & beside)
    check(not shadowed, f"imports DLLs that a file beside the program would stand in for: {shadowed}")
    for needed in NEEDED_DLLS:
        check(needed in dlls, f"does not import {needed}")
    delay = [entry.dll.decode() for entry in getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])]
    check(not delay, f"delay-loads {delay}")


def check_exports(pe):
    export = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
    names = sorted(s.name.decode() if s.name else f"#{s.ordinal}" for s in export.symbols) if export else []
    check(names == ["BgWindowProc", "WindowProc"], f"exports {names}, not BgWindowProc and WindowProc")
    if export:
        for symbol in export.symbols:
            check(symbol.forwarder is None, f"export {symbol.name} is forwarded to {symbol.forwarder}")


def check_version_block(pe):
    info = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    if not getattr(pe, "FileInfo", None):
        info = None
    if info is None:
        failures.append("no version block was parsed")
        return
    fixed = {
        "FileVersionMS": 0x00010000, "FileVersionLS": 0x00000003,
        "ProductVersionMS": 0x00010002, "ProductVersionLS": 0x00000001,
        "FileFlagsMask": 0x3F, "FileFlags": 0x2, "FileOS": 0x00010004, "FileType": 1,
        "FileSubtype": 0, "Signature": 0xFEEF04BD, "StrucVersion": 0x00010000,
    }
    for field, expected in fixed.items():
        actual = getattr(info, field)
        check(actual == expected, f"version {field} = {actual:#x}, expected {expected:#x}")

    tables, translations = [], []
    for file_info in pe.FileInfo[0]:
        if file_info.Key == b"StringFileInfo":
            tables.extend(file_info.StringTable)
        elif file_info.Key == b"VarFileInfo":
            translations.extend(var.entry for var in file_info.Var)
    check([t.LangID for t in tables] == [b"040904E4"],
          f"string tables {[t.LangID for t in tables]}, expected one named 040904E4")
    if tables:
        strings = {k.decode(): v.decode() for k, v in tables[0].entries.items()}
        check(list(strings) == VERSION_KEYS, f"version keys {list(strings)}, expected {VERSION_KEYS}")
        check(strings.get("FileVersion") == "1.0.0.3", f"FileVersion string {strings.get('FileVersion')!r}")
        check(strings.get("ProductVersion") == "1.2", f"ProductVersion string {strings.get('ProductVersion')!r}")
        for key, value in strings.items():
            check(value != "", f"version string {key} is empty")
    check(translations == [{b"Translation": "0x0409 0x04e4"}],
          f"translations {translations}, expected 0x0409 0x04E4")


def check_resources(pe, res_dir):
    def asset(name):
        with open(os.path.join(res_dir, name), "rb") as f:
            return f.read()

    entries = resource_entries(pe)
    listing = [(kind, name, lang, len(blob)) for kind, name, lang, blob in entries]
    table, crisp = picture_rule.read_picture_table(res_dir)
    expected = [
        (3, 1, 0, icon_image_size(os.path.join(res_dir, "splash.ico"))),
        (14, "APPICON", 0, 20),
        (16, 1, 0, 828),
    ]
    if crisp:
        expected.append((RT_MANIFEST, 1, 0, len(asset("splash.manifest"))))
    expected += [(500, ident, 0, len(asset(name))) for ident, _, _, name in table]
    expected.append((600, 102, 0, len(asset("sound.wav"))))
    check(listing == expected, f"resources (type, name, language, size) {listing}, expected {expected}")
    by_key = {(kind, name): blob for kind, name, _, blob in entries}
    for ident, width, height, name in table:
        check(by_key.get((500, ident)) == asset(name), f"resource 500/{ident} differs from {name}")
        if by_key.get((500, ident)):
            size = struct.unpack_from("<ii", by_key[(500, ident)], 18)
            check(size == (width, height), f"resource 500/{ident} is {size}, the table says {(width, height)}")
    manifests = [blob for kind, _, _, blob in entries if kind == RT_MANIFEST]
    if crisp:
        for blob in manifests:
            check_manifest(blob)
    else:
        check(not manifests, "the shipped build carries an application manifest")
    check(by_key.get((600, 102)) == asset("sound.wav"), "resource 600/102 differs from res/sound.wav")
    ico = asset("splash.ico")
    image_offset = struct.unpack_from("<I", ico, 6 + 12)[0]
    check(by_key.get((3, 1)) == ico[image_offset:image_offset + expected[0][3]],
          "icon image 3/1 differs from the image in res/splash.ico")
    group = by_key.get((14, "APPICON"), b"")
    if len(group) == 20:
        fields = struct.unpack("<HHHBBBBHHIH", group)
        check(fields == (0, 1, 1, 32, 32, 16, 0, 1, 4, expected[0][3], 1),
              f"icon group fields {fields}")


def check_manifest(blob):
    """Well-formed XML that declares DPI awareness per monitor, and system-wide for the
    Windows versions that know only dpiAware."""
    try:
        root = ElementTree.fromstring(blob)
    except ElementTree.ParseError as error:
        failures.append(f"the manifest is not well-formed XML: {error}")
        return
    check(root.tag == f"{{{ASM_V1}}}assembly" and root.get("manifestVersion") == "1.0",
          f"the manifest's root is {root.tag} {root.attrib}")
    settings = root.find(f"{{{ASM_V3}}}application/{{{ASM_V3}}}windowsSettings")
    if settings is None:
        failures.append("the manifest has no application/windowsSettings")
        return
    aware = settings.find(f"{{{SETTINGS_2005}}}dpiAware")
    awareness = settings.find(f"{{{SETTINGS_2016}}}dpiAwareness")
    check(aware is not None and aware.text.strip().lower() == "true/pm",
          f"dpiAware is {None if aware is None else aware.text!r}, not true/pm")
    check(awareness is not None and [v.strip() for v in awareness.text.split(",")] == ["PerMonitorV2", "PerMonitor"],
          f"dpiAwareness is {None if awareness is None else awareness.text!r}, not PerMonitorV2,PerMonitor")


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    exe, res_dir = sys.argv[1], sys.argv[2]
    pe = pefile.PE(exe)
    dll_dir = wine_dll_dir()
    if dll_dir is None:
        raise SystemExit(f"no folder of Wine's 32-bit DLLs among {WINE_DLL_DIRS}: set SPLASH_WINE_DLL_DIR")
    check_header(pe)
    check_imports(pe, os.path.dirname(os.path.abspath(exe)), system_dlls(dll_dir))
    check_exports(pe)
    check_resources(pe, res_dir)
    check_version_block(pe)
    if failures:
        print(f"{exe}: {len(failures)} problem(s)")
        for failure in failures:
            print("  " + failure)
        return 1
    print(f"{exe}: PE32 i386 GUI, system imports only, two exports, its resources and version block as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
