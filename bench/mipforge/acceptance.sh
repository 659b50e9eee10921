#!/usr/bin/env bash
# Acceptance run of Mipforge over the generated corpus (make-corpus.sh):
#   A  `Mipforge -res <corpus>/ flat` converts flat/ and not flat/sub/;
#   B  a recursive job file over tree/ and flat/ converts the rest and leaves the
#      DDS files of run A alone;
#   every good source then has a valid DDS beside it: FourCC DXT1 or DXT5 as the
#   alpha rule says (ImageMagick's view of the source's alpha, or an "_alpha.jpg"
#   companion), a full mip chain and the exact size, no transparent DXT1 texels,
#   readable by the image library (dds_check) and by ImageMagick; quality is the
#   PSNR of ImageMagick's decoding of level 0 against the source, per kind;
#   C  the same two runs again convert nothing (no DDS time changes); made older
#      than a source or a companion, a DDS is converted again, made as old as its
#      source it is not;
#   D  a copy whose sources and job file are scrambled with their path keys, run
#      from inside ("./"), gives scrambled DDS files that descramble to run A's and
#      B's bytes;
#   E  one corrupt file among good ones fails alone: exit 1, one message naming
#      it, the others converted and its old DDS untouched;
#   F  a directory and a job file named in another letter case are found;
# and no run reports objects alive at exit.
# Every corrupt source must fail with exactly one message naming it, and no other
# message may appear.
#
# Usage: bench/mipforge/acceptance.sh [-b BUILD_DIR] [-w WORK_DIR] [-j JOBS]
#   Without -b, Mipforge and the helpers are built afresh in WORK_DIR/build.
#   MIPFORGE=<program> runs another build of the converter (e.g. the sanitizer
#   build's) with this build's helpers.
#   WORK_DIR (default: a new temporary folder) keeps the corpus, the runs and
#   results/ (summary.txt, psnr.tsv, dds-check.tsv, the runs' messages).
# Needs imagemagick, fonts-dejavu-core and the project's build dependencies.
# Exit code 0 when every check passed.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)

# A worker for xargs: one good source's expected format, FourCC and PSNR.
#   --measure CORPUS RELATIVE_SOURCE KIND -> "source kind expected fourcc psnr"
if [ "${1:-}" = "--measure" ]; then
  corpus=$2 source=$3 kind=$4
  stem=${source%.*}
  companion=()
  if [[ ${source,,} == *.jpg ]] && [[ ${source,,} != *_alpha.jpg ]] && [ -e "$corpus/${stem}_alpha.jpg" ]; then
    companion=("$corpus/${stem}_alpha.jpg")
  fi
  printf '%s\t%s\t%s\n' "$source" "$kind" \
    "$("$root/bench/mipforge/dds-psnr.sh" "$corpus/$source" "$corpus/$stem.dds" "${companion[@]}")"
  exit 0
fi

build=
work=
jobs=3
while getopts "b:w:j:" option; do
  case $option in
    b) build=$(cd "$OPTARG" && pwd) ;;
    w) work=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) echo "usage: acceptance.sh [-b BUILD_DIR] [-w WORK_DIR] [-j JOBS]" >&2; exit 2 ;;
  esac
done
[ -n "$work" ] || work=$(mktemp -d)
mkdir -p "$work"
work=$(cd "$work" && pwd)
results=$work/results
rm -rf "$results" "$work/plain" "$work/scrambled" "$work/alone" "$work/cased"
mkdir -p "$results"
summary=$results/summary.txt
: > "$summary"
failures=0

say() { echo "$*" | tee -a "$summary"; }
verdict() { # name, 0 for pass, details
  local name=$1 status=$2 details=$3
  if [ "$status" -eq 0 ]; then say "PASS  $name: $details"; else say "FAIL  $name: $details"; failures=$(( failures + 1 )); fi
}

if [ -z "$build" ]; then
  build=$work/build
  say "building in $build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$results/build.log" 2>&1 \
    && cmake --build "$build" -j "$jobs" --target Mipforge dds_check scramble_files >> "$results/build.log" 2>&1 \
    || { say "build failed, see $results/build.log"; exit 1; }
fi
mipforge=${MIPFORGE:-$build/tools/Mipforge/Mipforge}
dds_check=$build/bench/mipforge/dds_check
scramble=$build/bench/mipforge/scramble_files

corpus=$work/corpus
[ -f "$corpus/manifest.tsv" ] || "$root/bench/mipforge/make-corpus.sh" "$corpus" > "$results/corpus.log" 2>&1 \
  || { say "corpus generation failed, see $results/corpus.log"; exit 1; }
