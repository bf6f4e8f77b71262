#!/usr/bin/env python3
"""The output formats for scripts, read back by independent readers.

Each answer of the table below is printed in text, csv, yaml and jsonl by
format_driver (through the document path and through the Value path, which
must agree byte for byte) and read back: CSV by Python's csv module, YAML by
PyYAML (Debian's python3-yaml), JSON lines by the json module, text by
splitting at line feeds and tabs. What comes back must be the answer.

usage: formats_test.py FORMAT_DRIVER
"""

import csv
import io
import json
import re
import subprocess
import sys

import yaml

# Texts that YAML readers take as something else when they stand unquoted.
YAML_LOOKALIKES = [
    "true", "No", "yes", "ON", "off", "y", "N", "null", "Null", "~", "", "123", "-7", "+1", "1e3", "1.5",
    "0x1F", "0o17", "1_000", "2024-01-01", "12:30:00", ".inf", "-.Inf", ".nan", "-", "- a", "? x", ": x",
    "#c", "a: b", "a #b", " lead", "trail ", "@x", "`x", "%x", "!x", "&x", "*x", "|", ">", "'q'", "\"q\"",
    "{a}", "[a]", "=", "<<", "---", "...", "a,b", "\\", "é", "web-01", "ins-b4k8wveaja",
]

CASES = {
    "scalar string": "ins-b4k8wveaja",
    "string with blanks": "hello world",
    "integer": 1000000,
    "fraction": 2.5,
    "huge": 1e21,
    "tiny": 1e-7,
    "negative": -42,
    "boolean": False,
    "null": None,
    "empty list": [],
    "empty mapping": {},
    "list of scalars": ["a", 1, True, None, "b c", 0.5],
    "list of objects with differing keys": [
        {"a": 1, "b": "x"},
        {"b": "y", "c": {"d": [1, 2]}},
        {"a": None, "z": [], "é": "ü"},
    ],
    "list of empty objects": [{}, {}],
    "nested objects": {
        "returnObj": {"results": [{"id": "vpc-1", "tags": {"env": "demo"}}], "totalCount": 3},
        "statusCode": 800,
        "empty": {"list": [], "map": {}},
    },
    "list of lists": [[1, "a", None], [2, "b", {"k": "v"}], []],
    "mixed list": [1, {"a": 2}, ["x"], "s"],
    "non-ASCII text": {"name": "云主机-华东 ünïcödé 😀", "说明": "键也是中文"},
    "control characters": ["esc \u001b[31mred\u001b[0m", "bell \u0007", "del \u007f", "c1 \u0085\u009b",
                           "separators \u2028\u2029", "bom \ufeff", "nul \u0000"],
    "line breaks and tabs": ["tab\there", "line\nbreak", "cr\r\nlf", "only\rcr"],
    "quotes and commas": {"q": "say \"hi\", then go", "c": "a,b", "html": "<a>&</a>"},
    "YAML lookalikes": YAML_LOOKALIKES,
    "YAML lookalikes as keys": {text: i for i, text in enumerate(YAML_LOOKALIKES)},
    "long key": {"k" * 1500: "v", "short": 1},
    # Fields are checked for quotes 16 bytes a step: a special byte on each
    # side of a block's edge, in the tail, and runs of quotes.
    "specials at block edges": [
        {"f": "x" * at + special + "y" * 20, "g": "z" * at}
        for at in (0, 1, 14, 15, 16, 17, 31, 32, 33)
        for special in (",", '"', "\r\n", "\n")
    ] + [{"f": '"' * 17, "g": "a" * 16}, {"f": "a" * 33 + '"', "g": '""'}],
}


def same(a, b):
    """Equal and of the same JSON type (True is not 1, 1 is 1.0)."""
    if isinstance(a, bool) or isinstance(b, bool):
        return type(a) is type(b) and a == b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return a == b
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return type(a) is type(b) and a == b


def byte_order(keys):
    return sorted(keys, key=lambda k: k.encode("utf-8"))


def field_matches(text, value):
    """A text or CSV field shows value: texts bare, null as nothing,
    numbers and nested values as JSON."""
    if value is None:
        return text == ""
    if isinstance(value, str):
        return text == value
    try:
        return same(json.loads(text), value)
    except ValueError:
        return False


