#!/usr/bin/env python3
"""Parallel search benchmark: the built-in benchmark positions at a fixed depth
with 1, 2, 4 and 8 threads in one SMP mode, runs alternated between thread
counts; prints time to depth, nodes per second and the speed-ups over one
thread (medians).

    python3 scripts/parallel_bench.py --mode ybwc --depth 14 --runs 3
"""
import argparse
import os
import re
import statistics
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run_once(exe, mode, threads, depth, hash_mb, epd):
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "velmar.ini"), "w") as ini:
            ini.write(f"SMPMode = {mode}\nMaxThreads = {threads}\nLogLevel = 0\n")
        args = [exe, "-benchmark", str(hash_mb), str(threads), "depth", str(depth)]
        if epd:
            args.append(os.path.abspath(epd))
        out = subprocess.run(args, cwd=work, capture_output=True, text=True, check=True).stdout
    seconds = float(re.search(r"^Time : ([0-9.]+) s", out, re.M).group(1))
    nodes = int(re.search(r"^Nodes : ([0-9 ]+)$", out, re.M).group(1).replace(" ", ""))
    reported = int(re.search(r"^Number of threads : (\d+)$", out, re.M).group(1))
    if reported != threads:
        raise SystemExit(f"asked for {threads} threads, the benchmark ran {reported}")
    return seconds, nodes


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", default=os.path.join(ROOT, "build/release/velmar-popcount"))
    parser.add_argument("--mode", choices=["ybwc", "lazy"], default="ybwc")
    parser.add_argument("--depth", type=int, default=14)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--hash", type=int, default=128)
    parser.add_argument("--threads", default="1,2,4,8")
    parser.add_argument("--epd", help="positions file instead of the built-in positions")
    opts = parser.parse_args()
    counts = [int(t) for t in opts.threads.split(",")]
    opts.exe = os.path.abspath(opts.exe)

    samples = {t: [] for t in counts}
    for run in range(opts.runs):
        for t in counts:
            seconds, nodes = run_once(opts.exe, opts.mode, t, opts.depth, opts.hash, opts.epd)
            samples[t].append((seconds, nodes))
            print(f"run {run + 1} threads {t}: {seconds:.2f} s, {nodes} nodes, {nodes / seconds / 1e6:.2f} Mnps",
                  flush=True)

    base_time = statistics.median(s for s, _ in samples[counts[0]])
    base_nps = statistics.median(n / s for s, n in samples[counts[0]])
    print(f"\nmode {opts.mode}, depth {opts.depth}, median of {opts.runs} runs")
    print("| threads | time to depth (s) | Mnps | time-to-depth speed-up | nps speed-up |")
    print("|---|---|---|---|---|")
    for t in counts:
        time_med = statistics.median(s for s, _ in samples[t])
        nps_med = statistics.median(n / s for s, n in samples[t])
        print(f"| {t} | {time_med:.2f} | {nps_med / 1e6:.2f} | {base_time / time_med:.2f}x | {nps_med / base_nps:.2f}x |")


if __name__ == "__main__":
    main()
