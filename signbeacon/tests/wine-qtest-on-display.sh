#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# A Qt Test program under Wine on Qt's windows platform plugin, on a private
# Xvfb, in a Wine prefix of its own (the shared prefix of the offscreen tests
# runs without a display, and Wine makes real windows only on one):
#   wine-qtest-on-display.sh WINE_RUN PREFIX PROGRAM.exe [ARG...]
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/scripts/lib/wine-session.sh"
wine_run=$1
prefix=$2
shift 2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kt-wine-display.XXXXXX")
trap 'ws_end; rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM
ws_begin "$tmp"
# The tests' QT_* settings (the offscreen platform, its font folder) are not for this run.
for var in $(env | sed -n 's/^\(\(WINE\)\{0,1\}QT_[A-Za-z0-9_]*\)=.*/\1/p'); do unset "$var"; done
ws_need Xvfb xdpyinfo
ws_xvfb || { echo "FAILED: $WS_WHY"; exit 1; }
ws_prefix "$wine_run" "$prefix" || { echo "FAILED: $WS_WHY"; exit 1; }
QT_QPA_PLATFORM=windows WINE_RUN_DISPLAY=$DISPLAY "$root/cmake/wine-qtest" "$WS_PREFIX" "$@"
