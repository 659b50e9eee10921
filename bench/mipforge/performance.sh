#!/usr/bin/env bash
# Whole-process time, peak memory and quality of three DDS converters over the
# same directory of textures (the good sources of make-corpus.sh's corpus, copied
# into one folder; alpha-companion pairs are left out, the other converters have
# no such input):
#   Mipforge          `Mipforge -res <dir>/ textures`, one process for all files;
#   nvcompress -fast  one `nvcompress -nocuda -fast -bc1|-bc3` per file;
#   ImageMagick       one `convert in -define dds:compression=dxt1|dxt5
#                     -define dds:mipmaps=<levels - 1> out.dds` per file.
# DXT1 or DXT5 follows the alpha rule for every converter. Times and peak memory
# come from GNU time over the whole run (for the loops: the shell and every
# converter process it starts; peak memory is the largest single process).
# Quality is the PSNR of ImageMagick's decoding of each level 0 against the
# source (dds-psnr.sh); "full chain" counts the files written with every level.
#
# Usage: bench/mipforge/performance.sh [-b BUILD_DIR] [-w WORK_DIR] [-j JOBS] [-r RUNS]
#   BUILD_DIR defaults to ./build (build Mipforge first: make build); WORK_DIR keeps
#   the corpus (made when missing) and perf/ with the outputs and results.tsv.
#   RUNS (default 3) timed runs of each converter; the median run is reported.
# Needs imagemagick, libnvtt-bin and fonts-dejavu-core.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build
work=
jobs=3
runs=3
while getopts "b:w:j:r:" option; do
  case $option in
    b) build=$(cd "$OPTARG" && pwd) ;;
    w) work=$OPTARG ;;
    j) jobs=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) echo "usage: performance.sh [-b BUILD_DIR] [-w WORK_DIR] [-j JOBS] [-r RUNS]" >&2; exit 2 ;;
  esac
done
mipforge=$build/tools/Mipforge/Mipforge
[ -x "$mipforge" ] || { echo "performance: build $mipforge first" >&2; exit 1; }
command -v nvcompress > /dev/null || { echo "performance: nvcompress missing (libnvtt-bin)" >&2; exit 1; }
magick=/usr/bin/convert
[ -x "$magick" ] || magick=$(command -v convert)
[ -n "$work" ] || work=$(mktemp -d)
mkdir -p "$work"
work=$(cd "$work" && pwd)
corpus=$work/corpus
[ -f "$corpus/manifest.tsv" ] || "$root/bench/mipforge/make-corpus.sh" "$corpus" > /dev/null

perf=$work/perf
rm -rf "$perf"
mkdir -p "$perf/cwd" "$perf/res/textures" "$perf/nvcompress" "$perf/imagemagick" "$perf/times"

# The files: good sources without companions, one folder, unique names.
list=$perf/files.tsv
: > "$list"
while IFS=$'\t' read -r source kind expectation; do
  [ "$expectation" = good ] || continue
  case $kind in jpeg-alpha|jpeg-companion) continue ;; esac
  name=${source//\//_}
  extension=${name##*.}
  name=${name%.*}.${extension,,}
  cp "$corpus/$source" "$perf/res/textures/$name"
  case $(identify -format '%A' "$perf/res/textures/$name" 2>/dev/null | head -1) in
    True|Blend) format=5 ;;
    *) format=1 ;;
  esac
  size=$(identify -format '%w %h' "$perf/res/textures/$name" | head -1)
  read -r width height <<< "$size"
  levels=1 side=$(( width > height ? width : height ))
  while [ "$side" -gt 1 ]; do side=$(( side / 2 )); levels=$(( levels + 1 )); done
  printf '%s\t%s\t%s\t%s\n' "$name" "$kind" "$format" "$levels" >> "$list"
done < "$corpus/manifest.tsv"
file_count=$(wc -l < "$list")
pixels=$(cd "$perf/res/textures" && identify -format '%w %h\n' * 2>/dev/null | awk '{s += $1 * $2} END {printf "%.1f", s / 1e6}')
bytes=$(du -sb "$perf/res/textures" | cut -f1)

# The loops of the per-file converters, as scripts that GNU time runs whole.
{
  echo 'cd "$1"'
  while IFS=$'\t' read -r name _ format _; do
    printf 'nvcompress -nocuda -fast -bc%s %q nvcompress/%q > /dev/null 2>&1 || echo "nvcompress failed: %s" >&2\n' \
      "$(( format == 5 ? 3 : 1 ))" "res/textures/$name" "${name%.*}.dds" "$name"
  done < "$list"
} > "$perf/nvcompress.sh"
{
  echo 'cd "$1"'
  while IFS=$'\t' read -r name _ format levels; do
    printf '%q %q -define dds:compression=dxt%s -define dds:mipmaps=%s imagemagick/%q || echo "convert failed: %s" >&2\n' \
      "$magick" "res/textures/$name" "$format" "$(( levels - 1 ))" "${name%.*}.dds" "$name"
  done < "$list"
} > "$perf/imagemagick.sh"

