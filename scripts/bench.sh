#!/usr/bin/env bash
# Builds Release, runs every benchmark program under build/release/bench/ (each a Google Benchmark
# binary) and writes bench/README.md: every benchmark with its target and its latest figure.
#   scripts/bench.sh            all of them
#   scripts/bench.sh bench_audio bench_desktop   only these: their rows are replaced, every other row
#                               (and the page's figures) stays as the last run left it
#   BENCH_TIMEOUT=600 scripts/bench.sh   seconds one program may take (default 900)
# A program that is missing, fails to build or crashes is listed as such; it never stops the report.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
out="$root/build/bench-results"
timeout_s=${BENCH_TIMEOUT:-900}

"$root/scripts/setup.sh" release || { echo "bench: set-up failed" >&2; exit 1; }
jobs=$(nproc)
((jobs > 8)) && jobs=8
# Build what builds: one program that does not compile must not hide the others' figures.
cmake --build "$build" -j "$jobs" -- -k 0 || echo "bench: some targets did not build; reporting the rest" >&2

rm -rf "$out"
mkdir -p "$out"
mapfile -t programs < <(find "$build/bench" -type f -perm -u+x -name 'bench_*' | sort)
if (($#)); then
  chosen=()
  for name in "$@"; do
    found=""
    for program in "${programs[@]}"; do
      [ "$(basename "$program")" = "$name" ] && found=$program
    done
    [ -n "$found" ] || { echo "bench: no benchmark program '$name' under $build/bench" >&2; exit 2; }
    chosen+=("$found")
  done
  programs=("${chosen[@]}")
fi
for program in "${programs[@]}"; do
  name=$(basename "$program")
  echo "bench: running $name"
  # Benchmarks that open a window draw off screen.
  SDL_VIDEODRIVER=offscreen timeout "$timeout_s" "$program" --benchmark_format=console \
    --benchmark_out="$out/$name.json" --benchmark_out_format=json >"$out/$name.log" 2>&1
  echo $? >"$out/$name.rc"
done

python3 - "$out" "$root/bench/README.md" "$(git -C "$root" rev-parse --short HEAD 2>/dev/null)" "$#" <<'PY'
import json, os, re, sys, datetime
out, readme, commit, partial = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] != "0"

# (name pattern, target text, check). A check is (figure, op, value): figure is "time" (the
# benchmark's real time in ns) or a counter name, value a number or another counter's name; or
# ("ratio" | "over", base pattern, figure, op, value): this figure divided by, or less, the same
# figure of the first benchmark of the program matching the base pattern.
TARGETS = [
    (r"^BM_FrameWithEmptyUpdates/10000", "core frame with 10,000 components ≤ 1 ms", ("time", "<=", 1e6)),
    (r"^BM_FrameWithWaitingTasks/1000", "1,000 waiting tasks ≤ 0.2 ms per frame", ("time", "<=", 2e5)),
    (r"^BM_RaiseEventToActiveListeners/100", "RaiseEvent to 100 listeners ≤ 1 µs", ("time", "<=", 1e3)),
    (r"^BM_UpdateDispatchToReceivers/1000", "1,000 update receivers ≤ 20 µs", ("time", "<=", 2e4)),
    (r"^BM_StartupKeyDerivation", "key derivation ≤ 2 ms", ("time", "<=", 2e6)),
    (r"^BM_SecureSetThenGetString200", "secure set + get of 200 characters ≤ 10 µs", ("time", "<=", 1e4)),
    (r"^BM_Save20ChangedKeys", "Save of 20 keys ≤ 5 ms", ("time", "<=", 5e6)),
    (r"^BM_OpenStore/10000/", "store open with its integrity check, 10,000 keys ≤ 20 ms", ("time", "<=", 2e7)),
    (r"^BM_OpenStore/20/", "store open with its integrity check, 20 keys ≤ 1 ms", ("time", "<=", 1e6)),
    (r"^BM_OpeningCheck", "comparison: the opening check alone, quick_check (full:0) and integrity_check (full:1)",
     None),
    (r"^BM_BattleFrame/2000/", "2,000 agents: frame median ≤ 2.5 ms, p99 ≤ 4 ms, ≤ 1.3 × the bare kernel (vs_kernel)",
     [("median_ms", "<=", 2.5), ("p99_ms", "<=", 4), ("vs_kernel", "<=", 1.3)]),
    (r"^BM_BattleFrame/10000/", "10,000 agents: one thread ≤ 1.3 × the bare kernel (vs_kernel)",
     ("vs_kernel", "<=", 1.3)),
    (r"^BM_BattleFrame/", "comparison: the peer's largest battle, and the bare kernel beside it", None),
    (r"^BM_CostPerAgent/10000/", "cost per agent at 10,000 ≤ 1.5 × at 100 and ≤ 1.15 × at 500",
     [("ratio", r"^BM_CostPerAgent/100/", "us_per_agent", "<=", 1.5),
      ("ratio", r"^BM_CostPerAgent/500/", "us_per_agent", "<=", 1.15)]),
    (r"^BM_CostPerAgent/(2000|20000)/", "cost per agent up to 20,000 ≤ 1.15 × at 500",
     ("ratio", r"^BM_CostPerAgent/500/", "us_per_agent", "<=", 1.15)),
    (r"^BM_CostPerAgent", "cost per agent: the bases (100 for 10,000; 500 for 2,000 to 20,000)", None),
    (r"^BM_BattleFrameOnThreads", "10,000 agents on worker threads: speed-up ≥ its target counter (3 on 4 threads), the same positions as on one",
     [("speed_up", ">=", "target"), ("same_as_one_thread", ">=", 1)]),
    (r"^BM_TriggerDetection/2000", "trigger detection of 2,000 units ≤ 0.25 ms", ("time", "<=", 2.5e5)),
    (r"^BM_IncreaseCount", "IncreaseCount ≤ 1 µs", ("time", "<=", 1e3)),
    (r"^BM_EmptyFrame", "baseline of the idle time-server poll (frame without it)", None),
    (r"^BM_IdlePoll", "idle time-server polling ≤ 1 µs per frame over the empty frame",
     ("over", r"^BM_EmptyFrame", "time", "<=", 1e3)),
    (r"^BM_PushEvent", "PushEvent ≤ 1 µs", ("time", "<=", 1e3)),
    (r"^BM_BindingStep", "binding step ≤ 20 ms", ("time", "<=", 2e7)),
    (r"^BM_ParseCSVWithRegex", "comparison: the regular-expression split ParseCSV replaced", None),
    (r"^BM_ParseCSV", "ParseCSV ≥ 100 MB/s", ("bytes_per_second", ">=", 100e6)),
    (r"^BM_EverySingleBitFlipOfARealStore", "every single-bit flip of a real store and of its second copy: 100 % keep the last commit's level and coins",
     [("kept_percent", ">=", 100), ("unopenable", "<=", 0)]),
    (r"^BM_MassBattleFrame", "500 vs 500 fight: frame median ≤ 1.5 ms", ("median_ms", "<=", 1.5)),
    (r"^BM_LevelSetUp/2000", "level set-up: cost per unit at 2,000 a side ≤ 1.5 × at 500",
     ("ratio", r"^BM_LevelSetUp/500", "us_per_unit", "<=", 1.5)),
    (r"^BM_LevelSetUp", "level set-up: cost per unit at 2,000 a side ≤ 1.5 × at 500 (the base)", None),
    (r"^BM_Level30Fight(/|$)", "level-30 fight ≥ 200 × real time (/0 in memory, /1 on a store file with its checkpoint)",
     ("times_real_time", ">=", 200)),
    (r"^BM_Checkpoint", "game-over checkpoint (record, pending purse, one commit): median ≤ 5 ms",
     ("median_ms", "<=", 5)),
    (r"^BM_Level30FightsOnWorkers", "balance runs on workers: speed-up ≥ its target counter",
     ("speed_up", ">=", "target")),
    (r"^BM_Level30FightsOverMpi", "balance runs over MPI ranks: speed-up ≥ its target counter (and vs_forked ≥ 0.9)",
     ("speed_up", ">=", "target")),
    (r"^BM_Level30Fight", "balance run on one core: fights per second (the workers' base)", None),
    (r"^BM_WhereIntoReusedList", "QueryHelper.Where: no allocation after the first", ("allocs_after_first", "<=", 0)),
    (r"^BM_GetNumber", "StringHelper.GetNumber ≤ 20 ns", ("time", "<=", 20)),
    (r"^BM_(DrawFight|WholeFrameOfFight)", "desktop frame with 1,000 units: median ≤ 6 ms", ("median_ms", "<=", 6)),
    (r"^BM_MakeEffects", "making every sound effect at start-up ≤ 50 ms", ("time", "<=", 5e7)),
    (r"^BM_MixLevel30Fight", "mixer in a level-30 fight ≤ 5 ms of CPU per second of sound",
     ("mix_ms_per_second", "<=", 5)),
]
UNIT_NS = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}

