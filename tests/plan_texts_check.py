#!/usr/bin/env python3
"""plan_texts_check.py CASTRUN SOURCE: the texts of each program's plan are
placed, none crossing its panel's edge (the map's square at the left, the
side panel past the divider) and no two crossing each other, and every one
is listed: castrun writes where it placed each into the trace, and a list
that was cut (more texts asked for than the plan keeps) fails. Each program
on its gallery run (docs/PROGRAM.script with docs/PROGRAM-plan.args), and on
crowded frames: every column's ray, probes at either edge and in the middle,
and bspcast at its gate, where the order numbers pile up."""
import json
import os
import subprocess
import sys
import tempfile

castrun, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
docs = os.path.join(source, "docs")
programs = subprocess.run([castrun, "--help"], check=True, capture_output=True,
                          text=True).stdout
programs = next(line for line in programs.splitlines()
                if line.startswith("programs: "))[len("programs: "):].split()

failures = []


def check(program, what, args, work):
    trace = os.path.join(work, "trace.json")
    plan = os.path.join(work, "plan.png")
    cwd = os.path.join(source, "bspcast") if program == "bspcast" else work
    done = subprocess.run([castrun, program, "--seed", "1", *args, "--plan", plan,
                           "--trace", trace], cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        failures.append(f"{program} ({what}): castrun failed: {done.stderr.strip()}")
        return
    with open(trace) as f:
        doc = json.load(f)
    size = subprocess.run(["identify", "-format", "%w %h", plan], check=True,
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    texts = doc.get("plan_texts")
    if texts is None:
        failures.append(f"{program} ({what}): the trace lists no plan texts")
        return
    if texts["cut"]:
        failures.append(f"{program} ({what}): the list of the plan's texts was cut")
    placed = texts["placed"]
    if not placed:
        failures.append(f"{program} ({what}): no text placed at all")
    for t in placed:
        x1, y1, x2, y2 = t["box"]
        in_map = x1 < height
        first, last = (0, height - 1) if in_map else (height + 1, width - 1)
        if not (first <= x1 <= x2 <= last and 0 <= y1 <= y2 <= height - 1):
            failures.append(f"{program} ({what}): \"{t['text']}\" at {t['box']} crosses its "
                            f"panel's edge (x {first}..{last}, y 0..{height - 1})")
    for i, a in enumerate(placed):
        for b in placed[i + 1:]:
            (a1, b1, a2, b2), (c1, d1, c2, d2) = a["box"], b["box"]
            if a1 <= c2 and c1 <= a2 and b1 <= d2 and d1 <= b2:
                failures.append(f"{program} ({what}): \"{a['text']}\" {a['box']} and "
                                f"\"{b['text']}\" {b['box']} overlap")
    print(f"{program} ({what}): {len(placed)} texts placed, {texts['left_out']} left out")


with tempfile.TemporaryDirectory() as work:
    for program in programs:
        script = os.path.join(docs, program + ".script")
        args_file = os.path.join(docs, program + "-plan.args")
        if not os.path.exists(args_file):
            continue
        with open(args_file) as f:
            gallery = f.read().split()
        check(program, "the gallery run", ["--script", script, *gallery], work)
        check(program, "every ray, probe at column 0", ["--script", script, "--every", "1",
                                                         "--probe", "0"], work)
        check(program, "every ray, probe in the middle", ["--script", script, "--every", "1",
                                                           "--probe", "160"], work)
        check(program, "no probe", ["--script", script], work)
    gate = os.path.join(work, "gate.script")
    with open(gate, "w") as f:
        f.write("4 Up\n")
    check("bspcast", "at the gate", ["--script", gate, "--every", "1", "--probe", "160"], work)

for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
