#!/usr/bin/env python3
"""Checks the golden drift tables, demand files, spectra tables and spectra pictures of the small
work directories value by value against the records, read here with the struct module and worked
out from the outputs' description, without the program's code.

    python3 tests/golden/check_goldens.py    # from anywhere; exit status 1 names each fault

What each golden file was made with is the table CASES below, the same choices as
GoldenOutputs in tests/golden_test.cc.
"""
import csv
import json
import math
import os
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
WORKDIRS = os.path.join(HERE, "..", "workdirs")

CASES = {
    "plane": {"first": 1, "last": 4, "floors": [1, 2, 4], "heights": [2.5, 3.0], "limit": 0.01,
              "dampings": [0.02, 0.05], "periods": ("log", 0.1, 2.0, 6), "broaden": 0.2},
    "spatial": {"first": 0, "last": 4, "floors": [1, 3], "heights": [3.5], "limit": None,
                "dampings": [0.05], "periods": ("list", [0.1, 0.5, 1.0]), "broaden": None},
}

faults = []


def fault(where, what):
    faults.append(f"{where}: {what}")


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def close(a, b, relative=5e-7, absolute=0.0):
    return abs(a - b) <= max(relative * max(abs(a), abs(b)), absolute)


# --- the work directory, read on its own -------------------------------------------------------

def model_tokens(path):
    """The free-format values of comdin.dat's first groups, repeat counts (3*0.0) expanded."""
    tokens = []
    with open(path, "rb") as f:
        for line in f.read().decode("latin-1").splitlines():
            line = line.split("/")[0]
            for token in re.split(r"[,\s]+", line.strip()):
                if not token:
                    continue
                if "*" in token:
                    count, value = token.split("*")
                    tokens.extend([value] * int(count))
                else:
                    tokens.append(token)
    return tokens


class WorkDir:
    def __init__(self, name):
        self.dir = os.path.join(WORKDIRS, name)
        tokens = model_tokens(os.path.join(self.dir, "comdin.dat"))
        self.nodes, self.elements, self.K = int(tokens[0]), int(tokens[3]), int(tokens[4])
        self.files = {}
        for name_, length in (("U01.unf", 32 * self.K), ("U2.unf", 16 * self.K),
                              ("el.unf", 16 * self.K + 112)):
            with open(os.path.join(self.dir, name_), "rb") as f:
                self.files[name_] = (f.read(), length)

    def real(self, file, step, item, offset):
        data, length = self.files[file]
        count = self.nodes if file != "el.unf" else self.elements
        at = (step * count + item - 1) * length + 4 * offset
        return struct.unpack_from("<f", data, at)[0]

    def displacement(self, step, node, c):
        return self.real("U01.unf", step, node, c)

    def velocity(self, step, node, c):
        return self.real("U01.unf", step, node, self.K + c)

    def acceleration(self, step, node, c):
        return self.real("U2.unf", step, node, c)

    def sigma(self, step, element):
        return self.real("el.unf", step, element, self.K + 5)


def step_time(step, dt):
    return f32(f32(step) * f32(dt))


# --- drift table and demand file ---------------------------------------------------------------

def peak(series):
    """The largest absolute value and the first step reaching it; series: (step, value)."""
    best = None
    for step, value in series:
        if best is None or abs(value) > abs(best[1]):
            best = (step, value)
    return best


def drifts(work, case):
    """Per storey and horizontal direction: (peak ratio, its step, residual ratio)."""
    floors, heights = case["floors"], case["heights"]
    if len(heights) == 1:
        heights = heights * (len(floors) - 1)
    out = {}
    steps = range(case["first"], case["last"] + 1)
    for storey in range(1, len(floors)):
        # The horizontal directions: X, and Y too in a spatial model (K = 3).
        for c in range(1 if work.K == 2 else 2):
            series = [(s, abs(work.displacement(s, floors[storey], c)
                              - work.displacement(s, floors[storey - 1], c)) / heights[storey - 1])
                      for s in steps]
            step, value = peak(series)
            out[(storey, c)] = (value, step, series[-1][1], heights[storey - 1])
    return out