def is_list_of_objects(value):
    return isinstance(value, list) and len(value) > 0 and all(isinstance(e, dict) for e in value)


def columns_of(objects):
    return byte_order({k for o in objects for k in o})


def row_values(value):
    """The fields of a line of text for a value that is not a list of
    mappings."""
    if isinstance(value, dict):
        return [value[k] for k in byte_order(value)]
    if isinstance(value, list):
        return value
    return [value]


def strings_of(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, list):
        for e in value:
            yield from strings_of(e)
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from strings_of(v)


def check_text(out, value):
    if any("\t" in s or "\n" in s for s in strings_of(value)):
        return None  # text has no escapes: such answers are for csv, yaml, jsonl
    lines = out.split("\n")
    if lines.pop() != "":
        return "no line feed at the end"
    if is_list_of_objects(value):
        names = columns_of(value)
        rows = [[o.get(k) for k in names] for o in value]
    elif isinstance(value, list):
        rows = [row_values(e) for e in value]
    else:
        rows = [row_values(value)]
    if len(lines) != len(rows):
        return f"{len(lines)} lines for {len(rows)} rows"
    for line, row in zip(lines, rows):
        fields = line.split("\t") if row else ([] if line == "" else [line])
        if len(fields) != len(row) or not all(field_matches(f, v) for f, v in zip(fields, row)):
            return f"line {line!r} does not show {row!r}"
    return None


def check_csv(out, value):
    unquoted = re.sub(r'"(?:[^"]|"")*"', "", out)
    if re.search(r"\r(?!\n)|(?<!\r)\n", unquoted) or (out and not out.endswith("\r\n")):
        return "a line that does not end in CRLF"
    rows = list(csv.reader(io.StringIO(out, newline=""), strict=True))
    if is_list_of_objects(value) or isinstance(value, dict):
        objects = value if isinstance(value, list) else [value]
        names = columns_of(objects)
        if not names:
            return None if out == "" else f"{out!r} for mappings without keys"
        expected = [names] + [[o.get(k) for k in names] for o in objects]
    else:
        expected = [["value"]] + [[e] for e in (value if isinstance(value, list) else [value])]
    if len(rows) != len(expected) or rows[0] != expected[0]:
        return f"rows {rows!r}, expected {expected!r}"
    for row, want in zip(rows[1:], expected[1:]):
        if len(row) != len(want) or not all(field_matches(f, v) for f, v in zip(row, want)):
            return f"row {row!r} does not show {want!r}"
    return None


def key_orders(value):
    """Every mapping's keys, in order, depth first."""
    if isinstance(value, dict):
        yield list(value)
        for v in value.values():
            yield from key_orders(v)
    elif isinstance(value, list):
        for e in value:
            yield from key_orders(e)


def check_yaml(out, value):
    read = yaml.safe_load(out)
    if not same(read, value):
        return f"read back as {read!r}"
    for keys in key_orders(read):
        if keys != byte_order(keys):
            return f"keys {keys!r} not in byte order"
    return None


def check_jsonl(out, value):
    lines = out.split("\n")
    if lines.pop() != "":
        return "no line feed at the end"
    read = [json.loads(line) for line in lines]
    expected = value if isinstance(value, list) else [value]
    return None if same(read, expected) else f"read back as {read!r}"


CHECKS = {"text": check_text, "csv": check_csv, "yaml": check_yaml, "jsonl": check_jsonl}


def run(driver, fmt, answer, *extra):
    done = subprocess.run([driver, fmt, *extra], input=answer, capture_output=True, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"format_driver {fmt} failed: {done.stderr.decode(errors='replace')}")
    return done.stdout


def main():
    driver = sys.argv[1]
    failures = []
    for name, value in CASES.items():
        answer = json.dumps(value, ensure_ascii=False).encode("utf-8")
        for fmt, check in CHECKS.items():
            printed = run(driver, fmt, answer)
            if run(driver, fmt, answer, "--value") != printed:
                failures.append(f"{name} / {fmt}: the Value path prints other bytes")
            problem = check(printed.decode("utf-8"), value)
            if problem:
                failures.append(f"{name} / {fmt}: {problem}\n    printed: {printed!r}")
    for failure in failures:
        print(failure)
    print(f"{len(CASES)} answers x {len(CHECKS)} formats, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
