#!/usr/bin/python3
"""A load run of tav serve, bounded in count and time: CLIENTS clients at once, each making
REQUESTS requests that mix the page, the histories, the spectra and report downloads; fails on
any error or when the server's memory grows past a bound over the run. Prints the median and
99th percentile latencies.

Usage: load.py TAV WORKDIR [CLIENTS [REQUESTS]]
"""
import signal
import statistics
import subprocess
import sys
import threading
import time
import urllib.request

tav, work = sys.argv[1:3]
clients = int(sys.argv[3]) if len(sys.argv) > 3 else 50
requests = int(sys.argv[4]) if len(sys.argv) > 4 else 8
server = subprocess.Popen([tav, "serve", "--workdir", work, "--port", "0"],
                          stdout=subprocess.PIPE, text=True)
url = server.stdout.readline().strip().split(" ", 2)[2]
base, token = url.split("/?token=")
choices = "nodes=10,13,45&elements=1,37,60&start=4.0&end=6.0"
mix = ["/", "/app.js", f"/w/0/histories.json?{choices}&columns=800",
       f"/w/0/histories.json?nodes=45&start=4.5&end=5.0&columns=800",
       "/w/0/spectra.csv?nodes=45&periods=0.05-5:100", f"/w/0/report.rez?{choices}",
       "/w/0/info.json", f"/w/0/peaks.txt?{choices}"]


def resident_kib():
    with open(f"/proc/{server.pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


latencies = []
errors = []
lock = threading.Lock()


def client(number):
    for i in range(requests):
        path = mix[(number + i) % len(mix)]
        request = urllib.request.Request(base + path, headers={"X-Tav-Token": token})
        began = time.monotonic()
        try:
            with urllib.request.urlopen(request, timeout=120) as response:
                response.read()
                ok = response.status == 200
        except Exception as error:  # any failure is counted and named
            ok = False
            path = f"{path}: {error}"
        with lock:
            latencies.append(time.monotonic() - began)
            if not ok:
                errors.append(path)


def round_of_clients():
    threads = [threading.Thread(target=client, args=(n,)) for n in range(clients)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=600)


try:
    round_of_clients()  # the first round warms the caches and the server's pools
    after_first = resident_kib()
    round_of_clients()
    after_second = resident_kib()
finally:
    server.send_signal(signal.SIGTERM)
    server.wait(timeout=60)

latencies.sort()
p99 = latencies[min(len(latencies) - 1, int(len(latencies) * 0.99))]
print(f"{len(latencies)} requests by {clients} clients: median {statistics.median(latencies) * 1000:.1f} ms, "
      f"99th percentile {p99 * 1000:.1f} ms; resident memory {after_first} KiB after the first "
      f"round, {after_second} KiB after the second")
failed = False
if errors:
    print(f"FAIL {len(errors)} errors, first: {errors[0]}")
    failed = True
# Memory is flat when the second round, as long as the first, adds less than a quarter.
if after_second > after_first * 1.25 + 16 * 1024:
    print("FAIL the server's memory grew from one round to the next")
    failed = True
sys.exit(1 if failed else 0)