manifest=$corpus/manifest.tsv
good_count=$(awk -F'\t' '$3 == "good"' "$manifest" | wc -l)
bad_count=$(awk -F'\t' '$3 == "bad"' "$manifest" | wc -l)
say "corpus: $good_count good and $bad_count corrupt or refused sources"

dds_of() { local source=$1; echo "${source%.*}.dds"; }

# The messages of a run must be exactly one line for each bad source it walks.
#   check_messages NAME ERRORS_FILE EXIT_CODE PATH_FILTER
check_messages() {
  local name=$1 errors=$2 code=$3 filter=$4 expected=0 missing=0 lines
  while IFS=$'\t' read -r source _ expectation; do
    [ "$expectation" = bad ] || continue
    [[ $source =~ $filter ]] || continue
    expected=$(( expected + 1 ))
    if [ "$(grep -cF -- "$source" "$errors")" -ne 1 ]; then
      missing=$(( missing + 1 ))
      echo "  $name: not exactly one message names $source" >> "$summary"
    fi
  done < "$manifest"
  lines=$(wc -l < "$errors")
  local status=0
  [ "$missing" -eq 0 ] && [ "$lines" -eq "$expected" ] || status=1
  [ "$code" -eq $(( expected > 0 ? 1 : 0 )) ] || status=1
  verdict "$name" $status "exit $code, $lines message lines for $expected failing sources"
}

# Every DDS below a folder with its modification time in nanoseconds.
snapshot() { (cd "$1" && find . -name '*.dds' -printf '%p\t%T@\t%s\n' | sort); }

plain=$work/plain
mkdir -p "$plain/cwd"
cp -r "$corpus" "$plain/res"
res=$plain/res
cat > "$res/job.xml" <<'EOF'
<ddsconfig>
  <dds path="tree" recursive="true"/>
  <dds path="flat" recursive="True"/>
</ddsconfig>
EOF
# An old DDS beside a corrupt source: a failed conversion must leave it whole.
printf 'an older DDS\n' > "$res/flat/broken-truncated.dds"
touch -d '2001-01-01 00:00:00' "$res/flat/broken-truncated.dds"
old_dds_sum=$(md5sum < "$res/flat/broken-truncated.dds")

# Run A: one directory from the command line, not walked recursively.
start=$(date +%s.%N)
(cd "$plain/cwd" && "$mipforge" -res "$res/" flat > /dev/null 2> "$results/run-a.err")
code_a=$?
say "run A took $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN {printf "%.1f", e - s}') s"
check_messages "A: messages" "$results/run-a.err" "$code_a" '^flat/[^/]*$'
missing=0
while IFS=$'\t' read -r source _ expectation; do
  [ "$expectation" = good ] && [[ $source =~ ^flat/[^/]*$ ]] || continue
  [ -f "$res/$(dds_of "$source")" ] || { missing=$(( missing + 1 )); echo "  A: no DDS for $source" >> "$summary"; }
done < "$manifest"
below=$(find "$res/flat/sub" -name '*.dds' | wc -l)
verdict "A: flat/ converted, flat/sub/ not" $(( missing + below > 0 ? 1 : 0 )) \
  "$missing sources of flat/ without DDS, $below DDS files in flat/sub/"
snapshot "$res/flat" | grep -v '/sub/' > "$results/after-a.tsv"

# Run B: the job file, both entries recursive.
start=$(date +%s.%N)
(cd "$plain/cwd" && "$mipforge" -res "$res/" -xml job.xml > /dev/null 2> "$results/run-b.err")
code_b=$?
say "run B took $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN {printf "%.1f", e - s}') s"
check_messages "B: messages" "$results/run-b.err" "$code_b" '.'
snapshot "$res/flat" | grep -v '/sub/' > "$results/after-b.tsv"
cmp -s "$results/after-a.tsv" "$results/after-b.tsv"
verdict "B: DDS files of run A left alone" $? "$(wc -l < "$results/after-a.tsv") files compared"

# Every good source has its DDS, no bad one has a new one, nothing temporary is left.
missing=0
while IFS=$'\t' read -r source _ expectation; do
  [ "$expectation" = good ] || continue
  [ -f "$res/$(dds_of "$source")" ] || { missing=$(( missing + 1 )); echo "  no DDS for $source" >> "$summary"; }
