#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# kt5200.exe's command line and messages under Wine, with the test-picture
# folder C:\RD6400.log\新建文件夹 of Setcard's test page:
#   kt5200-win-console.sh CARDSIM WINE_RUN PREFIX BIN_DIR OUT_DIR
# (CARDSIM: cardsim.exe, run in the prefix, or a Linux cardsim)
#  1. An English system (ANSI code page 1252, console code page 437) and a
#     UTF-8 terminal: `pictures` given the folder sends its two pictures to a
#     cardsim card; given a folder that is not there it names that folder,
#     readable on the console, in UTF-8 when stderr is a file, with status 2;
#     the console's code page is the same after kt5200 as before; a folder
#     name that is not valid UTF-16 is refused with status 2, nothing sent.
#  2. A Chinese system (code page 936) and a batch file saved in GBK, as
#     Chinese Windows saves one: the same, from the batch file; the batch's
#     console reads kt5200's messages right and has code page 936 again after
#     each run.
# A console is what Wine makes of a pseudo-terminal (`script` gives it one):
# what the console shows reaches the terminal in UTF-8, the Unix locale's
# charset, and is read from there. The Chinese system's locale is built with
# localedef into a folder of the test's own. Runs in a network namespace of
# its own; exits 77 (skipped) without one or without cardsim.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/lib/wine-session.sh"
ws_test_enter "$0" "$@"
rm -f "$WS_OUT"/*.txt "$WS_OUT"/*.raw
ws_need script localedef perl iconv convert
ws_check "Wine prefix $3" ws_prefix "$2" "$3" || exit 1

folder_unix=$WS_PREFIX/drive_c/RD6400.log/新建文件夹
folder='C:\RD6400.log\新建文件夹'
missing="$folder"'\没有这个'
bin=$(echo "Z:$WS_BIN" | tr / '\\')
program="$bin\\kt5200.exe"
code_page="$bin\\console_code_page.exe"
dumps=$WS_TMP/dumps
link=(--port COM3 --baud 115200 --address 0)
mkdir -p "$folder_unix" "$dumps"
rm -f "$folder_unix"/*
convert -size 192x24 xc:'rgb(255,0,0)' "BMP3:$folder_unix/red.bmp"
convert -size 100x16 xc:'rgb(0,255,0)' "BMP3:$folder_unix/green.bmp"
ws_check "cardsim plays a card at address 0, 115200 bit/s, that the prefix's COM3 reaches" \
  ws_cards "$WS_CARDSIM" COM3:address=0,baud=115200 -- --no-pacing --dump-pictures "$dumps" || exit 1

# on_console NAME [VAR=VALUE...] COMMAND...: the Windows command on a console of
# its own; NAME.txt holds what the console showed (the terminal's cursor moves
# turned back into spaces), NAME.raw the terminal's bytes.
on_console() {
  local name=$1 vars=() command
  shift
  while [[ "${1:-}" == *=* ]]; do
    vars+=("$1")
    shift
  done
  command="stty cols 400 rows 50; exec env $(printf '%q ' "${vars[@]}" "$WS_WINE_RUN" "$WS_PREFIX" "$@")"
  script -qec "$command" /dev/null </dev/null >"$WS_DIR/$name.raw" 2>&1
  local status=$?
  perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\e\][^\a]*\a//g; s/\r//g' \
    "$WS_DIR/$name.raw" >"$WS_DIR/$name.txt"
  return $status
}
shown() { grep -qF -- "$2" "$WS_DIR/$1.txt" || ws_fail "the console did not show \"$2\" (it showed: $(tail -n 6 "$WS_DIR/$1.txt" | tr '\n' '|'))"; }
# Both pictures reached the card, and nothing else did.
pictures_received() {
  local got
  got=$(cd "$dumps" && ls | LC_ALL=C sort | tr '\n' ' ')
  [ "$got" = "COM3-4.bin COM3-5.bin " ] || ws_fail "the card received: ${got:-nothing}"
}
# same_code_page NAME WANT: console_code_page.exe, run before and after each
# kt5200, saw the console's output code page WANT every time.
same_code_page() {
  local pages
  pages=$(sed -n 's/^console output code page: \([0-9]*\).*/\1/p' "$WS_DIR/$1.txt" | tr '\n' ' ')
  [ -n "$pages" ] && [ -z "${pages//$2 /}" ] ||
    ws_fail "the console's output code page was, in turn: ${pages:-never shown}; wanted $2 every time"
}
not_a_folder="' is not a folder that can be read"

