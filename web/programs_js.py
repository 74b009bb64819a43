#!/usr/bin/env python3
"""Writes programs.js for the web page: the nine programs in the suite's order,
each with its one line from run.sh and its title and controls table from the
README, so the page and the README never tell two stories.

usage: programs_js.py RUN_SH README_MD OUT_JS
"""
import json
import re
import sys


def programs_of(run_sh):
    # The lines of run.sh's list: "name   one line about it".
    block = re.search(r"programs=\((.*?)\n\)", run_sh, re.S).group(1)
    return [(m.group(1), m.group(2).strip()) for m in re.finditer(r'"(\w+)\s+([^"]*)"', block)]


def cells_of(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def section_of(readme, name):
    """The title of "### name: "TITLE"" and the first two-column table up to
    the next heading: its header row and its rows."""
    m = re.search(r"^### " + name + r': "([^"]*)"\n(.*?)(?=^#)', readme + "\n#", re.S | re.M)
    if not m:
        return "", ["key", "action"], []
    lines = m.group(2).splitlines()
    for i in range(1, len(lines)):
        # A table is its header row, the row of dashes under it, then its rows.
        if re.fullmatch(r"\|(\s*:?-+:?\s*\|){2}", lines[i].strip()) and lines[i - 1].startswith("|"):
            rows = []
            for line in lines[i + 1:]:
                if not line.startswith("|"):
                    break
                rows.append(cells_of(line))
            return m.group(1), cells_of(lines[i - 1]), rows
    return m.group(1), ["key", "action"], []


def main():
    run_sh, readme, out = sys.argv[1:4]
    run_text = open(run_sh, encoding="utf-8").read()
    readme_text = open(readme, encoding="utf-8").read()
    table = []
    for name, line in programs_of(run_text):
        title, header, controls = section_of(readme_text, name)
        table.append({"name": name, "title": title, "line": line, "header": header,
                      "controls": controls})
    with open(out, "w", encoding="utf-8") as f:
        f.write("// Generated from run.sh and README.md by programs_js.py.\n")
        f.write("const castPrograms = " + json.dumps(table, indent=1, ensure_ascii=False) + ";\n")


if __name__ == "__main__":
    main()