done < "$manifest"
unexpected=0
while IFS=$'\t' read -r source _ expectation; do
  [ "$expectation" = bad ] || continue
  [ "$source" = flat/broken-truncated.jpg ] && continue
  [ -e "$res/$(dds_of "$source")" ] && { unexpected=$(( unexpected + 1 )); echo "  a DDS for bad $source" >> "$summary"; }
done < "$manifest"
# Left-overs of the writer: its temporary files, or a "_tmp.dds" without a source.
temporary=0
while IFS= read -r -d '' file; do
  stem=${file%.dds}
  [ "$file" != "$stem" ] && { [ -e "$stem.jpg" ] || [ -e "$stem.png" ]; } && continue
  temporary=$(( temporary + 1 ))
  echo "  left over: ${file#"$res/"}" >> "$summary"
done < <(find "$res" \( -name '*_tmp.dds' -o -name '*.tmp' \) -print0)
verdict "DDS beside every good source" $(( missing + unexpected + temporary > 0 ? 1 : 0 )) \
  "$(( good_count - missing )) of $good_count; $unexpected for bad sources; $temporary temporary files left"
[ "$(md5sum < "$res/flat/broken-truncated.dds")" = "$old_dds_sum" ]
verdict "old DDS of a corrupt source untouched" $? "flat/broken-truncated.dds"

# Validity through the image library and the header.
mapfile -t all_dds < <(cd "$res" && find . -name '*.dds' ! -path ./flat/broken-truncated.dds -printf '%P\n' | sort)
(cd "$res" && printf '%s\0' "${all_dds[@]}" | xargs -0 "$dds_check") > "$results/dds-check.tsv"
bad_dds=$(awk -F'\t' '$2 != "ok"' "$results/dds-check.tsv" | wc -l)
transparent=$(awk -F'\t' '$9 > 0' "$results/dds-check.tsv" | wc -l)
lowest_mip=$(sort -t$'\t' -k8,8g "$results/dds-check.tsv" | head -1 | cut -f1,8)
verdict "DDS header, full chain, image library load" $(( bad_dds > 0 ? 1 : 0 )) \
  "${#all_dds[@]} files, $bad_dds failed, $transparent DXT1 files with transparent texels; lowest level-to-level PSNR: $lowest_mip"
awk -F'\t' '$2 != "ok" {print "  " $1 ": " $10}' "$results/dds-check.tsv" >> "$summary"

# Dimensions against the sources, format by the alpha rule, ImageMagick's view and PSNR.
awk -F'\t' '$3 == "good" {print $1 "\t" $2}' "$manifest" \
  | while IFS=$'\t' read -r source kind; do printf '%s\0%s\0' "$source" "$kind"; done \
  | xargs -0 -n 2 -P "$jobs" "$0" --measure "$res" > "$results/psnr.tsv"
wrong_format=$(awk -F'\t' '$3 != $4' "$results/psnr.tsv" | wc -l)
unreadable=$(awk -F'\t' '$5 == "unreadable" || $5 == ""' "$results/psnr.tsv" | wc -l)
verdict "FourCC by the alpha rule" $(( wrong_format > 0 ? 1 : 0 )) \
  "$wrong_format of $(wc -l < "$results/psnr.tsv") differ"
awk -F'\t' '$3 != $4 {print "  " $1 ": expected " $3 ", got " $4}' "$results/psnr.tsv" >> "$summary"
verdict "ImageMagick reads every DDS" $(( unreadable > 0 ? 1 : 0 )) "$unreadable unreadable"
wrong_size=0
while IFS=$'\t' read -r source _ expectation; do
  [ "$expectation" = good ] || continue
  size=$(identify -format '%wx%h' "$res/$source" 2>/dev/null | head -1)
  dds_size=$(awk -F'\t' -v f="$(dds_of "$source")" '$1 == f {print $4 "x" $5}' "$results/dds-check.tsv")
  [ "$size" = "$dds_size" ] || { wrong_size=$(( wrong_size + 1 )); echo "  $source is $size, its DDS $dds_size" >> "$summary"; }
done < "$manifest"
verdict "DDS size equals the source's" $(( wrong_size > 0 ? 1 : 0 )) "$wrong_size differ"

say ""
say "PSNR of level 0 against the source (dB; inf = exact), by kind:"
{
  printf '%-22s %5s %8s %8s %8s  %s\n' kind files min median max "below 30 dB"
  sort -t$'\t' -k2,2 -k5,5g "$results/psnr.tsv" | awk -F'\t' '
    function flush() {
      if (n == 0) return
      printf "%-22s %5d %8s %8s %8s  %d\n", kind, n, v[1], v[int((n + 1) / 2)], v[n], low
    }
    $5 == "unreadable" { next }
    $2 != kind { flush(); kind = $2; n = 0; low = 0 }
    { v[++n] = $5; if ($5 != "inf" && $5 + 0 < 30) low++ }
    END { flush() }'
} | tee -a "$summary"
say "sources below 30 dB:"
awk -F'\t' '$5 != "inf" && $5 != "unreadable" && $5 + 0 < 30 {printf "  %-60s %-18s %s %s\n", $1, $2, $4, $5}' \
  "$results/psnr.tsv" | tee -a "$summary"
