#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Setcard.exe under Wine against cardsim, driven from the keyboard:
#   setcard-e2e-win.sh CARDSIM WINE_RUN PREFIX BIN_DIR OUT_DIR
# cardsim (a Linux program) plays a card at address 3, 19200 bit/s on a
# pseudo-terminal that the prefix's COM1 reaches. Setcard.exe, with our
# Panelcore.dll beside it in BIN_DIR, runs with Qt's windows platform plugin on
# a private Xvfb display. Keys only, in the window's tab order (the tab bar,
# cbPort, cbBaud, cbTO, cbRetries, cbLEDNum, bnInit, btnSetSysConfig): connect
# at address 3 and 19200, set address 7 and 57600, connect again there. Every
# outcome is read from cardsim's log. Runs in a network namespace of its own;
# exits 77 (skipped) without one or without cardsim.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/lib/wine-session.sh"
ws_test_start "$0" "$@"
title="KT5200设置"

ws_check "cardsim plays a card at address 3, 19200 bit/s, that the prefix's COM1 reaches" \
  ws_cards "$WS_CARDSIM" COM1:address=3,baud=19200 || exit 1
ws_check "Setcard.exe shows its window \"$title\"" ws_program setcard "$WS_BIN/Setcard.exe" "$title" || exit 1
setcard_pid=$WS_PID
wid=$WS_WID

# no_box: no window of Setcard's but the main one shows within 2 s (a message box
# would mean the connect failed).
other_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$setcard_pid" 2>/dev/null); do
    [ "$id" = "$wid" ] || { echo "$id"; return 0; }
  done
  return 1
}
no_box() {
  local box
  if box=$(ws_wait 2 other_window); then
    ws_shot "$box" "$WS_OUT/setcard-unexpected-box.png"
    ws_fail "a message box \"$(xdotool getwindowname "$box")\" showed"
    return 1
  fi
}

# Connect: focus starts on the page control's tab; Tab to cbPort (COM1: Home),
# cbBaud (19200: Home Down), over cbTO and cbRetries to cbLEDNum (3: Home Down x3),
# to bnInit (Space).
connect_at_3() {
  local from
  from=$(ws_log_lines)
  ws_keys "$wid" Tab Home Tab Home Down Tab Tab Tab Home Down Down Down Tab space || return 1
  ws_wait_log "$from" 'card COM1 addr=3 GET_CLOCK -> answered' 15 ||
    ws_fail "cardsim's card answered no clock read at address 3 (log: $(ws_log_since "$from" COM1 | tail -n 2 | tr '\n' ' '))" ||
    return 1
  no_box
}
ws_check "Connect at COM1, 19200 bit/s, address 3: the card answers the clock read" connect_at_3 || exit 1

# Set: once connected, bnInit is disabled and the focus is back on the tab. Tab
# to cbBaud (57600: Home Down x3), over cbTO and cbRetries to cbLEDNum (7), then
# to btnSetSysConfig (bnInit is skipped while disabled), Space; the box "成功"
# answered with Return.
set_7_57600() {
  local from box config
  from=$(ws_log_lines)
  ws_keys "$wid" Tab Tab Home Down Down Down Tab Tab Tab Home Down Down Down Down Down Down Down Tab space || return 1
  box=$(ws_window "成功" "$setcard_pid" 15) || { ws_shot "$wid" "$WS_OUT/setcard-no-box.png"; return 1; }
  ws_shot "$box" "$WS_OUT/setcard-set-box.png"
  ws_keys "$box" Return || return 1
  ws_window_gone "$box" || ws_fail "the box \"成功\" stayed open" || return 1
  ws_wait_log "$from" 'card COM1 CONFIG ' 5 || ws_fail "cardsim saw no configuration write" || return 1
  config=$(ws_log_since "$from" 'card COM1 CONFIG ' | tail -n 1)
  echo "         cardsim: ${config#* }"
  [[ "$config" == *"address=7 baud=57600"* ]] || ws_fail "the card took $config" || return 1
}
ws_check "Set address 7 and 57600 bit/s: cardsim's card takes the new settings" set_7_57600 || exit 1

# Connect again: bnInit is enabled again, the lists show 57600 and 7; Tab x6 to
# bnInit, Space. The card answers only at its own rate and address.
connect_at_7() {
  local from
  from=$(ws_log_lines)
  ws_keys "$wid" Tab Tab Tab Tab Tab Tab space || return 1
  ws_wait_log "$from" 'card COM1 addr=7 GET_CLOCK -> answered' 15 ||
    ws_fail "no clock read answered at address 7 (log: $(ws_log_since "$from" COM1 | tail -n 2 | tr '\n' ' '))" ||
    return 1
  no_box || return 1
  ws_shot "$wid" "$WS_OUT/setcard.png"
}
ws_check "Connect again at 57600 bit/s, address 7: the card answers there" connect_at_7

# Alt+F4 closes the window, and closing the main window ends the program.
close_ends() {
  ws_keys "$wid" alt+F4 || return 1
  ws_wait 15 bash -c "! kill -0 $setcard_pid 2>/dev/null" || ws_fail "Setcard.exe still runs" || return 1
}
ws_check "Alt+F4 closes the window and Setcard.exe ends" close_ends

ws_test_end