echo "== 1. English system, UTF-8 terminal"
# Windows programs read $PANELCORE_PORTS (cardsim.exe's map) in the form Windows names it.
english=(LC_ALL=C.UTF-8 PANELCORE_PORTS="$(ws_winpath "$PANELCORE_PORTS")")
on_console english-send "${english[@]}" cmd /c "$code_page & $program pictures ${link[*]} $folder & $code_page"
ws_check "the console sends the folder's two pictures" shown english-send "2 of 2 pictures sent"
ws_check "and the card received both" pictures_received
ws_check "the console's code page is 437 after kt5200, as before it" same_code_page english-send 437
rm -f "$dumps"/*
on_console english-missing "${english[@]}" "$program" pictures "${link[@]}" "$missing"
status=$?
ws_check "a folder that is not there gives status 2 (status $status)" test "$status" = 2
ws_check "and the console names it as given" shown english-missing "'$missing$not_a_folder"
env "${english[@]}" "$WS_WINE_RUN" "$WS_PREFIX" "$program" pictures "${link[@]}" "$missing" >/dev/null 2>"$WS_DIR/english-missing-stderr.txt"
ws_check "stderr to a file names it in UTF-8" shown english-missing-stderr "'$missing$not_a_folder"
ws_check "and nothing reached the card" test -z "$(ls "$dumps")"
# A command line that is not valid UTF-16 (a lone surrogate, which a file name
# may hold): refused with status 2 and a reason, nothing sent.
env "${english[@]}" "$WS_WINE_RUN" "$WS_PREFIX" "$bin\\lone_surrogate_argument.exe" "$program" pictures "${link[@]}" \
  >/dev/null 2>"$WS_DIR/english-surrogate-stderr.txt"
status=$?
ws_check "a folder name that is not valid UTF-16 gives status 2 (status $status)" test "$status" = 2
ws_check "and names the argument" shown english-surrogate-stderr "kt5200: argument 8 is not valid Unicode text; nothing was done"
ws_check "and nothing reached the card" test -z "$(ls "$dumps")"

echo "== 2. Chinese system, a batch file saved in GBK"
locales=$WS_TMP/locales
mkdir -p "$locales"
ws_check "a zh_CN.UTF-8 locale (localedef)" localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8" || exit 1
chinese=(LOCPATH="$locales" LC_ALL=zh_CN.UTF-8 PANELCORE_PORTS="$(ws_winpath "$PANELCORE_PORTS")")
{
  printf '@%s\r\n' "$code_page"
  printf '@%s pictures %s %s\r\n' "$program" "${link[*]}" "$folder"
  printf '@%s\r\n' "$code_page"
  printf '@%s pictures %s %s\r\n' "$program" "${link[*]}" "$missing"
  printf '@%s\r\n' "$code_page"
  printf '@%s pictures %s %s 2>C:\\missing.txt\r\n' "$program" "${link[*]}" "$missing"
  printf '@%s\r\n' "$code_page"
} | iconv -f UTF-8 -t GBK >"$WS_PREFIX/drive_c/pictures.bat" || { echo "FAILED: the batch file cannot be written in GBK"; exit 1; }
on_console chinese-batch "${chinese[@]}" cmd /c 'C:\pictures.bat'
ws_check "the batch file sends the folder's two pictures" shown chinese-batch "2 of 2 pictures sent"
ws_check "and the card received both" pictures_received
ws_check "the batch's console reads the missing folder's name right" shown chinese-batch "'$missing$not_a_folder"
cp "$WS_PREFIX/drive_c/missing.txt" "$WS_DIR/chinese-missing-stderr.txt" 2>/dev/null
ws_check "stderr to a file names it in UTF-8" shown chinese-missing-stderr "'$missing$not_a_folder"
ws_check "the console's code page is 936 after each kt5200, as before" same_code_page chinese-batch 936

ws_test_end