say ""

# Run C: both runs again convert nothing.
snapshot "$res" > "$results/before-c.tsv"
(cd "$plain/cwd" && "$mipforge" -res "$res/" flat > /dev/null 2> "$results/run-c1.err")
code_c1=$?
(cd "$plain/cwd" && "$mipforge" -res "$res/" -xml job.xml > /dev/null 2> "$results/run-c2.err")
code_c2=$?
snapshot "$res" > "$results/after-c.tsv"
changed=$(diff "$results/before-c.tsv" "$results/after-c.tsv" | grep -c '^[<>]')
verdict "C: second run converts nothing" $(( changed > 0 ? 1 : 0 )) \
  "$(wc -l < "$results/before-c.tsv") DDS files, $changed lines of their times differ"
check_messages "C: messages of the second run A" "$results/run-c1.err" "$code_c1" '^flat/[^/]*$'
check_messages "C: messages of the second run B" "$results/run-c2.err" "$code_c2" '.'

# The up-to-date rule: a DDS older than its source or its JPEG's companion is
# converted again, one as old as its source is not.
png=$(awk -F'\t' '$2 == "png-rgb" && $1 ~ /^tree\// {print $1; exit}' "$manifest")
jpeg=$(awk -F'\t' '$2 == "jpeg-alpha" && $1 ~ /^tree\// {print $1; exit}' "$manifest")
same=$(awk -F'\t' '$2 == "jpeg" && $1 ~ /^tree\// {print $1; exit}' "$manifest")
touch -d "@$(( $(stat -c %Y "$res/$png") - 10 ))" "$res/$(dds_of "$png")"
touch -r "$res/$jpeg" "$res/$(dds_of "$jpeg")"
touch -d "@$(( $(stat -c %Y "$res/$(dds_of "$jpeg")") + 10 ))" "$res/${jpeg%.*}_alpha.jpg"
touch -r "$res/$same" "$res/$(dds_of "$same")"
snapshot "$res" > "$results/before-c3.tsv"
(cd "$plain/cwd" && "$mipforge" -res "$res/" -xml job.xml > /dev/null 2> "$results/run-c3.err")
snapshot "$res" > "$results/after-c3.tsv"
rewritten=$(diff "$results/before-c3.tsv" "$results/after-c3.tsv" | awk -F'\t' '/^>/ {sub(/^> \.\//, "", $1); print $1}' | sort | tr '\n' ' ')
expected=$(printf '%s\n' "$(dds_of "$png")" "$(dds_of "$jpeg")" "${jpeg%.*}_alpha.dds" | sort | tr '\n' ' ')
[ "$rewritten" = "$expected" ]
verdict "C: outdated DDS files, and only they, are converted again" $? "rewritten: $rewritten"

# Run D: scrambled sources under "./" give scrambled output.
scrambled=$work/scrambled
mkdir -p "$scrambled/cwd" "$scrambled/res"
cp -r "$corpus/flat" "$corpus/tree" "$scrambled/cwd/"
# The job file too is an installation file here, read descrambled.
cp "$res/job.xml" "$scrambled/cwd/"
mapfile -t sources < <(cd "$scrambled/cwd" && find . -type f \( -iname '*.jpg' -o -iname '*.png' \) -printf '%P\n')
"$scramble" "$scrambled/cwd" "${sources[@]}" job.xml
(cd "$scrambled/cwd" && "$mipforge" -res "$scrambled/res/" flat > /dev/null 2> "$results/run-d1.err")
code_d1=$?
(cd "$scrambled/cwd" && "$mipforge" -res "$scrambled/res/" -xml job.xml > /dev/null 2> "$results/run-d2.err")
code_d2=$?
check_messages "D: messages of the scrambled run A" "$results/run-d1.err" "$code_d1" '^flat/[^/]*$'
check_messages "D: messages of the scrambled run B" "$results/run-d2.err" "$code_d2" '.'
mapfile -t scrambled_dds < <(cd "$scrambled/cwd" && find . -name '*.dds' -printf '%P\n' | sort)
plain_headers=0
for name in "${scrambled_dds[@]}"; do
  [ "$(head -c 4 "$scrambled/cwd/$name" | tr -d '\0')" = "DDS " ] && plain_headers=$(( plain_headers + 1 ))
