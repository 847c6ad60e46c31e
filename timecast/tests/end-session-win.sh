#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The end of a Windows session under Wine, on a private X display:
#   end-session-win.sh CARDSIM WINE_RUN PREFIX BIN_DIR OUT_DIR
# `wineboot --end-session` asks every program of the prefix whether the session
# may end (WM_QUERYENDSESSION) and ends it when all agree. Setcard agrees and
# ends; Timecast answers no, so the session stays and Timecast goes on. The
# prefix is this test's own: the question goes to every program in it.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/lib/wine-session.sh"
ws_test_start "$0" "$@"

session_ends() { ws_run wineboot --end-session; }
session_stays() { ! ws_run wineboot --end-session; }

ws_check "Setcard.exe shows its window" ws_program setcard "$WS_BIN/Setcard.exe" "KT5200设置" || exit 1
setcard=$WS_WID
ws_check "with only Setcard running, the session may end" session_ends
ws_check "Setcard ends with the session" ws_window_gone "$setcard" 10

ws_check "Timecast.exe shows its window" ws_program timecast "$WS_BIN/Timecast.exe" "KT5200 Clock Sync" || exit 1
timecast_pid=$WS_PID
ws_check "with Timecast running, the session does not end" session_stays
sleep 2
ws_check "Timecast goes on (in the notification area, as after any close request)" ws_alive "$timecast_pid"
ws_test_end
