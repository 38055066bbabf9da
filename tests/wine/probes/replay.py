#!/usr/bin/python3
"""Runs a probe built against the layer and compares its answer with Wine's recorded
one, case by case (a case is a line that starts in the first column and the indented
lines after it). A case that differs passes only when a line of the allowed table names
the probe and a pattern that the case's first line, as Wine printed it, matches
(the table's format is ../allowed.py's).
Usage: replay.py PROBE_BINARY RECORDED.txt ALLOWED.txt"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source folder clean of __pycache__
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import allowed


def cases(text):
    blocks = []
    for line in text.replace("\r", "").splitlines():
        if line[:1].isspace() and blocks:
            blocks[-1].append(line)
        else:
            blocks.append([line])
    return blocks


def recorded_cases(path):
    """The cases of a recorded answer: the '#' lines it opens with (the Wine it was
    recorded under) are no case."""
    with open(path) as f:
        lines = f.read().replace("\r", "").split("\n")
    while lines and lines[0].startswith("#"):
        lines.pop(0)
    return cases("\n".join(lines))


def main():
    binary, recorded, allowed_path = sys.argv[1:4]
    probe = os.path.splitext(os.path.basename(recorded))[0]
    env = dict(os.environ, WINLAYER_HEADLESS="1")
    run = subprocess.run([binary], env=env, capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        sys.stderr.write(run.stderr[-4000:])
        print(f"{probe}: the probe exited with {run.returncode}")
        return 1
    native = cases(run.stdout)
    wine = recorded_cases(recorded)
    if len(native) != len(wine):
        print(f"{probe}: {len(native)} cases natively, {len(wine)} recorded under Wine")
        return 1
    entries = [e for e in allowed.read_replay(allowed_path) if e["probe"] == probe]
    unexplained = 0
    for ours, theirs in zip(native, wine):
        if ours == theirs:
            continue
        entry = next((e for e in entries if e.matches("case", theirs[0])), None)
        if entry:
            entry.used += 1
            continue
        unexplained += 1
        if unexplained <= 20:
            print("differs:\n  layer: " + "\n         ".join(ours) + "\n  wine:  " + "\n         ".join(theirs))
    for entry in entries:
        print(f"allowed {entry.used:4d}  {entry['case']}: {entry['reason']}")
    print(f"{probe}: {len(wine)} cases, {unexplained} differ without a reason")
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
