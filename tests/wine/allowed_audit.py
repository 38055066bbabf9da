#!/usr/bin/python3
"""Checks that every allowed difference shows Wine's answer. Each entry of
dibdiff_allowed.txt and of probes/replay_allowed.txt must have, in the comment block
above it, at least one line "# recorded: probes/FILE: LINE" whose LINE is a whole line of
that recorded file (indent and line end aside). An entry of replay_allowed.txt must also
match the first line of at least one case its probe recorded, and quote such a line of
its own probe. Usage: allowed_audit.py WINE_TEST_DIR"""
import os
import sys

sys.dont_write_bytecode = True  # keep the source folder clean of __pycache__
import allowed


def recorded_lines(path):
    with open(path, newline="") as f:
        return [line.rstrip("\r\n") for line in f]


def audit_quotes(wine_dir, entries):
    faults = []
    for entry in entries:
        if not entry.quotes:
            faults.append(f"{entry.where}: the entry quotes no recorded line")
        for name, line in entry.quotes:
            recorded = os.path.join(wine_dir, name)
            if not os.path.exists(recorded):
                faults.append(f"{entry.where}: {name} does not exist")
            elif line not in {l.strip() for l in recorded_lines(recorded)}:
                faults.append(f"{entry.where}: {name} has no line '{line}'")
    return faults


def audit_replay(wine_dir, entries):
    faults = []
    for entry in entries:
        name = f"probes/{entry['probe']}.txt"
        recorded = os.path.join(wine_dir, name)
        if not os.path.exists(recorded):
            faults.append(f"{entry.where}: no recorded answer {entry['probe']}.txt")
            continue
        firsts = [l for l in recorded_lines(recorded) if l[:1] and not l[:1].isspace() and not l.startswith("#")]
        if not any(entry.matches("case", l) for l in firsts):
            faults.append(f"{entry.where}: '{entry['case']}' matches no case {entry['probe']}.txt recorded")
        if not any(q == name and entry.matches("case", line) for q, line in entry.quotes):
            faults.append(f"{entry.where}: quotes no case of {name} that its pattern matches")
    return faults


def main():
    wine_dir = sys.argv[1]
    dibdiff = allowed.read_dibdiff(os.path.join(wine_dir, "dibdiff_allowed.txt"))
    replay = allowed.read_replay(os.path.join(wine_dir, "probes", "replay_allowed.txt"))
    dibdiff_faults = audit_quotes(wine_dir, dibdiff)
    replay_faults = audit_quotes(wine_dir, replay) + audit_replay(wine_dir, replay)
    for fault in dibdiff_faults + replay_faults:
        print(fault)
    print(f"dibdiff_allowed.txt: {len(dibdiff)} entries, {len(dibdiff_faults)} faults; "
          f"replay_allowed.txt: {len(replay)} entries, {len(replay_faults)} faults")
    return 1 if dibdiff_faults or replay_faults else 0


if __name__ == "__main__":
    sys.exit(main())
