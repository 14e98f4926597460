#!/usr/bin/env bash
# Drives the interactive run of tav.exe under Wine on a virtual display (Xvfb), through its real
# dialogs, with keys as a person presses them (xdotool); no window manager is needed.
#   1. a whole run: the work-directory dialog cancelled with Esc, the work directory (with a
#      non-ASCII name) typed at the console prompt, the report dialog accepted with Enter, nodes
#      and elements picked with Tab, Space and Down, OK with Enter: the report must equal the
#      Linux batch report for the same choices byte for byte, and the console lines agree;
#   2. Cancel in the selection dialog: a silent end, status 0, no report;
#   3. a work directory with a missing file: the message box, whose Retry brings the
#      work-directory dialog back;
#   4. a start time typed with a decimal comma: the message names it, and Retry brings the
#      selection dialog back;
#   5. ranges by keys: Shift with Up, Down and Page Down and Ctrl+A in the lists, each list's
#      selection and selected count read back from the dialog, and the report must equal the
#      Linux batch report for the selection read back;
#   6. a run ending on an error (a cut el.unf) in a console window of its own (wineconsole):
#      the message waits for a key, and the report equals the batch command's;
#   7. Ctrl+C (SIGINT, which Wine hands to the console's handlers) at the prompt and in the
#      selection dialog, with a console input that never ends: the run ends with status 130 and
#      the report that was there stays; then during a run, whose monitor shows the step written
#      and how to stop, and whose report keeps whole steps;
#   8. a model of 102480 elements: the six-digit numbers show whole in ELEMENTS, and the counts
#      show on one line.
# The information text is read back from the selection dialog (by a small Windows program built
# here, tests/windows/read_dialog_text.cc): TT must be within the first two lines it shows.
# A screenshot of each dialog is left beside SCREENSHOT (the selection dialog's) for a person to
# check the layout.
# Usage: scripts/windows-dialogs.sh WINDOWS_TAV LINUX_TAV MAKE_WORKDIR SCREENSHOT
set -euo pipefail
windows_tav=$1 linux_tav=$2 make_workdir=$3 screenshot=$4
root=$(cd "$(dirname "$0")/.." && pwd)
shots=$(dirname "$screenshot")
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
work=$(mktemp -d)
export WINEPREFIX=${WINEPREFIX:-$work/wine} WINEDEBUG=-all
xvfb_pid="" tav_pid="" feeder_pid=""

cleanup() {
  [ -n "$tav_pid" ] && kill "$tav_pid" 2>/dev/null || true
  [ -n "$feeder_pid" ] && kill "$feeder_pid" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work" 2>/dev/null || true
}
trap cleanup EXIT

fail() {
  echo "windows-dialogs: $*" >&2
  import -window root "$screenshot.failure.png" 2>/dev/null &&
    echo "windows-dialogs: the screen is in $screenshot.failure.png" >&2
  echo "--- console of tav.exe:" >&2
  tr -d '\r' <"$work/console.txt" >&2 || true
  exit 1
}

# A display number that no other X server on this machine uses.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 1 100); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not start on :$display"
# A Wine server left from runs without a display would keep its desktop without windows, and
# every dialog would fail to open: end it, so the first start here brings one up on this display.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true

windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# Starts tav.exe without arguments; $1 is what is typed at its console prompt.
start_tav() {
  printf '%s' "$1" | "$wine" "$windows_tav" >"$work/console.txt" 2>"$work/errors.txt" &
  tav_pid=$!
}

# Starts tav.exe whose console input gives $1 and then never ends, as a person's does not.
start_tav_waiting() {
  rm -f "$work/input"
  mkfifo "$work/input"
  (printf '%s' "$1"; exec sleep 600) >"$work/input" &
  feeder_pid=$!
  "$wine" "$windows_tav" <"$work/input" >"$work/console.txt" 2>"$work/errors.txt" &
  tav_pid=$!
}

# The window whose caption matches $1 (a pattern), once it is there and has the focus.
focused_window() {
  local id=""
  for _ in $(seq 1 1200); do  # up to 120 s: the first start of Wine in a new prefix is slow
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) && [ -n "$id" ] && break
    kill -0 "$tav_pid" 2>/dev/null || fail "tav.exe ended while the window '$1' was awaited"
    sleep 0.1
  done
  [ -n "$id" ] || fail "no window '$1' within 120 s"
  xdotool windowfocus --sync "$id"
  echo "$id"
}

press() {
  local title=$1
  shift
  focused_window "$title" >/dev/null
  xdotool key --delay 100 "$@"
}

# Waits for tav.exe to end, within 60 s, and puts its exit status in `status`.
await_end() {
  for _ in $(seq 1 600); do
    kill -0 "$tav_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$tav_pid" 2>/dev/null && fail "tav.exe did not end"
  status=0
  wait "$tav_pid" || status=$?
  tav_pid=""
}

