#!/usr/bin/env bash
# Whole-process figures of the converter on one thread and on every processor:
#   large     one 4096 x 4096 RGBA PNG (the imaging benchmark's stone texture with
#             a leafy alpha);
#   textures  a directory of game-like textures (the good sources of
#             make-corpus.sh's corpus, alpha companions included, in one folder);
#   files     1,000 and 10,000 small PNGs in one folder, on every processor: the
#             time should grow with the number of files, not faster;
#   memory    the peak of a 16384 x 16384 RGBA PNG of about 1 MB, in bytes per
#             pixel;
#   job       a job file of three entries, laid out as a game's textures are: a
#             recursive one over 324 small PNGs in 72 folders, one of 148 large
#             PNGs (three of 2048 x 2048, whose memory budget lets the walk read
#             far ahead through what follows) and one of 1,232 JPEGs; on one
#             thread and on all with the recursive entry first and with it last,
#             then on all threads against the three entries each run on its own
#             (the sum of their times): one run flows from entry to entry, so it
#             should take no longer.
# Every figure is the median of RUNS runs of GNU time; the DDS files are removed
# before each run, so every run converts everything. One-thread and all-thread
# runs alternate, and a speed-up is the median of the paired runs' ratios. The
# machine's load when the runs began is printed with the figures: on a busy
# machine they mean little.
#
# Usage: bench/mipforge/threads.sh [-b BUILD_DIR] [-w WORK_DIR] [-r RUNS] [-t THREADS] [PART ...]
#   BUILD_DIR defaults to ./build (make build first); WORK_DIR keeps the generated
#   files between calls (a new temporary folder when not given); THREADS defaults
#   to the number of processors; PART is large, textures, files, memory or job
#   (all five when none is named).
# The textures part needs imagemagick and fonts-dejavu-core (make-corpus.sh), the
# job part imagemagick.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build
work=
runs=5
threads=$(nproc)
while getopts "b:w:r:t:" option; do
  case $option in
    b) build=$(cd "$OPTARG" && pwd) ;;
    w) work=$OPTARG ;;
    r) runs=$OPTARG ;;
    t) threads=$OPTARG ;;
    *) echo "usage: threads.sh [-b BUILD_DIR] [-w WORK_DIR] [-r RUNS] [-t THREADS] [PART ...]" >&2; exit 2 ;;
  esac
done
shift $(( OPTIND - 1 ))
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(large textures files memory job)
mipforge=$build/tools/Mipforge/Mipforge
make_texture=$build/bench/imaging/make_texture
for program in "$mipforge" "$make_texture"; do
  [ -x "$program" ] || { echo "threads: build $program first" >&2; exit 1; }
done
[ -n "$work" ] || work=$(mktemp -d)
mkdir -p "$work"
work=$(cd "$work" && pwd)
mkdir -p "$work/cwd"

# One conversion of the names under -res FOLDER on THREADS threads, every DDS
# removed first: wall seconds and peak KiB.
#   convert THREADS FOLDER NAME...
convert() {
  local count=$1 folder=$2
  shift 2
  find "$folder" -name '*.dds' -delete
  /usr/bin/time -f '%e %M' -o "$work/time.txt" \
    bash -c 'cd "$1" && shift && exec "$@"' _ "$work/cwd" "$mipforge" -threads "$count" -res "$folder/" "$@" \
    > /dev/null 2>> "$work/messages.txt" || true
  cat "$work/time.txt"
}

# The median of the lines given on standard input, by their first number.
median() {
  sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}

# Median wall seconds and peak KiB of RUNS conversions.
#   measure THREADS FOLDER NAME...
measure() {
  for (( run = 1; run <= runs; run++ )); do
    convert "$@"
  done | median
}

# One line: what, the median seconds on one thread and on all (also left in
# compared_all), and the median of the ratios of paired runs. A pair runs one
# thread, then all, and the next pair the other way round, so that a change of the
# machine's load touches both sides alike and neither side always runs right after
# the other (on a virtual machine, processors left idle by a one-thread run are
# slow to wake for the next run).
compare() {
  local what=$1
  shift
  local one=() all=() ratios=() single every
  for (( run = 1; run <= runs; run++ )); do
    if (( run % 2 )); then
      read -r single _ <<< "$(convert 1 "$@")"
      read -r every _ <<< "$(convert "$threads" "$@")"
    else
      read -r every _ <<< "$(convert "$threads" "$@")"
      read -r single _ <<< "$(convert 1 "$@")"
    fi
    one+=("$single")
    all+=("$every")
    ratios+=("$(echo "$single $every" | awk '{print $1 / $2}')")
  done
  compared_all=$(printf '%s\n' "${all[@]}" | median)
  printf '%-34s %9.2f %9.2f %8.2fx\n' "$what" "$(printf '%s\n' "${one[@]}" | median)" "$compared_all" \
    "$(printf '%s\n' "${ratios[@]}" | median)"
}

