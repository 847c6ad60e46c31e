# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# A session of Windows programs under Wine beside cardsim, for the end-to-end
# tests of the win32 build and for scripts/demo --windows. Sourced by bash:
#
#   . scripts/lib/wine-session.sh
#   ws_begin WORKDIR                  logs and pid list of this session
#   ws_private_network "$0" "$@"      re-run the caller in a network namespace with only lo
#   ws_xvfb                           a private X server on a free display; exports DISPLAY
#   ws_prefix WINE_RUN PREFIX         a Wine prefix (made once, under wine-run's lock)
#   ws_cardsim CARDSIM ARG...         cardsim (or cardsim.exe in the prefix) in the background, until it is ready
#   ws_com_links PORTS_DIR COMn...    the prefix's COMn reach cardsim's pseudo-terminals
#   ws_wine NAME PROGRAM.exe ARG...   a Windows program on the session's display
#   ws_window TITLE [PID] [SECONDS]   waits for a visible window; prints its id
#   ws_keys ID KEY...                 keystrokes into that window, as a person types them
#   ws_end                            stops everything in reverse order
#
# Everything the session starts is recorded and stopped by ws_end (call it from
# an EXIT trap); nothing else is touched. Functions return non-zero on failure
# and leave a reason in WS_WHY.

WS_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WS_DIR=""
WS_WHY=""
WS_STARTED=()   # "pid name", in start order
WS_LAST_PID=""
WS_PREFIX=""
WS_WINE_RUN=""
WS_COMS=()      # COMn values this session set in the prefix
WS_CARDSIM_LOG=""
WS_INTERRUPT=() # pids that ws_stop asks to end with SIGINT first (cardsim.exe)

ws_fail() {
  WS_WHY="$*"
  return 1
}

# ws_begin WORKDIR: the folder for the session's logs (made if missing).
ws_begin() {
  WS_DIR=$1
  mkdir -p "$WS_DIR" || return 1
  WS_STARTED=()
  WS_INTERRUPT=()
}

ws_log() { echo "$WS_DIR/$1.log"; }

# ws_wait SECONDS COMMAND...: true as soon as COMMAND succeeds, false after SECONDS.
ws_wait() {
  local deadline=$((SECONDS + $1))
  shift
  while ((SECONDS < deadline)); do
    "$@" && return 0
    sleep 0.2
  done
  "$@"
}

ws_alive() { kill -0 "$1" 2>/dev/null; }

# ws_start NAME COMMAND...: COMMAND in the background, its output in NAME.log.
ws_start() {
  local name=$1
  shift
  "$@" >"$(ws_log "$name")" 2>&1 &
  WS_LAST_PID=$!
  WS_STARTED+=("$WS_LAST_PID $name")
}

# ws_child PID: PID is still a child of this shell (not a process that took
# over the number after ours had ended and been reaped).
ws_child() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  set -- $stat
  [ "$2" = "$BASHPID" ]
}

# ws_stop PID: ends one process this session started (SIGINT first for a
# cardsim.exe, so that it cleans up; TERM, then KILL after 5 s).
ws_stop() {
  local pid=$1
  if [[ " ${WS_INTERRUPT[*]} " == *" $pid "* ]] && ws_child "$pid"; then
    kill -INT "$pid" 2>/dev/null
    ws_wait 5 bash -c "! kill -0 $pid 2>/dev/null"
  fi
  if ws_child "$pid"; then
    kill -TERM "$pid" 2>/dev/null
    ws_wait 5 bash -c "! kill -0 $pid 2>/dev/null" || { ws_child "$pid" && kill -KILL "$pid" 2>/dev/null; }
  fi
  wait "$pid" 2>/dev/null
  return 0
}