console() { tr -d '\r' <"$work/console.txt"; }

# The screen, for a person to look at: $1 names the file beside the selection dialog's.
shot() { import -window root "$shots/$1.png"; }

# What control $1 of the selection dialog holds (a list: its selected entries' numbers); with
# END, the number of lines the control shows its text in up to END.
read_text() {
  "$wine" "$work/read_dialog_text.exe" "TAV Dialog" "$@" 2> >(grep -v "^wine:" >&2) | tr -d '\r'
}

work_dialog="^Select Any File in the Work Directory$"
report_dialog="^Select Output File \(rez\)$"
selection_dialog="^TAV Dialog$"

cd "$work"
# The compiler of the Windows build (cmake/mingw-w64.cmake).
x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -Wall -Wextra -Werror -static -o read_dialog_text.exe \
  "$root/tests/windows/read_dialog_text.cc" -lgdi32 -luser32
# The selection dialog's font, as its template names it.
dialog_font=$(sed -n 's/.*kSelectionDialogTitle, [0-9]*, [0-9]*, "\([^"]*\)", \([0-9]*\),.*/\1|\2/p' \
  "$root/src/dialogs/dialog_templates.cc")
[ -n "$dialog_font" ] || fail "the selection dialog's font is not in its template"
"$make_workdir" "wörk-дир" >/dev/null
cp -r "wörk-дир" partial
rm partial/el.unf
report="wörk-дир/tav.rez"

# 1. A whole run. In the selection dialog the focus starts on OK; four Tabs reach the ELEMENTS
# list (Cancel, start time, end time, ELEMENTS), the next one the NODES list. The example offers
# node 10 first.
start_tav "$(windows_path "$work/wörk-дир")"$'\r\n'
focused_window "$work_dialog" >/dev/null
shot work-directory-dialog
press "$work_dialog" Escape
focused_window "$report_dialog" >/dev/null
shot report-file-dialog
press "$report_dialog" Return
press "$selection_dialog" Tab Tab Tab Tab space Down Down space Tab space
import -window root "$screenshot"
# The information text: its lines without their padding, and TT shown within the first two.
tt=$("$linux_tav" info --workdir "wörk-дир" | sed -n 's/^TT  *//p')
info=$(read_text 1000)
[ "$(sed -n 2p <<<"$info")" = " Time Step DT = 0.01 up to time TT = $tt" ] ||
  fail "the information text's second line is not DT and TT: $info"
info_lines=$(read_text 1000 "TT = $tt" "${dialog_font%|*}" "${dialog_font#*|}")
[ "$info_lines" -le 2 ] || fail "the information text shows TT on line $info_lines"
xdotool key Return
await_end
[ "$status" = 0 ] || fail "the whole run ended with status $status"
"$linux_tav" --workdir "wörk-дир" --report linux.rez --nodes 10 --elements 1,3 >linux.out
[ -f "$report" ] || fail "the whole run wrote no report"
cmp linux.rez "$report" || fail "the report differs from the Linux batch report"
# The console lines agree but for the prompt, the line naming the report and the key prompt.
expected=$(printf ' Input Working Directory:'; grep -v 'rez$' linux.out; printf '\nPress any key\n')
[ "$(console | grep -v 'rez$')" = "$expected" ] || fail "the console lines differ from the batch run's"
# Nothing on standard error but Wine's own notes.
if grep -v '^wine:' "$work/errors.txt" >&2; then fail "the whole run wrote to standard error"; fi
echo "Under Wine: a whole run through the dialogs wrote the Linux batch report."

# 2. Cancel in the selection dialog (Tab from OK to Cancel, Space presses it).
rm "$report"
start_tav "$(windows_path "$work/wörk-дир")"$'\r\n'
press "$work_dialog" Escape
press "$report_dialog" Return
press "$selection_dialog" Tab space
await_end
[ "$status" = 0 ] || fail "Cancel in the selection dialog ended with status $status"
[ ! -e "$report" ] || fail "Cancel in the selection dialog left a report"
[ "$(console)" = " Input Working Directory:" ] || fail "Cancel in the selection dialog was not silent"
echo "Under Wine: Cancel in the selection dialog ends silently without a report."

# 3. A missing file: the message box; Retry (its default button) brings the work-directory
# dialog back, whose Esc then finds the console input at its end, which ends the run.
start_tav "$(windows_path "$work/partial")"$'\r\n'
press "$work_dialog" Escape
focused_window "^TAV Message$" >/dev/null
shot missing-file-message
press "^TAV Message$" Return
press "$work_dialog" Escape
await_end
[ "$status" = 0 ] || fail "the run after Retry ended with status $status"
[ "$(console | grep -o 'Input Working Directory:' | wc -l)" = 2 ] ||
  fail "Retry did not bring the work-directory dialog and its prompt back"
