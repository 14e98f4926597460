#!/usr/bin/env bash
# Cross-builds the Windows programs (tav, make_workdir) with the MinGW-w64 compiler and warnings
# as errors, so that the Windows side of the platform layer compiles and links.
# tav.exe must need no DLLs but Windows' own. With --wine it also runs them under Wine: tav --help,
# the example's batch run from a work directory with a non-ASCII name, whose report must equal
# the Linux build's byte for byte, tav serve's answer that the server is Linux only, and the
# interactive run driven through its real dialogs (scripts/windows-dialogs.sh; a screenshot of
# each dialog is left in build-windows).
# Installs what is missing from Debian's packages. Usage: scripts/check-windows.sh [--wine]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
windows=build-windows
native=build-windows-native

source scripts/install-missing.sh

install_missing g++-mingw-w64-x86-64-posix cmake ninja-build
cmake -S . -B "$windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTAV_BUILD_TESTS=OFF -DTAV_WERROR=ON
cmake --build "$windows" -j2 --target tav make_workdir
echo "Windows build: $windows/src/driver/tav.exe $windows/tools/make_workdir/make_workdir.exe"
# One file to copy: the compiler's runtime is linked in, and only Windows' own DLLs are imported.
imports=$(x86_64-w64-mingw32-objdump -p "$windows/src/driver/tav.exe" | sed -n 's/^\s*DLL Name: //p')
foreign=$(grep -viE '^(kernel32|user32|gdi32|comctl32|comdlg32|advapi32|shell32|msvcrt|ucrtbase|api-ms-win-.*)\.dll$' <<<"$imports" || true)
if [ -n "$foreign" ]; then
  echo "tav.exe needs DLLs that Windows does not bring: $foreign" >&2
  exit 1
fi
[ "${1:-}" = "--wine" ] || exit 0

install_missing wine64 g++ xvfb xdotool imagemagick
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAV_BUILD_TESTS=OFF >/dev/null
cmake --build "$native" -j2 --target tav make_workdir
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
work=$(mktemp -d)
# The Wine server of the prefix may still write into it: end it and wait before removing it.
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  rm -rf "$work" 2>/dev/null || true
}
trap cleanup EXIT
export WINEPREFIX="$work/wine" WINEDEBUG=-all
linux_tav=$root/$native/src/driver/tav
windows_tav=$root/$windows/src/driver/tav.exe
selection=(--nodes 10,13,45 --elements 1,37,60 --start 4.0 --end 6.0)
cd "$work"
"$root/$native/tools/make_workdir/make_workdir" example >/dev/null
cp -r example "wörk-дир"

"$wine" "$windows_tav" --help 2> >(grep -v "^wine:" >&2) | tr -d '\r' >windows-help.txt
"$linux_tav" --help >linux-help.txt
cmp linux-help.txt windows-help.txt

"$linux_tav" --workdir example --report linux.rez "${selection[@]}" >linux.out
"$wine" "$windows_tav" --workdir "wörk-дир" --report "wörk-дир/отчёт.rez" "${selection[@]}" \
  2> >(grep -v "^wine:" >&2) | tr -d '\r' >windows.out
cmp linux.rez "wörk-дир/отчёт.rez"
# The console lines agree but for the line that names the report.
cmp <(grep -v 'rez$' linux.out) <(grep -v 'rez$' windows.out)
echo "Under Wine: the help and the example's report and console lines equal the Linux build's."

# Windows' files ignore letter case: one file named twice in other cases is refused (status 2),
# even before it exists, and a file already there keeps its bytes.
printf 'kept\n' >"wörk-дир/Twice.rez"
for second in "wörk-дир/TWICE.REZ" "wörk-дир/New.txt"; do
  first=$([ "$second" = "wörk-дир/New.txt" ] && echo "wörk-дир/new.TXT" || echo "wörk-дир/Twice.rez")
  status=0
  "$wine" "$windows_tav" --workdir "wörk-дир" --report "$first" --peaks "$second" \
    "${selection[@]}" >/dev/null 2>twice.err || status=$?
  if [ "$status" != 2 ] || ! grep -q "as well; give each output its own file" twice.err; then
    echo "under Wine, $first and $second were not refused as one file (status $status):" >&2
    cat twice.err >&2
    exit 1
  fi
done
[ "$(cat "wörk-дир/Twice.rez")" = kept ] && [ ! -e "wörk-дир/new.TXT" ] && [ ! -e "wörk-дир/New.txt" ]
echo "Under Wine: one file named twice in other letter cases is refused and nothing is touched."

# The server is the Linux program's alone: the Windows one says so and ends with status 1.
status=0
"$wine" "$windows_tav" serve --workdir example >serve.out 2>serve.err || status=$?
said=$(grep -v "^wine:" serve.err | tr -d '\r')
if [ "$status" != 1 ] || [ "$said" != "tav serve: the server is available in the Linux program only" ] ||
  [ -s serve.out ]; then
  echo "under Wine, tav serve did not say that it is Linux only (status $status):" >&2
  cat serve.out serve.err >&2
  exit 1
fi
echo "Under Wine: tav serve says that the server is Linux only, with status 1."

bash "$root/scripts/windows-dialogs.sh" "$windows_tav" "$linux_tav" \
  "$root/$native/tools/make_workdir/make_workdir" "$root/$windows/selection-dialog.png"
