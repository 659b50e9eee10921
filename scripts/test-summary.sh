#!/usr/bin/env bash
# Prints one line summing up test stages from their CTest logs, each argument
# "<stage>=<log>"; a stage without a log did not get to run its tests. The tests
# that failed are named, and so are those that failed once and passed when run
# again, so the line alone says what to look at.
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
    failures=$(sed -n '/^The following tests FAILED:$/,$ s/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p' "$log")
    [ "$failed" -eq 0 ] || line+=" ($(paste -sd ' ' - <<<"$failures"))"
    # A test's first run is the one counted "<n>/<total>"; a run again is not.
    first_failures=$(grep -v '\*\*\*\(Skipped\|Not Run\|Disabled\)' "$log" |
      sed -n 's|^ *[0-9]*/[0-9]* Test *#[0-9]*: \([^ ]*\) \.*\*\*\*.*|\1|p' || true)
    passed_again=$(grep -vxF -f <(printf '%s\n' "$failures") <<<"$first_failures" || true)
    if [ -n "$passed_again" ]; then
      line+=", $(wc -l <<<"$passed_again") passed only when run again ($(paste -sd ' ' - <<<"$passed_again"))"
    fi
    [ "$skipped" -eq 0 ] || line+=", $skipped skipped"
  fi
  separator="; "
done
echo "$line"
