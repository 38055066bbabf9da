"""Reads a table of allowed differences: dibdiff_allowed.txt (the differential) and
probes/replay_allowed.txt (the probe replays) share this format.

One entry a line, its fields separated by tabs, each field NAME=VALUE; the last field is
reason=, which may not be empty. A field whose name the reader lists as a pattern holds a
Python regular expression that must match the whole name or line it is tested against.
Lines starting with '#' are comments; a comment line

    # recorded: probes/FILE: LINE

quotes a whole line of a recorded answer, and belongs to the entries that follow its
comment block (up to the next comment after an entry)."""
import re

QUOTE = re.compile(r"# recorded: (probes/\S+): (.*)$")


class Entry:
    def __init__(self, path, number, fields, patterns, quotes):
        self.where = f"{path}:{number}"
        self.fields = fields
        self.patterns = patterns
        self.quotes = quotes
        self.used = 0

    def __getitem__(self, name):
        return self.fields.get(name)

    def matches(self, name, value):
        """Whether the pattern field `name` matches the whole of `value`."""
        return self.patterns[name].fullmatch(value) is not None


def read(path, required, optional=(), patterns=()):
    """The entries of the table at `path`. `required` and `optional` name the fields an
    entry has besides reason; those named in `patterns` are compiled. A line that does
    not follow the format stops the reader with its file and line number."""
    known = set(required) | set(optional) | {"reason"}
    entries, block, after_entry = [], [], False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if line.startswith("#"):
                if after_entry:
                    block, after_entry = [], False
                quote = QUOTE.match(line)
                if quote:
                    block.append((quote.group(1), quote.group(2).strip()))
                continue
            if not line.strip():
                continue
            fields = {}
            for field in line.split("\t"):
                name, eq, value = field.partition("=")
                if not eq or name not in known:
                    raise SystemExit(f"{path}:{number}: '{field[:40]}' is not one of the fields "
                                     f"{', '.join(sorted(known))} (NAME=VALUE, separated by tabs)")
                if name in fields:
                    raise SystemExit(f"{path}:{number}: {name}= given twice")
                fields[name] = value
            missing = [name for name in list(required) + ["reason"] if name not in fields]
            if missing:
                raise SystemExit(f"{path}:{number}: the entry lacks {', '.join(n + '=' for n in missing)}")
            if not line.split("\t")[-1].startswith("reason="):
                raise SystemExit(f"{path}:{number}: reason= is the last field")
            if not fields["reason"].strip():
                raise SystemExit(f"{path}:{number}: an allowed difference needs a reason")
            compiled = {}
            for name in patterns:
                if name in fields:
                    try:
                        compiled[name] = re.compile(fields[name])
                    except re.error as e:
                        raise SystemExit(f"{path}:{number}: {name}= is not a regular expression: {e}")
            entries.append(Entry(path, number, fields, compiled, list(block)))
            after_entry = True
    return entries


# What each table's entries hold.
DIBDIFF = {"required": ("image", "operation", "class", "pairs"), "optional": ("only",),
           "patterns": ("image", "operation")}
REPLAY = {"required": ("probe", "case"), "patterns": ("case",)}


def read_dibdiff(path):
    entries = read(path, **DIBDIFF)
    for e in entries:
        if not e["pairs"].isdigit():
            raise SystemExit(f"{e.where}: pairs= is a count")
        if e["only"] not in (None, "result"):
            raise SystemExit(f"{e.where}: unknown condition only={e['only']}")
    return entries


def read_replay(path):
    return read(path, **REPLAY)
