#!/usr/bin/python3
"""The page measured in Debian's headless Chromium as a phone (390 x 844, pixel ratio 3, touch), beside
the native program on the same seeded level and fight, in one run:

  bench/web/page_bench.py WEB-DIR BENCH-DESKTOP [--markdown FILE]
      (BENCH-DESKTOP: build/release/bench/desktop/bench_desktop)

- sizes: each file the first visit downloads, as it is, gzip and Brotli, and what the server sent in all
  for the first visit (the service worker's copy for offline play included);
- first frame after navigation, a fresh profile each time: on the loopback, and under Chromium's network
  emulation at 9 Mbit/s with an 85 ms round trip (median of three);
- the browser frame: level 1 with ?seed=3, Buy, FIGHT, the frame's own work (WebHost's time inside the
  desktop host's frame: the step, the drawing calls) over the whole fight, median and 99th percentile,
  and the interval between animation frames;
- natively, the same level, seed, Buy and FIGHT in the desktop host at the page's canvas size (780 x 1688
  pixels, SDL's software renderer, offscreen): bench_desktop's BM_PageFightNatively, the whole frame.
  Where the meter stops differs (the page runs on the browser's clock), so the two fights may differ a
  little in length.

Targets: at most 2.0 MB sent in all, first frame at most 3 s throttled and 0.6 s on the loopback, the
browser frame's work at most 16 ms and at most 2 × native. The machine is shared: figures are noisy.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "web"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "platform", "web"))
import serve  # noqa: E402
from browser import start_browser, wait_for  # noqa: E402
from play_test import find_text, started, tap, wait_text  # noqa: E402

FILES = ["index.html", "armybattle.js", "armybattle.wasm", "armybattle.data", "sw.js", "manifest.webmanifest",
         "icon.svg", "icon-192.png", "icon-512.png"]
THROTTLED = {"offline": False, "latency": 85, "downloadThroughput": 9e6 / 8, "uploadThroughput": 9e6 / 8}


def file_sizes(directory):
    rows = []
    for name in FILES:
        path = os.path.join(directory, name)
        size = os.path.getsize(path)
        gz = os.path.getsize(path + ".gz") if os.path.exists(path + ".gz") else size
        br = os.path.getsize(path + ".br") if os.path.exists(path + ".br") else size
        rows.append((name, size, gz, br))
    return rows


def first_frame(server, url, conditions):
    """Milliseconds from navigation to the first frame (a fresh profile), and the bytes the server sent
    in all for the first visit: the page's files and the service worker's copy of them for offline play."""
    driver = start_browser()
    try:
        driver.execute_cdp_cmd("Network.enable", {})
        if conditions:
            driver.execute_cdp_cmd("Network.emulateNetworkConditions", conditions)
        server.sent = 0
        driver.get(url)
        at = wait_for(driver, "return Module.armybattleFirstFrame", 60)
        wait_for(driver, "return navigator.serviceWorker.controller !== null", 30)
        return at, server.sent
    finally:
        driver.quit()


def browser_fight(url):
    driver = start_browser()
    try:
        driver.get(url + "?seed=3")
        started(driver)
        tap(driver, find_text(driver, "Buy"))
        driver.execute_script("Module.armybattleFrameWork = []; Module.benchIntervals = [];"
                              "var last = null; (function tick(now) { if (last !== null) Module.benchIntervals.push(now - last);"
                              "last = now; if (Module.benchIntervals.length < 100000) requestAnimationFrame(tick); })"
                              "(performance.now());")
        tap(driver, find_text(driver, "FIGHT"))
        wait_text(driver, "Next level", 120)  # level 1, won
        work = driver.execute_script("var w = Module.armybattleFrameWork; Module.armybattleFrameWork = null; return w")
        intervals = driver.execute_script("return Module.benchIntervals")
        units = driver.execute_script("return Module.armybattleScreen().pixelRatio")
        return work, intervals, units
    finally:
        driver.quit()


def native_fight(program):
    """bench_desktop's BM_PageFightNatively: its counters (median_ms, p99_ms, frames)."""
    out = tempfile.mktemp(prefix="armybattle-bench-", suffix=".json")
    subprocess.run([program, "--benchmark_filter=BM_PageFightNatively", f"--benchmark_out={out}",
                    "--benchmark_out_format=json"], check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, SDL_VIDEODRIVER="offscreen"))
    with open(out) as file:
        return json.load(file)["benchmarks"][0]


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("web")
    parser.add_argument("native")
    parser.add_argument("--markdown")
    args = parser.parse_args()

    server = serve.serve(args.web, 0)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_port}/"
    lines = ["## The page (bench/web/page_bench.py)", "",
             f"Latest run: {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, {os.cpu_count()} CPUs, load average "
             f"{os.getloadavg()[0]:.0f} at the start (a shared machine: figures are noisy). Headless Chromium as a phone, 390 × 844 at pixel ratio 3 (canvas at 2).", "",
             "| file | size | gzip | Brotli |", "|---|---|---|---|"]
    rows = file_sizes(args.web)
    for name, size, gz, br in rows:
        lines.append(f"| `{name}` | {size / 1e6:.3f} MB | {gz / 1e6:.3f} MB | {br / 1e6:.3f} MB |")
    lines.append(f"| all | {sum(r[1] for r in rows) / 1e6:.3f} MB | {sum(r[2] for r in rows) / 1e6:.3f} MB | "
                 f"{sum(r[3] for r in rows) / 1e6:.3f} MB |")

    loopback = [first_frame(server, url, None) for _ in range(3)]
    throttled = [first_frame(server, url, THROTTLED) for _ in range(3)]
    sent = statistics.median(s for _, s in loopback)
    loop_ms = statistics.median(t for t, _ in loopback)
    throttled_ms = statistics.median(t for t, _ in throttled)
    work, intervals, ratio = browser_fight(url)
    native = native_fight(args.native)

    def verdict(ok):
        return "met" if ok else "missed"

    lines += ["", "| measure | target | figure | |", "|---|---|---|---|",
              f"| sent for the first visit, the service worker's offline copy included (Brotli) | ≤ 2.0 MB | {sent / 1e6:.3f} MB | {verdict(sent <= 2e6)} |",
              f"| first frame, loopback (median of 3) | ≤ 0.6 s | {loop_ms / 1000:.3f} s | {verdict(loop_ms <= 600)} |",
              f"| first frame, 9 Mbit/s and 85 ms (median of 3) | ≤ 3 s | {throttled_ms / 1000:.3f} s | "
              f"{verdict(throttled_ms <= 3000)} |"]
    lines.append(f"| native frame, the same level, seed and fight ({native['frames']:.0f} frames, 780 × 1688, "
                 f"software renderer): median | comparison | {native['median_ms']:.2f} ms "
                 f"(p99 {native['p99_ms']:.2f} ms) | |")
    if work:
        median = statistics.median(work)
        times = median / native["median_ms"]
        lines += [f"| browser frame's work, level 1 seed 3 fight ({len(work)} frames, canvas at {ratio:g}×): "
                  f"median | ≤ 16 ms | {median:.2f} ms (p99 {percentile(work, 0.99):.2f} ms) | {verdict(median <= 16)} |",
                  f"| browser frame's work over native | ≤ 2 × | {times:.2f} × | {verdict(times <= 2)} |",
                  f"| interval between animation frames: median | 16.7 ms (60 fps) | "
                  f"{statistics.median(intervals):.2f} ms (p99 {percentile(intervals, 0.99):.2f} ms) | |"]
    else:
        lines.append("| browser frame's work | ≤ 16 ms | the fight did not run | missed |")
    lines.append("")
    text = "\n".join(lines)
    print(text)
    if args.markdown:
        with open(args.markdown, "w") as file:
            file.write(text + "\n")
    server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
