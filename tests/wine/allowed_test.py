#!/usr/bin/python3
"""Checks allowed.py, the reader of both allowed-difference tables: what it accepts and
refuses, whole-match patterns, which entries a quote belongs to, and seeded tables read
back field for field. Usage: allowed_test.py"""
import os
import random
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source folder clean of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import allowed

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def read(work, text, kind=allowed.REPLAY):
    path = os.path.join(work, "table.txt")
    with open(path, "w") as f:
        f.write(text)
    return allowed.read(path, **kind)


def refused(work, text, kind=allowed.REPLAY):
    try:
        read(work, text, kind)
    except SystemExit as e:
        return str(e)
    return None


def main():
    work = tempfile.mkdtemp(prefix="splash-allowed-")
    try:
        # Lines the reader must refuse, each with the reason it names.
        bad = [
            ("probe=a case=x reason=r\n", "spaces in place of tabs"),
            ("probe=a\tcase=x\n", "no reason"),
            ("probe=a\tcase=x\treason= \n", "an empty reason"),
            ("probe=a\treason=r\tcase=x\n", "reason not last"),
            ("probe=a\tcase=x\tcolour=red\treason=r\n", "an unknown field"),
            ("probe=a\tcase=(x\treason=r\n", "a pattern that is no regular expression"),
            ("probe=a\tprobe=b\tcase=x\treason=r\n", "a field given twice"),
            ("case=x\treason=r\n", "a required field missing"),
            ("a\tx\tr\n", "fields without names"),
        ]
        for text, what in bad:
            message = refused(work, "# comment\n\n" + text)
            check(message is not None and "table.txt:3:" in message, f"not refused at its line: {what}")
        dibdiff_bad = [
            ("image=.*\toperation=.*\tclass=R\tpairs=many\treason=r\n", "pairs not a count"),
            ("image=.*\toperation=.*\tclass=R\tpairs=1\tonly=pixels\treason=r\n", "an unknown only= condition"),
        ]
        for text, what in dibdiff_bad:
            path = os.path.join(work, "dibdiff.txt")
            with open(path, "w") as f:
                f.write(text)
            try:
                allowed.read_dibdiff(path)
                failures.append(f"not refused: {what}")
            except SystemExit:
                pass

        # Patterns match the whole line or name, never a part of it.
        [entry] = read(work, "probe=p\tcase=blt (and|or) x\\d\treason=r\n")
        for line, expected in [("blt and x1", True), ("blt or x9", True), ("blt and x1 more", False),
                               ("a blt and x1", False), ("blt and x", False)]:
            check(entry.matches("case", line) == expected, f"case=blt (and|or) x\\d against '{line}'")

        # A quote belongs to the entries after its comment block, up to the next comment.
        entries = read(work, "# recorded: probes/a.txt: line one\n# why\n"
                       "probe=a\tcase=x\treason=r\nprobe=a\tcase=y\treason=r\n"
                       "# recorded: probes/b.txt: line two\nprobe=b\tcase=z\treason=r\n"
                       "# no quote\nprobe=c\tcase=w\treason=r\n")
        quotes = [e.quotes for e in entries]
        check(quotes == [[("probes/a.txt", "line one")], [("probes/a.txt", "line one")],
                         [("probes/b.txt", "line two")], []], f"quotes by entry: {quotes}")

        # Seeded tables of random fields read back as written.
        rng = random.Random(33)
        alphabet = "abcdefgh.*+?|()[]^$\\d ,:;=-_0123456789"
        for table in range(200):
            rows = []
            for _ in range(rng.randint(1, 8)):
                fields = {
                    "image": rng.choice(["r.*", ".*", "corpus-.*|hostile-.*", "r.*:b1([^0-9].*)?"]),
                    "operation": "\\.".join(rng.choice(["sdib", "sblt", ".*", "(a|b)", "c1"])
                                             for _ in range(rng.randint(1, 5))),
                    "class": rng.choice(["R", "P", "L3", "G"]),
                    "pairs": str(rng.randint(0, 999)),
                }
                if rng.random() < 0.3:
                    fields["only"] = "result"
                fields["reason"] = "".join(rng.choice(alphabet) for _ in range(rng.randint(1, 30))).strip() or "r"
                rows.append(fields)
            text = "".join(("# recorded: probes/x.txt: q\n" if rng.random() < 0.5 else "") +
                           "\t".join(f"{k}={v}" for k, v in row.items()) + "\n" for row in rows)
            path = os.path.join(work, "dibdiff.txt")
            with open(path, "w") as f:
                f.write(text)
            got = [e.fields for e in allowed.read_dibdiff(path)]
            check(got == rows, f"seeded table {table} read back otherwise")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print(failure)
    print(f"allowed.py: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
