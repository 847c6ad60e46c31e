#!/bin/sh
# The end of a Windows session under Wine, on a private X display:
#   end-session-win.sh WINE_RUN PREFIX BIN_DIR
# `wineboot --end-session` asks every program whether the session may end
# (WM_QUERYENDSESSION) and ends it when all agree. Setcard agrees and ends;
# Timecast answers no, so the session stays and Timecast goes on. The prefix
# is the test's own and is removed at the end, as is everything made here.
set -u
wine_run=$1
prefix=$2
bin=$3

tmp=$(mktemp -d /tmp/kt-end-session-XXXXXX)
xvfb_pid=""
cleanup() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp" "$prefix"
}
trap cleanup EXIT

# A display nobody uses.
display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

mkdir -p "$tmp/app"
cp "$bin/Setcard.exe" "$bin/Timecast.exe" "$bin/Panelcore.dll" "$tmp/app/"
"$wine_run" "$prefix" --init || exit 1
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win32 DISPLAY=":$display"

# start PROGRAM CAPTION: starts the program and waits for its window.
start() {
  wine "$tmp/app/$1.exe" >"$tmp/$1.log" 2>&1 &
  for _ in $(seq 300); do
    if xdotool search --name "$2" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "FAILED: no window \"$2\" of $1 within 30 s"
  exit 1
}
# Wine shows a process under its bare program name, which other tests' runs
# share; a window on this test's own display belongs to this test.
running() { xdotool search --name "$1" >/dev/null 2>&1; }

bad=0
start Setcard "KT5200设置"
if wineboot --end-session; then
  sleep 2
  if running "KT5200设置"; then echo "FAILED: the session ended but Setcard still runs"; bad=1
  else echo "passed: Setcard agrees to the end of the session and ends"; fi
else
  echo "FAILED: the session did not end with only Setcard running"; bad=1
fi

start Timecast "KT5200 Clock Sync"
if wineboot --end-session; then
  echo "FAILED: the session ended although Timecast runs"; bad=1
else
  sleep 2
  if running "KT5200 Clock Sync"; then echo "passed: Timecast answers no, the session stays and Timecast goes on"
  else echo "FAILED: Timecast ended"; bad=1; fi
fi
exit $bad