def check_drift_table(name, work, case, dt):
    path = os.path.join(HERE, f"{name}-drift.txt")
    rows = [line.split() for line in open(path, encoding="utf-8", newline="").read().split("\r\n")
            if re.match(r"^\s+\d+\s+\d+-\d+\s", line)]
    expected = drifts(work, case)
    if len(rows) != len(expected):
        fault(path, f"{len(rows)} storey rows, {len(expected)} expected")
    for row in rows:
        storey, c = int(row[0]), "XYZ".index(row[3])
        value, step, residual, height = expected[(storey, c)]
        where = f"{path}, storey {storey} {row[3]}"
        nodes = f"{case['floors'][storey - 1]}-{case['floors'][storey]}"
        if row[1] != nodes or not close(float(row[2]), height):
            fault(where, f"nodes {row[1]} height {row[2]}, expected {nodes} {height}")
        if not close(float(row[4]), value, 1e-6) or int(row[5]) != step:
            fault(where, f"peak {row[4]} at step {row[5]}, expected {value:.7g} at {step}")
        if not close(float(row[6]), step_time(step, dt), 1e-6):
            fault(where, f"time {row[6]}, expected {step_time(step, dt)}")
        if not close(float(row[7]), residual, 1e-6):
            fault(where, f"residual {row[7]}, expected {residual:.7g}")
        if case["limit"] is not None and row[8] != ("yes" if value > case["limit"] else "no"):
            fault(where, f"exceeded {row[8]} for {value:.7g} against {case['limit']}")


def check_demand_file(name, work, case, dt):
    path = os.path.join(HERE, f"{name}-demands.json")
    run = json.load(open(path, encoding="utf-8"))
    demands = run["demands"]
    expected = {}
    for (storey, c), (value, step, residual, _) in drifts(work, case).items():
        expected[f"1-PID-{storey}-{c + 1}"] = (value, step)
        expected[f"1-RID-{storey}-{c + 1}"] = (residual, case["last"])
    steps = range(case["first"], case["last"] + 1)
    for kind, read in (("PFA", work.acceleration), ("PFV", work.velocity),
                       ("PFD", work.displacement)):
        for floor_index, node in enumerate(case["floors"]):
            for c in range(work.K):
                step, value = peak([(s, read(s, node, c)) for s in steps])
                expected[f"1-{kind}-{floor_index}-{c + 1}"] = (abs(value), step)
    for element in range(1, work.elements + 1):
        step, value = peak([(s, work.sigma(s, element)) for s in steps])
        expected[f"1-PSE-{element}-0"] = (abs(value), step)
    if set(demands) != set(expected):
        fault(path, f"demands {sorted(set(demands) ^ set(expected))} unexpected or missing")
    for key, (value, step) in expected.items():
        got = demands.get(key)
        if got is None:
            continue
        # Floor and stress peaks are record values: their shortest texts read back exactly.
        exact = "PID" not in key and "RID" not in key
        if (f32(got["value"]) != value) if exact else not close(got["value"], value, 1e-6):
            fault(path, f"{key} = {got['value']}, expected {value!r}")
        if got["step"] != step or f32(got["time"]) != step_time(step, dt):
            fault(path, f"{key} at step {got['step']} time {got['time']}, expected {step}")
    if (run["stepsRead"] != case["last"] - case["first"] + 1 or not run["complete"]
            or run["label"] != name or run["K"] != work.K):
        fault(path, "stepsRead, complete, label or K wrong")


# --- response spectra --------------------------------------------------------------------------

def periods_of(case):
    if case["periods"][0] == "list":
        return case["periods"][1]
    _, first, last, count = case["periods"]
    return [first * (last / first) ** (i / (count - 1)) for i in range(count)]


