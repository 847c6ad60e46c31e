#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# kt5200.exe exporter under Wine (Winsock) against cardsim on Linux, on loopback:
#   exporter-win-e2e.sh CARDSIM WINE_RUN PREFIX KT5200.EXE
# /metrics lists the controllers cardsim announces, a quote in a name escaped,
# with the library's counters; other methods get 405, a 1 MB request line does
# not stop it, and it ends on SIGTERM's Windows counterpart (the prefix's end).
# Exits 77 (CTest: skipped) without cardsim.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/lib/wine-session.sh"
cardsim=$1
wine_run=$2
prefix=$3
program=$4
ws_need_cardsim "$cardsim"
tmp=$(mktemp -d /tmp/kt-w32-exporter-XXXXXX)
ws_begin "$tmp"
cleanup() {
  ws_end
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

udp=$(ws_free_udp_port)
ws_prefix "$wine_run" "$prefix" || { echo "FAILED: $WS_WHY"; exit 1; }
mkdir -p "$tmp/ports"
ws_cardsim "$cardsim" --ports "$tmp/ports" --announce "127.0.0.1:$udp" --controllers 2 --interval 200 \
  --controller 'mac=02-00-00-00-00-07,name=Win"7,clock=-3' || { echo "FAILED: $WS_WHY"; exit 1; }
ws_start exporter "$wine_run" "$prefix" "$program" exporter --listen 127.0.0.1:0 --udp-port "$udp"
log=$(ws_log exporter)
ws_wait 60 grep -q 'serving http://127.0.0.1:[0-9]*/metrics' "$log" || {
  echo "FAILED: kt5200.exe exporter did not start: $(cat "$log")"
  exit 1
}
port=$(sed -n 's|.*serving http://127.0.0.1:\([0-9]*\)/metrics.*|\1|p' "$log")

failed=0
fail() { echo "FAILED: $*"; failed=1; }
request() { (exec 3<>"/dev/tcp/127.0.0.1/$port" && printf '%b' "$1" >&3 && cat <&3) 2>/dev/null; }
page=""
has_three() { page=$(request 'GET /metrics HTTP/1.0\r\n\r\n'); grep -q '^kt5200_table_controllers 3' <<<"$page"; }
ws_wait 20 has_three || fail "no 3 controllers on /metrics: $page"
grep -q '^HTTP/1.1 200 OK' <<<"$page" || fail "not 200: $page"
grep -q '^Content-Type: text/plain; version=0.0.4' <<<"$page" || fail "no exposition content type: $page"
grep -q 'kt5200_controller_info{mac="02-00-00-00-00-07",name="Win\\"7",type="Vantrixel"' <<<"$page" ||
  fail "the quoted name is not escaped: $page"
grep -q '^kt5200_controller_clock_offset_seconds{mac="02-00-00-00-00-07"} -180' <<<"$page" ||
  fail "no offset of -180 s: $page"
grep -q '^kt5200_table_datagrams_taken_total [1-9]' <<<"$page" || fail "no counters from Panelcore.dll: $page"
refused=$(request 'DELETE /metrics HTTP/1.1\r\nHost: x\r\n\r\n')
grep -q '^HTTP/1.1 405' <<<"$refused" || fail "DELETE was not refused with 405: $refused"
huge=$(head -c 1048576 /dev/zero | tr '\0' q)
request "GET /metrics?x=$huge HTTP/1.1\r\n\r\n" >/dev/null
after=$(request 'GET /metrics HTTP/1.0\r\n\r\n')
grep -q '^kt5200_table_controllers 3' <<<"$after" || fail "no answer after a 1 MB request line: ${after:0:200}"
[ "$failed" = 0 ] && echo "kt5200.exe exporter under Wine: metrics, escaping, counters, 405 and a 1 MB request fine"
exit $failed
