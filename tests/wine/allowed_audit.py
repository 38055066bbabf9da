#!/usr/bin/python3
"""Checks that every allowed difference shows Wine's answer. Each entry of
dibdiff_allowed.txt must have, in the comment block above it, at least one line
"# recorded: probes/FILE: LINE" whose LINE is a whole line of that recorded file (indent
and line end aside); each entry of probes/replay_allowed.txt must match the first line of
at least one case its probe recorded. Usage: allowed_audit.py WINE_TEST_DIR"""
import os
import re
import sys


def recorded_lines(path):
    with open(path, newline="") as f:
        return {line.rstrip("\r\n").strip() for line in f}


def audit_dibdiff(wine_dir):
    path = os.path.join(wine_dir, "dibdiff_allowed.txt")
    faults, block, after_entry, entries = [], [], False, 0
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("#"):
                if after_entry:
                    block, after_entry = [], False
                block.append(line)
                continue
            if not line.strip():
                continue
            entries += 1
            after_entry = True
            quotes = [re.match(r"# recorded: (probes/\S+): (.*)$", c) for c in block]
            quotes = [q for q in quotes if q]
            if not quotes:
                faults.append(f"{path}:{number}: the entry quotes no recorded line")
            for q in quotes:
                recorded = os.path.join(wine_dir, q.group(1))
                if not os.path.exists(recorded):
                    faults.append(f"{path}:{number}: {q.group(1)} does not exist")
                elif q.group(2).strip() not in recorded_lines(recorded):
                    faults.append(f"{path}:{number}: {q.group(1)} has no line '{q.group(2).strip()}'")
    return entries, faults


def audit_replay(wine_dir):
    path = os.path.join(wine_dir, "probes", "replay_allowed.txt")
    faults, entries = [], 0
    with open(path) as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            probe, pattern = line.rstrip("\n").split("\t")[:2]
            entries += 1
            recorded = os.path.join(wine_dir, "probes", probe + ".txt")
            if not os.path.exists(recorded):
                faults.append(f"{path}:{number}: no recorded answer {probe}.txt")
                continue
            with open(recorded, newline="") as r:
                firsts = [l.rstrip("\r\n") for l in r if l[:1] and not l[:1].isspace()]
            if not any(re.search(pattern, l) for l in firsts):
                faults.append(f"{path}:{number}: '{pattern}' matches no case {probe}.txt recorded")
    return entries, faults


def main():
    wine_dir = sys.argv[1]
    dibdiff_entries, dibdiff_faults = audit_dibdiff(wine_dir)
    replay_entries, replay_faults = audit_replay(wine_dir)
    for fault in dibdiff_faults + replay_faults:
        print(fault)
    print(f"dibdiff_allowed.txt: {dibdiff_entries} entries, {len(dibdiff_faults)} faults; "
          f"replay_allowed.txt: {replay_entries} entries, {len(replay_faults)} faults")
    return 1 if dibdiff_faults or replay_faults else 0


if __name__ == "__main__":
    sys.exit(main())
