#!/usr/bin/python3
"""Lists the functions the layer exports (the WINAPI declarations of its windows.h) and,
for each, the generator families of the differential (the functions of dibdiff_gen.cpp
that make a Pair) that call it, directly or through the toolkit and the program's helper
functions. Fails when an exported function has no family.
Usage: family_coverage.py SOURCE_DIR"""
import glob
import os
import re
import sys


def exported(source_dir):
    with open(os.path.join(source_dir, "winlayer", "include", "windows.h")) as f:
        text = f.read()
    # WinMain is the program's own entry point, which the layer calls, not a call it offers.
    return sorted(set(re.findall(r"\bWINAPI\s+(\w+)\s*\(", text)) - {"WinMain"})


def functions(paths):
    """{name: body} of the functions defined at the start of a line, up to the closing
    brace at the start of a line."""
    bodies = {}
    for path in paths:
        with open(path) as f:
            lines = f.read().split("\n")
        i = 0
        while i < len(lines):
            m = re.match(r"^[A-Za-z][\w:<>,*& ]*?\b(\w+)\s*\([^;]*$", lines[i])
            if m and not lines[i].startswith(("#", "using", "namespace", "struct", "class", "extern")):
                start = i
                while i < len(lines) and "{" not in lines[i] and ";" not in lines[i]:
                    i += 1
                if i < len(lines) and "{" in lines[i]:
                    end = i
                    while end < len(lines) and lines[end] != "}":
                        end += 1
                    bodies.setdefault(m.group(1), "")
                    bodies[m.group(1)] += "\n".join(lines[start:end + 1])
                    i = end
            i += 1
    return bodies


def main():
    source_dir = sys.argv[1]
    names = exported(source_dir)
    wine = os.path.join(source_dir, "tests", "wine")
    generator = functions([os.path.join(wine, "dibdiff_gen.cpp")])
    helpers = functions([os.path.join(wine, "dibdiff.cpp")] + glob.glob(os.path.join(source_dir, "dib", "*.cpp")))
    helpers.update({k: v for k, v in generator.items()})
    # The dispatchers that pick a family are no family themselves.
    families = sorted(n for n, body in generator.items()
                      if re.match(r"^Pair\s+" + n + r"\s*\(Rng", body) and not n.startswith("Run"))
    words = {n: set(re.findall(r"\b\w+\b", body)) for n, body in helpers.items()}

    def reached(name, seen):
        if name in seen:
            return set()
        seen.add(name)
        out = set(words.get(name, ()))
        for w in list(out):
            if w in words and w != name:
                out |= reached(w, seen)
        return out

    calls = {family: reached(family, set()) & set(names) for family in families}
    missing = []
    for name in names:
        users = [f for f in families if name in calls[f]]
        print(f"{name:28s} {' '.join(users) if users else '(no family)'}")
        if not users:
            missing.append(name)
    print(f"{len(names)} exported functions, {len(families)} families ({', '.join(families)}), "
          f"{len(missing)} without a family")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
