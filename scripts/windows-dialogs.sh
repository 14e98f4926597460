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
#      selection dialog back.
# Screenshots of the selection dialog and of the time message are left at SCREENSHOT and beside
# it for a person to check the layout.
# Usage: scripts/windows-dialogs.sh WINDOWS_TAV LINUX_TAV MAKE_WORKDIR SCREENSHOT
set -euo pipefail
windows_tav=$1 linux_tav=$2 make_workdir=$3 screenshot=$4
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
work=$(mktemp -d)
export WINEPREFIX=${WINEPREFIX:-$work/wine} WINEDEBUG=-all
xvfb_pid="" tav_pid=""

cleanup() {
  [ -n "$tav_pid" ] && kill "$tav_pid" 2>/dev/null || true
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

work_dialog="^Select Any File in the Work Directory$"
report_dialog="^Select Output File \(rez\)$"
selection_dialog="^TAV Dialog$"

cd "$work"
"$make_workdir" "wörk-дир" >/dev/null
cp -r "wörk-дир" partial
rm partial/el.unf
report="wörk-дир/tav.rez"

# 1. A whole run. In the selection dialog the focus starts on OK; four Tabs reach the ELEMENTS
# list (Cancel, start time, end time, ELEMENTS), the next one the NODES list. The example offers
# node 10 first.
start_tav "$(windows_path "$work/wörk-дир")"$'\r\n'
press "$work_dialog" Escape
press "$report_dialog" Return
press "$selection_dialog" Tab Tab Tab Tab space Down Down space Tab space
import -window root "$screenshot"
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
echo "The selection dialog as drawn: $screenshot; the time message: $message_shot"
