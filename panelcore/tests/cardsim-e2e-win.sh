#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Runs the Windows end-to-end program under Wine against cardsim on Linux:
#   cardsim-e2e-win.sh CARDSIM WINE_RUN PREFIX PROGRAM.exe [pty|rfc2217]
# cardsim plays a card on a pseudo-terminal, one card with a fault on each
# further line (the rows of $faults: COM number, cardsim fault, what a clock
# read and a configuration read must give), a UDP card clock and three
# announcing controllers, all on 127.0.0.1. The prefix's dosdevices links comN
# point at the pseudo-terminals, so \\.\COMn in Wine reaches each line. With
# rfc2217, cardsim's lines are Telnet COM port listeners on loopback instead,
# and Panelcore.dll finds them in the ports map ($PANELCORE_PORTS, as Windows
# names it): the Windows client against the Linux server of the same protocol.
# Everything made here is removed at the end, also on failure. Exits 77
# (CTest: skipped) when there is no cardsim for this machine.
set -u
. "$(dirname "$0")/../../scripts/lib/wine-session.sh"
cardsim=$1
wine_run=$2
prefix=$3
program=$4
transport=${5:-pty}
com=9
faults="10:no-answer:fails 11:bad-crc:fails 12:truncate:fails 13:other-address:fails 14:slow-bytes=5:answers
15:delay=300:answers"

ws_need_cardsim "$cardsim"

# Two UDP ports below the kernel's ephemeral range, free a moment ago.
clock_port=$(ws_free_udp_port)
announce_port=$(ws_free_udp_port)
while [ "$announce_port" = "$clock_port" ]; do announce_port=$(ws_free_udp_port); done

tmp=$(mktemp -d /tmp/kt-w32-e2e-XXXXXX)
coms="$com"
fault_cards=""
fault_rows=""
for row in $faults; do
  n=${row%%:*}
  rest=${row#*:}
  coms="$coms $n"
  fault_cards="$fault_cards --card COM$n:address=0,baud=38400,${rest%:*}"
  fault_rows="${fault_rows:+$fault_rows,}$row"
done
ws_begin "$tmp"
# Only the pty run makes links in the shared prefix, so only it removes them: the
# rfc2217 run, ending while a pty run uses them, would take that run's COMn away.
cleanup() {
  ws_end
  if [ "$transport" = pty ]; then
    for n in $coms; do rm -f "$prefix/dosdevices/com$n"; done
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

mkdir -p "$tmp/ports" "$tmp/pictures"
# shellcheck disable=SC2086 # one word per option
ws_cardsim "$cardsim" --transport "$transport" --ports "$tmp/ports" --card "COM$com:address=0,baud=38400" $fault_cards --no-pacing \
  --dump-pictures "$tmp/pictures" --udp-clock "127.0.0.1:$clock_port" \
  --announce "127.0.0.1:$announce_port" --controllers 3 --interval 200 || {
  echo "FAILED: $WS_WHY"
  exit 1
}

# Make sure the prefix exists before its dosdevices folder is used.
"$wine_run" "$prefix" --init || exit 1
if [ "$transport" = pty ]; then
  for n in $coms; do ln -sfn "$(readlink "$tmp/ports/COM$n")" "$prefix/dosdevices/com$n"; done
else
  export PANELCORE_PORTS="Z:$(echo "$tmp/ports" | tr / '\\')"
fi

wtmp="Z:$(echo "$tmp" | tr / '\\')"
KT_E2E_COM=$com KT_E2E_FAULTS=$fault_rows KT_E2E_CLOCK_PORT=$clock_port KT_E2E_ANNOUNCE_PORT=$announce_port \
  KT_E2E_CARDSIM_LOG="$wtmp\\cardsim.log" KT_E2E_PICTURES="$wtmp\\pictures" \
  "$wine_run" "$prefix" "$program"
status=$?
if [ "$status" -ne 0 ]; then
  echo "--- cardsim output"
  tail -n 40 "$tmp/cardsim.log"
fi
exit "$status"