done
"$scramble" "$scrambled/cwd" "${scrambled_dds[@]}"
differ=0
for name in "${scrambled_dds[@]}"; do
  cmp -s "$scrambled/cwd/$name" "$res/$name" || { differ=$(( differ + 1 )); echo "  D: $name differs from the plain run" >> "$summary"; }
done
expected_dds=$(( ${#all_dds[@]} ))
status=0
[ "$plain_headers" -eq 0 ] && [ "$differ" -eq 0 ] && [ "${#scrambled_dds[@]}" -eq "$expected_dds" ] || status=1
verdict "D: scrambled output descrambles to the plain output" $status \
  "${#scrambled_dds[@]} of $expected_dds DDS files, $plain_headers readable without descrambling, $differ differ"

# Run F: names are found ignoring case, from the command line and the job file.
cased=$work/cased
mkdir -p "$cased/cwd" "$cased/res"
cp -r "$corpus/tree/ui" "$cased/res/"
printf '<ddsconfig><dds path="Ui" recursive="TRUE"/></ddsconfig>\n' > "$cased/res/job.xml"
(cd "$cased/cwd" && "$mipforge" -res "$cased/res/" UI/BUTTONS > /dev/null 2> "$results/run-f1.err")
code_f1=$?
(cd "$cased/cwd" && "$mipforge" -res "$cased/res/" -xml JOB.XML > /dev/null 2> "$results/run-f2.err")
code_f2=$?
mapfile -t cased_dds < <(cd "$cased/res" && find . -name '*.dds' -printf '%P\n' | sort)
differ=0
for name in "${cased_dds[@]}"; do
  cmp -s "$cased/res/$name" "$res/tree/$name" || { differ=$(( differ + 1 )); echo "  F: tree/$name differs" >> "$summary"; }
done
expected_dds=$(cd "$res/tree" && find ui -name '*.dds' | wc -l)
status=0
[ "$differ" -eq 0 ] && [ "${#cased_dds[@]}" -eq "$expected_dds" ] || status=1
verdict "F: paths in another letter case" $status \
  "exits $code_f1 and $code_f2, ${#cased_dds[@]} of $expected_dds DDS files, $differ differ from the plain run"

# Run E: a single corrupt file among good ones.
alone=$work/alone
mkdir -p "$alone/cwd" "$alone/res/textures"
cp "$corpus/flat/broken-truncated.jpg" "$alone/res/textures/"
mapfile -t neighbours < <(awk -F'\t' '$3 == "good" && $1 ~ /^flat\/[^\/]*\.(png|jpg)$/ && $2 !~ /alpha|companion/ {print $1}' \
  "$manifest" | head -5)
for source in "${neighbours[@]}"; do cp "$corpus/$source" "$alone/res/textures/"; done
printf 'an older DDS\n' > "$alone/res/textures/broken-truncated.dds"
touch -d '2001-01-01 00:00:00' "$alone/res/textures/broken-truncated.dds"
(cd "$alone/cwd" && "$mipforge" -res "$alone/res/" textures > /dev/null 2> "$results/run-e.err")
code_e=$?
converted=$(find "$alone/res/textures" -name '*.dds' ! -name broken-truncated.dds | wc -l)
status=0
[ "$code_e" -eq 1 ] && [ "$(wc -l < "$results/run-e.err")" -eq 1 ] && grep -q 'textures/broken-truncated.jpg' "$results/run-e.err" \
  && [ "$converted" -eq "${#neighbours[@]}" ] && [ "$(md5sum < "$alone/res/textures/broken-truncated.dds")" = "$old_dds_sum" ] \
  || status=1
verdict "E: a corrupt file fails alone" $status \
  "exit $code_e, $(wc -l < "$results/run-e.err") message: $(head -1 "$results/run-e.err" | cut -d'|' -f3-); $converted of ${#neighbours[@]} others converted"

# Objects still alive at exit would be reported in AppLog.txt in the current directory.
leaks=$(find "$plain/cwd" "$scrambled/cwd" "$cased/cwd" "$alone/cwd" -maxdepth 1 -name AppLog.txt | wc -l)
verdict "no live objects reported at exit" $(( leaks > 0 ? 1 : 0 )) "$leaks AppLog.txt files"

say ""
say "$failures checks failed; results in $results"
[ "$failures" -eq 0 ]