[ -z "$(ls partial/*.rez 2>/dev/null)" ] || fail "the run with a missing file left a report"
echo "Under Wine: a missing file brings the message box, and Retry the work-directory dialog."
# 4. A decimal comma in the start time (ELEMENTS entry 1 picked, then Shift+Tab twice back to
# the start time, whose text Tab selects): the message names the field and the text, and its
# Retry brings the selection dialog back, which Esc then cancels.
start_tav "$(windows_path "$work/wörk-дир")"$'\r\n'
press "$work_dialog" Escape
press "$report_dialog" Return
press "$selection_dialog" Tab Tab Tab Tab space shift+Tab shift+Tab 1 comma 5 Return
focused_window "^TAV: ERROR$" >/dev/null
message_shot="${screenshot%.png}-time-message.png"
import -window root "$message_shot"
xdotool key Return
press "$selection_dialog" Escape
await_end
[ "$status" = 0 ] || fail "the run after the time message ended with status $status"
[ ! -e "$report" ] || fail "a start time with a decimal comma left a report"
echo "Under Wine: a decimal comma in a time brings its message, and Retry the dialog."

# 5. Ranges by keys. ELEMENTS: Space on entry 3, two Shift+Down reach 5, Shift+Up gives 5 back.
# NODES: Ctrl+A selects every entry, again none, again every one; Space takes node 10 (the first
# offered) back, and Shift+Page Down takes back the page below it.
start_tav "$(windows_path "$work/wörk-дир")"$'\r\n'
press "$work_dialog" Escape
press "$report_dialog" Return
press "$selection_dialog" Tab Tab Tab Tab Down Down space shift+Down shift+Down shift+Up
[ "$(read_text 1003)" = "3,4" ] || fail "Shift ranges in ELEMENTS selected $(read_text 1003)"
[ "$(read_text 1103)" = "2 selected" ] || fail "ELEMENTS' count shows '$(read_text 1103)'"
xdotool key --delay 100 Tab ctrl+a
offered=$(read_text 1004 | tr ',' '\n' | wc -l)
[ "$(read_text 1104)" = "$offered selected" ] || fail "NODES' count after Ctrl+A: '$(read_text 1104)'"
xdotool key ctrl+a
[ -z "$(read_text 1004)" ] || fail "Ctrl+A again left nodes $(read_text 1004) selected"
xdotool key --delay 100 ctrl+a space shift+Next
nodes=$(read_text 1004)
first=${nodes%%,*}
[ "$nodes" = "$(seq -s, "$first" "$offered")" ] && [ "$first" -gt 2 ] ||
  fail "Space and Shift+Page Down after Ctrl+A left nodes $nodes"
[ "$(read_text 1104)" = "$((offered - first + 1)) selected" ] ||
  fail "NODES' count shows '$(read_text 1104)' for $nodes"
shot selection-dialog-ranges
xdotool key Return
# The progress monitor shows only while the run goes: its screenshot is taken if it is seen.
for _ in $(seq 1 200); do
  if xdotool search --onlyvisible --name "^Progress Monitor$" >/dev/null 2>&1; then
    shot progress-monitor
    break
  fi
  kill -0 "$tav_pid" 2>/dev/null || break
  sleep 0.05
done
await_end
[ "$status" = 0 ] || fail "the run with ranges ended with status $status"
"$linux_tav" --workdir "wörk-дир" --report linux-ranges.rez --elements 3,4 \
  --nodes "$((first + 9))-$((offered + 9))" >/dev/null
cmp linux-ranges.rez "$report" || fail "the report of the ranges differs from the Linux batch report"
echo "Under Wine: Shift ranges and Ctrl+A by keys, with their counts, wrote the batch report."

