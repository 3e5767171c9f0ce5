#!/usr/bin/env python3
"""Start-up time of tessary, from the process's start to the first painted journal.

Generates (once) a profile holding a record set of N records, then starts the
program K times with TESSARY_STARTUP_TIMING set: the program prints the time of
its first paint of the journal (after the day's cards are made) and quits. The
script subtracts the moment it spawned the process and reports the median.

    bench/startup.py --build build --records 100000 --runs 11
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="the CMake build directory")
    parser.add_argument("--records", type=int, default=100000)
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--data", default=None, help="data folder to reuse (LOCALAPPDATA)")
    parser.add_argument("--platform", default="offscreen", help="QT_QPA_PLATFORM for the runs")
    args = parser.parse_args()

    app = os.path.join(args.build, "src", "tessary")
    generator = os.path.join(args.build, "bench", "generate_record_set")
    data = args.data or os.path.join(tempfile.gettempdir(), f"tessary-startup-{args.records}")
    os.makedirs(data, exist_ok=True)
    env = dict(os.environ, LOCALAPPDATA=data, QT_QPA_PLATFORM=args.platform)
    profile = "bench"
    marker = os.path.join(data, f"generated-{args.records}")
    if not os.path.exists(marker):
        print(f"generating {args.records} records in {data} ...", file=sys.stderr)
        subprocess.run([generator, "--records", str(args.records), "--profile", profile, "--name", "Bench"],
                       env=env, check=True, stdout=subprocess.DEVNULL)
        open(marker, "w").close()

    env["TESSARY_STARTUP_TIMING"] = "1"
    times = []
    for _ in range(args.runs):
        start = time.time()
        result = subprocess.run([app, profile], env=env, capture_output=True, text=True, timeout=60)
        line = [l for l in result.stdout.splitlines() if l.startswith("TESSARY_FIRST_PAINT_EPOCH_US=")]
        if not line:
            print(result.stdout[-2000:], result.stderr[-2000:], file=sys.stderr)
            sys.exit("the program did not report its first paint")
        painted = int(line[0].split("=", 1)[1]) / 1e6
        times.append((painted - start) * 1000.0)
    times.sort()
    print(f"records={args.records} runs={args.runs} median_ms={statistics.median(times):.1f} "
          f"min_ms={times[0]:.1f} max_ms={times[-1]:.1f}")


if __name__ == "__main__":
    main()
