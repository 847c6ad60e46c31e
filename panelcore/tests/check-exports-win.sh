#!/bin/sh
# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Checks a Windows build of the controller library with objdump:
#   check-exports-win.sh OBJDUMP Panelcore.dll NAME...
# - the file is a 32-bit PE DLL (pei-i386);
# - its export table holds exactly the NAMEs (the build reads them from the
#   lists of libaccess/ControllerApi.h, libaccess/ControllerEntries.cmake), each
#   undecorated (no "@n" of __stdcall, no leading underscore);
# - it imports only DLLs that every Windows has (no C++ runtime beside it).
set -eu
objdump=$1
dll=$2
shift 2
[ "$#" -gt 0 ] || {
  echo "FAIL: no export names to expect"
  exit 1
}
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
printf '%s\n' "$@" | sort >"$tmp/expected"
if ! diff -u "$tmp/expected" "$tmp/exported" >"$tmp/diff"; then
  fail "export names differ from the ones expected (- missing, + extra):"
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
