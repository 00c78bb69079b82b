#!/bin/sh
# wine-once-more.sh WINE PROGRAM ARGUMENTS...: runs a Windows program under wine. With many
# programs starting at once, wine now and then fails to start one at all: it prints nothing
# and exits with 1. Every program the build and the tests run prints something, so one that
# printed nothing and failed is started once more.
wine=$1
shift
output=$(mktemp) || exit 1
trap 'rm -f "$output"' EXIT
"$wine" "$@" >"$output"
status=$?
if [ "$status" -ne 0 ] && [ ! -s "$output" ]; then
  "$wine" "$@" >"$output"
  status=$?
fi
cat "$output"
exit "$status"
