#!/usr/bin/env bash
# Prints one line summing up test stages from their CTest logs, each argument
# "<stage>=<log>"; a stage without a log did not get to run its tests.
set -euo pipefail
line="make test:"
separator=" "
for stage in "$@"; do
  name=${stage%%=*}
  log=${stage#*=}
  counts=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log" 2>/dev/null | tail -n 1 || true)
  if [ -z "$counts" ]; then
    line+="$separator$name not run"
  else
    read -r failed total <<<"$counts"
    skipped=$(grep -c '^[[:space:]]*[0-9]* - .* (Skipped)$' "$log" || true)
    line+="$separator$name $((total - failed - skipped)) passed, $failed failed"
    [ "$skipped" -eq 0 ] || line+=", $skipped skipped"
  fi
  separator="; "
done
echo "$line"