def target_for(name):
    for pattern, text, check in TARGETS:
        if re.search(pattern, name):
            return text, check
    return "no target recorded", None

def figure(run, key):
    if key == "time":
        return run["real_time"] * UNIT_NS.get(run.get("time_unit", "ns"), 1)
    return run.get(key)

def verdict(run, check, runs):
    if check is None:
        return ""
    checks = check if isinstance(check, list) else [check]
    for one in checks:
        if one[0] in ("ratio", "over"):
            kind, base_pattern, key, op, value = one
            base = next((r for r in runs if re.search(base_pattern, r["name"])), None)
            mine, theirs = figure(run, key), base and figure(base, key)
            if mine is None or not theirs:
                return "?"
            got = mine / theirs if kind == "ratio" else mine - theirs
        else:
            key, op, value = one
            got = figure(run, key)
            if isinstance(value, str):
                value = run.get(value)
            if got is None or value is None:
                return "?"
        if (op == "<=" and got > value * (1 + 1e-9)) or (op == ">=" and got < value):
            return "missed"
    return "met"

def fmt(value):
    if isinstance(value, float):
        return f"{value:.4g}"
    return str(value)

SKIP = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
        "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index",
        "aggregate_name", "aggregate_unit", "error_occurred", "error_message"}
rows, problems = [], []
for file in sorted(os.listdir(out)):
    if not file.endswith(".rc"):
        continue
    program = file[:-3]
    rc = open(os.path.join(out, file)).read().strip()
    path = os.path.join(out, program + ".json")
    runs = []
    try:
        runs = json.load(open(path)).get("benchmarks", [])
    except Exception:
        pass
    if rc != "0":
        problems.append(f"`{program}` ended with status {rc} (log: build/bench-results/{program}.log)")
    for run in runs:
        # Repeated benchmarks: report the median only.
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        if run.get("run_type") == "iteration" and run.get("repetitions", 1) > 1:
            continue
        if run.get("error_occurred"):
            rows.append((program, run["name"], *target_for(run["name"])[:1], "error: " + run.get("error_message", ""), ""))
            continue
        text, check = target_for(run["name"])
        extra = ", ".join(f"{k} {fmt(v)}" for k, v in run.items() if k not in SKIP and isinstance(v, (int, float)))
        time = f"{run['real_time']:.4g} {run.get('time_unit', 'ns')}"
        rows.append((program, run["name"], text, time + (f"; {extra}" if extra else ""), verdict(run, check, runs)))

