#!/usr/bin/python3
"""Builds one release file with CPack into a fresh folder, checks its name and its exact
contents (the greeting, README, licence, on Linux the desktop entry and its icon;
nothing of the toolkit), unpacks it as a user
would (dpkg -x for the .deb) and checks the unpacked greeting with the given commands
(separated by --and), in which {program} stands for the unpacked program (also passed
as SPLASH_E2E_BINARY).
Usage: release_test.py --config CPackConfig.cmake --generator DEB|TGZ|ZIP --version V
       --source DIR --work DIR -- command... [--and command...]"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tarfile
import zipfile

DEB_NAME = "splash-greeting"
# File name, top folder inside the archive, the program and every file, per generator.
LAYOUTS = {
    "DEB": {
        "file": DEB_NAME + "_{version}_{arch}.deb",
        "top": "",
        "program": "usr/bin/splash",
        "files": ["usr/bin/splash", "usr/share/applications/splash.desktop",
                  "usr/share/icons/hicolor/32x32/apps/splash.png",
                  f"usr/share/doc/{DEB_NAME}/README.md", f"usr/share/doc/{DEB_NAME}/LICENSE",
                  f"usr/share/doc/{DEB_NAME}/copyright"],
    },
    "TGZ": {
        "file": "splash-{version}-Linux-x86_64.tar.gz",
        "top": "splash-{version}-Linux-x86_64",
        "program": "bin/splash",
        "files": ["bin/splash", "share/applications/splash.desktop",
                  "share/icons/hicolor/32x32/apps/splash.png",
                  f"share/doc/{DEB_NAME}/README.md", f"share/doc/{DEB_NAME}/LICENSE",
                  f"share/doc/{DEB_NAME}/copyright"],
    },
    "ZIP": {
        "file": "splash-{version}-win32.zip",
        "top": "splash-{version}-win32",
        "program": "bin/splash.exe",
        "files": ["bin/splash.exe", "README.md", "LICENSE"],
    },
}


def run(command, **kwargs):
    print("+", " ".join(command), flush=True)
    return subprocess.run(command, **kwargs)


def unpack(path, generator, root):
    if generator == "DEB":
        run(["dpkg-deb", "-x", path, root], check=True)
    elif generator == "TGZ":
        with tarfile.open(path) as archive:
            # Refuse members that would land outside the folder, where Python can say so.
            if hasattr(tarfile, "data_filter"):
                archive.extractall(root, filter="data")
            else:
                archive.extractall(root)
    else:
        with zipfile.ZipFile(path) as archive:
            archive.extractall(root)


def files_under(root):
    found = []
    for folder, _, names in os.walk(root):
        found += [os.path.relpath(os.path.join(folder, n), root) for n in names]
    return sorted(found)


def check_deb_fields(path, version):
    fields = {}
    for name in ("Package", "Version", "Depends", "Conflicts", "Maintainer"):
        fields[name] = run(["dpkg-deb", "-f", path, name], check=True, capture_output=True,
                           text=True).stdout.strip()
    problems = []
    if fields["Package"] != DEB_NAME or fields["Version"] != version:
        problems.append(f"control: Package {fields['Package']!r}, Version {fields['Version']!r}")
    depends = [d.strip().split()[0] for d in fields["Depends"].split(",")]
    for wanted in ("libsdl2-2.0-0", "libpng16-16"):
        if not any(d.startswith(wanted) for d in depends):
            problems.append(f"Depends {fields['Depends']!r} does not name {wanted}")
    if not re.fullmatch(r"[^<>]+ <[^<>@ ]+@[^<>@ ]+>", fields["Maintainer"]):
        problems.append(f"Maintainer {fields['Maintainer']!r} has no address")
    if fields["Conflicts"] != "splash":
        problems.append(f"Conflicts {fields['Conflicts']!r}: Debian's own splash installs /usr/bin/splash too")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--config", required=True)
    parser.add_argument("--generator", choices=sorted(LAYOUTS), required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()
    arch = ""
    if args.generator == "DEB":
        arch = run(["dpkg", "--print-architecture"], check=True, capture_output=True, text=True).stdout.strip()
    layout = {k: (v.format(version=args.version, arch=arch) if isinstance(v, str) else v)
              for k, v in LAYOUTS[args.generator].items()}

    shutil.rmtree(args.work, ignore_errors=True)
    out, root = os.path.join(args.work, "out"), os.path.join(args.work, "root")
    os.makedirs(root)
    run(["cpack", "--config", args.config, "-G", args.generator, "-B", out], check=True)

    name = layout["file"]
    path = os.path.join(out, name)
    made = sorted(n for n in os.listdir(out) if os.path.isfile(os.path.join(out, n)))
    if made != [name]:
        raise SystemExit(f"cpack made {made}, expected [{name!r}]")

    problems = check_deb_fields(path, args.version) if args.generator == "DEB" else []
    unpack(path, args.generator, root)
    top = os.path.join(root, layout["top"])
    contents = files_under(top)
    if contents != sorted(layout["files"]):
        problems.append(f"contents {contents}, expected {sorted(layout['files'])}")
    for document in ("LICENSE", "README.md"):
        packed = next((f for f in contents if os.path.basename(f) == document), None)
        with open(os.path.join(args.source, document), "rb") as f:
            original = f.read()
        if packed is None:
            problems.append(f"{document} missing")
            continue
        with open(os.path.join(top, packed), "rb") as f:
            if f.read() != original:
                problems.append(f"{packed} is not the project's own {document}")
    desktop = next((f for f in contents if f.endswith(".desktop")), None)
    if desktop is not None:
        with open(os.path.join(top, desktop)) as f:
            execs = [line.split("=", 1)[1].split()[0] for line in f if line.startswith("Exec=")]
            f.seek(0)
            icons = [line.split("=", 1)[1].strip() for line in f if line.startswith("Icon=")]
        if execs != [os.path.basename(layout["program"])]:
            problems.append(f"{desktop} starts {execs}, not the installed {layout['program']}")
        installed_icons = [os.path.splitext(os.path.basename(f))[0] for f in contents if f.startswith(
            os.path.join(os.path.dirname(os.path.dirname(desktop)), "icons") + "/")]
        if len(icons) != 1 or icons[0] not in installed_icons:
            problems.append(f"{desktop} shows the icon {icons}, not one of the installed {installed_icons}")
    for problem in problems:
        print("FAIL", problem)
    if problems:
        sys.exit(1)

    program = os.path.join(top, layout["program"])
    env = dict(os.environ, SPLASH_E2E_BINARY=program)
    commands = [[]]
    for part in args.command:
        if part == "--and":
            commands.append([])
        else:
            commands[-1].append(part.replace("{program}", program))
    for command in commands:
        if run(command, env=env).returncode != 0:
            print("FAIL the unpacked greeting did not pass:", " ".join(command))
            sys.exit(1)
    print(f"{name}: contents as expected; the unpacked greeting passed its checks")


if __name__ == "__main__":
    main()
