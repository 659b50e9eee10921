#!/usr/bin/env bash
# The updater's download and whole update against curl on loopback. Makes a release
# whose patch packet holds one file of SIZE_MIB (default 100) of mixed data (pieces
# of random bytes, words, counters and sparse runs), serves it with the tests' HTTP
# server (tests/data/updater/http_server.py) and the test key, checks that an update
# installs it byte for byte, then times over the whole process with GNU time:
#   update          updater_update_bench in an installation one release behind:
#                   the update-server client stepped as the status machine steps
#                   it, fetching the version files, then downloading, descrambling,
#                   unpacking, checking and writing the packet
#   program         the updater program doing the same, with its own frame: the
#                   configuration, the upgrade notice, the status steps and the
#                   pause before the game (here "true") starts
#   curl | bunzip2  curl -s URL | bunzip2 > FILE over the packet's compressed
#                   stream (the same bytes, descrambled, without the size field)
#   download        updater_download_bench URL FILE: the packet downloaded as the
#                   status machine does it
#   curl            curl -s -o FILE URL on the same packet
# Each is run RUNS times; the median wall time and the peak memory are reported.
# Then the program's update and the client's are each run in turns with
# curl | bunzip2 (RUNS rounds, the first of a round alternating), and the median of
# the rounds' ratios is reported, of wall and of processor time: on a machine that
# others share, a pair meets the same load. The update goes through the install
# journal (the packet's file staged and synced, the journal written, the file
# renamed into place, the journal removed). The folder is removed at the end.
# Nothing here runs in CI.
#
# Usage: bench/updater/download.sh [-b BUILD_DIR] [-r RUNS] [-s SIZE_MIB]
#   BUILD_DIR defaults to ./build (build first: cmake --build build --target
#   updater updater_download_bench updater_update_bench scramble_files).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build
runs=5
size=100
while getopts "b:r:s:" option; do
  case $option in
    b) build=$(cd "$OPTARG" && pwd) ;;
    r) runs=$OPTARG ;;
    s) size=$OPTARG ;;
    *) sed -n '2,30p' "$0"; exit 2 ;;
  esac
done
updater=$build/tools/updater/updater
download=$build/bench/updater/updater_download_bench
update=$build/bench/updater/updater_update_bench
scramble=$build/bench/mipforge/scramble_files
for program in "$updater" "$download" "$update" "$scramble"; do
  [ -x "$program" ] || { echo "build $program first" >&2; exit 1; }
done
data=$root/tests/data/updater

work=$(mktemp -d /tmp/updater-download-XXXXXX)
server=
trap '[ -n "$server" ] && kill "$server"; rm -rf "$work"' EXIT
cd "$work"
mkdir -p r1 r2/data versions server/g/files server/g/pc/live/e server/cmp game check/data

python3 "$data/http_server.py" --root server --port-file port &
server=$!
for _ in $(seq 100); do [ -s port ] && break; sleep 0.05; done
address=127.0.0.1:$(cat port)

python3 - r2/data/big.dat "$size" <<'PY'
import array, random, sys
path, mebibytes = sys.argv[1], int(sys.argv[2])
rng = random.Random(11)
words = ["".join(rng.choice("etaoinshrdlucmfwyp") for _ in range(rng.randint(2, 9))) for _ in range(3000)]
with open(path, "wb") as out:
    for piece in range(mebibytes):
        kind = piece % 5
        if kind in (0, 1):
            block = rng.randbytes(1 << 20)
        elif kind == 2:
            block = " ".join(rng.choices(words, k=200000)).encode()[:1 << 20]
        elif kind == 3:
            block = array.array("I", range(piece << 18, (piece + 1) << 18)).tobytes()
        else:
            block = bytearray(1 << 20)
            for at in rng.sample(range(1 << 20), 4096):
                block[at] = rng.randrange(256)
        out.write(bytes(block))
PY
echo "first release" > r1/readme.txt
cp r1/readme.txt r2/readme.txt
printf 'MagicVersionFile\r\n0 %s/updater\r\n' "$address" > versions/start

release=(-game g -edition e -language en -updaterversion 33 -release 1 -platform pc -target server/g/files
  -url "$address/g/files")
"$updater" "${release[@]}" -old_version versions/start -old_hashes "" -new_version versions/r1 \
  -new_hashes versions/r1.hashes -source r1 -tag r1 > /dev/null
"$updater" "${release[@]}" -old_version versions/r1 -old_hashes versions/r1.hashes -new_version versions/r2 \
  -new_hashes versions/r2.hashes -source r2 -tag r2 > /dev/null
for tag in r1 r2; do
  python3 "$data/make_fixtures.py" encode "versions/$tag" "server/g/pc/live/e/$tag.txt.bin"
done
cp server/g/pc/live/e/r2.txt.bin server/g/pc/live/e/_main.txt.bin
archive=server/g/files/r2_patch_pc.qar
mkdir plain
cp "$archive" plain/r2_patch_pc.qar
"$scramble" plain r2_patch_pc.qar
tail -c +5 plain/r2_patch_pc.qar > server/cmp/patch.bz2

key=$(cut -d' ' -f2 "$data/test-server-key.pub")
printf -- '-game g -edition e -language en -updaterversion 33 -nohash 1 -nopolling 1 -execute true -serverhost %s -serverkey %s\n' \
  "$address" "$key" |
  python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); from make_vectors import scramble; sys.stdout.buffer.write(scramble(b"gameconfig.bin", sys.stdin.buffer.read()))' \
    "$root/tests/data/scrambler" > game/gameconfig.bin

echo "packet: $(stat -c %s "$archive") bytes for $(stat -c %s r2/data/big.dat) bytes, $(nproc) processors"
(cd game && "$updater" > /dev/null)
cp game/data/big.dat check/data/big.dat
"$scramble" check data/big.dat
cmp check/data/big.dat r2/data/big.dat
"$download" "http://$address/g/files/r2_patch_pc.qar" downloaded 2> /dev/null
cmp downloaded "$archive"
echo "checked: the update installs the file byte for byte, the download brings the packet"

. "$root/bench/updater/measure.sh"
cd game
measure "update" sh -c 'rm -f data/big.dat && exec "$0" "$1" "$2" 2> /dev/null' "$update" "$address" "$key"
measure "program" sh -c 'rm -f data/big.dat && exec "$0"' "$updater"
measure "curl | bunzip2" sh -c "curl -s http://$address/cmp/patch.bz2 | bunzip2 > $work/payload"
measure "download" sh -c 'exec "$0" "$1" "$2" 2> /dev/null' "$download" "http://$address/g/files/r2_patch_pc.qar" \
  "$work/downloaded"
measure "curl" curl -s -o "$work/downloaded" "http://$address/g/files/r2_patch_pc.qar"
echo "in turns with curl | bunzip2:"
reference="curl -s http://$address/cmp/patch.bz2 | bunzip2 > $work/payload"
paired "program" "rm -f data/big.dat && exec $(printf %q "$updater") 2> /dev/null" "$reference"
paired "update" "rm -f data/big.dat && exec $(printf '%q %q %q' "$update" "$address" "$key") 2> /dev/null" \
  "$reference"