# 6. A run that ends on an error in a console of its own, as a double-click starts it: wineconsole
# gives it a console window, whose prompt takes the work directory; el.unf ends inside the
# window's steps. The message must stay until a key is pressed, and the report hold what the
# batch command's holds.
cp -r "wörk-дир" cut
rm -f cut/*.rez
truncate -s $(($(stat -c %s cut/el.unf) / 2)) cut/el.unf
batch_status=0
"$linux_tav" --workdir cut --report linux-cut.rez --elements 1 >/dev/null 2>&1 || batch_status=$?
[ "$batch_status" = 1 ] || fail "the batch run over a cut el.unf ended with status $batch_status"
"$wine" wineconsole "$windows_tav" >/dev/null 2>&1 &
tav_pid=$!
press "$work_dialog" Escape
# The console window takes the keys once the dialog has gone and given the focus back.
for _ in $(seq 1 100); do
  xdotool search --onlyvisible --name "$work_dialog" >/dev/null 2>&1 || break
  sleep 0.1
done
sleep 1
console_window=$(focused_window 'tav\.exe$')
xdotool type --delay 20 "$(windows_path "$work/cut")"
xdotool key Return
press "$report_dialog" Return
press "$selection_dialog" Tab Tab Tab Tab space Return
for _ in $(seq 1 600); do
  cmp -s linux-cut.rez cut/tav.rez && break
  kill -0 "$tav_pid" 2>/dev/null || break
  sleep 0.1
done
cmp linux-cut.rez cut/tav.rez || fail "the report of the run ended by the cut el.unf differs from the batch's"
sleep 2
kill -0 "$tav_pid" 2>/dev/null || fail "the run that ended on an error did not wait for a key"
shot fatal-error-console
xdotool windowfocus --sync "$console_window"
xdotool key x
await_end
[ "$status" = 1 ] || fail "the run that ended on an error ended with status $status"
echo "Under Wine: in a console of its own, a run that ends on an error waits for a key."
# 7. Ctrl+C before the report is opened ends the run at once, touching no file: at the prompt
# and in the selection dialog. await_end gives up when the run goes on waiting instead.
printf 'an earlier report' >"$report"
start_tav_waiting ""
press "$work_dialog" Escape
for _ in $(seq 1 600); do
  grep -q "Input Working Directory:" "$work/console.txt" && break
  sleep 0.1
done
kill -INT "$tav_pid"
await_end
[ "$status" = 130 ] || fail "Ctrl+C at the prompt ended the run with status $status"
kill "$feeder_pid"
start_tav_waiting "$(windows_path "$work/wörk-дир")"$'\r\n'
press "$work_dialog" Escape
press "$report_dialog" Return
focused_window "$selection_dialog" >/dev/null
kill -INT "$tav_pid"
await_end
[ "$status" = 130 ] || fail "Ctrl+C in the selection dialog ended the run with status $status"
kill "$feeder_pid"
[ "$(cat "$report")" = "an earlier report" ] || fail "Ctrl+C before the report changed $report"
echo "Under Wine: Ctrl+C at the prompt and in the selection dialog ends the run, touching no file."
# During a long run the monitor shows the steps and how to stop; Ctrl+C keeps whole steps.
"$make_workdir" --floors 1 --bays-x 1 --bays-y 1 --steps 200001 long >/dev/null
start_tav_waiting "$(windows_path "$work/long")"$'\r\n'
press "$work_dialog" Escape
press "$report_dialog" Return
press "$selection_dialog" Tab Tab Tab Tab ctrl+a Tab ctrl+a Return
focused_window "^Progress Monitor$" >/dev/null
monitor() { "$wine" "$work/read_dialog_text.exe" "Progress Monitor" "$1" 2>/dev/null | tr -d '\r'; }
note=$(monitor 1207)
steps=$(monitor 1107)
shot progress-monitor-texts
kill -INT "$tav_pid"
await_end
kill "$feeder_pid"
[ "$note" = "Ctrl+C in the console window stops the run; the report keeps the whole steps written." ] ||
  fail "the monitor's note on stopping reads '$note'"
grep -Eq '^Step [0-9]+ of 200000: [0-9]+ of 200001 steps \([0-9]+%\)$' <<<"$steps" ||
  fail "the monitor's steps read '$steps'"
[ "$status" = 130 ] || fail "Ctrl+C during the run ended it with status $status"
tail -c 2 long/tav.rez | od -c | grep -q '\\r  \\n' || fail "the interrupted report ends inside a line"
echo "Under Wine: the monitor shows '$steps', and Ctrl+C stops the run keeping whole steps."

# 8. Six-digit numbers: 102480 elements, whole in ELEMENTS, and each count on one line.
"$make_workdir" --floors 80 --bays-x 20 --bays-y 20 --steps 2 large >/dev/null
start_tav "$(windows_path "$work/large")"$'\r\n'
press "$work_dialog" Escape
press "$report_dialog" Return
press "$selection_dialog" Tab Tab Tab Tab ctrl+a
largest=$("$linux_tav" info --workdir large | sed -n 's/^Elements  *//p')
[ "$(read_text 1003 "$largest" "${dialog_font%|*}" "${dialog_font#*|}")" = whole ] ||
  fail "ELEMENTS cuts its largest number $largest"
[ "$(read_text 1103)" = "$largest selected" ] || fail "ELEMENTS' count shows '$(read_text 1103)'"
for count in 1103 1104; do
  [ "$(read_text "$count" selected "${dialog_font%|*}" "${dialog_font#*|}")" = 1 ] ||
    fail "the count $count does not show on one line"
done
shot selection-dialog-large
xdotool key Escape
await_end
echo "Under Wine: six-digit element numbers show whole, and the counts on one line."
echo "The dialogs as drawn: $shots/*.png"
