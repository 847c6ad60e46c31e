#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# SignBeacon.exe under Wine against controllers that cardsim announces on loopback:
#   signbeacon-e2e-win.sh CARDSIM WINE_RUN PREFIX BIN_DIR OUT_DIR
# SignBeacon.exe, linked to our Panelcore.dll beside it in BIN_DIR, runs with
# Qt's windows platform plugin on a private Xvfb display, in a network
# namespace of its own with only loopback. Shown in turn:
#   - it starts on the port stored in Wine's registry and lives in Wine's
#     notification area; a click on its icon shows the window, empty;
#   - the controllers cardsim (a Linux program) announces to that port appear as
#     rows: the list differs from the empty one, and the names and MAC addresses
#     of cardsim's log are read back from the screenshot (OCR);
#   - a second start ends by itself; the first goes on, the registry untouched;
#   - "Setup" (keyboard: Alt, Return) sets another port and life cycle, "Apply"
#     restarts the table there (empty again); after "Exit?" "Yes" the registry
#     holds the new values (wine reg query);
#   - a start after a killed instance is the first instance again;
#   - under a Chinese (PRC) locale a name of GBK bytes reads as Chinese text.
# Exits 77 (skipped) without a namespace, cardsim or tesseract.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/lib/wine-session.sh"
command -v tesseract >/dev/null || { echo "skipped: tesseract is missing (scripts/setup-deps installs it)"; exit 77; }
ws_test_start "$0" "$@"
key='HKCU\Software\Orvane\ServerTable'
port=$(ws_free_udp_port)
new_port=$(ws_free_udp_port)
while [ "$new_port" = "$port" ]; do new_port=$(ws_free_udp_port); done
controllers=5
# "北京中文-01" in GBK, in hexadecimal for cardsim's command line (a Windows program's
# arguments go through its code page); the test reads back its Chinese part.
gbk_hex=b1b1bea9d6d0cec42d3031
gbk_text="北京中文"


stored_settings() {
  ws_run reg delete 'HKCU\Software\Orvane' /f >/dev/null 2>&1
  ws_run reg add "$key" /v UDPPort /t REG_SZ /d "$port" /f >/dev/null 2>&1 &&
    ws_run reg add "$key" /v LifeCycle /t REG_SZ /d 35 /f >/dev/null 2>&1
}
ws_check "the registry holds UDPPort=$port, LifeCycle=35" stored_settings || exit 1

# registry_value NAME: the text stored under the name in the key.
registry_value() {
  ws_run reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n && $2 == "REG_SZ" { print $3 }'
}

# start_beacon NAME LOCALE: SignBeacon.exe in that locale (Wine takes its
# locale from LC_ALL); WS_LAST_PID is the process.
start_beacon() {
  ws_wine "$1" LC_ALL="$2" LANG="$2" "$WS_BIN/SignBeacon.exe"
}

first=""
wid=""
# show_window PID: a click on the notification icon shows the monitor window.
show_window() {
  local pid=$1 icon=${2:-0}
  ws_tray_click "$icon" || ws_fail "no notification icon to click" || return 1
  wid=$(ws_window SignBeacon "$pid" 10) || return 1
}
first_start() {
  start_beacon signbeacon en_US.UTF-8
  first=$WS_LAST_PID
  # The first instance hides its window at once and lives in the notification area.
  ws_window "Wine System Tray" "" 30 >/dev/null || ws_fail "no notification icon appeared" || return 1
  ws_wait 10 bash -c "! xdotool search --onlyvisible --pid $first 2>/dev/null | grep -q ." ||
    ws_fail "the window stayed on screen" || return 1
  show_window "$first" || return 1
  ss -Hlun "sport = :$port" | grep -q . || ws_fail "nothing listens on UDP port $port" || return 1
  ws_shot "$wid" "$WS_OUT/signbeacon-empty.png"
}
ws_check "SignBeacon.exe starts in the notification area; its icon shows the empty window; the table listens on $port" \
  first_start || exit 1

