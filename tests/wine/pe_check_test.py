#!/usr/bin/python3
"""The import rule of pe_check.py on import lists of our own: any DLL of the system
folder passes, a DLL that is not there, one of Wine's own or one that a file beside the
program would stand in for fails. Runs on a fixture system folder and on Wine's own.
Usage: pe_check_test.py"""
import os
import random
import sys
import tempfile
from types import SimpleNamespace

sys.dont_write_bytecode = True  # keep the source folder clean of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe_check

NEEDED = list(pe_check.NEEDED_DLLS)
# A system folder as Wine lays it out: Windows' DLLs, Wine's own, and files that are no DLLs.
SYSTEM_FILES = NEEDED + ["msimg32.dll", "msvcrt.dll", "comctl32.dll", "Shell32.DLL", "wined3d.dll",
                         "winex11.drv", "zlib1.dll", "notepad.exe", "winmm.dll16"]


def image(imports, delayed=()):
    """What check_imports reads of a PE image: its import and delay-import entries."""
    entry = lambda name: SimpleNamespace(dll=name.encode())
    return SimpleNamespace(DIRECTORY_ENTRY_IMPORT=[entry(n) for n in imports],
                           DIRECTORY_ENTRY_DELAY_IMPORT=[entry(n) for n in delayed])


def problems(imports, system_dir, exe_dir, delayed=()):
    pe_check.failures = []
    pe_check.check_imports(image(imports, delayed), exe_dir, pe_check.system_dlls(system_dir))
    return list(pe_check.failures)


def touch(folder, names):
    for name in names:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"MZ")


# (imports, delay imports, files beside the program, the problems' beginnings)
CASES = [
    (NEEDED, [], [], []),
    (NEEDED + ["msvcrt.dll", "msimg32.dll"], [], [], []),  # AlphaBlend's DLL is the system's
    ([n.upper() for n in NEEDED] + ["SHELL32.dll"], [], [], []),  # names are matched without case
    (NEEDED, [], ["zlib1.dll", "readme.txt"], []),  # files beside that are not imported do not matter
    (NEEDED + ["libstdc++-6.dll"], [], [], ["imports DLLs that are not the system's"]),
    (NEEDED + ["wined3d.dll"], [], [], ["imports DLLs that are not the system's"]),
    (NEEDED + ["winex11.drv"], [], [], ["imports DLLs that are not the system's"]),
    (NEEDED + ["zlib1.dll"], [], [], ["imports DLLs that are not the system's"]),  # Wine carries it, Windows not
    (NEEDED + ["winmm.dll16"], [], [], ["imports DLLs that are not the system's"]),
    (NEEDED + ["msimg32.dll"], [], ["MSIMG32.DLL"], ["imports DLLs that a file beside"]),
    (NEEDED + ["zlib1.dll"], [], ["zlib1.dll"],
     ["imports DLLs that are not the system's", "imports DLLs that a file beside"]),
    (NEEDED[1:], [], [], ["does not import kernel32.dll"]),
    (NEEDED, ["msimg32.dll"], [], ["delay-loads"]),
]


def check_cases(system_dir, exe_dir):
    bad = 0
    for imports, delayed, beside, expected in CASES:
        for name in os.listdir(exe_dir):
            os.remove(os.path.join(exe_dir, name))
        touch(exe_dir, beside)
        got = problems(imports, system_dir, exe_dir, delayed)
        if len(got) != len(expected) or not all(g.startswith(e) for g, e in zip(got, expected)):
            print(f"imports {imports}, delayed {delayed}, beside {beside}: {got}, expected {expected}")
            bad += 1
    return bad


def check_generated(system_dir, exe_dir, seed, rounds=300):
    """Import lists drawn from the system's names, Wine's own and made-up ones: the rule
    passes a list exactly when every name is the system's and none lies beside."""
    rng = random.Random(seed)
    system = sorted(pe_check.system_dlls(system_dir))
    others = ["wined3d.dll", "winex11.drv", "zlib1.dll", "libgcc_s_dw2-1.dll", "splash.dll", "kernel32.dll.bak",
              "user32"]
    bad = 0
    for _ in range(rounds):
        imports = NEEDED + rng.sample(system + others, rng.randint(0, 4))
        beside = rng.sample(imports + others, rng.randint(0, 1))
        for name in os.listdir(exe_dir):
            os.remove(os.path.join(exe_dir, name))
        touch(exe_dir, beside)
        passes = all(n.lower() in system for n in imports) and not set(imports) & set(beside)
        got = problems(imports, system_dir, exe_dir)
        if (not got) != passes:
            print(f"seed {seed}: imports {imports}, beside {beside}: {got}, expected to pass: {passes}")
            bad += 1
    return bad


def main():
    bad = 0
    with tempfile.TemporaryDirectory(prefix="pe-check-test-") as scratch:
        system_dir, exe_dir = os.path.join(scratch, "system32"), os.path.join(scratch, "program")
        os.mkdir(system_dir)
        os.mkdir(exe_dir)
        touch(system_dir, SYSTEM_FILES)
        bad += check_cases(system_dir, exe_dir)
        bad += check_generated(system_dir, exe_dir, seed=33)
        # Wine's own folder: what the real check reads.
        wine_dir = pe_check.wine_dll_dir()
        if wine_dir is None:
            print(f"no folder of Wine's 32-bit DLLs among {pe_check.WINE_DLL_DIRS}")
            return 1
        bad += check_cases(wine_dir, exe_dir)
        bad += check_generated(wine_dir, exe_dir, seed=34)
    if bad:
        print(f"{bad} import list(s) judged wrongly")
        return 1
    print(f"the import rule judged {2 * (len(CASES) + 300)} import lists as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
