# Sourced by the updater's benchmark scripts, which set RUNS and WORK first:
# measure NAME COMMAND [ARG ...] runs the command RUNS times under GNU time, its
# output to WORK/out, and prints the median wall time and the peak memory.
measure() {
  local name=$1
  shift
  local walls=() memory=0
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" > "$work/out"
    read -r wall kib < "$work/time"
    walls+=("$wall")
    [ "$kib" -gt "$memory" ] && memory=$kib
  done
  local median
  median=$(printf '%s\n' "${walls[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  printf '%-22s median %6.2f s  peak %7d KiB\n' "$name" "$median" "$memory"
}