ws_check "cardsim announces $controllers controllers to 127.0.0.1:$port" \
  ws_cardsim "$WS_CARDSIM" --announce "127.0.0.1:$port" --controllers "$controllers" --interval 500 || exit 1

rows_appear() {
  sleep 5  # two table refreshes after several announcement rounds
  ws_shot "$wid" "$WS_OUT/signbeacon.png" || return 1
  ws_geometry "$wid" || return 1
  local changed text name mac missing=""
  changed=$(ws_changed_pixels "$WS_OUT/signbeacon-empty.png" "$WS_OUT/signbeacon.png" "${WS_W}x$((WS_H - 60))+0+40")
  echo "         pixels of the list that changed since the empty table: ${changed:-0}"
  ((${changed:-0} > 500)) || ws_fail "the list looks as empty as before" || return 1
  text=$(ws_read_text "$WS_OUT/signbeacon.png")
  echo "$text" >"$WS_OUT/signbeacon.ocr.txt"
  while read -r name mac; do
    grep -qF -- "$name" <<<"$text" || missing+=" $name"
    grep -qF -- "$mac" <<<"$text" || missing+=" $mac"
  done < <(grep ' announce mac=' "$WS_CARDSIM_LOG" | tail -n "$controllers" |
    sed -E 's/.* mac=([^ ]+) name=([^ ]+) .*/\2 \1/')
  [ -z "$missing" ] || ws_fail "not read in the window:$missing (OCR text in signbeacon.ocr.txt)" || return 1
  grep -q "Items: $controllers" <<<"$text" || ws_fail "the status line does not read \"Items: $controllers\"" || return 1
}
ws_check "the announced controllers appear as rows, with their names and MAC addresses, and \"Items: $controllers\"" rows_appear

second_ends() {
  start_beacon signbeacon-second en_US.UTF-8
  local second=$WS_LAST_PID
  ws_wait 20 bash -c "! kill -0 $second 2>/dev/null" || ws_fail "the second SignBeacon.exe still runs" || return 1
  ws_alive "$first" || ws_fail "the first instance ended too" || return 1
  ws_find_window SignBeacon "$first" >/dev/null || ws_fail "the first instance's window went away" || return 1
  [ "$(registry_value UDPPort)" = "$port" ] && [ "$(registry_value LifeCycle)" = 35 ] ||
    ws_fail "the registry changed: UDPPort=$(registry_value UDPPort) LifeCycle=$(registry_value LifeCycle)" || return 1
}
ws_check "a second start ends by itself; the first instance goes on, the registry untouched" second_ends

# Setup: Alt puts the menu bar in keyboard mode, Return runs "Setup". In
# "Parameters" the focus starts on the port: select all, type; Tab to the life
# cycle; Return is "Apply" (the default button).
setup_dialog() {
  ws_keys "$wid" alt Return || return 1
  local dlg
  dlg=$(ws_window Parameters "$first" 10) || { ws_shot "$wid" "$WS_OUT/signbeacon-no-setup.png"; return 1; }
  ws_keys "$dlg" ctrl+a || return 1
  ws_type "$dlg" "$new_port" || return 1
  ws_keys "$dlg" Tab ctrl+a || return 1
  ws_type "$dlg" 20 || return 1
  ws_shot "$dlg" "$WS_OUT/signbeacon-parameters.png"
  ws_keys "$dlg" Return || return 1
  ws_window_gone "$dlg" || ws_fail "the dialog stayed open" || return 1
  wid=$(ws_window SignBeacon "$first" 10) || return 1
  ws_wait 10 bash -c "ss -Hlun 'sport = :$new_port' | grep -q ." || ws_fail "nothing listens on UDP port $new_port" || return 1
  ! ss -Hlun "sport = :$port" | grep -q . || ws_fail "the table still listens on $port" || return 1
  sleep 3
  ws_shot "$wid" "$WS_OUT/signbeacon-new-port.png" || return 1
  grep -q "Items: 0" <<<"$(ws_read_text "$WS_OUT/signbeacon-new-port.png")" ||
    ws_fail "the restarted table is not empty" || return 1
}
ws_check "Setup, port $new_port and life cycle 20, Apply: the table restarts on the new port, empty" setup_dialog

