#!/usr/bin/python3
"""The README's walk of tav serve in a real browser (headless Chromium driven by Selenium).

Usage: walk.py TAV WORKDIR OUTDIR
Starts `TAV serve --workdir WORKDIR --port 0`, chooses nodes 10, 13, 45, elements 1, 37, 60 and the
window 4.0 to 6.0 by clicks and keys, checks that the charts draw, that the peak table is the batch
command's --peaks, that the downloaded report is the batch report byte for byte, and that a refused
selection shows its message, that the spectra, the drift profile, the suite's table and its
profiles draw, that limits typed for the suite give tav collect's acceptance and draw their lines,
and that a click on a suite's run opens its work directory; keeps screenshots in
OUTDIR. Exit status 0 when all hold.
"""
import os
import shutil
import signal
import subprocess
import sys
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

tav, work, out = sys.argv[1:4]
os.makedirs(out, exist_ok=True)
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


# A suite of three runs: one of the example, one of a copy also served, one of a copy not served.
suite = os.path.join(out, "suite")
shutil.rmtree(suite, ignore_errors=True)
second = os.path.join(suite, "second")
unserved = os.path.join(suite, "unserved")
shutil.copytree(work, second)
shutil.copytree(work, unserved)
runs = (("whole", work, "20"), ("first-half", second, "10"), ("unserved", unserved, "15"))
for label, run_dir, end in runs:
    subprocess.run([tav, "--workdir", run_dir, "--elements", "1,37,85", "--floors", "1,10,19,28,37",
                    "--storey-heights", "3.5", "--end", end, "--label", label, "--demands",
                    os.path.join(suite, label + ".json")], check=True, stdout=subprocess.DEVNULL)
suite_list = os.path.join(suite, "list.txt")
with open(suite_list, "w", encoding="utf-8") as f:
    f.write("".join(os.path.abspath(os.path.join(suite, label + ".json")) + "\n"
                    for label, _, _ in runs))
subprocess.run([tav, "collect", "--list", suite_list, "--out", os.path.join(suite, "table.csv"),
                "--profiles", os.path.join(suite, "profiles.csv")], check=True,
               stdout=subprocess.DEVNULL)
with open(os.path.join(suite, "profiles.csv"), encoding="utf-8", newline="") as f:
    collected_profiles = [line.split(",") for line in f.read().split("\r\n") if line]
subprocess.run([tav, "collect", "--list", suite_list, "--out", os.path.join(suite, "table.csv"),
                "--limit", "PID=0.004", "--accept", "median", "--acceptance",
                os.path.join(suite, "acceptance.csv")], check=True, stdout=subprocess.DEVNULL)
with open(os.path.join(suite, "acceptance.csv"), encoding="utf-8", newline="") as f:
    collected_acceptance = [line.split(",") for line in f.read().split("\r\n") if line]

server = subprocess.Popen([tav, "serve", "--workdir", work, "--workdir", second, "--suite",
                           suite_list, "--port", "0"],
                          stdout=subprocess.PIPE, text=True)
line = server.stdout.readline().strip()
url = line.split(" ", 2)[2]
base, token = url.split("/?token=")
print(line)

