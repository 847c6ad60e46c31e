#!/bin/sh
# Runs the Windows end-to-end program under Wine against cardsim on Linux:
#   cardsim-e2e-win.sh CARDSIM WINE_RUN PREFIX PROGRAM.exe
# cardsim plays one card on a pseudo-terminal, a UDP card clock and three
# announcing controllers, all on 127.0.0.1. The prefix's dosdevices link comN
# is pointed at the card's pseudo-terminal, so \\.\COMn in Wine reaches it.
# Everything made here is removed at the end, also on failure. Exits 77
# (CTest: skipped) when there is no cardsim for this machine.
set -u
cardsim=$1
wine_run=$2
prefix=$3
program=$4
com=9

[ -x "$cardsim" ] || {
  echo "skipped: no cardsim for this machine at $cardsim"
  exit 77
}

# Two UDP ports below the kernel's ephemeral range, free a moment ago.
pick_port() {
  while :; do
    p=$((20000 + $(od -An -N2 -tu2 /dev/urandom) % 10000))
    if ! ss -Hlun "sport = :$p" 2>/dev/null | grep -q .; then
      echo "$p"
      return
    fi
  done
}
clock_port=$(pick_port)
announce_port=$(pick_port)
while [ "$announce_port" = "$clock_port" ]; do announce_port=$(pick_port); done

tmp=$(mktemp -d /tmp/kt-w32-e2e-XXXXXX)
link="$prefix/dosdevices/com$com"
cardsim_pid=""
cleanup() {
  if [ -n "$cardsim_pid" ]; then
    kill "$cardsim_pid" 2>/dev/null
    wait "$cardsim_pid" 2>/dev/null
  fi
  rm -f "$link"
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

mkdir -p "$tmp/ports" "$tmp/pictures"
"$cardsim" --ports "$tmp/ports" --card "COM$com:address=0,baud=38400" --no-pacing \
  --dump-pictures "$tmp/pictures" --udp-clock "127.0.0.1:$clock_port" \
  --announce "127.0.0.1:$announce_port" --controllers 3 --interval 200 >"$tmp/cardsim.log" 2>&1 &
cardsim_pid=$!
tries=0
until grep -qx ready "$tmp/cardsim.log"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$cardsim_pid" 2>/dev/null; then
    echo "cardsim did not start:"
    cat "$tmp/cardsim.log"
    exit 1
  fi
  sleep 0.05
done

# Make sure the prefix exists before its dosdevices folder is used.
"$wine_run" "$prefix" --init || exit 1
ln -sfn "$(readlink "$tmp/ports/COM$com")" "$link"

wtmp="Z:$(echo "$tmp" | tr / '\\')"
KT_E2E_COM=$com KT_E2E_CLOCK_PORT=$clock_port KT_E2E_ANNOUNCE_PORT=$announce_port \
  KT_E2E_CARDSIM_LOG="$wtmp\\cardsim.log" KT_E2E_PICTURES="$wtmp\\pictures" \
  "$wine_run" "$prefix" "$program"
status=$?
if [ "$status" -ne 0 ]; then
  echo "--- cardsim output"
  tail -n 40 "$tmp/cardsim.log"
fi
exit "$status"