# GNU time's figures of one run: wall seconds, user seconds, system seconds, peak KiB.
measure() {
  local output=$1
  shift
  /usr/bin/time -v -o "$output" "$@" > /dev/null 2>> "$perf/messages.txt" || true
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, t, ":"); wall = (n == 3) ? t[1] * 3600 + t[2] * 60 + t[3] : t[1] * 60 + t[2] }
    /User time/ { user = $2 } /System time/ { sys = $2 } /Maximum resident/ { rss = $2 }
    END { printf "%.2f\t%.2f\t%.2f\t%d\n", wall, user, sys, rss }' "$output"
}

: > "$perf/messages.txt"
for (( run = 1; run <= runs; run++ )); do
  rm -f "$perf/res/textures/"*.dds "$perf/nvcompress/"*.dds "$perf/imagemagick/"*.dds
  measure "$perf/times/mipforge-$run.txt" bash -c 'cd "$1" && exec "$2" -res "$3/" textures' _ \
    "$perf/cwd" "$mipforge" "$perf/res" >> "$perf/times/mipforge.tsv"
  measure "$perf/times/nvcompress-$run.txt" bash "$perf/nvcompress.sh" "$perf" >> "$perf/times/nvcompress.tsv"
  measure "$perf/times/imagemagick-$run.txt" bash "$perf/imagemagick.sh" "$perf" >> "$perf/times/imagemagick.tsv"
done

# Quality of the last run's files.
measure_quality() { # converter, folder of its outputs
  while IFS=$'\t' read -r name kind _ levels; do
    printf '%s\0%s\0%s\0%s\0%s\0%s\0' "$1" "$name" "$kind" "$levels" "$perf/res/textures/$name" "$2/${name%.*}.dds"
  done < "$list" | xargs -0 -n 6 -P "$jobs" bash -c '
    chain=$(od -An -tu4 -j28 -N4 "$6" 2>/dev/null | tr -d " ")
    printf "%s\t%s\t%s\t%s\t%s\n" "$1" "$2" "$3" "$( [ "${chain:-0}" = "$4" ] && echo full || echo "${chain:-none}/$4" )" \
      "$("$0" "$5" "$6" | cut -f2,3)"' "$root/bench/mipforge/dds-psnr.sh"
}
{
  measure_quality Mipforge "$perf/res/textures"
  measure_quality "nvcompress -fast" "$perf/nvcompress"
  measure_quality ImageMagick "$perf/imagemagick"
} > "$perf/quality.tsv"

echo "$file_count files, $pixels Mpixel, $(( bytes / 1024 / 1024 )) MiB of sources; median of $runs runs"
printf '%-18s %8s %8s %8s %10s %11s %11s %9s %8s %7s\n' converter "wall s" "user s" "sys s" "peak MiB" \
  "median dB" "mean dB" "<30 dB" "full" failed
for converter in Mipforge "nvcompress -fast" ImageMagick; do
  case $converter in
    Mipforge) file=mipforge ;;
    nvcompress*) file=nvcompress ;;
    *) file=imagemagick ;;
  esac
  timing=$(sort -t$'\t' -k1,1g "$perf/times/$file.tsv" | sed -n "$(( (runs + 1) / 2 ))p")
  quality=$(awk -F'\t' -v c="$converter" '$1 == c' "$perf/quality.tsv" | sort -t$'\t' -k6,6g | awk -F'\t' '
    $6 == "unreadable" || $6 == "" { failed++; next }
    { v[++n] = ($6 == "inf") ? 99 : $6; if (v[n] < 30) low++; sum += v[n]; if ($4 == "full") full++ }
    END { printf "%.2f\t%.2f\t%d\t%d\t%d", v[int((n + 1) / 2)], sum / n, low, full, failed }')
  IFS=$'\t' read -r wall user sys rss <<< "$timing"
  IFS=$'\t' read -r median mean low full failed <<< "$quality"
  printf '%-18s %8s %8s %8s %10.1f %11s %11s %9s %8s %7s\n' "$converter" "$wall" "$user" "$sys" \
    "$(echo "$rss" | awk '{print $1 / 1024}')" "$median" "$mean" "$low" "$full" "$failed"
done
echo
echo "median PSNR (dB) by kind (inf counted as 99):"
awk -F'\t' '$6 != "unreadable" && $6 != "" {print $3 "\t" $1 "\t" (($6 == "inf") ? 99 : $6)}' "$perf/quality.tsv" \
  | sort -t$'\t' -k1,1 -k2,2 -k3,3g | awk -F'\t' '
    function flush() { if (n) { m[kind, conv] = v[int((n + 1) / 2)]; kinds[kind] = 1 } }
    { if ($1 != kind || $2 != conv) { flush(); kind = $1; conv = $2; n = 0 } v[++n] = $3 }
    END {
      flush()
      printf "%-20s %10s %18s %12s\n", "kind", "Mipforge", "nvcompress -fast", "ImageMagick"
      for (k in kinds) printf "%-20s %10s %18s %12s\n", k, m[k, "Mipforge"], m[k, "nvcompress -fast"], m[k, "ImageMagick"]
    }' | { read -r header; echo "$header"; sort; }
echo
echo "failures and messages:"
sort -u "$perf/messages.txt" | grep -v '^\s*$' | head -20 || true
