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

# paired NAME FIRST SECOND runs the two shell commands in turns, RUNS rounds, the
# one that goes first changing from round to round, so that both meet the same
# load of a shared machine. It prints the median of each one's wall time and of
# the rounds' ratios FIRST / SECOND, every ratio, and the same for the processor
# time (user and system, children included), which a loaded machine bends less.
paired() {
  local name=$1 first=$2 second=$3
  local walls=() cpus=()
  for round in $(seq "$runs"); do
    local order=(first second) wall=0 user=0 system=0 aWall=0 bWall=0 aCpu=0 bCpu=0
    [ $((round % 2)) -eq 0 ] && order=(second first)
    for which in "${order[@]}"; do
      /usr/bin/time -f '%e %U %S' -o "$work/time" sh -c "${!which}" > "$work/out"
      read -r wall user system < "$work/time"
      if [ "$which" = first ]; then
        aWall=$wall aCpu=$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')
      else
        bWall=$wall bCpu=$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')
      fi
    done
    walls+=("$aWall $bWall")
    cpus+=("$aCpu $bCpu")
  done
  summary() {
    printf '%s\n' "$@" | awk '{ a[NR] = $1; b[NR] = $2; r[NR] = ($2 > 0 ? $1 / $2 : 0); list = list sprintf(" %.2f", r[NR]) }
      function median(v, n,   i, j, t) {
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
        return v[int((n + 1) / 2)]
      }
      END { printf "%6.2f s against %6.2f s, ratio median %.2f (%s )", median(a, NR), median(b, NR), median(r, NR), list }'
  }
  printf '%-10s wall %s\n' "$name" "$(summary "${walls[@]}")"
  printf '%-10s cpu  %s\n' "" "$(summary "${cpus[@]}")"
}
