#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# What the installation adds for kt5200, checked in a temporary prefix:
#   kt5200-dist-check.sh BUILD_DIR
#   - the systemd user service and timer and the system ones are valid units,
#     the services run the installed program, the timers make up a missed hour
#     (Persistent=true), the system service is sandboxed (systemd-analyze
#     security: exposure 2.0 at most), and nothing is enabled;
#   - the service's command line, with its arguments from clock.env as systemd
#     reads them, sets the clock of a cardsim card; without arguments (no
#     default port) it sends nothing and says why;
#   - bash completion offers the subcommands, their options and values.
set -uo pipefail
build=${1:?usage: kt5200-dist-check.sh BUILD_DIR}
tmp=$(mktemp -d /tmp/kt-dist-check-XXXXXX)
cardsim_pid=""
cleanup() {
  [ -n "$cardsim_pid" ] && kill "$cardsim_pid" 2>/dev/null && wait "$cardsim_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
bad=0
fail() { echo "FAILED: $*"; bad=1; }

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; exit 1; }
units=$prefix/lib/systemd/user
service=$units/kt5200-clock.service
timer=$units/kt5200-clock.timer
[ -f "$service" ] && [ -f "$timer" ] || { echo "FAILED: units not installed"; exit 1; }

system_service=$prefix/lib/systemd/system/kt5200-clock.service
system_timer=$prefix/lib/systemd/system/kt5200-clock.timer
[ -f "$system_service" ] && [ -f "$system_timer" ] || { echo "FAILED: system units not installed"; exit 1; }
for unit in "$service" "$system_service"; do
  exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
  [ "$exec_start" = "$prefix/bin/kt5200 clock \$KT5200_CLOCK_ARGS" ] || fail "ExecStart of $unit is '$exec_start'"
  # No default port: an empty default, whatever the environment file says.
  grep -qx 'Environment="KT5200_CLOCK_ARGS="' "$unit" || fail "$unit has a default other than none"
done
grep -qx "EnvironmentFile=-$prefix/etc/default/kt5200-clock" "$system_service" ||
  fail "the system service does not read $prefix/etc/default/kt5200-clock"
grep -qx 'KT5200_CLOCK_ARGS=""' "$prefix/etc/default/kt5200-clock" || fail "/etc/default/kt5200-clock names a port"
[ -x "$prefix/bin/kt5200" ] || fail "no installed kt5200"
for t in "$timer" "$system_timer"; do
  grep -qx 'Persistent=true' "$t" || fail "$t does not make up a missed run"
  grep -qx 'WantedBy=timers.target' "$t" || fail "$t cannot be enabled"
done
for setting in DynamicUser=yes SupplementaryGroups=dialout; do
  grep -qx "$setting" "$system_service" || fail "the system service lacks $setting"
done
if command -v systemd-analyze >/dev/null; then
  out=$(systemd-analyze verify --man=no "$service" "$timer" 2>&1) || fail "systemd-analyze verify: $out"
  out=$(systemd-analyze verify --man=no "$system_service" "$system_timer" 2>&1) || fail "systemd-analyze verify: $out"
  exposure=$(systemd-analyze security --offline=true "$system_service" 2>&1 |
    sed -n 's/.*Overall exposure level for kt5200-clock.service: \([0-9.]*\).*/\1/p')
  [ -n "$exposure" ] && awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' ||
    fail "the system service's exposure is '${exposure:-not measured}', above 2.0"
else
  echo "skipped: the units' verification and exposure (systemd-analyze is not installed)"
fi
wants=$(find "$prefix" -name '*.wants' -o -type l -name 'kt5200-clock*')
[ -z "$wants" ] || fail "a unit is enabled: $wants"

# The service's command as systemd runs it: Environment= first, then the
# EnvironmentFile (%E is the user's configuration folder), $VAR split at blanks.
mkdir -p "$tmp/ports" "$tmp/config/kt5200" "$tmp/runtime"
"$prefix/bin/cardsim" --ports "$tmp/ports" --card COM6:address=0,baud=19200 --no-pacing >"$tmp/cardsim.log" 2>&1 &
cardsim_pid=$!
for _ in $(seq 200); do grep -qx ready "$tmp/cardsim.log" && break; sleep 0.05; done
echo 'KT5200_CLOCK_ARGS=--serial COM6 --baud 19200' >"$tmp/config/kt5200/clock.env"
env_file=$(sed -n 's/^EnvironmentFile=-//p' "$service")
env_file=${env_file//%E/$tmp/config}
# Enabled but not configured: the command as systemd runs it with the empty
# default sends nothing, fails, and its journal line says what to set.
before=$(grep -c 'offset_ms=' "$tmp/cardsim.log")
command_line=${exec_start//\$KT5200_CLOCK_ARGS/}
# shellcheck disable=SC2086 # split at blanks, as systemd splits an unbraced $VAR
out=$(PANELCORE_PORTS=$tmp/ports XDG_RUNTIME_DIR=$tmp/runtime $command_line 2>&1)
status=$?
[ "$status" = 2 ] || fail "the unconfigured service's command ended with status $status, not 2"
case "$out" in
  *"nothing to sync"*KT5200_CLOCK_ARGS*clock.env*/etc/default/kt5200-clock*) ;;
  *) fail "the unconfigured service's command does not say why: $out" ;;