def oscillator_peak(samples, dt, period, damping):
    """The largest |u| of u'' + 2 z w u' + w^2 u = -a(t) from rest, a linear between samples:
    the exact piecewise-linear step (its own derivation) on sub-steps of at most T/400, and the
    largest of the sub-step points."""
    w = 2 * math.pi / period
    z = damping
    pieces = max(1, math.ceil(dt / (period / 400)))
    h = dt / pieces
    wd = w * math.sqrt(1 - z * z)
    e = math.exp(-z * w * h)
    s, c = math.sin(wd * h), math.cos(wd * h)
    # Free vibration over h: u, v from u0, v0.
    a11 = e * (c + z * w / wd * s)
    a12 = e * s / wd
    a21 = -e * w * w / wd * s
    a22 = e * (c - z * w / wd * s)

    def forced(p0, slope):
        # The response from rest over h to the load -p(t) = -(p0 + slope t): particular solution
        # u_p = A + B t with w^2 B = -slope, w^2 A + 2 z w B = -p0, then the free part.
        B = -slope / (w * w)
        A = (-p0 - 2 * z * w * B) / (w * w)
        u0, v0 = -A, -B
        return (a11 * u0 + a12 * v0 + A + B * h, a21 * u0 + a22 * v0 + B)

    u = v = 0.0
    best = 0.0
    for i in range(len(samples) - 1):
        slope = (samples[i + 1] - samples[i]) / dt
        for k in range(pieces):
            fu, fv = forced(samples[i] + slope * h * k, slope)
            u, v = a11 * u + a12 * v + fu, a21 * u + a22 * v + fv
            # A turn between sub-steps of T/400 rises above them by less than 3e-5 of the peak.
            best = max(best, abs(u))
    return best


def check_spectra(name, work, case, dt):
    path = os.path.join(HERE, f"{name}-spectra.csv")
    rows = list(csv.reader(open(path, encoding="utf-8", newline="")))
    header, rows = rows[0], rows[1:]
    if header != ["damping", "period", "quantity", "id", "component", "value", "unit"]:
        fault(path, f"header {header}")
    periods = periods_of(case)
    values = {}
    for row in rows:
        values[(float(row[0]), float(row[1]), row[2], int(row[3]), row[4])] = float(row[5])
    steps = range(case["first"], case["last"] + 1)
    offered = sorted({int(row[3]) for row in rows})
    table_periods = sorted({float(row[1]) for row in rows})
    if len(table_periods) != len(periods) or any(
            not close(a, b, 1e-6) for a, b in zip(table_periods, periods)):
        fault(path, f"periods {table_periods}, expected {periods}")
    for node in offered:
        for c in range(work.K):
            component = "XYZ"[c]
            samples = [work.acceleration(s, node, c) for s in steps]
            for damping in case["dampings"]:
                psa_by_period = []
                for period in table_periods:
                    key = (damping, period)
                    sd = values.get(key + ("sd", node, component))
                    psv = values.get(key + ("psv", node, component))
                    psa = values.get(key + ("psa", node, component))
                    where = f"{path}, node {node} {component}, damping {damping}, T {period}"
                    if None in (sd, psv, psa):
                        fault(where, "missing")
                        continue
                    w = 2 * math.pi / period
                    expected = oscillator_peak(samples, dt, period, damping)
                    if not close(sd, expected, 2e-3, 1e-12):
                        fault(where, f"sd {sd}, expected {expected:.7g}")
                    if not close(psv, w * sd, 1e-6) or not close(psa, w * w * sd, 1e-6):
                        fault(where, f"psv {psv} or psa {psa} not w sd, w^2 sd")
                    psa_by_period.append(psa)
                if case["broaden"] is not None:
                    r = case["broaden"]
                    for i, period in enumerate(table_periods):
                        near = [psa_by_period[j] for j, other in enumerate(table_periods)
                                if period * (1 - r) * (1 - 1e-6) <= other
                                <= period * (1 + r) * (1 + 1e-6)]
                        got = values.get((damping, period, "psa_broadened", node, component))
                        if got is None or not close(got, max(near), 1e-6):
                            fault(f"{path}, node {node} {component} T {period}",
                                  f"broadened {got}, expected {max(near)}")
    return values, table_periods, offered


