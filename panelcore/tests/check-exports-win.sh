#!/bin/sh
# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Checks a Windows build of the controller library with objdump:
#   check-exports-win.sh OBJDUMP Panelcore.dll libaccess/ControllerApi.h [--maker-only]
# - the file is a 32-bit PE DLL (pei-i386);
# - its export table holds exactly the names of PX_ALL_ENTRIES and of
#   PX_EXTRA_ENTRIES (with --maker-only, of a library that stands in for
#   the maker's: the names of PX_ALL_ENTRIES alone), each
#   undecorated (no "@n" of __stdcall, no leading underscore);
# - it imports only DLLs that every Windows has (no C++ runtime beside it).
set -eu
objdump=$1
dll=$2
api=$3
maker_only=${4:-}
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

format=$("$objdump" -f "$dll" | sed -n 's/.*file format \(.*\)$/\1/p')
[ "$format" = "pei-i386" ] || fail "file format is '$format', not pei-i386"
"$objdump" -f "$dll" | grep -q '^architecture: i386' || fail "architecture is not i386"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$objdump" -p "$dll" >"$tmp/private"
# The name pointer table: lines "\t[   n] NAME" after its heading, up to a blank line.
sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' "$tmp/private" | sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' |
  sort >"$tmp/exported"
# The names of one list of the header (#define LIST(X) and its continued
# lines), in order.
names_of() {
  awk -v list="$1" '
    index($0, "#define " list "(X)") == 1 { inside = 1 }
    inside {
      line = $0
      while (match(line, /X\(PX_[A-Za-z0-9_]+,/)) {
        print substr(line, RSTART + 2, RLENGTH - 3)
        line = substr(line, RSTART + RLENGTH)
      }
      if ($0 !~ /\\[ \t]*$/) inside = 0
    }' "$api"
}
{ names_of PX_BOUND_ENTRIES; names_of PX_SERVER_TABLE_ENTRIES; } >"$tmp/maker"
[ "$(wc -l <"$tmp/maker")" -eq 42 ] || fail "expected 42 names in $api, found $(wc -l <"$tmp/maker")"
if [ "$maker_only" = --maker-only ]; then
  sort "$tmp/maker" >"$tmp/expected"
else
  names_of PX_EXTRA_ENTRIES >"$tmp/extra"
  [ "$(wc -l <"$tmp/extra")" -eq 2 ] || fail "expected 2 names of our own in $api, found $(wc -l <"$tmp/extra")"
  sort "$tmp/maker" "$tmp/extra" >"$tmp/expected"
fi
if ! diff -u "$tmp/expected" "$tmp/exported" >"$tmp/diff"; then
  fail "export names differ from PX_ALL_ENTRIES and PX_EXTRA_ENTRIES (- missing, + extra):"
  sed -n '3,$p' "$tmp/diff"
fi
if grep -q '[@]' "$tmp/exported"; then fail "decorated exports: $(grep '[@]' "$tmp/exported" | tr '\n' ' ')"; fi

# Imports: system DLLs only.
sed -n 's/^[[:space:]]*DLL Name: \(.*\)$/\1/p' "$tmp/private" | tr 'A-Z' 'a-z' | sort -u >"$tmp/imports"
while read -r name; do
  case $name in
    kernel32.dll | msvcrt.dll | ws2_32.dll | iphlpapi.dll | advapi32.dll | user32.dll) ;;
    *) fail "imports $name, which a Windows system does not bring" ;;
  esac
done <"$tmp/imports"

if [ "$failed" -eq 0 ]; then
  echo "ok: pei-i386, $(wc -l <"$tmp/exported") undecorated exports, imports: $(tr '\n' ' ' <"$tmp/imports")"
fi
exit "$failed"