# The crowd step beside the bare kernel of the same battle (one run), and the Godot 3 peer of the same
# battle as measured on the reference machine (not re-measured here).
PEER_MS = {2000: 95.3, 10000: 527.0, 20000: 1079.0}
world = []
try:
    world = json.load(open(os.path.join(out, "bench_world.json"))).get("benchmarks", [])
except Exception:
    pass
peer_lines = []
for run in world:
    match = re.match(r"^BM_BattleFrame/(\d+)/", run["name"])
    if not match or "median_ms" not in run:
        continue
    units = int(match.group(1))
    ours, kernel = run["median_ms"], run.get("kernel_median_ms")
    peer = PEER_MS.get(units)
    peer_lines.append(f"| {units:,} | " + (f"{peer:g} ms | {peer / ours:.0f}×" if peer else "— | —") +
                      f" | {ours:.3g} ms | " + (f"{kernel:.3g} ms | {ours / kernel:.2g}×" if kernel else "— | —") + " |")
# The frame's cost per agent at each size, against the base of 500 (the target: at most 1.15 × up to 20,000).
costs = {int(m.group(1)): r["us_per_agent"] for r in world
         if (m := re.match(r"^BM_CostPerAgent/(\d+)/.*_median$", r["name"])) and "us_per_agent" in r}
cost_lines = [f"| {units:,} | {cost:.3g} µs | " + (f"{cost / costs[500]:.2f}×" if 500 in costs else "—") + " |"
              for units, cost in sorted(costs.items())]
threads_lines = [f"| {int(r['workers'])} | {r['median_ms']:.3g} ms | {r.get('speed_up', 0):.2f}× | "
                 f"{r.get('bound_with_updates_in_turn', 0):.2f}× | "
                 + " | ".join(f"{r.get(k, 0):.2f} ms" for k in ("physics_ms", "updates_ms", "navigation_ms")) +
                 f" | {'yes' if r.get('same_as_one_thread') == 1 else 'no'} |"
                 for r in world if r["name"].startswith("BM_BattleFrameOnThreads") and "workers" in r]
def table_row(row):
    return "| " + " | ".join(str(c).replace("|", "\\|") for c in row) + " |"

now = datetime.datetime.utcnow().strftime('%Y-%m-%d %H:%M')
# The crowd step's tables, written whenever bench_world ran.
crowd_sections = []
if peer_lines:
    crowd_sections += ["", "## The crowd step, the bare kernel and the peer", "",
              "One thread; the bare kernel (`bench/world/BareKernel.h`) runs the same battle right after the",
              "step, in the same run. The peer's figures (Godot 3, the same battle) come from the reference",
              "machine and are not re-measured here.", "",
              "| units | peer | peer ÷ ours | ours | bare kernel | ours ÷ kernel |", "|---|---|---|---|---|---|"]
    crowd_sections += peer_lines
