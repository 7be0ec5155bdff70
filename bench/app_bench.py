"""Start-up and idle cost of the whole application, run by bench/app_bench inside a private
Secret Service and a virtual display.

  app_bench.py <build folder> [--runs N] [--idle SECONDS]
"""
import argparse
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


def idle(build, seconds):
    app = subprocess.Popen([os.path.join(build, "quenvo_auth")])
    try:
        deadline = time.monotonic() + 20
        window = ""
        while not window and time.monotonic() < deadline:
            time.sleep(0.2)
            window = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                     str(app.pid), "--name", "^Quenvo Auth$"],
                                    capture_output=True, text=True).stdout.split()
        if not window:
            raise SystemExit("app_bench: the window did not appear")
        time.sleep(1.5)
        subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], check=True)
        subprocess.run(["xdotool", "type", "--delay", "60", PIN], check=True)
        # The PIN check, the load of the accounts and the first frames settle.
        time.sleep(5)
        shot = os.path.join(build, "screenshots", "bench-idle.xwd")
        os.makedirs(os.path.dirname(shot), exist_ok=True)
        subprocess.run(["xwd", "-root", "-silent", "-out", shot], check=True)
        sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
        import xwd_png
        xwd_png.xwd_to_png(shot, shot[:-4] + ".png")
        os.remove(shot)
        before = cpu_seconds(app.pid)
        time.sleep(seconds)
        used = cpu_seconds(app.pid) - before
        return used, 100.0 * used / seconds
    finally:
        app.terminate()
        app.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--idle", type=int, default=60)
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    subprocess.run([os.path.join(build, "bench", "quenvo_seed_store"), PIN, str(ACCOUNTS)],
                   check=True)
    # One of each first, so that both find the libraries in the page cache.
    probe(build, "label")
    probe(build, "app")
    results = {"label": [], "app": []}
    for _ in range(args.runs):
        for mode in results:
            results[mode].append(probe(build, mode))

    print(f"Start-up to the first frame, median of {args.runs} runs (min):")
    medians = {}
    for mode, label in (("app", "lock screen"), ("label", "one-label window")):
        times = [t for t, _ in results[mode]]
        rss = [r for _, r in results[mode]]
        medians[mode] = (statistics.median(times), statistics.median(rss))
        print(f"  {label:17} {medians[mode][0]:7.1f} ms ({min(times):.1f})"
              f"   resident {medians[mode][1]:6.1f} MiB")
    print(f"  ratio             {medians['app'][0] / medians['label'][0]:7.2f} x time"
          f"   {medians['app'][1] / medians['label'][1]:6.2f} x memory")

    used, percent = idle(build, args.idle)
    print(f"Idle, unlocked with {ACCOUNTS} accounts stored, {args.idle} s: "
          f"{used:.2f} s of CPU ({percent:.2f} % of one core)")


if __name__ == "__main__":
    main()
