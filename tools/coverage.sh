#!/usr/bin/env bash
# Measures what the game's own runs reach: builds the game with gcc's coverage
# counters into build/coverage, runs every game run of the ctest entries (the
# start-up cases, the rides, the tours; not the unit tests), and prints the
# lines and functions run per folder of Kiln/, Platform/, Code/Game/ and
# Code/Main/. The functions never entered are listed, folder by folder, in
# build/coverage/report/never-entered.txt; the figures in summary.txt.
# tools/never_entered/*.txt say why a function is never entered; reasons.txt
# counts Code/Game's never-entered functions by reason and lists those with none.
#
#   tools/coverage.sh            build, run, report
#   tools/coverage.sh --report   report again from the counters of the last run
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
tree=build/coverage
jobs=${JOBS:-$(nproc)}

if [ "${1:-}" != "--report" ]; then
  tools/bootstrap.sh
  echo "coverage: configuring $tree"
  # No inlining: a small function inlined into its callers would run yet
  # count as never entered.
  # The counters and the lack of inlining slow every run about fourfold: the
  # runs get five times their time limits.
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG="-O1 -fno-inline -g0 --coverage" -DCMAKE_C_FLAGS_DEBUG="-O1 -fno-inline -g0 --coverage" \
        -DCMAKE_EXE_LINKER_FLAGS=--coverage -DZORVEX_TESTS=ON -DZORVEX_BENCH=OFF \
        -DZORVEX_TIMEOUT_SCALE=5 >/dev/null
  echo "coverage: building the game with coverage counters (a first build takes several minutes)"
  cmake --build "$tree" -j "$jobs" --target zorvex zorvex-pack
  find "$tree" -name '*.gcda' -delete
  # Every entry that runs the built game: all but the unit-test binaries.
  units=$(python3 -c 'import re,sys; m=re.search(r"set\(test_folders([^)]*)\)", open(sys.argv[1]).read()); print("|".join(m.group(1).split()))' tests/CMakeLists.txt)
  echo "coverage: running the game's runs ($jobs at a time)"
  ctest --test-dir "$tree" -E "^(${units}|font_cells|sdl_links)\$" -j "$jobs" --output-on-failure || true
fi

mkdir -p "$tree/report"
echo "coverage: reading the counters"
python3 - "$top" "$tree" <<'PY'
import collections, json, os, subprocess, sys

top, tree = sys.argv[1], sys.argv[2]
roots = ("Kiln/", "Platform/", "Code/Game/", "Code/Main/")
gcdas = []
for d, _, names in os.walk(tree):
    gcdas += [os.path.abspath(os.path.join(d, n)) for n in names if n.endswith(".gcda")]
lines = {}      # (file, line) -> count
funcs = {}      # (file, line, name) -> count
for i in range(0, len(gcdas), 64):
    out = subprocess.run(["gcov", "--json-format", "--stdout"] + gcdas[i:i + 64],
                         capture_output=True, text=True, cwd=tree).stdout
    for doc in out.splitlines():
        if not doc.startswith("{"):
            continue
        for f in json.loads(doc).get("files", []):
            path = os.path.relpath(os.path.realpath(os.path.join(tree, f["file"])), top)
            if not path.startswith(roots):
                continue
            for l in f.get("lines", []):
                key = (path, l["line_number"])
                lines[key] = max(lines.get(key, 0), l["count"])
            for fn in f.get("functions", []):
                key = (path, fn["start_line"], fn.get("demangled_name", fn["name"]))
                funcs[key] = max(funcs.get(key, 0), fn["execution_count"])

def folder(path):
    # Code/Game by its subsystems; elsewhere the file's own folder (Kiln,
    # Platform, Platform/Sdl, Code/Main).
    parts = path.split("/")
    return "/".join(parts[:3] if parts[:2] == ["Code", "Game"] and len(parts) > 3 else parts[:-1])

agg = collections.defaultdict(lambda: [0, 0, 0, 0])
for (path, _), n in lines.items():
    a = agg[folder(path)]; a[0] += 1; a[1] += n > 0
for (path, _, _), n in funcs.items():
    a = agg[folder(path)]; a[2] += 1; a[3] += n > 0

def pct(a, b):
    return 100.0 * b / a if a else 0.0

rows = ["%-28s %7s %7s %7s %7s" % ("folder", "lines", "run %", "funcs", "entered %")]
tot = [0, 0, 0, 0]
game = [0, 0, 0, 0]
for k in sorted(agg):
    a = agg[k]
    rows.append("%-28s %7d %6.1f%% %7d %6.1f%%" % (k, a[0], pct(a[0], a[1]), a[2], pct(a[2], a[3])))
    tot = [x + y for x, y in zip(tot, a)]
    if k.startswith("Code/Game"):
        game = [x + y for x, y in zip(game, a)]
rows.append("%-28s %7d %6.1f%% %7d %6.1f%%" % ("Code/Game (all)", game[0], pct(game[0], game[1]), game[2], pct(game[2], game[3])))
rows.append("%-28s %7d %6.1f%% %7d %6.1f%%" % ("all", tot[0], pct(tot[0], tot[1]), tot[2], pct(tot[2], tot[3])))
summary = "\n".join(rows) + "\n"
open(os.path.join(tree, "report", "summary.txt"), "w").write(summary)
print(summary, end="")

never = collections.defaultdict(list)
for (path, line, name), n in sorted(funcs.items()):
    if n == 0:
        never[folder(path)].append("  %s:%d  %s" % (path, line, name))
with open(os.path.join(tree, "report", "never-entered.txt"), "w") as out:
    for k in sorted(never):
        out.write("%s (%d)\n%s\n" % (k, len(never[k]), "\n".join(never[k])))
print("coverage: functions never entered: %s/report/never-entered.txt" % tree)

# Each line of a reasons file: "<reason> <path>" or "<reason> <path> <name prefix>".
rules = []
rdir = os.path.join(top, "tools", "never_entered")
for fname in sorted(os.listdir(rdir)) if os.path.isdir(rdir) else []:
    if not fname.endswith(".txt"):
        continue
    for raw in open(os.path.join(rdir, fname)):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        parts = line.split(None, 2)
        if len(parts) >= 2:
            rules.append((parts[0], parts[1], parts[2] if len(parts) == 3 else ""))

def reason(path, name):
    for r, p, prefix in rules:
        if p == path and name.startswith(prefix):
            return r
    return None

by_reason = collections.defaultdict(list)
for (path, line, name), n in sorted(funcs.items()):
    if n == 0 and path.startswith("Code/Game/"):
        by_reason[reason(path, name) or "none"].append("  %s:%d  %s" % (path, line, name))
with open(os.path.join(tree, "report", "reasons.txt"), "w") as out:
    total = sum(len(v) for v in by_reason.values())
    out.write("Code/Game functions never entered: %d\n" % total)
    for k in sorted(by_reason, key=lambda k: (k == "none", k)):
        out.write("  %-14s %5d\n" % (k, len(by_reason[k])))
    out.write("\nwith no reason given (%d):\n%s\n" % (len(by_reason["none"]), "\n".join(by_reason["none"])))
    for k in sorted(by_reason):
        if k != "none":
            out.write("\n%s (%d):\n%s\n" % (k, len(by_reason[k]), "\n".join(by_reason[k])))
print("coverage: never entered, by reason: %s/report/reasons.txt" % tree)
PY
