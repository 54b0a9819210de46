#!/usr/bin/env bash
# Starts the program under Wine: on $DISPLAY when there is one, else on a
# private Xvfb whose screen is saved as a screenshot.
set -euo pipefail
build=$(realpath "${1:-build}")
top=$(cd "$(dirname "$0")/.." && pwd)

if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  loader=/usr/lib/wine/wine app="$top/dist/quenvar" tools="$build/win-i686" arch=win32
else
  # This kernel runs no 32-bit code: run the 64-bit build of the same sources.
  loader=/usr/lib/wine/wine64 app="$build/e2e-app-x86_64/quenvar" tools="$build/win-x86_64" arch=win64
fi

export WINEPREFIX="$build/run-prefix" WINEDEBUG=-all WINEARCH=$arch
run_dir="$build/run"
mkdir -p "$run_dir"
cp "$app"/* "$run_dir/"
# The relay client itself is not ours to ship: a stand-in that just waits.
[ -f "$run_dir/tor.exe" ] || cp "$tools/tor.exe" "$run_dir/"

xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 70 99); do
    [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
  done
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display
  sleep 1
fi
cleanup() {
  WINEPREFIX="$build/run-prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

bash "$top/tools/wine-prefix.sh" "$loader" "$WINEPREFIX"

(cd "$run_dir" && "$loader" quenvar.exe >/dev/null 2>&1) &
program=$!
if [ -n "$xvfb_pid" ]; then
  sleep 6
  shot="$build/run-screen.png"
  import -display "$DISPLAY" -window root "$shot"
  echo "no display: ran on a private Xvfb ($DISPLAY); screenshot of the screen: $shot"
  echo "the program keeps running there until you press Enter"
  read -r _ || true
else
  wait "$program" || true
fi
