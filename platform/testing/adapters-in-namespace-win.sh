#!/bin/sh
# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Runs the tests of a Windows test program that match FILTER under Wine inside
# a network namespace made here, holding two veth interfaces with addresses
# from 198.18.0.0/24. The namespace is deleted at the end, also on failure.
# Exits 77 (CTest: skipped) where no namespace can be made. The tests find the
# two interfaces' "address mask" pairs in KT_NETNS_ADAPTERS (comma-separated,
# in interface order) and the first one's broadcast address in KT_NETNS_BROADCAST.
#   adapters-in-namespace-win.sh WINE_RUN PREFIX PROGRAM.exe FILTER
# PREFIX is a Wine prefix of its own: Wine reads the adapters in its server's
# processes, so these must start inside the namespace.
set -u
wine_run=$1
prefix=$2
program=$3
filter=$4

skip() {
  echo "skipped: $1"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "making a network namespace needs root"
command -v ip >/dev/null 2>&1 || skip "no ip(8)"

ns=kt-w32-adapters-$$
cleanup() {
  # End this prefix's Wine processes (its resident among them, see
  # cmake/wine-run) inside the namespace, then drop it.
  ip netns exec "$ns" "$wine_run" "$prefix" --stop
  ip netns del "$ns" 2>/dev/null
}
# A server of this prefix left from an earlier run would answer from outside.
"$wine_run" "$prefix" --stop
ip netns add "$ns" 2>/dev/null || skip "cannot make a network namespace"
trap cleanup EXIT
trap 'exit 1' INT TERM
ip -n "$ns" link set lo up
ip -n "$ns" link add vwA type veth peer name vwB 2>/dev/null || skip "cannot make veth interfaces"
ip -n "$ns" addr add 198.18.0.1/25 dev vwA
ip -n "$ns" addr add 198.18.0.200/26 dev vwB
ip -n "$ns" link set vwA up
ip -n "$ns" link set vwB up

# What the test must see, in the order in which the kernel numbered the two.
adapters=""
broadcast=""
for name in $(ip -n "$ns" -o link show | sed -n 's/^[0-9]*: \(vw[AB]\)@.*/\1/p'); do
  case $name in
    vwA) entry="198.18.0.1 255.255.255.128" first=198.18.0.127 ;;
    vwB) entry="198.18.0.200 255.255.255.192" first=198.18.0.255 ;;
  esac
  adapters="${adapters:+$adapters,}$entry"
  [ -n "$broadcast" ] || broadcast=$first
done

KT_NETNS_ADAPTERS=$adapters KT_NETNS_BROADCAST=$broadcast \
  ip netns exec "$ns" "$wine_run" "$prefix" "$program" --gtest_filter="$filter"
