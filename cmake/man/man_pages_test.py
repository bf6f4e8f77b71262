#!/usr/bin/env python3
"""The built manual pages hold what --help cannot say, and stay complete.

qelvo-cli(1) must have ENVIRONMENT naming every QELVO_* variable the program
reads (found in its sources), FILES naming every settings file extension the
search tries (found in its sources), EXIT STATUS with 0 to 4, and EXAMPLES
with a text-output loop; qelvo-sandbox(1) the same four sections.

usage: man_pages_test.py SOURCE_DIR MAN_DIR
"""

import gzip
import pathlib
import re
import sys


def sections(page):
    """Section name -> its roff text."""
    found = {}
    parts = re.split(r'^\.SH +"?([^"\n]+)"?\n', page, flags=re.M)
    for name, body in zip(parts[1::2], parts[2::2]):
        found[name.strip()] = body
    return found


def plain(roff):
    """The text without escapes for hyphens and fonts, as a reader sees it."""
    return re.sub(r"\\f[BIRP]", "", roff.replace("\\-", "-"))


def program_variables(source):
    names = set()
    for folder in ("pkg", "cmd"):
        for path in (source / folder).rglob("*.[ch]*"):
            if path.stem.endswith("_test") or "test" in path.name:
                continue
            names.update(re.findall(r'"(QELVO_[A-Z_]+)"', path.read_text(encoding="utf-8")))
    return names


def search_extensions(source):
    text = (source / "pkg/config/store.cpp").read_text(encoding="utf-8")
    block = re.search(r"kSearchExtensions\[\] = \{(.*?)\};", text, flags=re.S).group(1)
    return re.findall(r'"([a-z]+)"', block)


def main():
    source, man = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    problems = []
    required = ("ENVIRONMENT", "FILES", "EXIT STATUS", "EXAMPLES")
    pages = {}
    for program in ("qelvo-cli", "qelvo-sandbox"):
        page = gzip.decompress((man / f"{program}.1.gz").read_bytes()).decode("utf-8")
        pages[program] = {name: plain(body) for name, body in sections(page).items()}
        for name in required:
            if not pages[program].get(name, "").strip():
                problems.append(f"{program}(1) has no {name} section")
    cli = pages["qelvo-cli"]
    for variable in sorted(program_variables(source)):
        if variable not in cli.get("ENVIRONMENT", ""):
            problems.append(f"qelvo-cli(1) ENVIRONMENT does not name {variable}")
    for extension in search_extensions(source):
        if f".qelvo-cli.{extension}" not in cli.get("FILES", "") and f".{extension}" not in cli.get("FILES", ""):
            problems.append(f"qelvo-cli(1) FILES does not name .qelvo-cli.{extension}")
    for code in "01234":
        if not re.search(rf"^\.B {code}$", cli.get("EXIT STATUS", ""), flags=re.M):
            problems.append(f"qelvo-cli(1) EXIT STATUS does not explain {code}")
    for needle in ("configure", "--regionID", "--wait-until", "-o text", "while", "--cli-query"):
        if needle not in cli.get("EXAMPLES", ""):
            problems.append(f"qelvo-cli(1) EXAMPLES has no {needle}")
    if "--version" not in cli.get("OPTIONS", ""):
        problems.append("qelvo-cli(1) OPTIONS does not name --version")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
