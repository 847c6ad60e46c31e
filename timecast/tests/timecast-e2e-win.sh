#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Timecast.exe under Wine sets a card's clock over the serial path:
#   timecast-e2e-win.sh CARDSIM WINE_RUN PREFIX BIN_DIR OUT_DIR
# cardsim (a Linux program) plays a card at 38400 bit/s on a pseudo-terminal
# that the prefix's COM2 reaches. Timecast.exe, with our Panelcore.dll beside it
# in BIN_DIR, runs with Qt's windows platform plugin on a private Xvfb display.
# Keys only, in the window's tab order (cbPort, cbBaud, ckSerial, edUDPPort,
# ckNet, cbPeriod): COM2, 38400, tick "Serial Port", pick the period 5分钟, which
# makes the next tick a sync. cardsim's log shows the clock set and the card's
# offset from the host's clock. "  Network" is never ticked, and the whole test
# runs in a network namespace of its own with only loopback. Then Alt+F4 sends
# the window to the notification area and the program goes on. Exits 77
# (skipped) without a namespace or without cardsim.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/lib/wine-session.sh"
ws_test_start "$0" "$@"
title="KT5200 Clock Sync"

ws_check "cardsim plays a card at 38400 bit/s, that the prefix's COM2 reaches" \
  ws_cards "$WS_CARDSIM" COM2:address=0,baud=38400 || exit 1
from=$(ws_log_lines)
ws_check "Timecast.exe shows its window \"$title\"" ws_program timecast "$WS_BIN/Timecast.exe" "$title" || exit 1
timecast_pid=$WS_PID
wid=$WS_WID

# Both paths are off at start: ticks go by and nothing reaches the card.
quiet_at_start() {
  sleep 3
  if ws_log_since "$from" 'COM2' >/dev/null; then
    ws_fail "the card heard: $(ws_log_since "$from" COM2 | head -n 1)"
    return 1
  fi
}
ws_check "with both paths off, three seconds of ticks send nothing" quiet_at_start

# The focus starts on cbPort: COM2 (Home Down); cbBaud: 38400 (Home Down Down);
# ckSerial: Space; over edUDPPort and ckNet to cbPeriod: 5分钟 (Home).
serial_sync() {
  local from line offset
  from=$(ws_log_lines)
  ws_keys "$wid" Home Down Tab Home Down Down Tab space Tab Tab Tab Home || return 1
  ws_shot "$wid" "$WS_OUT/timecast.png"
  ws_wait_log "$from" 'clock COM2 addr=0 offset_ms=' 15 ||
    ws_fail "cardsim saw no clock set on COM2 (log: $(ws_log_since "$from" . | tail -n 2 | tr '\n' ' '))" || return 1
  echo "         cardsim: $(ws_log_since "$from" 'card COM2 .*SET_CLOCK' | head -n 1 | cut -d' ' -f2-)"
  line=$(ws_log_since "$from" 'clock COM2 addr=0 offset_ms=' | head -n 1)
  echo "         cardsim: ${line#* }"
  offset=${line##*offset_ms=}
  offset=${offset%% *}
  # The library sends the local time of the moment; the card is set within a second.
  awk -v o="$offset" 'BEGIN { exit !(o > -1000 && o < 1000) }' ||
    ws_fail "the card's clock is $offset ms off the host's" || return 1
}
ws_check "Serial Port on COM2 at 38400, period 5分钟: the card's clock is set (cardsim's offset within 1 s)" serial_sync

# Alt+F4 is refused: the window hides, an icon shows in Wine's notification
# area, and the program (and its schedule) goes on.
hides_to_tray() {
  ! ws_find_window "Wine System Tray" >/dev/null || ws_fail "a notification icon showed before the close" || return 1
  ws_keys "$wid" alt+F4 || return 1
  ws_window_gone "$wid" || ws_fail "the window stayed on screen" || return 1
  ws_window "Wine System Tray" "" 10 >/dev/null || ws_fail "no notification icon showed" || return 1
  sleep 2
  ws_alive "$timecast_pid" || ws_fail "Timecast.exe ended" || return 1
}
ws_check "Alt+F4 hides the window to the notification area; Timecast.exe keeps running" hides_to_tray

ws_test_end
