"""Start-up and idle cost of the whole application, run by bench/app_bench inside a private
Secret Service and a virtual display.

  app_bench.py <build folder> [--runs N] [--idle SECONDS] [--idle-pairs N] [--out FILE]

Each measure runs against its peer in alternated pairs and reports the median of the pairs'
ratios; --out writes them as JSON for bench/ratio_table.py.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

PIN = "135790"
ACCOUNTS = 1000


def probe(build, mode):
    started = time.monotonic_ns()
    out = subprocess.run([os.path.join(build, "bench", "quenvo_startup_probe"), mode,
                          os.path.join(build, "data")],
                         check=True, capture_output=True, text=True, timeout=60).stdout
    frame_ns, rss_kib = (int(v) for v in out.split())
    return (frame_ns - started) / 1e6, rss_kib / 1024


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def window_of(pid):
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        time.sleep(0.2)
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid),
                                 "--name", "^Quenvo Auth$"],
                                capture_output=True, text=True).stdout.split()
        if window:
            return window[0]
    raise SystemExit("app_bench: the window did not appear")


def screenshot(build, name):
    shot = os.path.join(build, "screenshots", name + ".xwd")
    os.makedirs(os.path.dirname(shot), exist_ok=True)
    subprocess.run(["xwd", "-root", "-silent", "-out", shot], check=True)
    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
    import xwd_png
    xwd_png.xwd_to_png(shot, shot[:-4] + ".png")
    os.remove(shot)


def idle(build, mode, seconds, shot=None):
    """CPU seconds used in `seconds` at rest: the application unlocked over the stored
    accounts, or the peer, a one-label window whose text changes every second."""
    command = ([os.path.join(build, "quenvo_auth")] if mode == "app" else
               [os.path.join(build, "bench", "quenvo_startup_probe"), "ticking",
                os.path.join(build, "data")])
    process = subprocess.Popen(command)
    try:
        window = window_of(process.pid)
        time.sleep(1.5)
        if mode == "app":
            subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
            subprocess.run(["xdotool", "type", "--delay", "60", PIN], check=True)
            # The PIN check, the load of the accounts and the first frames settle.
            time.sleep(5)
        if shot:
            screenshot(build, shot)
        before = cpu_seconds(process.pid)
        time.sleep(seconds)
        return cpu_seconds(process.pid) - before
    finally:
        process.terminate()
        process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--idle", type=int, default=20)
    parser.add_argument("--idle-pairs", type=int, default=3)
    parser.add_argument("--out")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    if args.runs == 1:
        args.idle_pairs = 1

    subprocess.run([os.path.join(build, "bench", "quenvo_seed_store"), PIN, str(ACCOUNTS)],
                   check=True)
    # One of each first, so that both find the libraries in the page cache.
    probe(build, "label")
    probe(build, "app")
    results = {"label": [], "app": []}
    for run in range(args.runs):
        # Alternated pairs: the order swaps every other run.
        for mode in ("label", "app") if run % 2 == 0 else ("app", "label"):
            results[mode].append(probe(build, mode))

    print(f"Start-up to the first frame, median of {args.runs} runs (min):")
    medians = {}
    for mode, label in (("app", "lock screen"), ("label", "one-label window")):
        times = [t for t, _ in results[mode]]
        rss = [r for _, r in results[mode]]
        medians[mode] = (statistics.median(times), statistics.median(rss))
        print(f"  {label:17} {medians[mode][0]:7.1f} ms ({min(times):.1f})"
              f"   resident {medians[mode][1]:6.1f} MiB")
    start_ratio = statistics.median(a[0] / b[0] for a, b in zip(results["app"], results["label"]))
    print(f"  ratio             {start_ratio:7.2f} x time"
          f"   {medians['app'][1] / medians['label'][1]:6.2f} x memory")

    used = {"app": [], "ticking": []}
    for pair in range(args.idle_pairs):
        for mode in ("app", "ticking") if pair % 2 == 0 else ("ticking", "app"):
            shot = f"bench-idle-{mode}" if pair == 0 else None
            used[mode].append(idle(build, mode, args.idle, shot))
    app_percent = statistics.median(100.0 * u / args.idle for u in used["app"])
    peer_percent = statistics.median(100.0 * u / args.idle for u in used["ticking"])
    idle_ratio = statistics.median(a / b if b > 0 else float("inf")
                                   for a, b in zip(used["app"], used["ticking"]))
    print(f"Idle, unlocked with {ACCOUNTS} accounts stored, {args.idle} s, median of "
          f"{args.idle_pairs}: {app_percent:.2f} % of one core; one-label window changing its "
          f"text every second: {peer_percent:.2f} %; ratio {idle_ratio:.2f} x")

    if args.out:
        with open(args.out, "w") as f:
            json.dump({"benchmarks": [
                {"name": "start-up to the lock screen's first frame / one-label window",
                 "ours_ms": medians["app"][0], "peer_ms": medians["label"][0],
                 "ratio": start_ratio, "target": 1.25},
                {"name": f"idle, {ACCOUNTS} accounts unlocked / one-label window ticking",
                 "ratio": idle_ratio, "target": 1.5},
                {"name": f"idle, {ACCOUNTS} accounts unlocked, share of one core",
                 "ratio": app_percent, "target": 1, "unit": "%"},
            ]}, f, indent=1)


if __name__ == "__main__":
    main()
