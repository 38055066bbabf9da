#!/usr/bin/python3
"""Runs a probe built against the layer and compares its answer with Wine's recorded
one, case by case (a case is a line that starts in the first column and the indented
lines after it). A case that differs passes only when a line of the allowed table names
the probe and a pattern that the case's first line, as Wine printed it, matches.
Usage: replay.py PROBE_BINARY RECORDED.txt ALLOWED.txt"""
import os
import re
import subprocess
import sys


def cases(text):
    blocks = []
    for line in text.replace("\r", "").splitlines():
        if line[:1].isspace() and blocks:
            blocks[-1].append(line)
        else:
            blocks.append([line])
    return blocks


def allowed_patterns(path, probe):
    """(pattern, reason) lines of the table for this probe: 'probe<TAB>regex<TAB>reason'."""
    entries = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 3 or not fields[2].strip():
                raise SystemExit(f"{path}:{number}: want probe, pattern and reason separated by tabs")
            if fields[0] == probe:
                entries.append({"pattern": re.compile(fields[1]), "reason": fields[2], "used": 0})
    return entries


def main():
    binary, recorded, allowed = sys.argv[1:4]
    probe = os.path.splitext(os.path.basename(recorded))[0]
    env = dict(os.environ, WINLAYER_HEADLESS="1")
    run = subprocess.run([binary], env=env, capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        sys.stderr.write(run.stderr[-4000:])
        print(f"{probe}: the probe exited with {run.returncode}")
        return 1
    native = cases(run.stdout)
    with open(recorded) as f:
        wine = cases(f.read())
    if len(native) != len(wine):
        print(f"{probe}: {len(native)} cases natively, {len(wine)} recorded under Wine")
        return 1
    entries = allowed_patterns(allowed, probe)
    unexplained = 0
    for ours, theirs in zip(native, wine):
        if ours == theirs:
            continue
        entry = next((e for e in entries if e["pattern"].search(theirs[0])), None)
        if entry:
            entry["used"] += 1
            continue
        unexplained += 1
        if unexplained <= 20:
            print("differs:\n  layer: " + "\n         ".join(ours) + "\n  wine:  " + "\n         ".join(theirs))
    for entry in entries:
        print(f"allowed {entry['used']:4d}  {entry['pattern'].pattern}: {entry['reason']}")
    print(f"{probe}: {len(wine)} cases, {unexplained} differ without a reason")
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
