#!/usr/bin/env bash
# The updater's hash mode on one large file against `openssl dgst -sha256` and
# `sha256sum`: makes a file of SIZE_MIB (default 3072) in a temporary folder under
# /tmp (pseudo-random bytes, or a sparse file with -z), checks that
# `updater -hash FILE` prints what sha256sum prints and writes it to
# "updater.hash", then times each command over the whole process with GNU time:
#   updater     updater -hash FILE (run in a folder of its own, no configuration)
#   openssl     openssl dgst -sha256 FILE
#   sha256sum   sha256sum FILE
# Each is run RUNS times after reading the file once into the page cache; the
# median wall time and the peak memory are reported. The file is removed at the
# end. Nothing here runs in CI.
#
# Usage: bench/updater/hash-mode.sh [-b BUILD_DIR] [-r RUNS] [-s SIZE_MIB] [-z]
#   BUILD_DIR defaults to ./build (build the program first:
#   cmake --build build --target updater).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build
runs=5
size=3072
sparse=0
while getopts "b:r:s:z" option; do
  case $option in
    b) build=$(cd "$OPTARG" && pwd) ;;
    r) runs=$OPTARG ;;
    s) size=$OPTARG ;;
    z) sparse=1 ;;
    *) sed -n '2,17p' "$0"; exit 2 ;;
  esac
done
updater=$build/tools/updater/updater
[ -x "$updater" ] || { echo "build $updater first" >&2; exit 1; }

work=$(mktemp -d /tmp/updater-hash-mode-XXXXXX)
trap 'rm -rf "$work"' EXIT
file=$work/large.bin
mkdir "$work/run"

if [ "$sparse" = 1 ]; then
  truncate -s "${size}M" "$file"
else
  head -c "${size}M" /dev/zero | openssl enc -aes-128-ctr -nosalt -pass pass:hash-mode -pbkdf2 > "$file"
fi
echo "file: $(du -m --apparent-size "$file" | cut -f1) MiB ($([ "$sparse" = 1 ] && echo sparse || echo random)), $(nproc) processors"

cat "$file" > /dev/null
expected=$(sha256sum "$file" | cut -d' ' -f1)
printed=$(cd "$work/run" && "$updater" -hash "$file")
[ "$printed" = "$expected" ] || { echo "updater printed '$printed', sha256sum '$expected'" >&2; exit 1; }
[ "$(cat "$work/run/updater.hash")" = "$expected" ] || { echo "updater.hash differs from sha256sum" >&2; exit 1; }
echo "hash: the same as sha256sum ($expected)"

. "$root/bench/updater/measure.sh"
cd "$work/run"
measure "updater" "$updater" -hash "$file"
measure "openssl" openssl dgst -sha256 "$file"
measure "sha256sum" sha256sum "$file"
