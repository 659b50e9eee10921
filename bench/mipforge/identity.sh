#!/usr/bin/env bash
# Checks that the converter writes the same DDS files, byte for byte, and the same
# lines on standard error (without their time stamps), in the same order and
# with the same exit code, on one thread and on THREADS, and the same as a
# reference converter (another build, such as the main line's) on THREADS. The
# sets of sources:
#   corpus     make-corpus.sh's corpus whole, good and corrupt files, through a
#              job file that walks its folders recursively;
#   names      the same corpus through names and a job file after them whose
#              entries convert some of the names' targets again;
#   textures   its 302 good sources in one folder (threads.sh's textures);
#   pngsuite   the PngSuite images;
#   go         the test images of tests/data/images/go and made, broken ones too;
#   cases      make-decoder-cases.py's files: every PNG kind, JPEG variants and
#              broken files of both.
# Prints one line per set, and what differs; exit code 1 when anything does.
#
# Usage: bench/mipforge/identity.sh -r REFERENCE_MIPFORGE [-b BUILD_DIR] [-w WORK_DIR] [-t THREADS] [SET ...]
#   BUILD_DIR defaults to ./build; WORK_DIR keeps the generated sources between
#   calls (a new temporary folder when not given); THREADS defaults to the
#   number of processors. The corpus needs imagemagick and fonts-dejavu-core.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build
reference=
work=
threads=$(nproc)
while getopts "r:b:w:t:" option; do
  case $option in
    r) reference=$OPTARG ;;
    b) build=$(cd "$OPTARG" && pwd) ;;
    w) work=$OPTARG ;;
    t) threads=$OPTARG ;;
    *) echo "usage: identity.sh -r REFERENCE_MIPFORGE [-b BUILD_DIR] [-w WORK_DIR] [-t THREADS] [SET ...]" >&2
       exit 2 ;;
  esac
done
shift $(( OPTIND - 1 ))
sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(corpus names textures pngsuite go cases)
mipforge=$build/tools/Mipforge/Mipforge
[ -x "$mipforge" ] || { echo "identity: build $mipforge first" >&2; exit 1; }
[ -x "$reference" ] || { echo "identity: give the reference converter with -r" >&2; exit 2; }
[ -n "$work" ] || work=$(mktemp -d)
mkdir -p "$work"
work=$(cd "$work" && pwd)

# Copies the set's sources into SOURCES/res: the converter is then run on them
# from SOURCES/cwd with -res SOURCES/res/ and the names NAMES.
#   prepare SET SOURCES  (sets names)
prepare() {
  local set=$1 sources=$2
  mkdir -p "$sources/res" "$sources/cwd"
  case $set in
    corpus)
      [ -f "$work/corpus/manifest.tsv" ] || "$root/bench/mipforge/make-corpus.sh" "$work/corpus" > /dev/null
      cp -r "$work/corpus/flat" "$work/corpus/tree" "$sources/res/"
      printf '<ddsconfig><dds path="flat" recursive="true"/><dds path="tree" recursive="true"/></ddsconfig>\n' \
        > "$sources/res/jobs.xml"
      names=(-xml jobs.xml) ;;
    names)
      [ -f "$work/corpus/manifest.tsv" ] || "$root/bench/mipforge/make-corpus.sh" "$work/corpus" > /dev/null
      cp -r "$work/corpus/flat" "$work/corpus/tree" "$sources/res/"
      printf '<ddsconfig><dds path="tree" recursive="true"/><dds path="flat/sub"/></ddsconfig>\n' \
        > "$sources/res/jobs.xml"
      names=(-xml jobs.xml flat tree/sky tree/env/rock) ;;
    textures)
      [ -f "$work/corpus/manifest.tsv" ] || "$root/bench/mipforge/make-corpus.sh" "$work/corpus" > /dev/null
      mkdir -p "$sources/res/all"
      while IFS=$'\t' read -r source _ expectation; do
        [ "$expectation" = good ] || continue
        cp "$work/corpus/$source" "$sources/res/all/${source//\//_}"
      done < "$work/corpus/manifest.tsv"
      names=(all) ;;
    pngsuite)
      mkdir -p "$sources/res/pngsuite"
      cp "$root"/tests/data/images/pngsuite/*.png "$sources/res/pngsuite/"
      names=(pngsuite) ;;
    go)
      mkdir -p "$sources/res/go"
      for image in "$root"/tests/data/images/go/* "$root"/tests/data/images/made/*; do
        case $image in
          *.jpeg) cp "$image" "$sources/res/go/$(basename "${image%.jpeg}" | tr . -).jpg" ;;
          *.png|*.jpg) cp "$image" "$sources/res/go/$(basename "${image%.*}" | tr . -).${image##*.}" ;;
        esac
      done
      names=(go) ;;
    cases)
      mkdir -p "$sources/res/cases"
      python3 "$root/bench/imaging/make-decoder-cases.py" "$sources/res/cases" > /dev/null
      names=(cases) ;;
    *) echo "identity: no set '$set'" >&2; exit 2 ;;
  esac
}

# Runs a converter on a fresh copy of the set's sources and leaves, in OUTPUT,
# every DDS file, the lines without time stamps and the exit code.
#   convert PROGRAM THREADS SOURCES OUTPUT
convert() {
  local program=$1 count=$2 sources=$3 output=$4
  rm -rf "$output" "$output.run"
  cp -r "$sources" "$output.run"
  local code=0
  (cd "$output.run/cwd" && exec "$program" -threads "$count" -res "$output.run/res/" "${names[@]}") \
    > /dev/null 2> "$output.run/stderr.txt" || code=$?
  mkdir -p "$output"
  (cd "$output.run/res" && find . -name '*.dds' -print0 | tar --null -T - -cf -) | tar -xf - -C "$output"
  sed 's/^[^|]*|/|/' "$output.run/stderr.txt" > "$output/lines.txt"
  echo "$code" > "$output/exit-code.txt"
  rm -rf "$output.run"
}

different=0
for set in "${sets[@]}"; do
  sources=$work/sources-$set
  rm -rf "$sources"
  prepare "$set" "$sources"
  convert "$mipforge" 1 "$sources" "$work/out-$set-1"
  convert "$mipforge" "$threads" "$sources" "$work/out-$set-$threads"
  convert "$reference" "$threads" "$sources" "$work/out-$set-reference"
  files=$(find "$work/out-$set-1" -name '*.dds' | wc -l)
  lines=$(wc -l < "$work/out-$set-1/lines.txt")
  verdict="the same on 1 and $threads threads and as the reference"
  for other in "$threads" reference; do
    if ! diff -r "$work/out-$set-1" "$work/out-$set-$other" > "$work/diff-$set-$other.txt"; then
      verdict="DIFFERENT (see $work/diff-$set-$other.txt)"
      different=1
    fi
  done
  printf '%-9s %4d DDS files, %3d lines, exit code %s: %s\n' "$set" "$files" "$lines" \
    "$(cat "$work/out-$set-1/exit-code.txt")" "$verdict"
done
exit $different
