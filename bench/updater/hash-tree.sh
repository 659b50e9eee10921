#!/usr/bin/env bash
# The updater's hashing against `openssl dgst -sha256` over the same files: makes a
# tree of about 2 GB in files of mixed sizes (from empty to 512 MiB) in a
# temporary folder, checks that both give the same digests (and sha256sum on a
# sample), then times, with GNU time over the whole process:
#   updater, threads     updater_hash_bench FOLDER (one pass, its hashing threads)
#   updater, one thread  updater_hash_bench --one-thread FOLDER
#   updater, two passes  updater_hash_bench --twice FOLDER (the second pass from
#                        the file-hash cache)
#   openssl              find FOLDER -type f | xargs openssl dgst -sha256
# Each is run RUNS times after a warm-up read; the median wall time and the peak
# memory are reported. The tree is removed at the end. Nothing here runs in CI.
#
# Usage: bench/updater/hash-tree.sh [-b BUILD_DIR] [-r RUNS] [-s SIZE_MIB]
#   BUILD_DIR defaults to ./build (build the benchmark first:
#   cmake --build build --target updater_hash_bench).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build
runs=5
size=2048
while getopts "b:r:s:" option; do
  case $option in
    b) build=$(cd "$OPTARG" && pwd) ;;
    r) runs=$OPTARG ;;
    s) size=$OPTARG ;;
    *) sed -n '2,20p' "$0"; exit 2 ;;
  esac
done
bench=$build/bench/updater/updater_hash_bench
[ -x "$bench" ] || { echo "build $bench first" >&2; exit 1; }

work=$(mktemp -d /tmp/updater-hash-tree-XXXXXX)
trap 'rm -rf "$work"' EXIT
tree=$work/tree

python3 - "$tree" "$size" <<'PY'
import os, random, sys
tree, total = sys.argv[1], int(sys.argv[2]) << 20
rng = random.Random(7)
block = rng.randbytes(1 << 20)
sizes = [0] + [rng.randint(1 << 10, 64 << 10) for _ in range(2000)]
sizes += [rng.randint(64 << 10, 1 << 20) for _ in range(400)]
sizes += [rng.randint(1 << 20, 16 << 20) for _ in range(60)]
large = [128 << 20, 256 << 20, 512 << 20]
left = total - sum(sizes) - sum(large)
sizes += [s for s in large + [left] if s > 0]
for index, size in enumerate(sizes):
    folder = os.path.join(tree, "d%02d" % (index % 37), "e%d" % (index % 5))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%05d.bin" % index), "wb") as out:
        salt = index.to_bytes(8, "little")
        while size > 0:
            piece = min(size, len(block))
            out.write(salt + block[8:piece] if piece > 8 else salt[:piece])
            size -= piece
PY
files=$(find "$tree" -type f | wc -l)
echo "tree: $files files, $(du -sm "$tree" | cut -f1) MiB, $(nproc) processors"

"$bench" --list "$work/ours.txt" "$tree" > /dev/null
find "$tree" -type f -print0 | xargs -0 openssl dgst -sha256 -r | sort -k2 > "$work/openssl.txt"
sort -k2 "$work/ours.txt" > "$work/ours-sorted.txt"
cmp -s "$work/ours-sorted.txt" "$work/openssl.txt" || { echo "digests differ from openssl" >&2; exit 1; }
for file in $(find "$tree" -type f -name 'f0000?.bin'); do
  [ "$(sha256sum "$file" | cut -d' ' -f1)" = "$(grep -F " *$file" "$work/ours.txt" | cut -d' ' -f1)" ] ||
    { echo "digest of $file differs from sha256sum" >&2; exit 1; }
done
echo "digests: the same as openssl dgst -sha256 (all files) and sha256sum (a sample)"

. "$root/bench/updater/measure.sh"

find "$tree" -type f -print0 | xargs -0 cat > /dev/null
measure "openssl" sh -c "find '$tree' -type f -print0 | xargs -0 openssl dgst -sha256 > /dev/null"
measure "updater, threads" "$bench" "$tree"
measure "updater, one thread" "$bench" --one-thread "$tree"
measure "updater, two passes" "$bench" --twice "$tree"
grep pass "$work/out" | sed 's/^/                       /'
