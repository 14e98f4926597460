#!/usr/bin/python3
"""Times tav serve's data requests, one at a time over one kept-alive connection: the histories
of one node over the whole window, a zoom to 500 steps, the spectra of a node's three components
at 100 periods over 5,000 steps and the drift profile at a step, on LONG (the example written
with 20,001 steps), and one node's histories on LARGE (the 2 GB benchmark directory). With
--cold (as root) the large directory's histories are timed again after dropping the page cache.

Usage: serve_speed.py TAV LONG LARGE [--cold] [--repeat N]
"""
import http.client
import json
import os
import statistics
import subprocess
import sys
import time

args = [a for a in sys.argv[1:] if not a.startswith("--")]
tav, long_dir, large_dir = args[:3]
cold = "--cold" in sys.argv
repeat = int(sys.argv[sys.argv.index("--repeat") + 1]) if "--repeat" in sys.argv else 30
server = subprocess.Popen([tav, "serve", "--workdir", long_dir, "--workdir", large_dir,
                           "--port", "0"], stdout=subprocess.PIPE, text=True)
url = server.stdout.readline().strip().split(" ", 2)[2]
address, token = url.removeprefix("http://").split("/?token=")
host, port = address.rsplit(":", 1)
connection = http.client.HTTPConnection(host, int(port), timeout=600)


def get(path):
    began = time.perf_counter()
    connection.request("GET", path, headers={"X-Tav-Token": token})
    response = connection.getresponse()
    body = response.read()
    elapsed = time.perf_counter() - began
    if response.status != 200:
        sys.exit(f"{path}: {response.status} {body[:300]!r}")
    return elapsed, body


def processor_seconds():
    """The server's processor time so far (user + system), which other work on the machine
    does not stretch as it stretches the wall time."""
    with open(f"/proc/{server.pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def timed(name, path):
    get(path)  # the first one warms the page cache and the server
    before = processor_seconds()
    times = sorted(get(path)[0] * 1000 for _ in range(repeat))
    cpu = (processor_seconds() - before) * 1000 / repeat
    size = len(get(path)[1])
    print(f"{name}: median {statistics.median(times):.1f} ms, min {times[0]:.1f}, "
          f"max {times[-1]:.1f}; server processor time {cpu:.1f} ms a request "
          f"({repeat} requests, {size} bytes)")


def middle_node(dir_index):
    nodes = json.loads(get(f"/w/{dir_index}/info.json")[1])["nodes"]
    return nodes[len(nodes) // 2]


try:
    node = middle_node(0)
    timed("page", "/")
    timed(f"histories of node {node}, 20,001 steps, 1200 columns",
          f"/w/0/histories.json?nodes={node}&columns=1200")
    timed(f"zoom to 500 steps (100.00-104.99 s)",
          f"/w/0/histories.json?nodes={node}&start=100&end=104.99&columns=1200")
    timed(f"spectra of node {node}, 3 components x 100 periods, 5,000 steps",
          f"/w/0/spectra.csv?nodes={node}&periods=0.05-5:100&end=49.99")
    timed("drift profile at step 10,000 (4 storeys)",
          "/w/0/drift-profile.json?floors=1,10,19,28,37&storey-heights=3.5&step=10000")
    large_node = middle_node(1)
    timed(f"large directory: histories of node {large_node}, whole window, 1200 columns",
          f"/w/1/histories.json?nodes={large_node}&columns=1200")
    if cold:
        times = []
        for _ in range(3):
            subprocess.run(["sync"], check=True)
            with open("/proc/sys/vm/drop_caches", "w") as drop:
                drop.write("3\n")
            times.append(get(f"/w/1/histories.json?nodes={large_node}&columns=1200")[0] * 1000)
        print("large directory, page cache dropped before each: " +
              ", ".join(f"{t:.1f} ms" for t in times))
finally:
    connection.close()
    server.terminate()
    server.wait(timeout=60)