def check_spectra_picture(name, work, case, values, periods, nodes):
    path = os.path.join(HERE, f"{name}-spectra.svg")
    root = ElementTree.parse(path).getroot()
    ns = "{http://www.w3.org/2000/svg}"
    panels = root.findall(f"{ns}g")
    if len(panels) != work.K:
        fault(path, f"{len(panels)} panels for K = {work.K}")
    log_low, log_high = math.log10(periods[0]), math.log10(periods[-1])
    if log_high <= log_low:
        log_high = log_low + 1
    for c, panel in enumerate(panels):
        frame = panel.find(f"{ns}rect")
        left, top = float(frame.get("x")), float(frame.get("y"))
        width, height = float(frame.get("width")), float(frame.get("height"))
        labels = [t for t in panel.findall(f"{ns}text") if t.get("text-anchor") == "end"]
        scale = 0
        ticks = []
        for t in labels:
            if t.text.startswith("\u00d71e"):
                scale = int(t.text[3:])
            else:
                ticks.append((float(t.text), float(t.get("y")) - 4))
        ticks = [(value * 10 ** scale, y) for value, y in ticks]
        low, high = ticks[0][0], ticks[-1][0]
        if abs(ticks[0][1] - (top + height)) > 0.05 or abs(ticks[-1][1] - top) > 0.05:
            fault(path, f"panel {c}: the lowest and highest ticks are not on the frame")
        curves = panel.findall(f"{ns}polyline")
        names = [curve.find(f"{ns}title").text for curve in curves]
        expected = len(nodes) * len(case["dampings"]) * (2 if case["broaden"] else 1)
        if len(curves) != expected:
            fault(path, f"panel {c}: {len(curves)} curves, expected {expected}")
        highest = 0
        for curve, title in zip(curves, names):
            node = int(re.search(r"(\d+),", title).group(1))
            damping = float(re.search(r", ([\d.]+) %", title).group(1)) / 100
            quantity = "psa_broadened" if title.count("%") == 2 else "psa"
            points = [tuple(map(float, p.split(","))) for p in curve.get("points").split()]
            if len(points) != len(periods):
                fault(path, f"{title}: {len(points)} points for {len(periods)} periods")
            for (x, y), period in zip(points, periods):
                psa = values[(min(case["dampings"], key=lambda d: abs(d - damping)), period,
                              quantity, node, "XYZ"[c])]
                highest = max(highest, psa)
                ex = left + (math.log10(period) - log_low) / (log_high - log_low) * width
                ey = top + height - (psa - low) / (high - low) * height
                if abs(x - ex) > 0.051 or abs(y - ey) > 0.051:
                    fault(path, f"{title}, T {period}: point {x},{y}, expected {ex:.2f},{ey:.2f}")
        if not highest < high or not high <= highest * 1.25 + (high - low) / 5 + 1e-12:
            fault(path, f"panel {c}: the axis ends at {high} for a highest value {highest}")


def main():
    for name, case in CASES.items():
        work = WorkDir(name)
        dt = {"plane": 0.2, "spatial": 0.25}[name]
        check_drift_table(name, work, case, dt)
        check_demand_file(name, work, case, dt)
        values, periods, nodes = check_spectra(name, work, case, dt)
        check_spectra_picture(name, work, case, values, periods, nodes)
    for line in faults:
        print(line, file=sys.stderr)
    print(f"check_goldens: {len(faults)} faults in the goldens of {', '.join(CASES)}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