# The job part's sources in FOLDER: tree/ (small PNGs, a few in each of 72
# folders two deep, every third with alpha), large/ (PNGs of 256 x 512 to
# 1024 x 512, every other with alpha, and three of 2048 x 2048) and photos/
# (JPEGs of 256 x 256 to 512 x 512 at several qualities). Files of one size and
# kind are copies.
#   make_job_sources FOLDER
make_job_sources() {
  local folder=$1 magick=/usr/bin/convert
  [ -x "$magick" ] || magick=$(command -v convert)
  rm -rf "$folder"
  mkdir -p "$folder/seed" "$folder/large" "$folder/photos"
  local small=(32x32 64x64 128x128 256x256 128x64 64x256 256x128 16x16 128x32)
  local large=(512x512 1024x512 256x512 512x256)
  local photos=(256x256 512x512 512x256 384x384)
  local size alpha i area set count=0
  for size in "${small[@]}" "${large[@]}" 2048x2048 "${photos[@]}"; do
    "$make_texture" stone "${size%x*}" "${size#*x}" "$folder/seed/$size.png"
  done
  for size in "${small[@]}" "${large[@]}"; do
    "$make_texture" stone "${size%x*}" "${size#*x}" alpha "$folder/seed/${size}alpha.png"
  done
  for (( i = 0; i < ${#photos[@]} * 3; i++ )); do
    "$magick" "$folder/seed/${photos[$(( i % ${#photos[@]} ))]}.png" -quality $(( 75 + i * 2 )) "$folder/seed/photo-$i.jpg"
  done
  for (( area = 0; area < 8; area++ )); do
    for (( set = 0; set < 9; set++ )); do
      local directory=$folder/tree/area-$area
      (( set == 0 )) || directory=$directory/set-$set
      mkdir -p "$directory"
      for (( i = 0; i < 4 + (area + set) % 2; i++ )); do
        count=$(( count + 1 ))
        size=${small[$(( count % ${#small[@]} ))]}
        alpha=$( (( count % 3 )) || echo alpha)
        cp "$folder/seed/$size$alpha.png" "$directory/texture-$count.png"
      done
    done
  done
  for (( i = 0; i < 148; i++ )); do
    size=${large[$(( i % ${#large[@]} ))]}
    (( i % 50 )) || size=2048x2048
    alpha=$( (( i % 2 )) && echo alpha || true)
    cp "$folder/seed/$size$alpha.png" "$folder/large/large-$i.png"
  done
  for (( i = 0; i < 1232; i++ )); do
    cp "$folder/seed/photo-$(( i % (${#photos[@]} * 3) )).jpg" "$folder/photos/photo-$i.jpg"
  done
  rm -rf "$folder/seed"
  touch "$folder/complete"
}

echo "$(nproc) processors, $threads threads; load when starting: $(cut -d' ' -f1-3 /proc/loadavg); median of $runs runs"
printf '%-34s %9s %9s %9s\n' "" "1 thread" "$threads thr." "speed-up"

for part in "${parts[@]}"; do
  case $part in
    large)
      mkdir -p "$work/large"
      [ -f "$work/large/stone.png" ] || "$make_texture" stone 4096 4096 alpha "$work/large/stone.png"
      compare "4096 x 4096 RGBA PNG (s)" "$work/large" stone.png
      ;;
    textures)
      corpus=$work/corpus
      [ -f "$corpus/manifest.tsv" ] || "$root/bench/mipforge/make-corpus.sh" "$corpus" > /dev/null
      if [ ! -d "$work/textures/all" ]; then
        mkdir -p "$work/textures/all"
        while IFS=$'\t' read -r source _ expectation; do
          [ "$expectation" = good ] || continue
          cp "$corpus/$source" "$work/textures/all/${source//\//_}"
        done < "$corpus/manifest.tsv"
      fi
      count=$(find "$work/textures/all" -type f ! -name '*.dds' | wc -l)
      compare "$count textures (s)" "$work/textures" all
      ;;
    files)
      for count in 1000 10000; do
        folder=$work/files-$count
        if [ ! -d "$folder/small" ]; then
          mkdir -p "$folder/small"
          "$make_texture" stone 64 64 "$folder/one.png"
          for (( i = 0; i < count; i++ )); do printf '%s\n' "$i"; done \
            | xargs -n 500 sh -c 'for i; do cp "$0/one.png" "$0/small/texture-$i.png"; done' "$folder"
        fi
        if [ "$count" = 1000 ]; then
          # Tiny images: more threads must never be slower than one.
          compare "$count small PNGs (s)" "$folder" small
          seconds=$compared_all
        else
          read -r seconds _ <<< "$(measure "$threads" "$folder" small)"
          printf '%-34s %19.2f\n' "$count small PNGs (s, $threads threads)" "$seconds"
        fi
        eval "files_$count=$seconds"
      done
      printf '%-34s %19.2fx\n' "10,000 against 1,000" "$(echo "$files_10000 $files_1000" | awk '{print $1 / $2}')"
      ;;
    memory)
      mkdir -p "$work/memory"
      [ -f "$work/memory/huge.png" ] || "$make_texture" flat 16384 16384 alpha "$work/memory/huge.png"
      read -r seconds kib <<< "$(measure "$threads" "$work/memory" huge.png)"
      printf '%-34s %19s\n' "16384 x 16384 RGBA PNG of $(( $(stat -c %s "$work/memory/huge.png") / 1024 )) KiB" \
        "$(echo "$kib" | awk '{printf "%.0f MiB, %.2f bytes/pixel", $1 / 1024, $1 * 1024 / (16384 * 16384)}')"
      ;;
    job)
      folder=$work/job
      [ -f "$folder/complete" ] || make_job_sources "$folder"
      entries=('<dds path="tree" recursive="true"/>' '<dds path="large"/>' '<dds path="photos"/>')
      printf '<ddsconfig>%s%s%s</ddsconfig>\n' "${entries[0]}" "${entries[1]}" "${entries[2]}" > "$folder/first.xml"
      printf '<ddsconfig>%s%s%s</ddsconfig>\n' "${entries[2]}" "${entries[1]}" "${entries[0]}" > "$folder/last.xml"
      for i in 0 1 2; do
        printf '<ddsconfig>%s</ddsconfig>\n' "${entries[$i]}" > "$folder/entry-$i.xml"
      done
      count=$(find "$folder" -type f ! -name '*.dds' ! -name '*.xml' ! -name complete | wc -l)
      compare "job of $count, recursive first (s)" "$folder" -xml first.xml
      compare "job of $count, recursive last (s)" "$folder" -xml last.xml
      # The job against its entries run one after another, in turns as compare
      # pairs its runs.
      printf '%-34s %9s %9s %9s\n' "" "job" "apart" "ratio"
      together=() apart=() ratios=()
      for (( run = 1; run <= runs; run++ )); do
        for turn in $(( run % 2 )) $(( 1 - run % 2 )); do
          if (( turn )); then
            read -r whole _ <<< "$(convert "$threads" "$folder" -xml first.xml)"
          else
            sum=0
            for i in 0 1 2; do
              read -r seconds _ <<< "$(convert "$threads" "$folder" -xml "entry-$i.xml")"
              sum=$(echo "$sum $seconds" | awk '{print $1 + $2}')
            done
          fi
        done
        together+=("$whole")
        apart+=("$sum")
        ratios+=("$(echo "$whole $sum" | awk '{print $1 / $2}')")
      done
      printf '%-34s %9.2f %9.2f %8.2fx\n' "job against entries apart ($threads thr.)" \
        "$(printf '%s\n' "${together[@]}" | median)" "$(printf '%s\n' "${apart[@]}" | median)" \
        "$(printf '%s\n' "${ratios[@]}" | median)"
      ;;
    *) echo "threads: no part '$part'" >&2; exit 2 ;;
  esac
done
if [ -s "$work/messages.txt" ]; then
  echo
  echo "messages:"
  sort -u "$work/messages.txt" | head -20
fi