# Alt+F4 asks "Exit?"; the focus is on "Yes": Space. The window came back from
# the dialog without being made active again: a click on its caption first.
exit_saves() {
  ws_click "$wid" 100 5 || return 1
  ws_keys "$wid" alt+F4 || return 1
  local box
  box=$(ws_window "Exit?" "$first" 10) || return 1
  ws_shot "$box" "$WS_OUT/signbeacon-exit.png"
  ws_keys "$box" space || return 1
  ws_wait 15 bash -c "! kill -0 $first 2>/dev/null" || ws_fail "SignBeacon.exe still runs" || return 1
  local udp life
  udp=$(registry_value UDPPort)
  life=$(registry_value LifeCycle)
  echo "         wine reg query $key: UDPPort=$udp LifeCycle=$life"
  [ "$udp" = "$new_port" ] && [ "$life" = 20 ] || ws_fail "expected UDPPort=$new_port LifeCycle=20" || return 1
}
ws_check "Exit? Yes: SignBeacon.exe ends and the registry holds UDPPort=$new_port, LifeCycle=20" exit_saves

# start_resident NAME LOCALE: a start that must become the first instance: its
# server table listens on the stored port (a second instance makes no library
# call) and it is still running 5 s later (a second instance ends at once).
start_resident() {
  start_beacon "$1" "$2"
  local pid=$WS_LAST_PID
  ws_wait 20 bash -c "ss -Hlun 'sport = :$new_port' | grep -q ." ||
    ws_fail "$1: nothing listens on UDP port $new_port" || return 1
  sleep 5
  ws_alive "$pid" || ws_fail "$1 ended within 5 s (see $1.log)" || return 1
  first=$pid
}
kill_first() {
  kill -KILL "$first"
  wait "$first" 2>/dev/null
  first=""
}

killed_frees() {
  start_resident signbeacon-killed en_US.UTF-8 || return 1
  kill_first
  start_resident signbeacon-after-kill en_US.UTF-8 || return 1
}
ws_check "a start after a killed instance is the first instance again" killed_frees

# Ending the wineserver is Wine's log-off: every later start is a new session,
# and Wine gives the processes of a new session the same ids as before. A
# killed instance's lock file then names the id of the next start itself.
new_session_frees() {
  kill_first
  ws_wineserver_end
  start_resident signbeacon-session-1 zh_CN.UTF-8 || return 1
  kill_first
  ws_wineserver_end
  start_resident signbeacon-chinese zh_CN.UTF-8 || return 1
}
ws_check "after a killed instance and a new Wine session (same process ids), the start is the first instance" \
  new_session_frees || exit 1

# A controller named in GBK announces itself to the port now stored.
WS_CARDSIM_NAME=cardsim-gbk ws_check "cardsim announces a controller named \"${gbk_text}-01\" in GBK to 127.0.0.1:$new_port" \
  ws_cardsim "$WS_CARDSIM" --announce "127.0.0.1:$new_port" --controller "mac=02-00-00-00-00-09,name-hex=$gbk_hex,type=3" \
  --interval 500 || exit 1

gbk_name_reads() {
  show_window "$first" || return 1
  sleep 3
  ws_shot "$wid" "$WS_OUT/signbeacon-chinese.png" || return 1
  local text
  text=$(ws_read_text "$WS_OUT/signbeacon-chinese.png" chi_sim+eng)
  echo "$text" >"$WS_OUT/signbeacon-chinese.ocr.txt"
  grep -qF -- "$gbk_text" <<<"$text" || ws_fail "\"$gbk_text\" is not read in the window (OCR text in signbeacon-chinese.ocr.txt)" || return 1
  grep -qF "02-00-00-00-00-09" <<<"$text" || ws_fail "the controller's MAC is not read in the window" || return 1
}
ws_check "under zh_CN.UTF-8 the GBK name reads \"$gbk_text\"" gbk_name_reads

ws_test_end
