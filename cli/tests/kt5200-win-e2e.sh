#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# kt5200.exe under Wine against cardsim on Linux, through the prefix's COMn
# links (dosdevices/comN pointing at cardsim's pseudo-terminals):
#   kt5200-win-e2e.sh CARDSIM WINE_RUN PREFIX KT5200.EXE
# `card` moves a card from address 0 at 38400 bit/s to address 5 at 115200 and
# a second `card` connects there; a silent card fails with status 1 and one
# line on stderr; a bad address gives status 2 with nothing sent; `clock
# --serial` sets the card's clock. Built with Qt, `monitor --json` lists the
# controllers cardsim announces on loopback, in one JSON object (a GBK name under a Chinese
# locale) and `pictures` sends a folder byte for byte; built without Qt, both
# say so with status 1. Exits 77 (CTest: skipped) without cardsim.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/lib/wine-session.sh"
cardsim=$1
wine_run=$2
prefix=$3
program=$4
# COM17..COM19: numbers no other test of this prefix uses.
good=17
silent=18

ws_need_cardsim "$cardsim"

tmp=$(mktemp -d /tmp/kt-w32-kt5200-XXXXXX)
ws_begin "$tmp"
cleanup() {
  ws_end
  rm -f "$prefix/dosdevices/com$good" "$prefix/dosdevices/com$silent"
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

announce_port=$(ws_free_udp_port)

mkdir -p "$tmp/ports" "$tmp/dumps" "$tmp/pictures"
ws_cardsim "$cardsim" --ports "$tmp/ports" --card "COM$good:address=0,baud=38400" \
  --card "COM$silent:address=0,baud=38400,no-answer" --no-pacing --dump-pictures "$tmp/dumps" \
  --announce "127.0.0.1:$announce_port" --controllers 2 --interval 200 \
  --controller "mac=02-4B-54-00-00-0B,name=$(printf '\304\343\272\303'),lan=10.20.0.11,type=3,time=23:59" || {
  echo "FAILED: $WS_WHY"
  exit 1
}
"$wine_run" "$prefix" --init || exit 1
for n in $good $silent; do ln -sfn "$(readlink "$tmp/ports/COM$n")" "$prefix/dosdevices/com$n"; done

failed=0
# check NAME STATUS TEXT ARG...: runs kt5200.exe ARG..., wants STATUS and TEXT in
# stdout (status 0) or in its one stderr line (otherwise).
check() {
  name=$1 want=$2 text=$3
  shift 3
  "$wine_run" "$prefix" "$program" "$@" >"$tmp/out" 2>"$tmp/err"
  status=$?
  where=$tmp/out
  [ "$want" = 0 ] || where=$tmp/err
  ok=1
  [ "$status" = "$want" ] || ok=0
  grep -qF -- "$text" "$where" || ok=0
  if [ "$want" != 0 ] && [ "$(grep -c '^kt5200' "$tmp/err")" != 1 ]; then ok=0; fi
  if [ "$ok" = 1 ]; then
    echo "ok: $name"
  else
    echo "FAILED: $name (status $status, wanted $want and '$text')"
    echo "--- stdout"; cat "$tmp/out"; echo "--- stderr"; cat "$tmp/err"
    failed=1
  fi
}
card_lines() { grep -c "COM$good" "$tmp/cardsim.log"; }

check "card connects" 0 "connected: COM$good at 38400 bit/s, card address 0; card clock 20" card --port "COM$good"
check "card sets address 5 and 115200" 0 "the card confirmed card address 5, 115200 bit/s" \
  card --port "COM$good" --baud 38400 --address 0 --set-address 5 --set-baud 115200
grep -q "CONFIG address=5 baud=115200" "$tmp/cardsim.log" || { echo "FAILED: cardsim saw no new configuration"; failed=1; }
check "card connects at the new settings" 0 "connected: COM$good at 115200 bit/s, card address 5" \
  card --port "COM$good" --baud 115200 --address 5
check "a silent card is a failure" 1 "no card answered on COM$silent at 38400 bit/s" card --port "COM$silent"
before=$(card_lines)
check "address 256 is refused" 2 "--address" card --port "COM$good" --baud 115200 --address 256
[ "$(card_lines)" = "$before" ] || { echo "FAILED: the card saw something after a bad command line"; failed=1; }
check "clock over the serial line" 0 "clock sent on COM$good at 115200 bit/s" clock --serial "COM$good" --baud 115200
tries=0
until grep -q "clock COM$good addr=5 offset_ms=" "$tmp/cardsim.log"; do
  tries=$((tries + 1))
  [ "$tries" -gt 100 ] && { echo "FAILED: cardsim's clock was not set"; failed=1; break; }
  sleep 0.05
done

wtmp="Z:$(echo "$tmp" | tr / '\\')"
if "$wine_run" "$prefix" "$program" monitor --help 2>&1 | grep -q "not in this build"; then
  check "monitor says it is not in this build" 1 "not available in this build" monitor
  check "pictures says it is not in this build" 1 "not available in this build" pictures --port "COM$good" "$wtmp"
else
  # Wine takes the Windows locale, and with it the ANSI code page (936, GBK), from LC_ALL.
  export LC_ALL=zh_CN.UTF-8
  check "monitor lists the announced controllers" 0 '"name":"你好","wan_ip":"127.0.0.1"' \
    monitor --udp-port "$announce_port" --listen 1 --json
  unset LC_ALL
  # One listing, one line: the time of the walk, the count and the three controllers.
  count=$(grep -c '"count":3,"full":false,"dropped":0,"controllers":\[' "$tmp/out")
  names=$(grep -o '"name":' "$tmp/out" | wc -l)
  [ "$count" = 1 ] && [ "$names" = 3 ] && [ "$(wc -l <"$tmp/out")" = 1 ] ||
    { echo "FAILED: monitor printed $(wc -l <"$tmp/out") lines with $names controllers, not one listing of 3"; failed=1; }
  convert -size 192x24 xc:'rgb(255,0,0)' "BMP3:$tmp/pictures/red.bmp"
  convert -size 100x16 xc:'rgb(255,255,0)' "BMP3:$tmp/pictures/yellow.bmp"
  check "pictures sends the folder" 0 "2 of 2 pictures sent" pictures --port "COM$good" --baud 115200 --address 5 \
    "$wtmp\\pictures"
  # red: header, 576 bytes of red plane, 576 of green; yellow (100 x 16): header, 200 red bytes, 376 zero, 200 green.
  red=$( (printf '\001\001\030\000\300\000\014\000\030\000\300\000'; head -c 576 /dev/zero | tr '\0' '\377'; head -c 576 /dev/zero) | od -An -tx1)
  yellow=$( (printf '\001\001\030\000\300\000\014\000\030\000\300\000'; head -c 200 /dev/zero | tr '\0' '\377'
    head -c 376 /dev/zero; head -c 200 /dev/zero | tr '\0' '\377') | od -An -tx1)
  got=" $(od -An -tx1 "$tmp/dumps/COM$good-4.bin" 2>/dev/null | tr -d '\n') | $(od -An -tx1 "$tmp/dumps/COM$good-5.bin" 2>/dev/null | tr -d '\n')"
  want_a=" $(echo "$red" | tr -d '\n') | $(echo "$yellow" | tr -d '\n')"
  want_b=" $(echo "$yellow" | tr -d '\n') | $(echo "$red" | tr -d '\n')"
  [ "$got" = "$want_a" ] || [ "$got" = "$want_b" ] || { echo "FAILED: the pictures the card received differ"; failed=1; }
fi

if [ "$failed" != 0 ]; then
  echo "--- cardsim output"
  tail -n 40 "$tmp/cardsim.log"
fi
exit "$failed"
