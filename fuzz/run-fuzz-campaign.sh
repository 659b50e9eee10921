#!/bin/sh
# Runs one fuzz target of the sanitizer build (make build-sanitize) for longer
# than CI's smoke run, with inputs of up to 1 MB:
#
#   fuzz/run-fuzz-campaign.sh <target> <seconds> [build folder] [libFuzzer flags ...]
#
# The build folder is build-sanitize by default. The arguments after it that begin
# with '-' go to libFuzzer after the script's own, so the caller's win: for
# example -max_len=262144 for smaller inputs, -jobs=4 -workers=4 for more runs.
# Inputs grow up to -max_len: libFuzzer's length control, which keeps new inputs
# near the size of the longest seed, is off (-len_control=0) unless the caller
# sets it, and the seeds are kept whatever they cover (-keep_seed=1). Since new
# inputs are mostly kept for what they cover, object_file_fuzz also gets a seed of
# the size asked: a scene of many small meshes (make_object_file_seeds.py --large)
# in <build>/fuzz/campaign/<target>-large.
#
# New inputs go to <build>/fuzz/campaign/<target>, crashing ones to
# <build>/fuzz/campaign/<target>-crashes; the committed seeds are only read. The
# run's current folder is <build>/fuzz/campaign, where the updater's targets keep
# their log.
set -eu
if [ $# -lt 2 ]; then
  echo "usage: $0 <target> <seconds> [build folder] [libFuzzer flags ...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-sanitize
if [ $# -gt 0 ]; then
  case $1 in
    -*) ;;
    *) build=$1; shift ;;
  esac
fi
build=$(cd "$build" && pwd)
for flag in "$@"; do
  case $flag in
    -*) ;;
    *) echo "$0: '$flag' is no libFuzzer flag (flags begin with '-')" >&2; exit 2 ;;
  esac
done
# The input size asked: the last -max_len given, as libFuzzer takes it.
max_len=1048576
for flag in "$@"; do
  case $flag in
    -max_len=*) max_len=${flag#-max_len=} ;;
  esac
done
campaign=$build/fuzz/campaign
mkdir -p "$campaign/$target" "$campaign/$target-crashes"
seeds=$top/fuzz/corpus/$target
extra=
if [ "$target" = object_file_fuzz ]; then
  rm -rf "$campaign/$target-large"
  python3 "$top/fuzz/make_object_file_seeds.py" --large "$max_len" "$campaign/$target-large"
  extra="$top/tests/data/scene/visibility $campaign/$target-large"
fi
cd "$campaign"
# The folders come last: libFuzzer takes every argument not beginning with '-' as one.
# shellcheck disable=SC2086
exec "$build/fuzz/$target" -max_len=1048576 -len_control=0 -keep_seed=1 -max_total_time="$seconds" -timeout=60 \
  -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$campaign/$target-crashes/" "$@" \
  "$campaign/$target" "$seeds" $extra
