#!/bin/sh
# Runs one fuzz target of the sanitizer build (make build-sanitize) for longer
# than CI's smoke run, with inputs of up to 1 MB:
#
#   fuzz/run-fuzz-campaign.sh <target> <seconds> [build folder, build-sanitize by default]
#
# New inputs go to <build>/fuzz/campaign/<target>, crashing ones to
# <build>/fuzz/campaign/<target>-crashes; the committed seeds are only read. The
# run's current folder is <build>/fuzz/campaign, where the updater's targets keep
# their log.
set -eu
if [ $# -lt 2 ]; then
  echo "usage: $0 <target> <seconds> [build folder]" >&2
  exit 2
fi
target=$1
seconds=$2
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${3:-$top/build-sanitize}" && pwd)
campaign=$build/fuzz/campaign
mkdir -p "$campaign/$target" "$campaign/$target-crashes"
seeds=$top/fuzz/corpus/$target
extra=
if [ "$target" = object_file_fuzz ]; then
  extra=$top/tests/data/scene/visibility
fi
cd "$campaign"
# shellcheck disable=SC2086
exec "$build/fuzz/$target" -max_len=1048576 -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
  -print_final_stats=1 -artifact_prefix="$campaign/$target-crashes/" "$campaign/$target" "$seeds" $extra