if cost_lines:
    crowd_sections += ["", "The frame's cost per agent (one thread), against its cost at 500 agents (the target: at most",
              "1.15 × up to 20,000):", "", "| agents | cost per agent | × at 500 |", "|---|---|---|"]
    crowd_sections += cost_lines
if threads_lines:
    crowd_sections += ["", "10,000 units on worker threads (`world.threads`), each against one thread in the same run. The",
              "bound is the most these threads could give while the units' updates run in turn on the calling",
              "thread (their one-thread time, the rest divided by the threads); the phases are medians of this",
              "run's frames: the fixed steps with the contact search and its callbacks, the units' updates, and",
              "navigation.", "",
              "| threads | frame median | speed-up | bound | fixed steps | updates | navigation | same positions as on one thread |",
              "|---|---|---|---|---|---|---|---|"]
    crowd_sections += threads_lines
if partial:
    # Only some programs ran: their rows take the place of their old ones in the table (kept in the
    # programs' order), the rest of the file stays, and a line under the latest full run says which ran.
    ran = sorted({row[0] for row in rows} | {p.split("`")[1] for p in problems})
    program_of = lambda line: line.split(" | ")[0][2:] if line.startswith("| bench_") else None
    kept = re.sub(r"\n\nRun again since: [^\n]*", "", open(readme).read()).split("\n")
    table = [i for i, line in enumerate(kept) if program_of(line)]
    start, end = (table[0], table[-1] + 1) if table else (len(kept), len(kept))
    table_rows = [(program_of(line), line) for line in kept[start:end] if program_of(line) not in ran]
    table_rows += [(row[0], table_row(row)) for row in rows]
    kept[start:end] = [line for _, line in sorted(table_rows, key=lambda entry: entry[0])]
    if crowd_sections:
        first = next((i for i, line in enumerate(kept) if line.startswith("## The crowd step")), len(kept))
        after = next((i for i in range(first + 1, len(kept)) if kept[i].startswith("## ")), len(kept))
        kept[first - (first > 0 and not kept[first - 1]):after] = crowd_sections + [""] * (after < len(kept))
    # Under the paragraph that names the latest full run (it may take several lines).
    latest = next(i for i, line in enumerate(kept) if line.startswith("Latest run"))
    while latest + 1 < len(kept) and kept[latest + 1].strip():
        latest += 1
    kept[latest + 1:latest + 1] = ["", f"Run again since: {', '.join(ran)}, {now} UTC, commit {commit or 'unknown'}, "
                                       f"load average {os.getloadavg()[0]:.1f} at the end."]
    if problems:
        kept = [line.rstrip() for line in kept]
        while kept and not kept[-1]:
            kept.pop()
        kept += ["", "Programs that did not finish cleanly in the last run:", ""] + [f"- {p}" for p in problems]
    open(readme, "w").write("\n".join(kept).rstrip("\n") + "\n")
    print(f"bench: {len(rows)} figures of {', '.join(ran)} written to {readme}")
    sys.exit(0)

lines = [
    "# Benchmarks",
    "",
    "Every benchmark program under `bench/` with its target and its latest figure. This file is written by",
    "`scripts/bench.sh` (Release build, one run of every program under `build/release/bench/`); do not edit",
    "it by hand. Figures are real time per iteration, with each program's own counters; repeated",
    "benchmarks show their median. \"met\" and \"missed\" compare the figure with the target where the",
    "target is one number; the others are read from the counters.",
    "",
    f"Latest run: {now} UTC, commit {commit or 'unknown'}, {os.cpu_count()} CPUs.",
    "",
    "| Program | Benchmark | Target | Latest figure | |",
    "|---|---|---|---|---|",
]
for row in rows:
    lines.append(table_row(row))
lines += crowd_sections
if problems:
    lines += ["", "Programs that did not finish cleanly:", ""] + [f"- {p}" for p in problems]
open(readme, "w").write("\n".join(lines) + "\n")
print(f"bench: {len(rows)} figures written to {readme}")
PY

# The page beside the native program, when it is built (scripts/web.sh) and every program ran: sizes,
# first frames, the browser frame.
if (($# == 0)) && [ -f "$root/build/web/armybattle.wasm" ]; then
  echo "bench: running bench/web/page_bench.py"
  if /usr/bin/python3 "$root/bench/web/page_bench.py" "$root/build/web" "$build/bench/desktop/bench_desktop" \
    --markdown "$out/page.md" >"$out/page.log" 2>&1; then
    { echo; cat "$out/page.md"; } >>"$root/bench/README.md"
  else
    printf '\nThe page benchmark did not finish cleanly (bench/web/page_bench.py): see %s\n' "$out/page.log" \
      >>"$root/bench/README.md"
  fi
fi