esac
[ "$(grep -c 'offset_ms=' "$tmp/cardsim.log")" = "$before" ] || fail "the unconfigured service sent a clock"
# An environment file line is NAME=VALUE, the value up to the end of the line.
KT5200_CLOCK_ARGS=$(sed -n 's/^KT5200_CLOCK_ARGS=//p' "$env_file")
command_line=${exec_start//\$KT5200_CLOCK_ARGS/$KT5200_CLOCK_ARGS}
# shellcheck disable=SC2086 # split at blanks, as systemd splits an unbraced $VAR
out=$(PANELCORE_PORTS=$tmp/ports XDG_RUNTIME_DIR=$tmp/runtime $command_line 2>&1) || fail "the service's command failed: $out"
for _ in $(seq 100); do grep -q 'clock COM6 addr=0 offset_ms=' "$tmp/cardsim.log" && break; sleep 0.05; done
grep -q 'clock COM6 addr=0 offset_ms=' "$tmp/cardsim.log" || fail "the service's command set no clock: $out"

# Completion, with and (when the package is installed) without the
# bash-completion package's helpers. Each case gives the words as bash makes
# them (with "=" a word break, as by default, "--port=CO" is "--port" "=" "CO")
# and the answers, each followed by "|".
completion=$prefix/share/bash-completion/completions/kt5200
[ -f "$completion" ] || fail "no bash completion installed"
helpers=/usr/share/bash-completion/bash_completion
modes=(plain)
[ -f "$helpers" ] && modes+=(helpers)
check_completion() {
  local want=$1 mode got
  shift
  for mode in "${modes[@]}"; do
    got=$(PATH="$prefix/bin:$PATH" KT_MODE=$mode KT_HELPERS=$helpers bash -c '
      completion=$0
      if [ "$KT_MODE" = helpers ]; then source "$KT_HELPERS"; fi
      source "$completion"
      [ -n "${KT_BREAKS-}" ] && COMP_WORDBREAKS=$KT_BREAKS
      COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
      # The line as typed: no blank on either side of a "=" word.
      COMP_LINE="" last=""
      for w in "$@"; do
        if [ "$w" = "=" ] || [ "$last" = "=" ] || [ -z "$COMP_LINE" ]; then COMP_LINE+="$w"; else COMP_LINE+=" $w"; fi
        last=$w
      done
      COMP_POINT=${#COMP_LINE}
      _kt5200 2>/dev/null
      ((${#COMPREPLY[@]})) && printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" "|"' "$completion" "$@")
    [ "$got" = "$want" ] || fail "completion ($mode) of '$*': got '$got', wanted '$want'"
  done
}
check_completion "--help|--version|card|clock|exporter|monitor|pictures|" kt5200 ""
check_completion "--address|--baud|--help|--port|--retries|--set-address|--set-baud|--timeout|" kt5200 card --
check_completion "--baud|--every|--help|--network|--serial|--textfile|--udp-port|" kt5200 clock --
check_completion "115200|19200|38400|57600|9600|" kt5200 card --port COM1 --set-baud ""
check_completion "COM1|COM10|COM11|COM12|COM13|COM14|COM15|COM16|COM17|COM18|COM19|" kt5200 clock --serial COM1
# --option=VALUE, with "=" a word break (bash's default) and without.
check_completion "COM1|COM10|COM11|COM12|COM13|COM14|COM15|COM16|COM17|COM18|COM19|" kt5200 card --port = COM1
check_completion "115200|" kt5200 card --port COM1 --baud = 11
check_completion "" kt5200 card --address = ""
modes=(plain)  # the helpers always split at "=": the next case is bash without "=" in COMP_WORDBREAKS
KT_BREAKS=$' \t\n"'"'"'><;|&(:' check_completion "--set-baud=57600|" kt5200 card --set-baud=57
[ -f "$helpers" ] && modes+=(helpers)
# Folders as folders: one answer for a folder with blanks in its name, no plain files.
mkdir -p "$tmp/pics-a" "$tmp/pics-b" "$tmp/pics with blanks"
: >"$tmp/pics-file.bmp"
check_completion "$tmp/pics with blanks|$tmp/pics-a|$tmp/pics-b|" kt5200 pictures --port COM1 "$tmp/pics"
check_completion "$tmp/pics with blanks|" kt5200 pictures --port COM1 "$tmp/pics w"
# shellcheck, when it is installed, finds nothing in the completion.
if command -v shellcheck >/dev/null; then
  out=$(shellcheck "$completion" 2>&1) || fail "shellcheck: $out"
else
  echo "skipped: shellcheck of the completion (shellcheck is not installed)"
fi

[ "$bad" = 0 ] && echo "kt5200 dist check: units, service command and completion fine"
exit $bad