# ws_end: stops what the session started, newest first, then the prefix's
# wineserver (and with it every Windows process of the prefix), and takes the
# COMn entries out of the prefix again.
ws_end() {
  local i entry
  for ((i = ${#WS_STARTED[@]} - 1; i >= 0; i--)); do
    entry=${WS_STARTED[i]}
    [ "${entry#* }" = Xvfb ] && continue
    ws_stop "${entry%% *}"
  done
  if [ -n "$WS_PREFIX" ]; then
    ws_wineserver_end
    if ((${#WS_COMS[@]})); then
      # The entries were this session's own: the prefix keeps no stale device.
      local com
      for com in "${WS_COMS[@]}"; do
        ws_run reg delete 'HKLM\Software\Wine\Ports' /v "$com" /f >/dev/null 2>&1
      done
      ws_wineserver_end
      for com in "${WS_COMS[@]}"; do rm -f "$WS_PREFIX/dosdevices/${com,,}"; done
    fi
  fi
  WS_COMS=()
  for ((i = ${#WS_STARTED[@]} - 1; i >= 0; i--)); do
    entry=${WS_STARTED[i]}
    [ "${entry#* }" = Xvfb ] && ws_stop "${entry%% *}"
  done
  WS_STARTED=()
  WS_INTERRUPT=()
}

# ws_wineserver_end: ends the prefix's resident process, its wineserver and
# every Windows process of the prefix with it, and waits until they are gone
# (wine-run --stop). The next Windows command of the session starts the
# resident again, on the session's display.
ws_wineserver_end() {
  if [ -n "$WS_WINE_RUN" ]; then
    "$WS_WINE_RUN" "$WS_PREFIX" --stop
  else
    WINEPREFIX=$WS_PREFIX wineserver -k 2>/dev/null
    WINEPREFIX=$WS_PREFIX wineserver -w 2>/dev/null
  fi
  return 0
}

# ws_programs_end: waits until no Windows program of the prefix is left but
# the resident and Wine's own processes (wine-run --wait).
ws_programs_end() { "$WS_WINE_RUN" "$WS_PREFIX" --wait; }

# ws_private_network SCRIPT ARG...: re-runs SCRIPT inside a network namespace of
# its own whose only interface is loopback, so that nothing any program sends
# can leave the machine. Returns (without re-running) when already inside one;
# returns 77 when no namespace can be made.
ws_private_network() {
  if [ -n "${KT_WS_IN_NETNS:-}" ]; then
    ip link set lo up 2>/dev/null || ws_fail "could not bring loopback up" || return 1
    local links
    links=$(ip -o link show | awk -F': ' '{print $2}' | paste -sd ' ')
    [ "$links" = "lo" ] || ws_fail "the network namespace has more than loopback: $links" || return 1
    return 0
  fi
  command -v unshare >/dev/null || ws_fail "unshare (util-linux) is missing" || return 77
  export KT_WS_IN_NETNS=1
  if [ "$(id -u)" = 0 ]; then
    unshare --net true 2>/dev/null || ws_fail "cannot make a network namespace" || return 77
    exec unshare --net -- "$@"
  fi
  unshare --user --map-root-user --net true 2>/dev/null || ws_fail "cannot make a network namespace" || return 77
  exec unshare --user --map-root-user --net -- "$@"
}

# ws_need TOOL...: exits 77 (CTest: skipped), naming what is missing, when a
# program the test runs is not installed; a test never fails for want of one.
ws_need() {
  local tool missing=""
  for tool in "$@"; do command -v "$tool" >/dev/null || missing="$missing $tool"; done
  [ -z "$missing" ] || { echo "skipped: not installed:$missing (scripts/setup-deps installs them)"; exit 77; }
}

# ws_need_cardsim CARDSIM: exits 77 (CTest: skipped) when the build has no
# cardsim for this machine at CARDSIM.
ws_need_cardsim() {
  [ -x "$1" ] || { echo "skipped: no cardsim for this machine at $1"; exit 77; }
}

# ws_xvfb [WxHxD]: Xvfb on a display number of its own (platform/testing/xvfb-unique);
# exports DISPLAY.
ws_xvfb() {
  local screen=${1:-1024x768x24} numfile="$WS_DIR/display"
  command -v Xvfb >/dev/null || ws_fail "Xvfb is missing (scripts/setup-deps installs it)" || return 1
  unset DBUS_SESSION_BUS_ADDRESS XAUTHORITY WAYLAND_DISPLAY
  : >"$numfile"
  "$WS_ROOT/platform/testing/xvfb-unique" -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset \
    3>"$numfile" >"$(ws_log xvfb)" 2>&1 &
  WS_STARTED+=("$! Xvfb")
  local xpid=$!
  ws_wait 15 test -s "$numfile" || ws_fail "Xvfb did not start (see $(ws_log xvfb))" || return 1
  DISPLAY=":$(tr -dc 0-9 <"$numfile")"
  export DISPLAY
  ws_wait 10 xdpyinfo >/dev/null 2>&1 || ws_fail "Xvfb display $DISPLAY does not answer" || return 1
  ws_alive "$xpid" || ws_fail "Xvfb exited" || return 1
}

# ws_prefix WINE_RUN PREFIX: the prefix the session's programs run in. It is
# made on first use (wine-run creates it under a lock); a wineserver left from
# an earlier session of the same prefix is ended first. The session's first
# Windows command starts the prefix's resident process (see cmake/wine-run) on
# the session's display, detached from every stream of the session's, so that
# Wine's services and desktop process start from it and hold no pipe of ours.
ws_prefix() {
  WS_WINE_RUN=$1
  WS_PREFIX=$2
  case "$WS_PREFIX" in /*) ;; *) WS_PREFIX=$(pwd)/$WS_PREFIX ;; esac
  "$WS_WINE_RUN" "$WS_PREFIX" --init || ws_fail "could not make the Wine prefix $WS_PREFIX" || return 1
  ws_wineserver_end
}

# ws_run COMMAND...: a Windows command in the prefix, in the foreground (reg, ...).
# It gets the session's display as well: the first process of a wineserver
# starts Wine's desktop process (which holds the notification area) on its own
# display, and every later program of the session shares it.
ws_run() { WINE_RUN_DISPLAY="${DISPLAY:-}" ws_windows_env "$WS_WINE_RUN" "$WS_PREFIX" "$@"; }

# ws_exec_windows PROGRAM.exe ARG...: the program in the session's prefix as this
# very process (from ws_start, the recorded pid is the Windows process's own).
ws_exec_windows() { WINE_RUN_DISPLAY="${DISPLAY:-}" ws_windows_env exec "$WS_WINE_RUN" "$WS_PREFIX" "$@"; }
# ws_winpath PATH: an absolute Unix path as a Windows program under Wine names it (Z:\...).
ws_winpath() { printf 'Z:%s' "${1//\//\\}"; }
# ws_windows_env COMMAND...: runs the command with $PANELCORE_PORTS, when it is a Unix path, in
# the form a Windows program reads it (Panelcore.dll and cardsim.exe look for the map there).
ws_windows_env() {
  case "${PANELCORE_PORTS:-}" in
    /*) PANELCORE_PORTS=$(ws_winpath "$PANELCORE_PORTS") "$@" ;;
    *) "$@" ;;
  esac
}

# ws_cardsim CARDSIM ARG...: starts cardsim and waits for "ready". Its log is
# cardsim.log, or NAME.log with WS_CARDSIM_NAME=NAME; the ws_log_* functions
# read the log of the cardsim started last.
ws_cardsim() {
  local cardsim=$1 name=${WS_CARDSIM_NAME:-cardsim}
  shift
  [ -x "$cardsim" ] || ws_fail "no cardsim for this machine at $cardsim" || return 1
  if [[ "$cardsim" == *.exe ]]; then
    # cardsim.exe runs in the session's prefix; its folders go in the form Windows names them.
    local args=() arg prev=""
    for arg in "$@"; do
      case "$prev" in --ports | --dump-pictures) args+=("$(ws_winpath "$arg")") ;; *) args+=("$arg") ;; esac
      prev=$arg
    done
    ws_start "$name" ws_exec_windows "$cardsim" "${args[@]}"
    # Wine passes SIGINT on as Ctrl+C, on which cardsim.exe removes its map entries and ends.
    WS_INTERRUPT+=("$WS_LAST_PID")
  else
    ws_start "$name" "$cardsim" "$@"
  fi
  WS_CARDSIM_LOG=$(ws_log "$name")
  local pid=$WS_LAST_PID
  ws_wait 15 grep -qx ready "$WS_CARDSIM_LOG" ||
    ws_fail "cardsim did not get ready: $(tail -n 3 "$WS_CARDSIM_LOG" | tr '\n' ' ')" || return 1
  ws_alive "$pid" || ws_fail "cardsim exited" || return 1
}

# Lines of cardsim's log: how many so far; those after line FROM matching a pattern;
# waiting up to SECONDS for such a line.
ws_log_lines() { wc -l <"$WS_CARDSIM_LOG" 2>/dev/null || echo 0; }
ws_log_since() { tail -n +"$(($1 + 1))" "$WS_CARDSIM_LOG" 2>/dev/null | grep -E -- "$2"; }
ws_wait_log() { ws_wait "$3" ws_log_since "$1" "$2" >/dev/null; }

# ws_com_links PORTS_DIR COMn...: each COMn of the prefix reaches the device that
# cardsim's link PORTS_DIR/COMn points at. Wine's mount manager gives the host's
# own serial devices the first COM numbers at every start of the prefix unless
# HKLM\Software\Wine\Ports names a device for the number, so the entry is made
# there and the dosdevices link with it.
ws_com_links() {
  local ports=$1 com dev
  shift
  for com in "$@"; do
    dev=$(readlink "$ports/$com") || ws_fail "no link $ports/$com" || return 1
    ws_run reg add 'HKLM\Software\Wine\Ports' /v "$com" /t REG_SZ /d "$dev" /f >/dev/null 2>&1 ||
      ws_fail "could not name $dev for $com in the prefix's registry" || return 1
    WS_COMS+=("$com")
  done
  # A running prefix takes the links at once; its next start makes them from the registry.
  for com in "$@"; do
    ln -sfn "$(readlink "$ports/$com")" "$WS_PREFIX/dosdevices/${com,,}"
  done
}

# ws_cards CARDSIM CARD... [-- ARG...]: cardsim with serial cards (--card
# COMn:SETTINGS each, and further options after --) in $PANELCORE_PORTS, and the
# prefix's COMn reaching them: through the map entries of cardsim.exe, or the
# prefix's COMn links at a Linux cardsim's pseudo-terminals.
ws_cards() {
  local cardsim=$1 args=() coms=()
  shift
  while (($#)) && [ "$1" != -- ]; do
    args+=(--card "$1")
    coms+=("${1%%:*}")
    shift
  done
  [ "${1:-}" = -- ] && shift
  ws_cardsim "$cardsim" --ports "$PANELCORE_PORTS" "${args[@]}" "$@" || return 1
  [[ "$cardsim" == *.exe ]] && return 0
  ws_com_links "$PANELCORE_PORTS" "${coms[@]}"
}

# ws_wine_command [VAR=VALUE...] PROGRAM.exe ARG...: runs the program in the
# session's prefix on the session's display, in the foreground, with the
# variables given (LC_ALL=zh_CN.UTF-8: Wine takes its locale from them); the
# process becomes the Windows process. Qt's windows platform plugin draws the
# windows; Wine passes WINEQT_* on to the program as QT_*.
ws_wine_command() {
  local vars=()
  while [[ "${1:-}" == *=* ]]; do
    vars+=("$1")
    shift
  done
  ws_windows_env exec env -u QT_QPA_FONTDIR QT_QPA_PLATFORM=windows WINE_RUN_DISPLAY="$DISPLAY" "${vars[@]}" \
    "$WS_WINE_RUN" "$WS_PREFIX" "$@"
}
# ws_wine NAME [VAR=VALUE...] PROGRAM.exe ARG...: the same in the background
# (log NAME.log); WS_LAST_PID is the program's process.
ws_wine() {
  local name=$1
  shift
  ws_start "$name" ws_wine_command "$@"
}

# ws_program NAME PROGRAM.exe TITLE: starts the program and waits for its
# window; sets WS_PID (the process) and WS_WID (the window), and keeps a
# picture of the window as it opened in NAME-start.png.
ws_program() {
  ws_wine "$1" "$2"
  WS_PID=$WS_LAST_PID
  WS_WID=$(ws_window "$3" "$WS_PID" 30) || ws_fail "no window \"$3\" of $2 appeared" || return 1
  ws_shot "$WS_WID" "$WS_DIR/$1-start.png"
}

# ws_window TITLE [PID] [SECONDS]: the id of a visible top-level window with
# exactly that title (of process PID when given), waiting up to SECONDS (20).
ws_find_window() {
  local title=$1 pid=${2:-} id
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$title" ] || continue
    if [ -n "$pid" ] && [ "$(xdotool getwindowpid "$id" 2>/dev/null)" != "$pid" ]; then continue; fi
    echo "$id"
    return 0
  done
  return 1
}
ws_window() {
  ws_wait "${3:-20}" ws_find_window "$1" "${2:-}" >/dev/null || ws_fail "no window \"$1\" appeared" || return 1
  ws_find_window "$1" "${2:-}"
}
# ws_window_gone ID [SECONDS]: waits until the window is no longer shown.
ws_window_gone() {
  ws_wait "${2:-10}" bash -c "! xdotool search --onlyvisible --name . 2>/dev/null | grep -qx $1"
}

# ws_keys ID KEY...: gives the window the keyboard and types the keys (xdotool
# names: Tab, shift+Tab, Home, Down, space, Return, ctrl+a, 4, ...), as a person
# at the keyboard would, a short pause after each.
ws_keys() {
  local id=$1 key
  shift
  xdotool windowfocus --sync "$id" 2>/dev/null || ws_fail "cannot give window $id the keyboard" || return 1
  for key in "$@"; do
    xdotool key --clearmodifiers "$key" || return 1
    sleep 0.08
  done
  sleep 0.3
}
# ws_click ID X Y: a left click at X,Y of the window. Under Wine with no window
# manager the keyboard goes to the window Wine made active, which a click does
# (giving the X focus alone does not): after a dialog has closed, a person
# clicks the window to type into it again.
ws_click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1 || ws_fail "cannot click window $1" || return 1
  sleep 0.3
}

# ws_type ID TEXT: types a text into the focused control of the window.
ws_type() {
  xdotool windowfocus --sync "$1" 2>/dev/null || ws_fail "cannot give window $1 the keyboard" || return 1
  xdotool type --delay 60 "$2"
  sleep 0.3
}

# ws_geometry ID: sets WS_X WS_Y WS_W WS_H from the window's place and size.
ws_geometry() {
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  WS_X=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
  WS_Y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
  WS_W=$(awk '/^ *Width:/ {print $NF}' <<<"$info")
  WS_H=$(awk '/^ *Height:/ {print $NF}' <<<"$info")
  [ -n "$WS_X" ] && [ -n "$WS_W" ]
}

# ws_shot ID FILE.png: a picture of the window (after it has had time to paint).
ws_shot() {
  sleep 0.5
  import -window "$1" "png:$2" 2>>"$(ws_log import)" || ws_fail "no picture of window $1" || return 1
}

# ws_changed_pixels A.png B.png GEOMETRY: how many pixels of the region differ.
ws_changed_pixels() {
  compare -metric AE -extract "$3" "$1" "$2" null: 2>&1 | tr -dc 0-9
}

# ws_read_text FILE.png [LANGUAGES]: the text in a picture, read by OCR
# (tesseract; eng unless LANGUAGES says e.g. chi_sim+eng), from copies two,
# two and a half and three times the size, one reading after the other. Wine
# draws Tahoma from its bitmap strikes, without smoothing, and OCR misreads a
# glyph of such text at one scale or another (5 as S), never the same one at
# all three; a text counts as shown when one of the readings holds it.
# Tesseract runs on one thread: its OpenMP threads spin against each other on a
# busy machine (one reading took 3 minutes at a load of 38, under a second on
# one thread).
ws_read_text() {
  command -v tesseract >/dev/null || ws_fail "tesseract is missing (scripts/setup-deps installs it)" || return 1
  local big="${1%.png}.big.png" scale
  for scale in 200% 250% 300%; do
    convert "$1" -resize "$scale" -colorspace gray "$big" || return 1
    OMP_THREAD_LIMIT=1 tesseract "$big" - --psm 6 -l "${2:-eng}" 2>/dev/null
  done
  rm -f "$big"
}

# ws_tray_click [N]: a left click on icon N (0, the first, unless given) of
# Wine's own notification area, the "Wine System Tray" window that Wine shows
# while the desktop has none and an icon is there.
ws_tray_click() {
  local tray
  tray=$(ws_window "Wine System Tray" "" 10) || return 1
  ws_geometry "$tray" || return 1
  # The icons sit in a row, each a square as high as the window.
  xdotool mousemove --window "$tray" $((WS_H * ${1:-0} + WS_H / 2)) $((WS_H / 2)) click 1 || return 1
  sleep 0.3
}

# ws_free_udp_port: a UDP port below the kernel's ephemeral range, free a moment ago.
ws_free_udp_port() {
  local p
  while :; do
    p=$((20000 + $(od -An -N2 -tu2 /dev/urandom) % 10000))
    if ! ss -Hlun "sport = :$p" 2>/dev/null | grep -q .; then
      echo "$p"
      return
    fi
  done
}

# ws_test_enter SCRIPT ARG...: the start of an end-to-end test script called as
#   SCRIPT CARDSIM WINE_RUN PREFIX BIN_DIR OUT_DIR
# Sets WS_CARDSIM, WS_BIN and WS_OUT; exits 77 (skipped) without cardsim or a
# network namespace; re-runs the script in its namespace; then the cleanup
# trap and the output folder. ws_test_start does the same and then makes a
# private X server and the prefix.
ws_test_enter() {
  local script=$1
  shift
  [ $# -eq 5 ] || { echo "usage: $script CARDSIM WINE_RUN PREFIX BIN_DIR OUT_DIR" >&2; exit 2; }
  WS_CARDSIM=$1 WS_BIN=$(cd "$4" && pwd) WS_OUT=$5
  ws_need_cardsim "$WS_CARDSIM"
  ws_private_network "$script" "$@"
  case $? in
    0) ;;
    77) echo "skipped: $WS_WHY"; exit 77 ;;
    *) echo "FAILED: $WS_WHY"; exit 1 ;;
  esac
  trap ws_test_cleanup EXIT
  trap 'exit 1' INT TERM
  ws_test_begin "$WS_OUT" || exit 1
}
ws_test_start() {
  ws_test_enter "$@"
  ws_need Xvfb xdpyinfo xdotool import
  ws_check "private X server" ws_xvfb || exit 1
  ws_check "Wine prefix $4" ws_prefix "$3" "$4" || exit 1
}

# For the test scripts: ws_test_begin OUT names the output folder (screenshots
# and logs; files of an earlier run are removed) and makes the session's
# temporary folder WS_TMP with its own XDG_RUNTIME_DIR, XDG_CONFIG_HOME and
# PANELCORE_PORTS. ws_check WHAT COMMAND... runs one check and reports it;
# ws_test_end prints the outcome and gives the exit status.
WS_FAILED=0
WS_TMP=""
ws_test_begin() {
  local out=$1
  mkdir -p "$out" || return 1
  rm -f "$out"/*.png "$out"/*.log "$out"/display
  ws_begin "$out"
  WS_TMP=$(mktemp -d "${TMPDIR:-/tmp}/kt-wine-e2e.XXXXXX") || return 1
  mkdir -p "$WS_TMP/runtime" "$WS_TMP/config" "$WS_TMP/ports"
  chmod 700 "$WS_TMP/runtime"
  export XDG_RUNTIME_DIR="$WS_TMP/runtime" XDG_CONFIG_HOME="$WS_TMP/config" PANELCORE_PORTS="$WS_TMP/ports"
}
ws_check() {
  local what=$1
  shift
  WS_WHY=""
  if "$@"; then
    echo "ok       $what"
    return 0
  fi
  WS_FAILED=$((WS_FAILED + 1))
  echo "FAILED   $what${WS_WHY:+: $WS_WHY}"
  # The whole screen at that moment, for the one who reads the failure.
  [ -n "${DISPLAY:-}" ] && import -window root "png:$WS_DIR/screen-at-failure-$WS_FAILED.png" 2>/dev/null
  return 1
}
ws_test_cleanup() {
  ws_end
  [ -n "$WS_TMP" ] && rm -rf "$WS_TMP"
  WS_TMP=""
}
ws_test_end() {
  if [ "$WS_FAILED" -ne 0 ]; then
    echo "--- $WS_FAILED check(s) failed; screenshots and logs in $WS_DIR"
    [ -n "$WS_CARDSIM_LOG" ] && { echo "--- end of cardsim's log"; tail -n 25 "$WS_CARDSIM_LOG"; }
    return 1
  fi
  echo "--- every check passed; screenshots and logs in $WS_DIR"
}