options = webdriver.ChromeOptions()
for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                 "--window-size=1280,1600"):
    options.add_argument(argument)
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
wait = WebDriverWait(driver, 30)
try:
    driver.get(url)
    wait.until(lambda d: d.find_element(By.ID, "status").text == "Ready")
    check("frame" in driver.find_element(By.ID, "info").text.lower() or
          driver.find_element(By.ID, "info").text != "", "the work directory's facts show")

    # Nodes by typed numbers; elements by clicks, Ctrl+click and Shift+click.
    driver.find_element(By.ID, "node-filter").send_keys("10,13,45")
    check(driver.find_element(By.ID, "node-count").text.startswith("3 of"), "typed nodes select 3")
    rows = driver.find_elements(By.CSS_SELECTOR, "#element-list div[data-number]")
    rows[0].click()
    ActionChains(driver).key_down(Keys.SHIFT).click(rows[4]).key_up(Keys.SHIFT).perform()
    check(driver.find_element(By.ID, "element-count").text.startswith("5 of"),
          "a click and a Shift+click select elements 1-5")
    element_filter = driver.find_element(By.ID, "element-filter")
    element_filter.send_keys("36-38")
    check(driver.find_element(By.ID, "element-count").text.startswith("3 of"),
          "a typed range selects 3 elements")
    element_filter.clear()
    element_filter.send_keys("1,37,60")
    check(driver.find_element(By.ID, "element-count").text.startswith("3 of"),
          "typed elements select 3")
    for field, value in (("start", "4.0"), ("end", "6.0")):
        box = driver.find_element(By.ID, field)
        box.send_keys(Keys.CONTROL, "a")
        box.send_keys(value)
    driver.find_element(By.ID, "show").click()
    wait.until(lambda d: d.find_element(By.ID, "status").text.startswith("Steps"))
    check(driver.find_element(By.ID, "status").text == "Steps 400 to 600", "the window is 400-600")

    charts = driver.find_elements(By.CSS_SELECTOR, "figure.chart")
    check([c.get_attribute("data-quantity") for c in charts] ==
          ["displacement", "velocity", "acceleration", "sigma"], "four charts draw")
    titles = [c.find_element(By.CLASS_NAME, "u-title").text for c in charts]
    check(titles[0] == "displacement (m)", "the first chart's title reads back: " + titles[0])
    x_ticks = charts[0].get_attribute("data-x-ticks").split()
    check(len(x_ticks) >= 2 and 4.0 <= float(x_ticks[0]) and float(x_ticks[-1]) <= 6.0,
          "the time axis reads " + " ".join(x_ticks))
    check(len(charts[0].get_attribute("data-y-ticks").split()) >= 2, "the value axis has texts")
    check(int(charts[0].get_attribute("data-points")) == 201 * 9,
          "201 steps of 9 node components drawn")
    highest = float(charts[0].get_attribute("data-highest"))
    driver.execute_script("document.getElementById('charts-section').scrollIntoView()")
    driver.save_screenshot(os.path.join(out, "serve-histories.png"))

    # The peak table is the batch command's --peaks.
    batch_dir = os.path.join(out, "batch")
    os.makedirs(batch_dir, exist_ok=True)
    subprocess.run([tav, "--workdir", work, "--report", os.path.join(batch_dir, "frame.rez"),
                    "--peaks", os.path.join(batch_dir, "frame-peaks.txt"), "--nodes", "10,13,45",
                    "--elements", "1,37,60", "--start", "4.0", "--end", "6.0"],
                   check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(batch_dir, "frame-peaks.txt"), encoding="utf-8") as f:
        batch_peaks = [line.split() for line in f.read().splitlines() if line.strip()]
    page_peaks = driver.execute_script(
        "return [...document.querySelectorAll('#peaks tr')].map(r => r.innerText)")
    page_words = [row.split() for row in page_peaks]
    check(page_words == batch_peaks, "the peak table equals the batch command's --peaks")
    maxima = [float(row[2]) for row in batch_peaks[3:12]]
    check(abs(highest - max(maxima)) <= 1e-6 * abs(max(maxima)),
          "the chart's highest displacement is the peak table's")

    # A click on a peak centres the charts on it.
    driver.find_element(By.CSS_SELECTOR, "#peaks tr.peak-row").click()
    wait.until(lambda d: d.find_element(By.ID, "status").text.startswith("Steps") and
               d.find_element(By.ID, "status").text != "Steps 400 to 600")
    check(True, "a click on a peak zooms to " + driver.find_element(By.ID, "status").text)

    # The downloaded report is the batch report byte for byte.
    link = driver.find_element(By.LINK_TEXT, "report.rez").get_attribute("href")
    request = urllib.request.Request(link, headers={"X-Tav-Token": token})
    with urllib.request.urlopen(request) as response:
        served = response.read()
    with open(os.path.join(batch_dir, "frame.rez"), "rb") as f:
        check(served == f.read(), "the downloaded report equals the batch report")

    # The spectra of the selected nodes: psa of 3 nodes x 3 components at 5% damping.
    driver.find_element(By.ID, "spectra").click()
    wait.until(lambda d: d.find_element(By.ID, "spectra-chart").get_attribute("data-curves"))
    check(driver.find_element(By.ID, "spectra-chart").get_attribute("data-curves") == "9",
          "the spectra draw 9 curves")

    # The storey drifts: floors and heights typed as --floors and --storey-heights.
    driver.find_element(By.ID, "floors").send_keys("1,10,19,28,37")
    driver.find_element(By.ID, "storey-heights").send_keys("3.5")
    driver.find_element(By.ID, "drift-limit").send_keys("0.005")
    driver.find_element(By.ID, "drifts").click()
    wait.until(lambda d: d.find_element(By.ID, "drift-chart").get_attribute("data-storeys"))
    check(driver.find_element(By.ID, "drift-chart").get_attribute("data-storeys") == "4",
          "the drift profile has 4 storeys")
    wait.until(lambda d: d.find_element(By.ID, "drift-profile").get_attribute("data-step"))
    profile = driver.find_element(By.ID, "drift-profile")
    before = (profile.get_attribute("data-step"), profile.get_attribute("data-ratios"))
    slider = driver.find_element(By.ID, "drift-step")
    slider.click()  # the middle of the window
    for _ in range(5):
        slider.send_keys(Keys.ARROW_RIGHT)
    # Each step's profile comes from the server: wait for the one the slider now shows.
    wait.until(lambda d: profile.get_attribute("data-step") == slider.get_attribute("value"))
    after = (profile.get_attribute("data-step"), profile.get_attribute("data-ratios"))
    check(after[0] != before[0] and after[1] != before[1],
          f"the slider moves the profile: step {before[0]} to {after[0]}, ratios {after[1]}")
    driver.execute_script("document.getElementById('spectra-section').scrollIntoView()")
    driver.save_screenshot(os.path.join(out, "serve-spectra-drifts.png"))

    # A refused selection shows its message and changes nothing else.
    peaks_before = driver.find_element(By.ID, "peaks").text
    box = driver.find_element(By.ID, "start")
    box.send_keys(Keys.CONTROL, "a")
    box.send_keys("7")
    driver.find_element(By.ID, "show").click()
    wait.until(lambda d: "refused" in d.find_element(By.ID, "status").get_attribute("class"))
    message = driver.find_element(By.ID, "status").text
    check("start" in message.lower() or "end" in message.lower(), "the refusal says: " + message)
    check(driver.find_element(By.ID, "peaks").text == peaks_before, "the peak table stays")
    driver.save_screenshot(os.path.join(out, "serve-refused.png"))

    # The suite's table loads, and sorts by a click on a heading.
    rows = driver.find_elements(By.CSS_SELECTOR, "#suite-table tr")
    check(len(rows) == 5, "the suite's table has its headings, units and 3 runs")
    driver.find_element(By.CSS_SELECTOR, "#suite-table th").click()
    check(driver.find_element(By.ID, "suite-status").text == "3 runs", "the suite counts 3 runs")

    # The profiles along the height: the table is tav collect's --profiles, the picture has a
    # panel per type and direction, a line per run in each and the median over every location.
    page_profiles = driver.execute_script(
        "return [...document.querySelectorAll('#suite-profile-table tr')]"
        ".map(r => [...r.children].map(c => c.textContent))")
    check(sorted(page_profiles) == sorted(collected_profiles),
          "the page's profiles equal tav collect's --profiles")
    panels = {(row[0], row[1], row[2]) for row in collected_profiles[1:]}
    picture = driver.find_element(By.ID, "suite-profiles")
    check(picture.get_attribute("data-panels") == str(len(panels)),
          f"the profiles' picture has {len(panels)} panels")
    lines = driver.execute_script(
        "return [...document.querySelectorAll('#suite-profiles polyline')]"
        ".map(l => [l.querySelector('title').textContent, l.getAttribute('points').split(' ').length])")
    for label, _, _ in runs:
        check(sum(1 for title, _ in lines if title == label) == len(panels),
              f"the run {label} has a line in every panel")
    # The legend's median has two points, each panel's one a point per storey or floor.
    locations = [sum(1 for row in collected_profiles[1:] if (row[0], row[1], row[2]) == panel)
                 for panel in panels]
    medians = [points for title, points in lines if title == "median"]
    check(sorted(medians) == sorted([2] + locations),
          "the median is drawn over every storey or floor of each panel: " + str(sorted(medians)))

    # Limits typed for the suite: the acceptance is tav collect's with the same options, and the
    # picture draws the limit in each PID panel and its legend; a refused limit keeps both.
    driver.find_element(By.ID, "suite-limits").send_keys("PID=0.004")
    Select(driver.find_element(By.ID, "suite-accept")).select_by_visible_text("median")
    driver.find_element(By.ID, "suite-judge").click()
    judged = lambda d: d.find_element(By.ID, "suite-judge-status").text
    wait.until(lambda d: judged(d).endswith("fail") or judged(d).endswith("pass"))
    table_rows = "return [...document.querySelectorAll('#suite-acceptance tr')]" \
        ".map(r => [...r.children].map(c => c.textContent))"
    page_acceptance = driver.execute_script(table_rows)
    check(sorted(page_acceptance) == sorted(collected_acceptance),
          "the page's acceptance equals tav collect's --acceptance (" + judged(driver) + ")")
    failing = sum(1 for row in collected_acceptance[1:] if row[9] == "fail")
    check(judged(driver) == (f"{failing} of {len(collected_acceptance) - 1} fail" if failing
                             else f"all {len(collected_acceptance) - 1} pass"),
          "the status counts the storeys that fail: " + judged(driver))
    pid_panels = len({(row[0], row[1], row[2]) for row in collected_profiles[1:] if row[1] == "PID"})
    limit_lines = driver.execute_script(
        "return [...document.querySelectorAll('#suite-profiles polyline > title')]"
        ".filter(t => t.textContent === 'limit').length")
    check(limit_lines == pid_panels + 1, f"the limit is drawn in the {pid_panels} PID panels")
    driver.find_element(By.ID, "suite-limits").clear()
    driver.find_element(By.ID, "suite-limits").send_keys("PID=x")
    driver.find_element(By.ID, "suite-judge").click()
    wait.until(lambda d: "refused" in
               d.find_element(By.ID, "suite-judge-status").get_attribute("class"))
    check(judged(driver).startswith("tav collect: --limit 'PID=x'"),
          "a refused limit shows tav collect's message: " + judged(driver))
    check(driver.execute_script(table_rows) == page_acceptance, "the acceptance stays")
    driver.execute_script("document.getElementById('suite-limits').scrollIntoView()")
    driver.save_screenshot(os.path.join(out, "serve-suite-acceptance.png"))

    # A run whose work directory is served opens with a click; one not served is plain text.
    openers = driver.find_elements(By.CSS_SELECTOR, "#suite-table button.open-run")
    check(sorted(b.text for b in openers) == ["first-half", "whole"],
          "the runs of served work directories open with a click, the other does not")
    driver.execute_script("document.getElementById('suite-section').scrollIntoView()")
    driver.save_screenshot(os.path.join(out, "serve-suite.png"))
    driver.execute_script("document.getElementById('suite-profiles').scrollIntoView()")
    driver.save_screenshot(os.path.join(out, "serve-suite-profiles.png"))
    next(b for b in openers if b.text == "first-half").click()
    wait.until(lambda d: d.find_element(By.ID, "status").text.startswith("Opened"))
    check(driver.find_element(By.ID, "workdir").get_attribute("value") == "1" and
          os.path.abspath(second) in driver.find_element(By.ID, "info").text,
          "a click on the run first-half opens its work directory")
    driver.save_screenshot(os.path.join(out, "serve-suite-opened.png"))
finally:
    driver.quit()
    server.send_signal(signal.SIGTERM)
    code = server.wait(timeout=30)
    check(code == 143, "SIGTERM ends the server with 143")

sys.exit(1 if failures else 0)
